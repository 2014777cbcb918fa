#include "input/SystemEventFactory.h"

#include "elements/EventTexts.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/testing/AXTesting.h"
#include "input/ElementAtPoint.h"
#include "input/SystemEventListener.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

namespace EventType = platform::EventType;

constexpr std::uint16_t keyV = 0x09, keyZ = 0x06;
constexpr std::uint64_t control = 0x40000, command = 0x100000, leftCommand = 0x8, rightCommand = 0x10, shift = 0x20000, capsLock = 0x10000;

const AccessibilityApp notes{"Notes", "com.example.notes"};

// The factory over a simulated desktop, with the program's main window and the enhanced targets settable.
struct FactoryRig {
    explicit FactoryRig(sim::SimDesktop& d) : desk(d) {}
    sim::SimDesktop& desk;
    testing::RecordingLog log;
    std::optional<Rect> ownMainWindow; // bottom-left
    std::vector<std::string> enhancedTargets;
    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), log, desk.loop()};
    ElementAtPoint finder{{desk.accessibility(), desk.workspace(), desk.windowList(), desk.screens(), log,
                           [this] { return ownMainWindow; }, [this] { return enhancedTargets; }}};
    SystemEventFactory factory{{desk.keyboardLayout(), desk.pasteboard(), desk.accessibility(), desk.workspace(),
                                desk.windowList(), finder, apps, desk.loop(), log, desk.bundle().bundleIdentifier(),
                                [this] { return enhancedTargets; }}};
};

// The real factory behind the real listener, over the simulated desktop; every record is collected.
struct Construction : ::testing::Test {
    sim::SimDesktop desk = sim::testing::fixtureDesktop("notes-frontmost.json");
    FactoryRig rig{desk};
    SystemEventFactory& factory = rig.factory;
    SystemEventListener listener{desk.eventTaps(), desk.accessibility(), desk.loop(), rig.log,
                                 [this](const platform::RawEvent& raw) { return factory.systemEvent(raw); }};
    std::vector<std::shared_ptr<SystemEvent>> records;
    EventCallbackRemover remove = listener.addEventCallback({SystemEventCategory::all},
                                                            [this](const auto& record) { records.push_back(record); });

    template <class Record> const Record* record(std::size_t i) {
        if (i >= records.size()) return nullptr;
        return dynamic_cast<const Record*>(records[i].get());
    }
};

TEST_F(Construction, commandVWithTextGivesPasteRecordsReadAtEachMoment) {
    desk.user().keyDown(keyV, command);
    desk.user().copy("second");
    desk.user().keyUp(keyV, command);
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 2u);
    auto* down = record<PasteSystemEvent>(0);
    auto* up = record<PasteSystemEvent>(1);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->eventType, EventType::keyDown);
    EXPECT_EQ(down->pastedText, "hello");
    EXPECT_EQ(up->eventType, EventType::keyUp);
    EXPECT_EQ(up->pastedText, "second");
    EXPECT_EQ(down->accessibilityData.app(), notes);
    EXPECT_EQ(down->timestamp(), desk.loop().wallNow());
}

TEST_F(Construction, commandVIsAKeystrokeWithoutTextOrWithOtherModifiers) {
    const std::vector<std::pair<std::uint64_t, bool>> cases = {
        {command | capsLock, true},
        {command | shift, true},
        {command | leftCommand | rightCommand, true},
        {command, false}, // with the pasteboard emptied below
    };
    for (const auto& [flags, withText] : cases) {
        records.clear();
        if (!withText) desk.pasteboard().clearContents();
        desk.user().keyDown(keyV, flags);
        desk.loop().runUntilIdle();
        ASSERT_EQ(records.size(), 1u) << flags;
        auto* keystroke = record<KeystrokeSystemEvent>(0);
        ASSERT_TRUE(keystroke) << flags;
        EXPECT_EQ(keystroke->key, KeyboardKey::v);
        EXPECT_TRUE(keystroke->activeModifiers.empty()); // the reducer fills these in
        EXPECT_TRUE(keystroke->heldModifiers.empty());
    }
    desk.pasteboard().setString("");
    records.clear();
    desk.user().keyDown(keyV, command);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(record<KeystrokeSystemEvent>(0));
}

TEST_F(Construction, thePasteRecordFollowsTheDesktopsPasteChord) {
    desk.keyboardLayout().setClipboardChords(platform::controlClipboardChords);
    desk.user().copy("hello");
    desk.user().keyDown(keyV, control);
    desk.user().keyDown(keyV, command); // Command stays a modifier of its own there
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 2u);
    auto* paste = record<PasteSystemEvent>(0);
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->pastedText, "hello");
    EXPECT_TRUE(record<KeystrokeSystemEvent>(1));
    EXPECT_FALSE(record<PasteSystemEvent>(1));
}

TEST_F(Construction, keysAreNamedThroughTheCurrentLayout) {
    desk.keyboardLayout().setLayout("de");
    desk.user().keyDown(keyZ);
    desk.user().keyDown(0x7F); // no key of the layout
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 2u);
    auto* keystroke = record<KeystrokeSystemEvent>(0);
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->key, KeyboardKey::y);
    auto* generic = record<GenericSystemEvent>(1);
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->accessibilityData.app(), notes);
}

TEST_F(Construction, aPressCarriesTheSystemsTimeAndWhatItTyped) {
    desk.keyboardLayout().setLayout("de");
    const auto when = SystemTime{} + std::chrono::hours(1);
    // The German ß key sits where the US minus key is: it is that key, and types "ß".
    auto record = factory.systemEvent({.type = EventType::keyDown, .keyCode = 0x1B, .timestamp = when});
    auto* keystroke = dynamic_cast<const KeystrokeSystemEvent*>(record.get());
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->key, KeyboardKey::minus);
    EXPECT_EQ(keystroke->characters, "ß");
    EXPECT_EQ(keystroke->timestamp(), when);
    // What the host read with AltGr wins over the layout's plain answer.
    record = factory.systemEvent({.type = EventType::keyDown, .keyCode = 0x0C, .characters = "@"});
    keystroke = dynamic_cast<const KeystrokeSystemEvent*>(record.get());
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->characters, "@");
}

TEST_F(Construction, flagsChangesCarryTheirModifiersAndTheFrontmostApp) {
    desk.user().flags(command | shift);
    desk.loop().runUntilIdle();
    ASSERT_EQ(records.size(), 1u);
    auto* changed = record<ModifiersChangedSystemEvent>(0);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->activeModifiers, (ModifierSet{Modifier::shift, Modifier::command}));
    EXPECT_EQ(changed->accessibilityData.app(), notes);
}

TEST_F(Construction, otherTypesGiveRecordsWithoutReadingTheTree) {
    platform::RawEvent moved{.type = EventType::mouseMoved, .location = {3, 4}};
    auto record = factory.systemEvent(moved);
    auto* mouseMoved = dynamic_cast<const MouseMovedSystemEvent*>(record.get());
    ASSERT_TRUE(mouseMoved);
    EXPECT_EQ(mouseMoved->location, (Point{3, 4}));
    EXPECT_FALSE(mouseMoved->accessibilityData.app());

    auto scroll = factory.systemEvent(platform::RawEvent{.type = EventType::scrollWheel});
    ASSERT_TRUE(dynamic_cast<const GenericSystemEvent*>(scroll.get()));
    EXPECT_EQ(scroll->accessibilityData.app(), notes);
}

// What a record says about a click, compactly: its kind, its element, its app and window, and where it landed.
std::string clickSummary(const SystemEvent& record) {
    if (auto* generic = dynamic_cast<const GenericSystemEvent*>(&record)) {
        auto app = generic->accessibilityData.app();
        return "generic " + (app ? app->bundleIdentifier : std::string("none"));
    }
    auto* click = dynamic_cast<const ClickSystemEvent*>(&record);
    if (!click) return record.typeName();
    std::string text = "click ";
    if (auto* identified = click->accessibilityData.as<AccessibilityDataType::AttributeIdentified>())
        text += std::string(rawValue(identified->data.role)) + " " + identified->data.attribute + "=" +
                identified->data.value;
    else if (click->accessibilityData.as<AccessibilityDataType::Generic>())
        text += "generic";
    else if (click->accessibilityData.as<AccessibilityDataType::DockItem>())
        text += "dockItem";
    else
        text += "menu";
    text += " in " + click->app.bundleIdentifier;
    text += " window=" + (click->window ? click->window->title.value_or("?") : std::string("none"));
    text += " offset=" + integerDescription(click->offsetLocation);
    text += " windowLocation=" + integerDescription(click->windowLocation);
    return text;
}

std::vector<std::string> neighbourSummary(const SystemEvent& record) {
    std::vector<std::string> out;
    if (auto* click = dynamic_cast<const ClickSystemEvent*>(&record))
        for (const auto& n : click->neighboringElements)
            out.push_back(std::to_string(rawValue(n.edge)) + " " + n.elementClickTarget.attributeIdentifier.value +
                          " at " + integerDescription(n.windowRelativeCoordinate) + " offset " +
                          integerDescription(n.neighborEdgeToNodeCenterOffset));
    return out;
}

// Notes with a toolbar, two labelled fields, a list and a button; Chrome with a button whose label is a text;
// the program itself with a preferences window; and the Dock.
struct ClickCapture : ::testing::Test {
    sim::SimDesktop desk;
    FactoryRig rig{desk};
    sim::SimApp notes = desk.installApp(axtest::runningApp("com.example.notes", "Notes"));
    sim::SimElement window = notes.addWindow("Untitled", {{200, 100}, {800, 600}});
    sim::SimElement toolbar = window.child("AXToolbar", {{200, 100}, {800, 40}});
    sim::SimElement bold = toolbar.button("Bold", {{210, 108}, {60, 24}});
    sim::SimElement nameLabel = window.staticText("Name:", {{220, 200}, {60, 20}});
    sim::SimElement nameField = window.textField("Ada", {{300, 198}, {200, 24}});
    sim::SimElement emailLabel = window.staticText("Email:", {{220, 260}, {120, 20}});
    sim::SimElement emailField = window.textField("ada@example.org", {{220, 285}, {240, 24}});
    sim::SimElement list = window.child("AXList", {{220, 450}, {300, 90}});
    sim::SimElement save = window.button("Save", {{860, 640}, {80, 24}});

    sim::SimApp chrome = desk.installApp(axtest::runningApp("com.google.Chrome", "Google Chrome"));
    sim::SimApp own = desk.installApp(axtest::runningApp(desk.bundle().bundleIdentifier(), "Quillory"));

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const double y = 450 + 30 * i;
            auto cell = list.child("AXRow", {{220, y}, {300, 30}}).child("AXCell", {{220, y}, {300, 30}});
            cell.staticText("Row " + std::to_string(i + 1), {{230, y + 5}, {100, 20}});
        }
        auto page = chrome.addWindow("Start", {{1020, 100}, {400, 600}}).child("AXWebArea", {{1020, 100}, {400, 600}});
        page.button("Sign in", {{1050, 150}, {120, 32}}).staticText("Sign in", {{1060, 156}, {60, 20}});
        page.staticText("Welcome", {{1050, 300}, {200, 20}});
        own.addWindow("Preferences", {{300, 720}, {400, 150}}).button("General", {{320, 740}, {80, 24}});
        desk.setFrontmost("com.example.notes");
    }

    std::shared_ptr<SystemEvent> clickAt(Point point, std::int64_t button = 0, std::int64_t clicks = 1) {
        auto raw = sim::SimUser::mouseEvent(button == 0 ? platform::EventType::leftMouseDown
                                                        : platform::EventType::rightMouseDown,
                                            point, button, clicks);
        raw.eventNumber = 7;
        return rig.factory.systemEvent(raw);
    }
    std::shared_ptr<SystemEvent> release(Point point, std::int64_t number) {
        auto raw = sim::SimUser::mouseEvent(platform::EventType::leftMouseUp, point, 0, 1);
        raw.eventNumber = number;
        return rig.factory.systemEvent(raw);
    }
};

TEST_F(ClickCapture, eachKindOfClickGivesItsRecord) {
    const std::vector<std::pair<Point, std::string>> cases = {
        {{220, 120},
         "click AXButton AXTitle=Bold in com.example.notes window=Untitled offset=(10, 12) windowLocation=(20, 20)"},
        {{400, 495},
         "click AXStaticText AXValue=Row 2 in com.example.notes window=Untitled offset=(180, 15) windowLocation=(200, "
         "395)"},
        {{1070, 160},
         "click AXButton AXTitle=Sign in in com.google.Chrome window=Start offset=(20, 10) windowLocation=(50, 60)"},
        {{1100, 305},
         "click AXStaticText AXValue=Welcome in com.google.Chrome window=Start offset=(50, 5) windowLocation=(80, "
         "205)"},
        {{830, 652}, "click generic in com.example.notes window=Untitled offset=(630, 552) windowLocation=(630, 552)"},
        {{340, 750}, "generic com.quillory.Quillory"},
    };
    for (const auto& [point, expected] : cases) {
        auto record = clickAt(point);
        ASSERT_TRUE(record);
        EXPECT_EQ(clickSummary(*record), expected) << point.x << "," << point.y;
    }
}

TEST_F(ClickCapture, neighboursAreProbedOnEachEdgeInOrder) {
    const std::vector<std::pair<Point, std::vector<std::string>>> cases = {
        // A field with its label to the left, and another label below.
        {{350, 205}, {"1 Name: at (50, 110) offset (120, 0)", "2 Email: at (80, 170) offset (120, -50)"}},
        // A field with its label above.
        {{300, 290}, {"0 Email: at (80, 170) offset (60, 17)"}},
        // An empty spot: the 2 × 2 square around the pointer, with the Save button to its right.
        {{830, 652}, {"3 Save at (700, 552) offset (-30, 0)"}},
    };
    for (const auto& [point, expected] : cases) {
        auto record = clickAt(point);
        ASSERT_TRUE(record);
        EXPECT_EQ(neighbourSummary(*record), expected) << point.x << "," << point.y;
    }
}

TEST_F(ClickCapture, theFieldsOfTheEventArePassedThrough) {
    auto record = clickAt({350, 205}, 1, 2);
    auto* click = dynamic_cast<const ClickSystemEvent*>(record.get());
    ASSERT_TRUE(click);
    EXPECT_EQ(click->eventType, platform::EventType::rightMouseDown);
    EXPECT_EQ(click->eventNumber, 7);
    EXPECT_EQ(click->clickNumberState, 2);
    EXPECT_EQ(click->buttonNumber, 1u);
    EXPECT_EQ(click->absoluteLocation, (Point{350, 205}));
    EXPECT_FALSE(click->didActivateApp);
    EXPECT_TRUE(click->activeModifiers.empty());
    ASSERT_TRUE(click->window);
    EXPECT_EQ(click->window->frame, (Rect{{200, 100}, {800, 600}}));
}

TEST_F(ClickCapture, aReleaseWherePressedEndsThePressedClickEvenWhenWhatWasThereHasGone) {
    clickAt({220, 120});
    // The application handled the press first: the button (a menu, say) is gone when the release is read.
    desk.accessibility().removeElement(bold);
    auto up = release({220, 120}, 7);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->eventType, platform::EventType::leftMouseUp);
    EXPECT_EQ(clickSummary(*up), "click AXButton AXTitle=Bold in com.example.notes window=Untitled offset=(10, 12) windowLocation=(20, 20)");
    // A release elsewhere (a drag), or of another click, is read where it happens.
    EXPECT_EQ(clickSummary(*release({350, 205}, 7)).substr(0, 26), "click AXTextField AXValue=");
    clickAt({350, 205});
    EXPECT_EQ(clickSummary(*release({350, 205}, 8)).substr(0, 26), "click AXTextField AXValue=");
    EXPECT_EQ(clickSummary(*release({220, 120}, 7)).substr(0, 13), "click generic");
}

TEST_F(ClickCapture, aReleaseWherePressedOnAMenusItemEndsThatClickWhateverLiesBehindTheClosedMenu) {
    // A menu floats over the Bold button; choosing its item closes it before the release is read.
    auto menu = window.child("AXMenu", {{200, 100}, {120, 60}});
    menu.child("AXMenuItem", {{200, 110}, {120, 30}}).set("AXTitle", std::string("Signature"));
    sim::SimElement{desk.accessibility(), notes.index(), notes.element()}.set("AXChildren",
                                                                            std::vector<platform::AXElement>{menu});
    EXPECT_EQ(clickSummary(*clickAt({220, 120})).substr(0, 10), "click menu");
    desk.accessibility().removeElement(menu);
    auto raw = sim::SimUser::mouseEvent(platform::EventType::leftMouseUp, {220, 120}, 0, 1);
    raw.eventNumber = 7;
    auto up = rig.factory.systemEvent(raw);
    ASSERT_TRUE(up);
    EXPECT_EQ(clickSummary(*up).substr(0, 10), "click menu");
}

TEST_F(ClickCapture, aReleaseWherePressedThatFindsAnElementKeepsIt) {
    // A page whose element was not yet published at the press: the press is generic, its release is not.
    EXPECT_EQ(clickSummary(*clickAt({830, 652})).substr(0, 13), "click generic");
    window.button("Later", {{820, 640}, {30, 24}});
    auto raw = sim::SimUser::mouseEvent(platform::EventType::leftMouseUp, {830, 652}, 0, 1);
    raw.eventNumber = 7;
    auto up = rig.factory.systemEvent(raw);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->eventType, platform::EventType::leftMouseUp);
    EXPECT_EQ(clickSummary(*up).substr(0, 28), "click AXButton AXTitle=Later");
}

// The press is heard after the application has handled it, when the pop-up it opened lies over the button.
TEST_F(ClickCapture, aPressThatOpenedAPopUpButtonsMenuIsAPressOnTheButton) {
    auto format = window.child("AXPopUpButton", {{600, 200}, {120, 30}}).set("AXTitle", std::string("Rich text"));
    auto menu = format.child("AXMenu", {{600, 170}, {120, 90}});
    menu.child("AXMenuItem", {{600, 170}, {120, 30}}).set("AXTitle", std::string("Markdown"));
    menu.child("AXMenuItem", {{600, 200}, {120, 30}}).set("AXTitle", std::string("Rich text"));
    menu.child("AXMenuItem", {{600, 230}, {120, 30}}).set("AXTitle", std::string("Plain text"));
    // Open, it floats above the window.
    sim::SimElement{desk.accessibility(), notes.index(), notes.element()}.set("AXChildren",
                                                                            std::vector<platform::AXElement>{menu});
    const std::string onButton =
        "click AXPopUpButton AXTitle=Rich text in com.example.notes window=Untitled offset=(50, 15) windowLocation=(450, 115)";
    EXPECT_EQ(clickSummary(*clickAt({650, 215})), onButton);
    // The menu was open at the previous press: its items are what is pressed, over the button too.
    EXPECT_EQ(clickSummary(*clickAt({650, 245})).substr(0, 10), "click menu");
    EXPECT_EQ(clickSummary(*clickAt({650, 215})).substr(0, 10), "click menu");
    clickAt({220, 120});
    EXPECT_EQ(clickSummary(*clickAt({650, 215})), onButton);
    // Outside the button the press chose an item of a menu opened some other way.
    clickAt({220, 120});
    EXPECT_EQ(clickSummary(*clickAt({650, 185})).substr(0, 10), "click menu");

    // Chosen from twice: the release that chose an item closed the menu, and the same menu shown again over
    // the button was opened by the next press.
    EXPECT_EQ(clickSummary(*clickAt({650, 185})).substr(0, 10), "click menu");
    desk.accessibility().setAbsent(menu, "AXFrame");
    release({650, 185}, 7);
    desk.accessibility().clearFailure(menu, "AXFrame");
    EXPECT_EQ(clickSummary(*clickAt({650, 215})), onButton);
    // A release that leaves the menu open (the press opened it) leaves its items to the next press.
    release({650, 215}, 7);
    EXPECT_EQ(clickSummary(*clickAt({650, 215})).substr(0, 10), "click menu");
}

TEST_F(ClickCapture, aClickNoElementIsFoundForIsKeptAtItsPlaceInTheWindowUnderIt) {
    // Over the program's own main window nothing is looked up, and nothing is kept.
    rig.ownMainWindow = Rect{{300, 30}, {400, 150}};
    EXPECT_EQ(clickSummary(*clickAt({340, 750})), "generic com.example.notes");
    EXPECT_EQ(rig.log.echoedLines,
              std::vector<std::string>{"Couldn't get element under cursor for leftMouseDown event"});
    EXPECT_EQ(rig.log.lines, rig.log.echoedLines);
    rig.ownMainWindow.reset();
    // Over no window at all there is no place to click again.
    EXPECT_EQ(clickSummary(*clickAt({1500, 900})), "generic com.example.notes");

    // A look-up that times out (the window there stands for it), then an element whose window cannot be
    // identified: the user's click on the notes window stays a click there.
    desk.accessibility().failElementAtPosition(platform::AXError::cannotComplete);
    EXPECT_EQ(clickSummary(*clickAt({220, 120})), "click generic in com.example.notes window=Untitled offset=(20, 20) windowLocation=(20, 20)");
    desk.accessibility().failElementAtPosition(std::nullopt);
    desk.accessibility().failAttribute(window, "AXFrame", platform::AXError::cannotComplete);
    EXPECT_EQ(clickSummary(*clickAt({400, 495})), "click generic in com.example.notes window=none offset=(0, 0) windowLocation=(200, 395)");
}

TEST_F(ClickCapture, enhancedTargetsAndNeighbourlessKindsCarryNoNeighbours) {
    rig.enhancedTargets = {"com.example.notes"};
    EXPECT_TRUE(neighbourSummary(*clickAt({350, 205})).empty());
    rig.enhancedTargets.clear();

    auto dockItem =
        desk.dockList().set("AXFrame", Rect{{400, 860}, {400, 40}}).child("AXDockItem", {{420, 862}, {36, 36}});
    dockItem.set("AXTitle", std::string("Notes"));
    auto record = clickAt({430, 880});
    EXPECT_EQ(clickSummary(*record).substr(0, 14), "click dockItem");
    EXPECT_TRUE(neighbourSummary(*record).empty());
}

TEST_F(ClickCapture, aProbeHittingAnUnidentifiableElementEndsItsEdge) {
    window.textField("x", {{600, 400}, {100, 24}});
    window.staticText("Far:", {{480, 405}, {60, 14}});
    auto blank = window.textField("", {{560, 405}, {30, 14}});
    EXPECT_TRUE(neighbourSummary(*clickAt({650, 410})).empty());
    desk.accessibility().removeElement(blank);
    EXPECT_EQ(neighbourSummary(*clickAt({650, 410})), std::vector<std::string>{"1 Far: at (310, 312) offset (110, 0)"});
}

} // namespace
} // namespace quillory
