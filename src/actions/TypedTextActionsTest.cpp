#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace quillory {
namespace {

// The store's counter as the steps see it.
class FakeFixtureCounter final : public FixtureCounter {
public:
    std::int64_t nextFixtureID(const Uuid& id) const override {
        auto it = last.find(id);
        return nextFixtureIDAfter(it == last.end() ? std::nullopt : std::optional(it->second));
    }
    void recordFixtureID(const Uuid& id, std::int64_t number) override {
        last[id] = number;
        ++saves;
    }
    std::map<Uuid, std::int64_t> last;
    int saves = 0;
};

BrowserElementHandlePtr emailField() {
    BrowserElementHandle::Fields fields;
    fields.nodeName = "INPUT";
    fields.type = "email";
    return BrowserElementHandle::make(std::move(fields));
}

std::shared_ptr<BrowserTypedTextAction> browserTyping(std::vector<std::string> pieces,
                                                      std::shared_ptr<FixtureCounter> counter = nullptr) {
    return std::make_shared<BrowserTypedTextAction>(ExtensionSupportedBrowser::firefox,
                                                    boost::urls::url("https://www.example.org/signup"), std::nullopt,
                                                    std::move(pieces), emailField(), 25, std::move(counter));
}

// The JSON reader is the only way to turn the switch on.
std::shared_ptr<BrowserTypedTextAction> withFixtureData(const BrowserTypedTextAction& step,
                                                        std::shared_ptr<FixtureCounter> counter) {
    auto object = step.toJson();
    object["shouldUseFixtureData"] = true;
    return *BrowserTypedTextAction::fromJson(object, std::move(counter));
}

TEST(TypedTextAction, textTitleAndRedactedDescription) {
    TypedTextAction step({"he", "llo"}, 3, std::nullopt, std::nullopt);
    EXPECT_EQ(step.text(), "hello");
    EXPECT_EQ(step.title(), "Type \"hello\"");
    EXPECT_EQ(step.description(), "<TypedTextAction text=<redacted:5> waitTime=3>");
    EXPECT_EQ(TypedTextAction({}, 0, std::nullopt, std::nullopt).title(), "Type \"\"");
    EXPECT_EQ(browserTyping({"hunter", "2"})->description(), "<BrowserTypedTextAction text=<redacted:7> waitTime=25>");
}

TEST(TypedTextAction, jsonFormRequiredAndLenientKeys) {
    const AccessibilityApp mail{"Mail", "com.apple.mail"};
    TypedTextAction step({"a"}, 9, mail, std::nullopt);
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object),
              R"({"id":")" + step.id().string() +
                  R"(","keyStrings":["a"],"waitTime":9,"app":{"localizedName":"Mail","bundleIdentifier":"com.apple.mail"},)"
                  R"("previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false})");
    auto appNotAnObject = object;
    appNotAnObject["app"] = "Mail";
    auto lenient = TypedTextAction::fromJson(appNotAnObject);
    ASSERT_TRUE(lenient);
    EXPECT_FALSE((*lenient)->app());
    EXPECT_EQ((*lenient)->id(), step.id());

    auto noFlag = object;
    noFlag.erase("shouldAutomaticallyLaunchApp");
    EXPECT_FALSE(TypedTextAction::fromJson(noFlag));
}

TEST(BrowserTypedTextAction, storesTheBrowserAsAppAndReadsItNever) {
    auto step = browserTyping({"x"});
    auto object = step->toJson();
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "originatingBrowser", "tabURL", "favIconURL", "keyStrings",
                                              "handle", "shouldUseFixtureData", "waitTime", "app"}));
    EXPECT_EQ(json::serialize(object.at("app")), R"({"localizedName":"Firefox","bundleIdentifier":"org.mozilla.firefox"})");

    object["app"] = json::Object{{"localizedName", "Notes"}, {"bundleIdentifier", "com.apple.Notes"}};
    auto back = BrowserTypedTextAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->app(), applicationOf(ExtensionSupportedBrowser::firefox));
    EXPECT_FALSE((*back)->previouslySelectedApp());
    EXPECT_EQ((*back)->scope(), AppScope::website("example.org"));

    object.erase("shouldUseFixtureData");
    EXPECT_FALSE(BrowserTypedTextAction::fromJson(object));
}

// The tab's address is required and must parse; the icon's is lenient, read as none when it does not.
TEST(BrowserTypedTextAction, storedAddressesReadByTheirRules) {
    const auto object = browserTyping({"x"})->toJson();
    struct Case {
        const char* key;
        json::Value value;
        bool reads;
    };
    const Case cases[] = {
        {"tabURL", json::Value("https://example.org/a?b=c#d"), true},
        {"tabURL", json::Value(7), false},
        {"tabURL", json::Value("http://[bad"), false},
        {"favIconURL", json::Value(7), true},
        {"favIconURL", json::Value("http://[bad"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + json::serialize(c.value));
        auto changed = object;
        changed[c.key] = c.value;
        auto step = BrowserTypedTextAction::fromJson(changed);
        ASSERT_EQ(step.has_value(), c.reads);
        if (!c.reads) {
            EXPECT_EQ(step.error().path, c.key);
            continue;
        }
        if (std::string_view(c.key) == "tabURL") EXPECT_EQ((*step)->tabURL().buffer(), c.value.as_string());
        else EXPECT_FALSE((*step)->favIconURL());
    }
}

TEST(BrowserTypedTextAction, fixtureRuleNumbersASingleAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"me@example.com", "me-1@example.com"},
        {"  me@example.com\n", "me-1@example.com"},
        {"me @example.com", "me @example.com"},
        {"no address here", "no address here"},
        {"me@localhost", "me@localhost"},
        {"me@.com", "me@.com"},
        {"a@b@c.com", "a@b-1@c.com"},
        {"\U0001F600me@exa\u0301mple.co\U0001F600", "\U0001F600me-1@exa\u0301mple.co\U0001F600"},
    };
    auto counter = std::make_shared<FakeFixtureCounter>();
    for (const auto& [typed, resolved] : cases) {
        auto step = withFixtureData(*browserTyping({typed}), counter);
        EXPECT_EQ(step->resolvedText(), resolved) << typed;
        EXPECT_EQ(step->text(), resolved);
    }
    EXPECT_EQ(counter->saves, 0);
    EXPECT_EQ(browserTyping({"me@example.com"}, counter)->resolvedText(), "me@example.com");
    // Each text is matched once and then remembered; a long one is matched every time, with the same rule.
    const std::string longName(300, 'n');
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(withFixtureData(*browserTyping({"me@example.com"}), counter)->resolvedText(), "me-1@example.com");
        EXPECT_EQ(withFixtureData(*browserTyping({"me@localhost"}), counter)->resolvedText(), "me@localhost");
        EXPECT_EQ(withFixtureData(*browserTyping({longName + "@example.com"}), counter)->resolvedText(),
                  longName + "-1@example.com");
    }
}

TEST(BrowserTypedTextAction, eachRunRecordsTheNumberItTyped) {
    auto counter = std::make_shared<FakeFixtureCounter>();
    auto step = withFixtureData(*browserTyping({"me@", "example.com"}), counter);
    EXPECT_EQ(step->title(), "Type \"me-1@example.com\"");
    step->recordFixtureDataUse();
    EXPECT_EQ(counter->last.at(step->id()), 1);
    EXPECT_EQ(counter->saves, 1);
    EXPECT_EQ(step->resolvedText(), "me-2@example.com");

    // Counted even when the text is no address.
    step->setKeyStrings({"plain"});
    step->recordFixtureDataUse();
    EXPECT_EQ(counter->last.at(step->id()), 2);
    EXPECT_EQ(counter->saves, 2);

    auto off = browserTyping({"me@example.com"}, counter);
    off->recordFixtureDataUse();
    EXPECT_EQ(counter->saves, 2);
    EXPECT_FALSE(counter->last.contains(off->id()));
}

TEST(BrowserTypedTextAction, copyTurnsTheSwitchOffAndKeepsThePreviousApp) {
    auto counter = std::make_shared<FakeFixtureCounter>();
    auto step = withFixtureData(*browserTyping({"me@example.com"}), counter);
    step->recordFixtureDataUse();
    auto copy = std::dynamic_pointer_cast<BrowserTypedTextAction>(step->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->shouldUseFixtureData());
    EXPECT_FALSE(copy->previouslySelectedApp()); // the source's, which reading cleared
    EXPECT_NE(copy->handle(), step->handle());
    EXPECT_FALSE(counter->last.contains(copy->id()));
    EXPECT_EQ(copy->keyStrings(), step->keyStrings());
}

TEST(FixtureCounter, theLargestNumberStaysTheLargest) {
    EXPECT_EQ(nextFixtureIDAfter(std::nullopt), 1);
    EXPECT_EQ(nextFixtureIDAfter(4), 5);
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(nextFixtureIDAfter(largest), largest);
}

} // namespace
} // namespace quillory
