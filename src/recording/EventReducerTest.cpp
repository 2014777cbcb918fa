#include "recording/EventReducer.h"

#include "actions/ActivateAppAction.h"
#include "actions/DockItemClickAction.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/WaitForPageLoadsAction.h"
#include "actions/PasteAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "core/ManualRunLoop.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimKeyboardLayout.h"
#include "recording/testing/RecordedSessionTesting.h"
#include "recording/testing/ReductionTesting.h"
#include "store/Logger.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory {
namespace {

using namespace reductiontest;
namespace ER = EventReducer;

struct NoZip final : platform::ZipWriter {
    std::expected<void, platform::IoError> write(const platform::Path&, std::vector<platform::ZipEntry>,
                                                 platform::FileMode) override {
        return std::unexpected(platform::IoError::noSpace);
    }
};

struct Reduction : ::testing::Test {
    LocaleSettings locale;
    testing::RecordingLog log;
    // The default table has no stop hotkey; the user set one.
    GlobalKeyboardShortcuts shortcuts = [] {
        auto table = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
        table.emplace(KeyboardShortcutAction(command::StopRecording{}),
                      Keystroke{KeyboardKey::s, {Modifier::command, Modifier::shift}});
        return table;
    }();
    sim::SimKeyboardLayout layout;
    ShiftedCharacterMap shiftedCharacters{layout};
    ER::Services services{nullptr,      locale, log, std::string(platform::defaultBundleIdentifier),
                          [this] { return shortcuts; }, layout, shiftedCharacters};

    ActionList reduce(const EventList& events, bool intermediate = false) {
        return ER::reduce(services, {TrainingRep{events}}, "Test", intermediate);
    }

    // Stage 10 alone, over events that stages 1 to 9 would keep.
    ActionList dispatch(const EventList& events) {
        ER::ActionFromEventContext context{.services = services, .referenceTime = events.front()->timestamp()};
        for (const auto& e : events)
            ER::actionFromEvent(e, context);
        return context.output;
    }
    ActionList cleaned(ActionList actions, bool finalReduction = true, bool stoppedByButton = false) {
        ER::cleanUpActions(actions, services, finalReduction, stoppedByButton);
        return actions;
    }
};

std::vector<std::uint64_t> waits(const ActionList& actions) {
    std::vector<std::uint64_t> out;
    for (const auto& a : actions)
        out.push_back(a->waitTime());
    return out;
}

template <class Kind> const Kind& step(const ActionList& actions, std::size_t i) {
    return dynamic_cast<const Kind&>(*actions.at(i));
}

// --- Stage 10 dispatch --------------------------------------------------------------------------------------

TEST(WaitTime, isTruncatedWholeMillisecondsEitherWayRound) {
    const std::vector<std::pair<std::chrono::microseconds, std::uint64_t>> cases = {
        {0us, 0}, {999us, 0}, {1900us, 1}, {1500ms, 1500}, {-2500us, 2}};
    for (auto [offset, ms] : cases)
        EXPECT_EQ(ER::waitTime(at(offset), at(0us)), ms) << offset.count();
    EXPECT_EQ(ER::waitTime(origin + std::chrono::nanoseconds(999'900), origin), 0u);
}

TEST_F(Reduction, eachStepWaitsFromTheEventHandledJustBeforeIt) {
    auto actions = dispatch({activated(notesApp, 0ms), titleUpdate(1, "t", std::nullopt, 1000ms),
                             navigation<BrowserNavigationCommittedEvent>("https://a.example/", 1, 1200ms),
                             activated(ownApp, 1300ms), activated(chromeApp, 2800ms)});
    EXPECT_EQ(typeNames(actions), (std::vector<std::string>{"activateApp", "activateApp"}));
    EXPECT_EQ(waits(actions), (std::vector<std::uint64_t>{0, 1500}));
}

TEST_F(Reduction, dispatchMakesTheStepsOfItsOwnKinds) {
    auto changedOwn = windowChanged(ownApp, 1ms);
    auto newTab = std::make_shared<NewTabNavigationEvent>(at(2ms), ExtensionSupportedBrowser::firefox,
                                                          *boost::urls::parse_uri("https://news.example/a"), "News",
                                                          std::string("https://news.example/i.png"));
    auto actions = dispatch({activated(ownApp, 0ms), changedOwn, newTab, paste("s3cret", 3ms), paste("up", 4ms, 11),
                             std::make_shared<GenericSystemEvent>(14, at(5ms), AccessibilityDataType::generic({})),
                             std::make_shared<WindowMovedEvent>(notesApp, at(6ms))});
    ASSERT_EQ(typeNames(actions), (std::vector<std::string>{"activateApp", "newTabNavigation", "paste"}));
    EXPECT_EQ(step<ActivateAppAction>(actions, 0).app(), ownApp);
    EXPECT_EQ(step<ActivateAppAction>(actions, 0).window(), changedOwn->window);

    const auto& tab = step<NewTabNavigationAction>(actions, 1);
    EXPECT_EQ(tab.app(), firefoxApp);
    EXPECT_EQ(tab.app()->localizedName, "Firefox");
    EXPECT_EQ(tab.previouslySelectedApp(), firefoxApp);
    EXPECT_EQ(tab.urlString(), "https://news.example/a");
    EXPECT_EQ(tab.pageTitle(), "News");
    EXPECT_FALSE(tab.shouldAutomaticallyLaunchApp());

    const auto& pasted = step<PasteAction>(actions, 2);
    EXPECT_EQ(pasted.pastedText(), "s3cret");
    EXPECT_EQ(pasted.pasteStrategy(), PasteStrategy::pasteCurrentClipboard);
    EXPECT_EQ(pasted.app(), notesApp);
    EXPECT_EQ(log.lines.size(), 0u);
}

TEST_F(Reduction, anUnexpectedKindGivesNoStepAndOneLine) {
    auto actions = dispatch({modifiers({Modifier::shift}, 0ms), browserRecord<BrowserAbortEvent>(1ms)});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(log.count("Unhandled event type: <ModifiersChangedSystemEvent"), 1u);
    EXPECT_EQ(log.count("Unhandled event type: <BrowserAbortEvent"), 1u);
}

TEST_F(Reduction, pageLoadWaitsComeOnlyForTheTabsPendingNavigations) {
    ER::ActionFromEventContext context{.services = services, .referenceTime = at(0ms)};
    ER::actionFromEvent(navigation<BrowserNavigationStartedEvent>("https://a.example/", 1, 0ms), context);
    ER::actionFromEvent(navigation<BrowserNavigationCommittedEvent>("https://a.example/", 1, 40ms), context);
    EXPECT_TRUE(context.output.empty());
    context.appendPageLoadWait(2, false, 30);
    EXPECT_TRUE(context.output.empty());
    context.appendPageLoadWait(1, true, 30);
    ASSERT_EQ(typeNames(context.output), std::vector<std::string>{"waitForPageLoads"});
    const auto& wait = step<WaitForPageLoadsAction>(context.output, 0);
    EXPECT_EQ(wait.app(), firefoxApp);
    ASSERT_EQ(wait.pageLoadURLsToWaitFor().size(), 1u);
    EXPECT_EQ(wait.pageLoadURLsToWaitFor()[0].buffer(), "https://a.example/");
    EXPECT_EQ(wait.pageLoadWaitTime(), 40u);
    EXPECT_EQ(wait.waitTime(), 30u);
    context.appendPageLoadWait(1, true, 30);
    EXPECT_EQ(context.output.size(), 1u);
}

// --- Clean-ups ----------------------------------------------------------------------------------------------

std::shared_ptr<DockItemClickAction> dockClick(std::vector<std::string> path, std::optional<std::string> bundle,
                                               std::uint64_t wait) {
    auto d = std::make_shared<DockItemClickAction>();
    d->setDockItemPath(std::move(path));
    d->setAppBundleIdentifier(std::move(bundle));
    d->setWaitTime(wait);
    return d;
}

std::shared_ptr<SystemClickAction> systemClick(ClickTargetStrategy strategy, bool didActivate,
                                               std::optional<AccessibilityApp> app = notesApp) {
    return std::make_shared<SystemClickAction>(1, 1, 0, std::move(strategy), std::nullopt,
                                               std::vector<NeighboringElement>{}, ModifierSet{}, Point{}, Point{}, app,
                                               std::nullopt, didActivate, 25, std::nullopt);
}

std::shared_ptr<SystemKeystrokeAction> keyStep(KeyboardKey k, ModifierSet active = {}, ModifierSet held = {}) {
    return std::make_shared<SystemKeystrokeAction>(k, active, held, 0, notesApp, std::nullopt);
}

std::shared_ptr<BrowserKeystrokeAction> browserKeyStep(KeyboardKey k) {
    return std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::chrome,
                                                    *boost::urls::parse_uri("https://a.example/"), std::nullopt, k,
                                                    ModifierSet{}, nullptr, 0);
}

std::shared_ptr<ActivateAppAction> activation(AccessibilityApp app) {
    return std::make_shared<ActivateAppAction>(std::move(app), std::nullopt, 0);
}

std::shared_ptr<WaitForPageLoadsAction> pageLoadWait() {
    return std::make_shared<WaitForPageLoadsAction>(chromeApp, std::vector<boost::urls::url>{}, 10, 0);
}

TEST_F(Reduction, dockClicksOnOneApplicationBecomeActivations) {
    auto actions = cleaned({dockClick({"Notes"}, "com.example.notes", 300), dockClick({"Notes", "New"}, "n", 0),
                            dockClick({"Notes"}, std::nullopt, 0)});
    ASSERT_EQ(typeNames(actions), (std::vector<std::string>{"activateApp", "dockItemClick", "dockItemClick"}));
    const auto& made = step<ActivateAppAction>(actions, 0);
    EXPECT_EQ(made.app()->localizedName, "Notes");
    EXPECT_EQ(made.app()->bundleIdentifier, "com.example.notes");
    EXPECT_EQ(made.waitTime(), 300u);
}

TEST_F(Reduction, aTypedSingleSpaceBecomesTheSpaceKey) {
    auto spaced = std::make_shared<TypedTextAction>(std::vector<std::string>{" "}, 40, notesApp, std::nullopt);
    auto browserSpaced = std::make_shared<BrowserTypedTextAction>(
        ExtensionSupportedBrowser::firefox, *boost::urls::parse_uri("https://a.example/"), std::nullopt,
        std::vector<std::string>{" "}, nullptr, 50);
    auto twoSpaces = std::make_shared<TypedTextAction>(std::vector<std::string>{" ", " "}, 0, notesApp, std::nullopt);
    auto spaceLetter = std::make_shared<TypedTextAction>(std::vector<std::string>{" a"}, 0, notesApp, std::nullopt);
    auto actions = cleaned({spaced, browserSpaced, twoSpaces, spaceLetter, activation(notesApp)});
    ASSERT_EQ(typeNames(actions), (std::vector<std::string>{"systemKeystroke", "browserKeystroke", "typedText",
                                                            "typedText", "activateApp"}));
    EXPECT_EQ(step<SystemKeystrokeAction>(actions, 0).key(), KeyboardKey::space);
    EXPECT_EQ(step<SystemKeystrokeAction>(actions, 0).waitTime(), 40u);
    EXPECT_EQ(step<SystemKeystrokeAction>(actions, 0).app(), notesApp);
    EXPECT_EQ(step<BrowserKeystrokeAction>(actions, 1).originatingBrowser(), ExtensionSupportedBrowser::firefox);
    EXPECT_EQ(step<BrowserKeystrokeAction>(actions, 1).waitTime(), 50u);
}

TEST_F(Reduction, repeatedActivationsMergeBeforeClicksGetTheirs) {
    AccessibilityApp renamedNotes{"Notes (renamed)", notesApp.bundleIdentifier};
    auto actions = cleaned({activation(notesApp), activation(renamedNotes), activation(chromeApp), activation(notesApp),
                            systemClick(ClickTargetStrategy::element(), true),
                            systemClick(ClickTargetStrategy::windowRelative(), true),
                            systemClick(ClickTargetStrategy::element(), true, std::nullopt),
                            systemClick(ClickTargetStrategy::element(), false)});
    EXPECT_EQ(typeNames(actions),
              (std::vector<std::string>{"activateApp", "activateApp", "activateApp", "activateApp", "systemClick",
                                        "activateApp", "systemClick", "systemClick"}));
    EXPECT_EQ(step<ActivateAppAction>(actions, 3).waitTime(), 25u);
}

TEST_F(Reduction, trailingStopKeysGoOnlyInTheFinalReduction) {
    const auto stop = shortcuts.at(KeyboardShortcutAction(command::StopRecording{}));
    auto withEscapes = [&] {
        return ActionList{activation(notesApp), keyStep(KeyboardKey::escape), keyStep(KeyboardKey::escape)};
    };
    EXPECT_EQ(cleaned(withEscapes()).size(), 1u);
    // The activation heard after the Escapes is their keyboard grab giving the focus back.
    auto regrabbed = withEscapes();
    regrabbed.push_back(activation(notesApp));
    EXPECT_EQ(cleaned(regrabbed).size(), 1u);
    EXPECT_EQ(cleaned(withEscapes(), false).size(), 3u);
    EXPECT_EQ(cleaned(withEscapes(), true, true).size(), 3u);
    EXPECT_EQ(cleaned({activation(notesApp), keyStep(KeyboardKey::escape)}).size(), 2u);
    EXPECT_EQ(cleaned({activation(notesApp), keyStep(KeyboardKey::escape), browserKeyStep(KeyboardKey::escape)}).size(),
              3u);

    EXPECT_EQ(cleaned({activation(notesApp), keyStep(stop.key, stop.modifiers)}).size(), 1u);
    EXPECT_EQ(cleaned({activation(notesApp), keyStep(stop.key, stop.modifiers)}, false).size(), 2u);
    auto more = stop.modifiers;
    more.insert(Modifier::fn);
    EXPECT_EQ(cleaned({activation(notesApp), keyStep(stop.key, more)}).size(), 2u);
    shortcuts.clear();
    EXPECT_EQ(cleaned({activation(notesApp), keyStep(stop.key, stop.modifiers)}).size(), 2u);
}

TEST_F(Reduction, onlyTheLastStepLetsGoOfItsModifiers) {
    const ModifierSet cmd{Modifier::command};
    auto first = keyStep(KeyboardKey::c, cmd, cmd), last = keyStep(KeyboardKey::v, cmd, cmd);
    cleaned({first, last});
    EXPECT_EQ(first->heldModifiers(), cmd);
    EXPECT_TRUE(last->heldModifiers().empty());
}

TEST_F(Reduction, leadingPageLoadWaitsGoUnlessNothingElseIsThere) {
    auto click = systemClick(ClickTargetStrategy::element(), false);
    EXPECT_EQ(typeNames(cleaned({activation(notesApp), pageLoadWait(), click, pageLoadWait()})),
              (std::vector<std::string>{"activateApp", "systemClick", "waitForPageLoads"}));
    EXPECT_EQ(cleaned({activation(notesApp), pageLoadWait()}).size(), 2u);
}

// --- The pipeline -------------------------------------------------------------------------------------------

TEST_F(Reduction, anEmptyRecordingGivesNoSteps) {
    EXPECT_TRUE(reduce({}).empty());
    EXPECT_TRUE(reduce({key(KeyboardKey::a, 0ms, 11)}).empty());
}

TEST_F(Reduction, reducingTheSameRecordsTwiceGivesEqualSteps) {
    const EventList events{modifiers({Modifier::command}, 0ms),
                           click(1, 5ms, AccessibilityDataType::generic(chromeApp), chromeApp, 3),
                           click(2, 60ms, identified(chromeApp), chromeApp, 3),
                           modifiers({}, 70ms),
                           modifiers({Modifier::command}, 90ms),
                           key(KeyboardKey::space, 100ms),
                           modifiers({}, 150ms),
                           key(KeyboardKey::returnKey, 200ms),
                           // Later than 300 ms after the click, so the grouping keeps the activation it becomes.
                           windowChanged(notesApp, 400ms),
                           paste("s3cret", 1400ms),
                           activated(chromeApp, 2000ms)};
    auto describe = [](const ActionList& actions) {
        std::vector<std::string> texts;
        for (const auto& a : actions)
            if (a->actionType() == ActionType::activateApp || a->actionType() == ActionType::paste)
                texts.push_back(std::string(rawValue(a->actionType())) + " " + std::to_string(a->waitTime()));
        return texts;
    };
    auto first = describe(reduce(events, true));
    auto second = describe(reduce(events, true));
    EXPECT_EQ(first, second);
    // The click's mouse-down moves the reference time; the Spotlight activation keeps the window change's time.
    EXPECT_EQ(first, (std::vector<std::string>{"activateApp 395", "paste 1000", "activateApp 600"}));
}

TEST_F(Reduction, theStopButtonClickKeepsTheTrailingEscapes) {
    auto stopButton =
        click(1, 30ms, identified(ownApp, AccessibilityRole::button, "AXTitle", "Stop recording"), ownApp);
    const EventList escapes{activated(notesApp, 0ms), key(KeyboardKey::escape, 10ms), key(KeyboardKey::escape, 20ms)};
    // Escape keys give no step until the keystroke rules run, so the flag is checked directly.
    EXPECT_TRUE(ER::isStopButtonClick(*stopButton, platform::defaultBundleIdentifier));
    EXPECT_FALSE(ER::isStopButtonClick(*escapes.back(), platform::defaultBundleIdentifier));
    EXPECT_FALSE(ER::isStopButtonClick(
        *click(1, 0ms, identified(notesApp, AccessibilityRole::button, "AXTitle", "Stop recording")),
        platform::defaultBundleIdentifier));
}

// --- Stage logs ---------------------------------------------------------------------------------------------

struct StageLogs : Reduction {
    ManualRunLoop loop;
    sim::SimFileSystem files{loop};
    sim::InMemoryUserDefaults defaults;
    sim::SimBundle bundle;
    NoZip zip;
    Logger logger{Logger::Services{files, defaults, bundle, zip, loop, locale, [](std::string_view) {}}};

    StageLogs() { services.logger = &logger; }

    std::vector<std::string> runFolders() const {
        auto names = files.list(logger.reducerLogsFolder());
        return names ? *names : std::vector<std::string>{};
    }
    std::vector<std::string> stageFiles() const {
        auto folders = runFolders();
        if (folders.size() != 1) return {};
        auto names = files.list(logger.reducerLogsFolder() / folders[0]);
        std::vector<std::string> out = names ? *names : std::vector<std::string>{};
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string stageText(const std::string& stage) const {
        auto bytes = files.read(logger.reducerLogsFolder() / runFolders().at(0) / (stage + ".log"));
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
    }
};

TEST_F(StageLogs, aFinalReductionWritesEveryStageAndAnIntermediateOneNothing) {
    const EventList events{activated(notesApp, 0ms), paste("s3cret", 10ms)};
    reduce(events, true);
    EXPECT_TRUE(runFolders().empty());
    reduce(events);
    EXPECT_EQ(stageFiles(),
              (std::vector<std::string>{"1-events.log", "10-actions.log", "2-merged-browser-up-down-click-events.log",
                                        "3-filtered-events.log", "4-modified.log", "5-tab-info.log",
                                        "6-condensed-special-cases.log", "7-grouped-events.log", "8-best-events.log",
                                        "9-merged-browser-click-events.log"}));
    EXPECT_NE(stageText("1-events").find("<ApplicationActivatedEvent"), std::string::npos);
    EXPECT_NE(stageText("7-grouped-events").find("\n\n"), std::string::npos);
    EXPECT_NE(stageText("10-actions").find("<redacted:6>"), std::string::npos);
    for (const auto& stage : stageFiles()) {
        auto bytes = files.read(logger.reducerLogsFolder() / runFolders().at(0) / stage);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("s3cret"), std::string::npos) << stage;
    }
}

// Every stage log of the recorded session, as the reducer wrote them before, byte for byte.
TEST_F(StageLogs, theRecordedSessionsStageLogsReadAsBefore) {
    locale.setLocaleId("en_US");
    locale.setTimeZone("UTC");
    const auto fixture = readRecordedSession(QUILLORY_FIXTURES_DIR);
    reduce(recordedSessionEvents(fixture, origin));
    const auto stages = stageFiles();
    ASSERT_EQ(stages.size(), 10u);
    const std::string golden = std::string(QUILLORY_FIXTURES_DIR) + "/recorded-session/stage-logs/";
    for (const auto& stage : stages) {
        const std::string numbered = withNumberedIdentifiers(stageText(stage.substr(0, stage.size() - 4)));
        if (std::getenv("QUILLORY_WRITE_GOLDEN")) std::ofstream(golden + stage, std::ios::binary) << numbered;
        std::ifstream in(golden + stage, std::ios::binary);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(numbered, expected.str()) << stage;
    }
}

TEST_F(StageLogs, anEmptyRecordingWritesOnlyItsEmptyEventList) {
    reduce({});
    EXPECT_EQ(stageFiles(), std::vector<std::string>{"1-events.log"});
    EXPECT_EQ(stageText("1-events"), "");
}

TEST_F(StageLogs, whenNothingSurvivesTheStagesTheActionsAreNotWritten) {
    reduce({key(KeyboardKey::a, 0ms, 11)});
    auto written = stageFiles();
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ(std::count(written.begin(), written.end(), "10-actions.log"), 0);
}

} // namespace
} // namespace quillory
