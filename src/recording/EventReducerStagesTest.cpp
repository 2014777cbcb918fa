#include "recording/EventReducer.h"
#include "recording/testing/ReductionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace reductiontest;
namespace ER = EventReducer;

constexpr std::uint32_t leftDown = 1, leftUp = 2, keyUp = 11;

EventList merged(const EventList& events) {
    EventList out;
    for (const auto& e : events)
        ER::mergeBrowserUpDownClickEvents(e, out);
    return out;
}

EventList filtered(const EventList& events) {
    EventList out;
    for (const auto& e : events)
        ER::filterEvents(out, e, platform::defaultBundleIdentifier);
    return out;
}

EventList modified(const EventList& events) {
    EventList out;
    ModifierSet current;
    for (const auto& e : events)
        ER::applyModifierChanges(e, out, current);
    return out;
}

// --- Stage 2 ------------------------------------------------------------------------------------------------

TEST(MergeBrowserUpDownClicks, mouseDownTakesTheElementOfItsMouseUpOnlyWithinTheRule) {
    struct Case {
        const char* name;
        std::chrono::microseconds upAt;
        std::int64_t upNumber;
        AccessibilityApp upApp;
        AccessibilityDataType upData;
        AccessibilityDataType downData;
        bool merges;
    };
    const auto found = identified(chromeApp, AccessibilityRole::button, "AXTitle", "Sign in");
    const auto generic = AccessibilityDataType::generic(chromeApp);
    const std::vector<Case> cases = {
        {"199 ms apart", 199ms, 1, chromeApp, found, generic, true},
        {"199.9 ms apart", 199900us, 1, chromeApp, found, generic, true},
        {"200 ms apart", 200ms, 1, chromeApp, found, generic, false},
        {"other event number", 10ms, 2, chromeApp, found, generic, false},
        {"not a browser", 10ms, 1, notesApp, identified(notesApp), AccessibilityDataType::generic(notesApp), false},
        {"mouse-up not identified", 10ms, 1, chromeApp, generic, generic, false},
        {"mouse-down already identified", 10ms, 1, chromeApp, found, identified(chromeApp), false},
    };
    for (const auto& c : cases) {
        auto down = click(leftDown, 0ms, c.downData, chromeApp, 1);
        auto up = click(leftUp, c.upAt, c.upData, c.upApp, c.upNumber);
        up->neighboringElements.push_back(NeighboringElement{});
        const auto before = down->accessibilityData.description();
        auto out = merged({down, up});
        ASSERT_EQ(out.size(), 2u) << c.name;
        EXPECT_EQ(down->accessibilityData.description() != before, c.merges) << c.name;
        EXPECT_EQ(down->neighboringElements.size(), c.merges ? 1u : 0u) << c.name;
    }
}

TEST(MergeBrowserUpDownClicks, aSecondPassOverMergedRecordsChangesNothing) {
    auto down = click(leftDown, 0ms, AccessibilityDataType::generic(firefoxApp), firefoxApp, 4);
    auto up = click(leftUp, 50ms, identified(firefoxApp, AccessibilityRole::button, "AXTitle", "Go"), firefoxApp, 4);
    merged({down, up});
    const auto once = down->accessibilityData.description();
    up->accessibilityData = identified(firefoxApp, AccessibilityRole::button, "AXTitle", "Other");
    merged({down, up});
    EXPECT_EQ(down->accessibilityData.description(), once);
}

// --- Stage 3 ------------------------------------------------------------------------------------------------

TEST(FilterEvents, dropsWhatMustNeverBecomeAStep) {
    auto video = browserRecord<BrowserClickStructuralNodeEvent>(0ms);
    video->ariaLabel = "YouTube Video Player";
    video->browserTabInfo.url = *boost::urls::parse_uri("https://www.youtube.com/watch?v=1");
    auto videoOtherHost = browserRecord<BrowserClickStructuralNodeEvent>(0ms);
    videoOtherHost->ariaLabel = "YouTube Video Player";
    videoOtherHost->browserTabInfo.url = *boost::urls::parse_uri("https://m.youtube.com/watch?v=1");
    auto videoOtherCase = browserRecord<BrowserClickStructuralNodeEvent>(0ms);
    videoOtherCase->ariaLabel = "youtube video player";
    videoOtherCase->browserTabInfo.url = *boost::urls::parse_uri("https://youtube.com/");
    DockItemAccessibilityData ownDockIcon;
    ownDockIcon.app = ownApp;

    const std::vector<std::pair<EventPtr, bool>> cases = {
        {key(KeyboardKey::a, 0ms, keyUp), false},
        {key(KeyboardKey::a, 0ms), true},
        {paste("x", 0ms, keyUp), false},
        {paste("x", 0ms), true},
        {browserRecord<BrowserDownloadStartedEvent>(0ms), false},
        {browserRecord<BrowserDownloadEndedEvent>(0ms), false},
        {browserRecord<IdentificationStrategyChangedEvent>(0ms), false},
        {browserRecord<BrowserActiveTabURLChangedEvent>(0ms), false},
        {browserRecord<BrowserAbortEvent>(0ms), false},
        {browserRecord<BrowserStartupEvent>(0ms), false},
        {navigation<BrowserNavigationStartedEvent>("about:blank", 1, 0ms), false},
        {navigation<BrowserNavigationCommittedEvent>("about:blank#top", 1, 0ms), true},
        {navigation<BrowserDOMContentLoadedEvent>("chrome-search://local-ntp/local-ntp.html", 1, 0ms), false},
        {navigation<BrowserNavigationStartedEvent>("https://example.com/", 1, 0ms), true},
        {click(leftDown, 0ms, identified(ownApp)), false},
        {click(leftDown, 0ms, AccessibilityDataType::generic(ownApp)), false},
        {click(leftDown, 0ms, menuBarItemOf(ownApp)), false},
        {click(leftDown, 0ms, {AccessibilityDataType::DockItem{ownDockIcon}}), true},
        {click(leftDown, 0ms, identified(notesApp)), true},
        {std::make_shared<WindowMovedEvent>(ownApp, at(0ms)), false},
        {std::make_shared<WindowMovedEvent>(notesApp, at(0ms)), true},
        {video, false},
        {videoOtherHost, true},
        {videoOtherCase, true},
        {titleUpdate(1, "t", std::nullopt, 0ms), true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(filtered({cases[i].first}).size(), cases[i].second ? 1u : 0u)
            << i << " " << cases[i].first->typeName();
}

// --- Stage 4 ------------------------------------------------------------------------------------------------

TEST(ApplyModifierChanges, clicksAndKeysCarryTheModifiersDownAndThoseStillHeld) {
    const ModifierSet cmd{Modifier::command}, cmdShift{Modifier::command, Modifier::shift}, none{};
    {
        auto c = key(KeyboardKey::c, 1ms);
        auto out = modified({modifiers(cmd, 0ms), c, modifiers(none, 2ms)});
        EXPECT_EQ(out.size(), 1u);
        EXPECT_EQ(c->activeModifiers, cmd);
        EXPECT_EQ(c->heldModifiers, none);
    }
    {
        auto tab1 = key(KeyboardKey::tab, 1ms), tab2 = key(KeyboardKey::tab, 2ms);
        modified({modifiers(cmd, 0ms), tab1, tab2, modifiers(none, 3ms)});
        EXPECT_EQ(tab1->heldModifiers, cmd);
        EXPECT_EQ(tab2->heldModifiers, none);
    }
    {
        auto c = click(leftDown, 2ms, identified(notesApp));
        modified({modifiers(cmd, 0ms), modifiers(cmdShift, 1ms), c, modifiers(cmd, 3ms)});
        EXPECT_EQ(c->activeModifiers, cmdShift);
        EXPECT_EQ(c->heldModifiers, cmd);
    }
    {
        auto f5 = key(KeyboardKey::f5, 1ms), arrow = key(KeyboardKey::leftArrow, 2ms);
        modified({modifiers({Modifier::fn}, 0ms), f5, arrow});
        EXPECT_EQ(f5->activeModifiers, none);
        EXPECT_EQ(arrow->activeModifiers, ModifierSet{Modifier::fn});
    }
}

TEST(ApplyModifierChanges, rewritesStaleSetsSoASecondPassGivesTheSame) {
    auto c = key(KeyboardKey::c, 1ms, 10, {Modifier::alt});
    const EventList events{modifiers({Modifier::command}, 0ms), c};
    modified(events);
    modified(events);
    EXPECT_EQ(c->activeModifiers, ModifierSet{Modifier::command});
    EXPECT_EQ(c->heldModifiers, ModifierSet{Modifier::command});
}

// --- Stage 5 ------------------------------------------------------------------------------------------------

TEST(FoldTabInfo, titleUpdatesFillTheLatestPageLoadOfAnyTab) {
    auto load = navigation<BrowserDOMContentLoadedEvent>("https://a.example/", 3, 0ms);
    load->favIconUrl = "https://a.example/old.ico";
    auto out = ER::foldTabInfo({load, titleUpdate(7, "First", "https://a.example/f.ico", 1ms),
                                titleUpdate(7, "Second", std::nullopt, 2ms), titleUpdate(7, std::nullopt, "x", 3ms)});
    EXPECT_EQ(typeNames(out),
              (std::vector<std::string>{"BrowserDOMContentLoadedEvent", "BrowserTabTitleUpdatedEvent"}));
    EXPECT_EQ(load->title, "Second");
    EXPECT_EQ(load->favIconUrl, std::nullopt);

    auto early = ER::foldTabInfo({titleUpdate(1, "Early", std::nullopt, 0ms), load});
    EXPECT_EQ(early.size(), 2u);
}

// --- Stage 6: Spotlight -------------------------------------------------------------------------------------

const ModifierSet command{Modifier::command};

TEST(CondenseSpecialCases, spotlightRunsBecomeOneActivationWhereTheyBegan) {
    const auto result = AccessibilityRole::staticText;
    auto before = key(KeyboardKey::b, 0ms);
    auto act = activated(notesApp, 50ms);
    struct Case {
        const char* name;
        EventList events;
        std::size_t condensedSize; // events.size() when nothing is condensed
    };
    const std::vector<Case> cases = {
        {"command-space, typing, return",
         {before, key(KeyboardKey::space, 10ms, 10, command), key(KeyboardKey::n, 20ms),
          key(KeyboardKey::returnKey, 30ms), act},
         2},
        {"shift-return changes nothing",
         {key(KeyboardKey::space, 10ms, 10, command), key(KeyboardKey::returnKey, 20ms, 10, {Modifier::shift}),
          key(KeyboardKey::returnKey, 30ms), act},
         1},
        {"icon, result double-clicked",
         {click(leftDown, 10ms, menuBarItemOf(spotlightApp)), click(leftUp, 11ms, menuBarItemOf(spotlightApp)),
          click(leftDown, 12ms, identified(spotlightApp, result)),
          click(leftUp, 13ms, identified(spotlightApp, result)),
          click(leftDown, 14ms, identified(spotlightApp, result), notesApp, 1, 2), act},
         1},
        {"second mouse-up before the activation",
         {click(leftDown, 10ms, menuBarItemOf(spotlightApp)), click(leftUp, 11ms, menuBarItemOf(spotlightApp)),
          click(leftDown, 12ms, identified(spotlightApp, result)),
          click(leftUp, 13ms, identified(spotlightApp, result)),
          click(leftDown, 14ms, identified(spotlightApp, result), notesApp, 1, 2),
          click(leftUp, 15ms, identified(spotlightApp, result), notesApp, 1, 2), act},
         7},
        {"icon press then elsewhere returns to idle; a later launch condenses",
         {click(leftDown, 10ms, menuBarItemOf(spotlightApp)), click(leftDown, 11ms, identified(notesApp)),
          key(KeyboardKey::space, 12ms, 10, command), key(KeyboardKey::returnKey, 13ms), act},
         3},
    };
    for (const auto& c : cases) {
        auto out = ER::condenseSpecialCases(c.events);
        EXPECT_EQ(out.size(), c.condensedSize) << c.name;
        if (c.condensedSize < c.events.size()) {
            EXPECT_EQ(out.back(), act) << c.name;
        }
    }
}

TEST(CondenseSpecialCases, aRunEndingInAWindowChangeGivesAnActivationAtThatChangesTime) {
    auto changed = windowChanged(notesApp, 40ms);
    const EventList events{key(KeyboardKey::space, 10ms, 10, command), key(KeyboardKey::returnKey, 20ms), changed};
    auto first = ER::condenseSpecialCases(events);
    auto second = ER::condenseSpecialCases(events);
    ASSERT_EQ(first.size(), 1u);
    auto* made = dynamic_cast<const ApplicationActivatedEvent*>(first[0].get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->app, notesApp);
    EXPECT_EQ(made->window, changed->window);
    EXPECT_EQ(made->timestamp(), changed->timestamp());
    EXPECT_EQ(first[0]->description(LocaleSettings()), second[0]->description(LocaleSettings()));
}

// --- Stage 6: new tabs --------------------------------------------------------------------------------------

EventList pageLoad(std::chrono::microseconds t, std::string browserName = "chrome") {
    auto loaded = navigation<BrowserDOMContentLoadedEvent>("https://news.example/", 5, t + 3ms, browserName);
    loaded->title = "News";
    loaded->favIconUrl = "https://news.example/icon.png";
    return {navigation<BrowserNavigationStartedEvent>("https://news.example/", 5, t, browserName),
            navigation<BrowserNavigationCommittedEvent>("https://news.example/", 5, t + 1ms, browserName),
            navigation<BrowserNavigationErrorOccurredEvent>("https://news.example/", 5, t + 2ms, browserName), loaded};
}

EventList joined(std::initializer_list<EventList> parts) {
    EventList all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CondenseNewTabNavigations, newTabRunsBecomeOneNewTabEvent) {
    const auto suggestion = identified(chromeApp, AccessibilityRole::staticText, "AXValue", "news");
    const auto newTabButton = identified(chromeApp, AccessibilityRole::button, "AXTitle", "New Tab");
    struct Case {
        const char* name;
        EventList events;
        bool condensed;
    };
    const std::vector<Case> cases = {
        {"command-t, typing, return",
         joined({{key(KeyboardKey::t, 0ms, 10, command), key(KeyboardKey::n, 1ms), key(KeyboardKey::returnKey, 2ms)},
                 pageLoad(10ms)}),
         true},
        {"command-t then return at once",
         joined({{key(KeyboardKey::t, 0ms, 10, command), key(KeyboardKey::returnKey, 1ms)}, pageLoad(10ms)}), true},
        {"button, typing, suggestion whose navigation starts before its release",
         {click(leftDown, 0ms, newTabButton, chromeApp), click(leftUp, 1ms, newTabButton, chromeApp),
          key(KeyboardKey::n, 2ms), click(leftDown, 3ms, suggestion, chromeApp),
          navigation<BrowserNavigationStartedEvent>("https://news.example/", 5, 4ms),
          click(leftUp, 5ms, suggestion, chromeApp),
          navigation<BrowserNavigationCommittedEvent>("https://news.example/", 5, 6ms), pageLoad(7ms).back()},
         true},
        {"return with modifiers resets",
         joined(
             {{key(KeyboardKey::t, 0ms, 10, command), key(KeyboardKey::returnKey, 1ms, 10, command)}, pageLoad(10ms)}),
         false},
        {"a key while waiting for the commit resets",
         {key(KeyboardKey::t, 0ms, 10, command), key(KeyboardKey::returnKey, 1ms),
          navigation<BrowserNavigationStartedEvent>("https://news.example/", 5, 2ms), key(KeyboardKey::a, 3ms),
          navigation<BrowserNavigationCommittedEvent>("https://news.example/", 5, 4ms), pageLoad(5ms).back()},
         false},
    };
    for (const auto& c : cases) {
        auto out = ER::condenseNewTabNavigations(c.events);
        if (!c.condensed) {
            EXPECT_EQ(out.size(), c.events.size()) << c.name;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << c.name;
        auto* tab = dynamic_cast<const NewTabNavigationEvent*>(out[0].get());
        ASSERT_TRUE(tab) << c.name;
        EXPECT_EQ(tab->timestamp(), c.events.front()->timestamp()) << c.name;
        EXPECT_EQ(tab->url.buffer(), "https://news.example/") << c.name;
        EXPECT_EQ(tab->title, "News") << c.name;
        ASSERT_TRUE(tab->favIconUrl) << c.name;
        EXPECT_EQ(tab->favIconUrl->buffer(), "https://news.example/icon.png") << c.name;
        EXPECT_EQ(tab->browser, ExtensionSupportedBrowser::chrome) << c.name;
    }
}

TEST(CondenseNewTabNavigations, theBrowserIsFirefoxOnlyByItsExactName) {
    for (auto [name, browser] : {std::pair{"firefox", ExtensionSupportedBrowser::firefox},
                                 std::pair{"safari", ExtensionSupportedBrowser::chrome}}) {
        auto out = ER::condenseNewTabNavigations(
            joined({{key(KeyboardKey::t, 0ms, 10, command), key(KeyboardKey::returnKey, 1ms)}, pageLoad(10ms, name)}));
        ASSERT_EQ(out.size(), 1u) << name;
        EXPECT_EQ(static_cast<const NewTabNavigationEvent&>(*out[0]).browser, browser) << name;
    }
}

// --- Navigation consumption ---------------------------------------------------------------------------------

TEST(BrowserNavigationEventConsumption, sumsUpATabOnceAndOnlyItsCommittedAddresses) {
    BrowserNavigationEventConsumptionManager manager;
    EXPECT_TRUE(manager.consumeNavigationEvents(9).committedURLs.empty());
    for (const auto& e : pageLoad(100ms)) {
        auto nav = std::static_pointer_cast<BrowserNavigationEvent>(e);
        manager.addNavigationEvent(nav->tabID, nav);
    }
    auto consumed = manager.consumeNavigationEvents(5);
    ASSERT_EQ(consumed.committedURLs.size(), 1u);
    EXPECT_EQ(consumed.committedURLs[0].buffer(), "https://news.example/");
    EXPECT_EQ(consumed.pageLoadMilliseconds, 3u);
    auto again = manager.consumeNavigationEvents(5);
    EXPECT_TRUE(again.committedURLs.empty());
    EXPECT_EQ(again.pageLoadMilliseconds, 0u);

    manager.addNavigationEvent(6, navigation<BrowserNavigationCommittedEvent>("https://b.example/", 6, 0ms));
    auto withoutStart = manager.consumeNavigationEvents(6);
    EXPECT_EQ(withoutStart.committedURLs.size(), 1u);
    EXPECT_EQ(withoutStart.pageLoadMilliseconds, 0u);
}

} // namespace
} // namespace quillory
