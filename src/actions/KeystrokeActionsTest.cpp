#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using K = KeyboardKey;
using M = Modifier;

const AccessibilityApp notes{"Notes", "com.apple.Notes"};

BrowserElementHandlePtr searchField() {
    BrowserElementHandle::Fields fields;
    fields.nodeName = "INPUT";
    fields.placeholder = "Search";
    return BrowserElementHandle::make(std::move(fields));
}

std::shared_ptr<BrowserKeystrokeAction> browserPress(K key, ModifierSet modifiers = {},
                                                     std::string_view tab = "https://www.example.com/a") {
    return std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::chrome, boost::urls::url(tab),
                                                    std::nullopt, key, std::move(modifiers), searchField(), 40);
}

TEST(KeystrokeActions, titlesNameTheModifiersAndTheKey) {
    struct Case {
        K key;
        ModifierSet active;
        const char* system;
        const char* browser;
    };
    const Case cases[] = {
        {K::c, {M::command}, "Press Super+C", "Press Super+C"},
        {K::returnKey, {}, "Press Return", "Press RETURN"},
        {K::space, {}, "Press Space", "Press SPACE"},
        {K::pageUp, {}, "Press Page Up", "Press PAGE UP"},
        {K::z, {M::shift, M::command}, "Press Shift+Super+Z", "Press Shift+Super+Z"},
        {K::f5, {M::fn, M::control}, "Press Ctrl+F5", "Press Ctrl+F5"},
    };
    for (const auto& c : cases) {
        // Held modifiers never show.
        SystemKeystrokeAction system(c.key, c.active, {M::alt}, 0, std::nullopt, std::nullopt);
        EXPECT_EQ(system.title(), c.system);
        EXPECT_EQ(browserPress(c.key, c.active)->title(), c.browser);
    }
}

TEST(KeystrokeActions, descriptionsHideTypedCharactersButNameOtherKeys) {
    SystemKeystrokeAction letter(K::a, {M::command}, {M::shift}, 7, notes, std::nullopt);
    EXPECT_EQ(letter.description(),
              "<SystemKeystrokeAction \n\t activeModifiers=command \n\t heldModifiers=shift \n\t key=<redacted> \n\t waitTime=7>");
    EXPECT_EQ(browserPress(K::returnKey)->description(),
              "<BrowserKeystrokeAction \n\t activeModifiers= \n\t key=return \n\t waitTime=40>");
    EXPECT_EQ(browserPress(K::space)->description().find("space"), std::string::npos);
}

TEST(SystemKeystrokeAction, jsonFormWithNullsAndLenientApps) {
    SystemKeystrokeAction step(K::returnKey, {}, {}, 5, std::nullopt, std::nullopt);
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object),
              R"({"id":")" + step.id().string() +
                  R"(","key":"return","activeModifiers":[],"heldModifiers":[],"waitTime":5,"app":null,)"
                  R"("previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false})");
    auto back = SystemKeystrokeAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->id(), step.id());
    EXPECT_EQ(json::serialize((*back)->toJson()), json::serialize(object));

    auto broken = object;
    broken["app"] = json::Object{{"localizedName", "Notes"}};
    auto lenient = SystemKeystrokeAction::fromJson(broken);
    ASSERT_TRUE(lenient);
    EXPECT_FALSE((*lenient)->app());
    EXPECT_TRUE((*lenient)->scope().isGlobal());

    for (auto key : {"heldModifiers", "key", "shouldAutomaticallyLaunchApp"}) {
        auto missing = object;
        missing.erase(key);
        EXPECT_FALSE(SystemKeystrokeAction::fromJson(missing)) << key;
    }
    auto unknownModifier = object;
    unknownModifier["activeModifiers"] = json::Array{"hyper"};
    EXPECT_FALSE(SystemKeystrokeAction::fromJson(unknownModifier));
}

TEST(BrowserKeystrokeAction, storesEightKeysAndForgetsWhatItDoesNotStore) {
    auto step = browserPress(K::c, {M::command});
    step->setShouldAutomaticallyLaunchApp(true);
    EXPECT_EQ(step->previouslySelectedApp(), applicationOf(ExtensionSupportedBrowser::chrome));

    auto object = step->toJson();
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "originatingBrowser", "tabURL", "favIconURL", "key",
                                              "activeModifiers", "handle", "waitTime"}));

    object["app"] = json::Object{{"localizedName", "Notes"}, {"bundleIdentifier", "com.apple.Notes"}};
    auto back = BrowserKeystrokeAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_FALSE((*back)->previouslySelectedApp());
    EXPECT_FALSE((*back)->shouldAutomaticallyLaunchApp());
    EXPECT_EQ((*back)->app(), applicationOf(ExtensionSupportedBrowser::chrome));
    EXPECT_EQ((*back)->handle()->placeholder(), "Search");

    auto badBrowser = object;
    badBrowser["originatingBrowser"] = "safari";
    EXPECT_FALSE(BrowserKeystrokeAction::fromJson(badBrowser));
    auto noHandle = object;
    noHandle.erase("handle");
    EXPECT_FALSE(BrowserKeystrokeAction::fromJson(noHandle));
}

TEST(BrowserKeystrokeAction, copyGetsItsOwnHandleAndTheBrowserAsPreviousApp) {
    auto step = browserPress(K::c);
    step->setPreviouslySelectedApp(std::nullopt);
    auto copy = std::dynamic_pointer_cast<BrowserKeystrokeAction>(step->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id(), step->id());
    EXPECT_NE(copy->handle(), step->handle());
    EXPECT_EQ(json::serialize(copy->handle()->toJson()), json::serialize(step->handle()->toJson()));
    EXPECT_EQ(copy->previouslySelectedApp(), applicationOf(ExtensionSupportedBrowser::chrome));

    SystemKeystrokeAction system(K::a, {}, {M::shift}, 1, notes, notes);
    system.setShouldAutomaticallyLaunchApp(true);
    auto systemCopy = std::dynamic_pointer_cast<SystemKeystrokeAction>(system.copy());
    EXPECT_EQ(systemCopy->heldModifiers(), ModifierSet{M::shift});
    EXPECT_EQ(systemCopy->previouslySelectedApp(), notes);
    EXPECT_FALSE(systemCopy->shouldAutomaticallyLaunchApp());
}

TEST(BrowserKeystrokeAction, scopeIsTheTabsSiteOrElseTheBrowser) {
    EXPECT_EQ(browserPress(K::a, {}, "https://www.example.com/x")->scope(), AppScope::website("example.com"));
    EXPECT_EQ(browserPress(K::a, {}, "https://www2.example.com/")->scope(), AppScope::website("www2.example.com"));
    EXPECT_EQ(browserPress(K::a, {}, "about:blank")->scope(),
              AppScope::app(applicationOf(ExtensionSupportedBrowser::chrome)));
}

TEST(KeystrokeActions, publishedFieldsAnnounceChanges) {
    SystemKeystrokeAction step(K::a, {}, {}, 0, std::nullopt, std::nullopt);
    int announcements = 0;
    auto subscription = step.objectWillChange.subscribe([&] { ++announcements; });
    step.setKey(K::b);
    step.setActiveModifiers({M::command});
    step.setHeldModifiers({M::shift});
    EXPECT_EQ(announcements, 3);
}

} // namespace
} // namespace quillory
