#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/WaitForPageLoadsAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "recording/EventReducer.h"
#include "recording/testing/ReductionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace reductiontest;
namespace ER = EventReducer;

struct StageTen : ::testing::Test, StageServices {
    // "text:…" for typed text, "key:<key>+<modifiers>" for keystrokes, else the step's kind.
    std::vector<std::string> steps(const EventList& events) {
        std::vector<std::string> out;
        for (const auto& a : run(events).output) {
            if (auto* t = dynamic_cast<const TypedTextAction*>(a.get()))
                out.push_back("text:" + t->text());
            else if (auto* bt = dynamic_cast<const BrowserTypedTextAction*>(a.get()))
                out.push_back("web text:" + bt->text());
            else if (auto* k = dynamic_cast<const KeystrokeAction*>(a.get()))
                out.push_back(std::string(a->actionType() == ActionType::browserKeystroke ? "web key:" : "key:") +
                              std::string(rawValue(k->key())) + "+" + joinedRawValues(k->activeModifiers()));
            else
                out.emplace_back(rawValue(a->actionType()));
        }
        return out;
    }
};

std::shared_ptr<BrowserKeystrokeEvent> webKey(std::string text, std::chrono::microseconds t, ModifierSet active = {},
                                              std::int64_t tab = 1, std::string eventID = "") {
    auto e = browserRecord<BrowserKeystrokeEvent>(t);
    e->keyString = std::move(text);
    e->activeModifiers = std::move(active);
    e->browserTabInfo.id = tab;
    e->browserTabInfo.url = *boost::urls::parse_uri_reference("https://shop.example/cart");
    e->eventID = eventID.empty() ? "k" + std::to_string(t.count()) : std::move(eventID);
    e->nodeName = "INPUT";
    return e;
}

TEST_F(StageTen, systemKeysTypeTextEditItOrBecomeKeystrokes) {
    using K = KeyboardKey;
    const ModifierSet none, shift{Modifier::shift}, caps{Modifier::capsLock}, both{Modifier::shift, Modifier::capsLock};
    struct Case {
        const char* name;
        std::vector<std::pair<K, ModifierSet>> keys;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases{
        {"a word", {{K::h, none}, {K::e, none}, {K::l, none}, {K::l, none}, {K::o, none}}, {"text:hello"}},
        {"shift and 1", {{K::one, shift}}, {"text:!"}},
        {"shift and space", {{K::space, shift}}, {"text: "}},
        {"caps lock and a", {{K::a, caps}}, {"text:A"}},
        {"caps lock and 5", {{K::five, caps}}, {"text:5"}},
        {"caps lock, shift and a", {{K::a, both}}, {"text:A"}},
        {"command c", {{K::c, {Modifier::command}}}, {"key:c+command"}},
        {"shift tab", {{K::tab, shift}}, {"key:tab+shift"}},
        {"a, b, delete", {{K::a, none}, {K::b, none}, {K::deleteKey, none}}, {"text:a"}},
        {"two deletes", {{K::a, none}, {K::b, none}, {K::deleteKey, none}, {K::deleteKey, none}}, {}},
        {"three deletes",
         {{K::a, none}, {K::b, none}, {K::deleteKey, none}, {K::deleteKey, none}, {K::deleteKey, none}},
         {"key:delete+"}},
        {"shift delete", {{K::a, none}, {K::deleteKey, shift}}, {"text:a", "key:delete+shift"}},
        {"return closes the text", {{K::a, none}, {K::returnKey, none}, {K::b, none}}, {"text:a", "key:return+", "text:b"}},
    };
    for (const auto& c : cases) {
        EventList events;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            events.push_back(key(c.keys[i].first, std::chrono::milliseconds(100 * i), 10, c.keys[i].second));
        EXPECT_EQ(steps(events), c.steps) << c.name;
    }
}

TEST_F(StageTen, typedTextKeepsItsFirstPressAcrossApplications) {
    auto other = key(KeyboardKey::b, 900ms);
    other->accessibilityData = AccessibilityDataType::generic(chromeApp);
    auto context = run({paste("x", 0ms), key(KeyboardKey::a, 400ms), other});
    ASSERT_EQ(context.output.size(), 2u);
    const auto& typed = dynamic_cast<const TypedTextAction&>(*context.output[1]);
    EXPECT_EQ(typed.keyStrings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(typed.waitTime(), 400u);
    EXPECT_EQ(typed.app()->bundleIdentifier, notesApp.bundleIdentifier);
    // Key-ups and keys pressed where no application is known give nothing.
    auto nowhere = key(KeyboardKey::a, 0ms);
    nowhere->accessibilityData = AccessibilityDataType::generic(std::nullopt);
    EXPECT_TRUE(steps({nowhere, key(KeyboardKey::a, 10ms, 11)}).empty());
}

TEST_F(StageTen, browserKeysTypeIntoTheirPageAfterItsPageLoads) {
    auto context = run({navigation<BrowserNavigationCommittedEvent>("https://shop.example/cart", 1, 0ms),
                        webKey("a", 100ms, {}, 1, "first"), webKey("b", 200ms, {}, 2), webKey("delete", 300ms),
                        webKey("c", 400ms), webKey("delete", 500ms, {Modifier::control}), webKey("d", 600ms)});
    std::vector<std::string> kinds;
    for (const auto& a : context.output)
        kinds.emplace_back(rawValue(a->actionType()));
    EXPECT_EQ(kinds, (std::vector<std::string>{"waitForPageLoads", "browserTypedText", "browserKeystroke",
                                               "browserTypedText"}));
    const auto& typed = dynamic_cast<const BrowserTypedTextAction&>(*context.output[1]);
    EXPECT_EQ(typed.keyStrings(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(typed.waitTime(), 100u);
    EXPECT_EQ(context.stepIDs.at("first"), typed.id());
    EXPECT_EQ(context.stepIDs.size(), 3u);
    EXPECT_EQ(typed.handle()->nodeName(), "INPUT");
    EXPECT_EQ(typed.handle()->pageAreaPortion(), 0);
    EXPECT_FALSE(typed.shouldUseFixtureData());
}

TEST_F(StageTen, browserCharactersWithoutAKeyTypeThemselvesAndOtherUnknownKeysAreIgnored) {
    EXPECT_EQ(steps({webKey("c", 0ms), webKey("a", 10ms), webKey("f", 20ms), webKey("é", 30ms)}),
              std::vector<std::string>{"web text:café"});
    EXPECT_TRUE(steps({webKey("ArrowLeft", 0ms)}).empty());
    EXPECT_EQ(log.count("Unknown browser key ignored"), 1u);
    EXPECT_EQ(steps({webKey("!", 0ms, {Modifier::shift}), webKey("a", 5ms, {Modifier::command})}),
              (std::vector<std::string>{"web text:!", "web key:a+command"}));
}

TEST_F(StageTen, anUnknownIdentifyingTypeGivesNoStepButKeepsTheWait) {
    auto e = webKey("a", 10ms);
    e->identifyingNodeTypeString = "siblingStructure";
    e->identifyingNodeHandle = BrowserElementHandle::make({.nodeName = "LABEL"});
    EXPECT_EQ(steps({navigation<BrowserNavigationCommittedEvent>("https://shop.example/", 1, 0ms), e}),
              std::vector<std::string>{"waitForPageLoads"});
    EXPECT_EQ(log.count("Unrecognized identifying node type: siblingStructure"), 1u);
}

} // namespace
} // namespace quillory
