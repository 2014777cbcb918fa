// The macro edits that build or read concrete step kinds, driven through Macro with the real kinds.

#include "actions/ActionStepFactory.h"

#include "actions/ActivateAppAction.h"
#include "actions/BrowserClickAction.h"
#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/InsertDateAction.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/PasteAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "actions/UrlCodec.h"
#include "actions/ManualWaitAction.h"
#include "core/ManualRunLoop.h"
#include "model/IcuDateDetector.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Steps = std::vector<std::shared_ptr<Action>>;
using namespace std::chrono;

using quillory::testing::CountingSaver;

const AccessibilityApp notes{"Notes", "com.example.notes"};
const AccessibilityApp mail{"Mail", "com.example.mail"};

boost::urls::url page(std::string_view text) { return *parseUrl(text); }

BrowserElementHandlePtr inputHandle() { return BrowserElementHandle::make({.nodeName = "INPUT"}); }

std::shared_ptr<TypedTextAction> typed(std::vector<std::string> pieces, std::uint64_t wait = 300,
                                       std::optional<AccessibilityApp> app = notes,
                                       std::optional<AccessibilityApp> previous = mail) {
    return std::make_shared<TypedTextAction>(std::move(pieces), wait, std::move(app), std::move(previous));
}

std::shared_ptr<BrowserTypedTextAction> browserTyped(std::string text, std::uint64_t wait = 300,
                                                     std::string_view url = "https://www.example.com/form") {
    return std::make_shared<BrowserTypedTextAction>(ExtensionSupportedBrowser::chrome, page(url),
                                                    page("https://www.example.com/icon.png"),
                                                    std::vector<std::string>{std::move(text)}, inputHandle(), wait);
}

std::shared_ptr<BrowserClickAction> browserClick(std::uint32_t button) {
    return std::make_shared<BrowserClickAction>(
        ExtensionSupportedBrowser::chrome, page("https://www.example.com/a"), std::nullopt, inputHandle(), button, 2,
        ModifierSet{Modifier::shift}, 150, Point{1, 2}, nullptr, std::nullopt, std::nullopt, Point{30, 40},
        Size{800, 600}, Point{130, 240}, std::nullopt, BrowserClickTargetStrategy::element(), std::nullopt);
}

std::shared_ptr<SystemClickAction> systemClick(ClickTargetStrategy strategy) {
    return std::make_shared<SystemClickAction>(1, 1, 0, std::move(strategy), std::nullopt,
                                               std::vector<NeighboringElement>{}, ModifierSet{}, Point{10, 10},
                                               Point{5, 5}, notes, std::nullopt, false, 100, std::nullopt);
}

template <class T> std::shared_ptr<T> as(const std::shared_ptr<Action>& step) {
    auto cast = std::dynamic_pointer_cast<T>(step);
    EXPECT_TRUE(cast) << (step ? rawValue(step->actionType()) : "null");
    return cast;
}

class MacroStepEdits : public ::testing::Test {
protected:
    std::shared_ptr<Macro> macroWith(Steps steps) {
        macro = Macro::make(context, "Scratch", std::move(steps), 1);
        return macro;
    }
    // One edit per main-loop turn, as edits arrive from the user, so each is its own undo group.
    template <class F> void turn(F&& edit) {
        loop.post(std::forward<F>(edit));
        loop.runUntilIdle();
    }
    const Steps& steps() const { return macro->actions.get(); }

    ManualRunLoop loop{sys_days{year{2024} / 3 / 5} + hours(15)};  // Tuesday 5 March 2024, morning in New York
    CountingSaver saver;
    UndoManager undo{loop};
    MacroContext context{loop, saver, undo};
    ActionStepFactory factory;
    std::shared_ptr<Macro> macro;
};

// --- adding steps ------------------------------------------------------------------------------------

TEST_F(MacroStepEdits, addedStepsTakeTheAnchorsWaitAndApplicationWithTheEditorsDefaults) {
    struct Case {
        NewActionType type;
        ActionType tag;
        bool takesApp;
    };
    const Case cases[] = {
        {NewActionType::typedText, ActionType::typedText, true},
        {NewActionType::pasteText, ActionType::paste, true},
        {NewActionType::keystroke, ActionType::systemKeystroke, true},
        {NewActionType::click, ActionType::systemClick, true},
        {NewActionType::insertDate, ActionType::insertDate, true},
        {NewActionType::manualWait, ActionType::manualWait, true},
        {NewActionType::executeAppleScript, ActionType::executeAppleScript, false},
        {NewActionType::executeAppleShortcut, ActionType::executeAppleShortcut, false},
        {NewActionType::executeQuilloryMacro, ActionType::executeQuilloryMacro, false},
        {NewActionType::cyborgWait, ActionType::cyborgWait, true},
    };
    for (const auto& c : cases) {
        auto anchor = typed({"a"}, 250);
        macroWith({anchor});
        auto step = macro->addAction(factory, c.type, NewActionPosition::above, anchor->id());
        ASSERT_TRUE(step);
        EXPECT_EQ(steps(), (Steps{step, anchor}));
        EXPECT_EQ(step->actionType(), c.tag);
        EXPECT_EQ(step->waitTime(), c.type == NewActionType::manualWait ? 300u : 250u) << rawValue(c.tag);
        EXPECT_EQ(step->app(), c.takesApp ? std::optional(notes) : std::nullopt) << rawValue(c.tag);
        EXPECT_FALSE(step->previouslySelectedApp()) << rawValue(c.tag);
        EXPECT_FALSE(step->shouldAutomaticallyLaunchApp());
    }
    EXPECT_EQ(saver.saves, 10);

    macroWith({});
    EXPECT_EQ(as<TypedTextAction>(macro->addAction(factory, NewActionType::typedText))->keyStrings(),
              std::vector<std::string>{""});
    auto paste = as<PasteAction>(macro->addAction(factory, NewActionType::pasteText));
    EXPECT_EQ(paste->pastedText(), "");
    EXPECT_EQ(paste->pasteStrategy(), PasteStrategy::pasteText);
    auto key = as<SystemKeystrokeAction>(macro->addAction(factory, NewActionType::keystroke));
    EXPECT_EQ(declarationIndex(key->key()), 8u);
    EXPECT_EQ(key->activeModifiers(), ModifierSet{Modifier::command});
    EXPECT_TRUE(key->heldModifiers().empty());
    auto click = as<SystemClickAction>(macro->addAction(factory, NewActionType::click));
    EXPECT_EQ(click->eventType(), 1u);
    EXPECT_EQ(click->clickNumberState(), 1);
    EXPECT_EQ(click->buttonNumber(), 0u);
    EXPECT_TRUE(click->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_FALSE(click->elementClickTarget());
    EXPECT_FALSE(click->window());
    EXPECT_EQ(click->screenRelativeCoordinate(), (Point{0, 0}));
    EXPECT_EQ(as<InsertDateAction>(macro->addAction(factory, NewActionType::insertDate))->dateFormat().tokenString(),
              "monthNumber-day-year");
    EXPECT_EQ(as<ExecuteAppleScriptAction>(macro->addAction(factory, NewActionType::executeAppleScript))->scriptText(),
              "");
    EXPECT_FALSE(as<ExecuteQuilloryMacroAction>(macro->addAction(factory, NewActionType::executeQuilloryMacro))
                     ->macroID());
}

TEST_F(MacroStepEdits, aPauseAddedBelowAStepTakesOverTheNextStepsDelayRoundedUp) {
    auto first = typed({"a"}, 50), second = typed({"b"}, 2345);
    macroWith({first, second});
    auto pause = macro->addAction(factory, NewActionType::manualWait, NewActionPosition::below, first->id());
    EXPECT_EQ(pause->waitTime(), 2400u);
    EXPECT_EQ(steps(), (Steps{first, pause, second}));

    auto last = macro->addAction(factory, NewActionType::manualWait, NewActionPosition::below, second->id());
    EXPECT_EQ(last->waitTime(), 2400u);  // no next step: the anchor's own wait
    EXPECT_EQ(steps().back(), last);

    macroWith({first});
    EXPECT_EQ(macro->addAction(factory, NewActionType::manualWait, NewActionPosition::below, first->id())->waitTime(),
              100u);

    auto tail = macro->addAction(factory, NewActionType::manualWait);
    EXPECT_EQ(tail->waitTime(), 100u);
    EXPECT_EQ(steps().back(), tail);
}

TEST_F(MacroStepEdits, aStepAddedNextToAnUnknownIdIsAppendedAndUndoneByDeletingIt) {
    auto only = typed({"a"}, 700);
    macroWith({only});
    Steps added;
    turn([&] { added.push_back(macro->addAction(factory, NewActionType::typedText, NewActionPosition::above, Uuid::random())); });
    ASSERT_EQ(steps(), (Steps{only, added[0]}));
    EXPECT_EQ(added[0]->waitTime(), 100u);
    EXPECT_FALSE(added[0]->app());

    undo.undo();
    EXPECT_EQ(steps(), (Steps{only}));
    EXPECT_EQ(undo.redoActionName(), "Delete Action");
    undo.redo();
    EXPECT_EQ(steps(), (Steps{only, added[0]}));
}

// --- single-step conversions -----------------------------------------------------------------------

TEST_F(MacroStepEdits, typedTextBecomesASpacePressAndUndoPutsTheVeryStepBack) {
    auto text = typed({"a"}, 300);
    auto web = browserTyped("b", 200);
    macroWith({text, web});
    turn([&] { macro->changeToPressSpace(factory, text->id()); });
    turn([&] { macro->changeToPressSpace(factory, web->id()); });
    EXPECT_EQ(undo.undoActionName(), "Change to Press Space");
    EXPECT_EQ(saver.saves, 2);

    auto key = as<SystemKeystrokeAction>(steps()[0]);
    EXPECT_EQ(key->key(), KeyboardKey::space);
    EXPECT_TRUE(key->activeModifiers().empty());
    EXPECT_TRUE(key->heldModifiers().empty());
    EXPECT_EQ(key->waitTime(), 300u);
    EXPECT_EQ(key->app(), notes);
    EXPECT_FALSE(key->previouslySelectedApp());
    auto webKey = as<BrowserKeystrokeAction>(steps()[1]);
    EXPECT_EQ(webKey->key(), KeyboardKey::space);
    EXPECT_EQ(webKey->handle(), web->handle());
    EXPECT_EQ(webKey->tabURL(), web->tabURL());
    EXPECT_EQ(webKey->waitTime(), 200u);

    undo.undo();
    undo.undo();
    EXPECT_EQ(steps(), (Steps{text, web}));
}

TEST_F(MacroStepEdits, typedTextBecomesAPasteOfItsWholeText) {
    auto text = typed({"ab", "cd"}, 300);
    auto other = systemClick(ClickTargetStrategy::element());
    macroWith({other, text});
    turn([&] {
        macro->changeToPasteText(factory, text->id());
        macro->changeToPasteText(factory, other->id());  // left alone
    });
    auto paste = as<PasteAction>(steps()[1]);
    EXPECT_EQ(steps()[0], other);
    EXPECT_EQ(paste->pastedText(), "abcd");
    EXPECT_EQ(paste->pasteStrategy(), PasteStrategy::pasteText);
    EXPECT_EQ(paste->waitTime(), 300u);
    EXPECT_EQ(paste->app(), notes);
    EXPECT_EQ(undo.undoActionName(), "Change to Paste Text");
    undo.undo();
    EXPECT_EQ(steps(), (Steps{other, text}));
}

TEST_F(MacroStepEdits, aBrowserClickBecomesAPointClickInTheBrowserWindow) {
    auto right = browserClick(1), middle = browserClick(2);
    macroWith({right, middle});
    turn([&] {
        macro->changeToPointClick(factory, right->id(), ExtensionSupportedBrowser::firefox, true);
        macro->changeToPointClick(factory, middle->id(), ExtensionSupportedBrowser::chrome, false);
    });
    auto first = as<SystemClickAction>(steps()[0]);
    auto second = as<SystemClickAction>(steps()[1]);
    EXPECT_EQ(first->eventType(), 3u);
    EXPECT_EQ(second->eventType(), 25u);
    EXPECT_EQ(first->buttonNumber(), 1u);
    EXPECT_EQ(first->clickNumberState(), 2);
    EXPECT_EQ(first->activeModifiers(), ModifierSet{Modifier::shift});
    EXPECT_TRUE(first->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_EQ(first->screenRelativeCoordinate(), (Point{130, 240}));
    EXPECT_EQ(first->app(), applicationOf(ExtensionSupportedBrowser::firefox));
    EXPECT_EQ(first->waitTime(), 150u);
    ASSERT_TRUE(first->window() && second->window());
    EXPECT_EQ(first->window()->frame, (Rect{{0, 0}, {800, 600}}));
    EXPECT_FALSE(first->window()->title);
    EXPECT_EQ(second->window()->id, first->window()->id + 1);

    undo.undo();  // only the first registered an undo
    EXPECT_EQ(steps()[0], right);
    EXPECT_EQ(steps()[1], second);
}

TEST_F(MacroStepEdits, theCoordinateOptionConvertsAllClicksAndOneUndoRestoresThem) {
    auto native = systemClick(ClickTargetStrategy::element());
    auto web = browserClick(0);
    auto text = typed({"a"});
    macroWith({native, web, text});
    turn([&] { macro->setShouldConvertAllClicksToCoordinate(factory, true); });
    EXPECT_TRUE(macro->shouldConvertAllClicksToCoordinate.get());
    EXPECT_EQ(steps()[0], native);
    EXPECT_TRUE(native->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    auto converted = as<SystemClickAction>(steps()[1]);
    EXPECT_EQ(converted->app(), applicationOf(ExtensionSupportedBrowser::chrome));
    EXPECT_EQ(steps()[2], text);
    EXPECT_EQ(undo.undoActionName(), "Convert All Clicks to Coordinate");

    undo.undo();
    EXPECT_FALSE(macro->shouldConvertAllClicksToCoordinate.get());
    EXPECT_EQ(steps(), (Steps{native, web, text}));
    EXPECT_TRUE(native->clickTargetStrategy().is<ClickTargetStrategy::Element>());

    turn([&] { macro->setShouldConvertAllClicksToCoordinate(factory, true); });
    auto afterOn = steps();
    turn([&] { macro->setShouldConvertAllClicksToCoordinate(factory, false); });
    EXPECT_EQ(steps(), afterOn);
    EXPECT_TRUE(native->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
}

// --- group conversions -----------------------------------------------------------------------------

TEST_F(MacroStepEdits, aGroupAimedAtAnAppDropsItsActivationAndUndoRedoSwapTheWholeList) {
    auto activation = std::make_shared<ActivateAppAction>(notes, std::nullopt, 100);
    auto first = typed({"a"}, 100, notes, std::nullopt), second = typed({"b"}, 200, notes, std::nullopt);
    auto outside = typed({"c"});
    macroWith({activation, first, second, outside});
    turn([&] { macro->convertToCurrentAppActions(factory, {activation->id(), first->id(), second->id()}, mail); });

    ASSERT_EQ(steps().size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto converted = as<TypedTextAction>(steps()[i]);
        EXPECT_NE(converted, (i == 0 ? first : second));
        EXPECT_EQ(converted->app(), mail);
        EXPECT_EQ(converted->previouslySelectedApp(), notes);
        EXPECT_EQ(converted->waitTime(), i == 0 ? 100u : 200u);
    }
    EXPECT_EQ(steps()[2], outside);
    EXPECT_EQ(undo.undoActionName(), "Delete Action");
    const Steps converted = steps();

    undo.undo();
    EXPECT_EQ(steps(), (Steps{activation, first, second, outside}));
    undo.redo();
    EXPECT_EQ(steps(), converted);
    undo.undo();
    EXPECT_EQ(steps(), (Steps{activation, first, second, outside}));
}

TEST_F(MacroStepEdits, retargetingCarriesEachKindsContent) {
    auto key = std::make_shared<SystemKeystrokeAction>(KeyboardKey::a, ModifierSet{Modifier::command},
                                                       ModifierSet{Modifier::shift}, 40, notes, std::nullopt);
    auto paste = std::make_shared<PasteAction>(notes, 50, "p", PasteStrategy::pasteCurrentClipboard);
    auto pause = std::make_shared<ManualWaitAction>(600, notes, std::nullopt);
    auto web = browserTyped("w");
    auto script = std::make_shared<ExecuteAppleScriptAction>(10, "beep");
    macroWith({key, paste, pause, web, script});
    turn([&] {
        macro->convertToCurrentAppActions(factory, {key->id(), paste->id(), pause->id(), web->id(), script->id()},
                                          std::nullopt);
    });
    EXPECT_EQ(undo.undoActionName(), "Convert to Current App Actions");
    for (const auto& step : steps()) EXPECT_FALSE(step->app()) << rawValue(step->actionType());
    auto newKey = as<SystemKeystrokeAction>(steps()[0]);
    EXPECT_EQ(newKey->heldModifiers(), ModifierSet{Modifier::shift});
    EXPECT_EQ(newKey->previouslySelectedApp(), notes);
    auto newPaste = as<PasteAction>(steps()[1]);
    EXPECT_EQ(newPaste->pastedText(), "p");
    EXPECT_EQ(newPaste->pasteStrategy(), PasteStrategy::pasteCurrentClipboard);
    EXPECT_FALSE(newPaste->previouslySelectedApp());
    EXPECT_EQ(as<ManualWaitAction>(steps()[2])->waitTime(), 600u);
    auto newText = as<TypedTextAction>(steps()[3]);
    EXPECT_EQ(newText->previouslySelectedApp(), applicationOf(ExtensionSupportedBrowser::chrome));
    EXPECT_EQ(steps()[4], script);
}

TEST_F(MacroStepEdits, browserStepsBecomeSystemStepsInTheBrowser) {
    auto web = browserTyped("hello");
    auto key = std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::chrome, page("https://a.org"),
                                                        std::nullopt, KeyboardKey::k, ModifierSet{Modifier::alt},
                                                        inputHandle(), 70);
    auto click = browserClick(0);
    macroWith({web, key, click});
    for (const auto& step : Steps{web, key, click})
        macro->convertToSystemAction(factory, step->id(), ExtensionSupportedBrowser::firefox);
    auto text = as<TypedTextAction>(steps()[0]);
    EXPECT_EQ(text->keyStrings(), std::vector<std::string>{"hello"});
    EXPECT_EQ(text->app(), applicationOf(ExtensionSupportedBrowser::firefox));
    EXPECT_FALSE(text->previouslySelectedApp());
    auto press = as<SystemKeystrokeAction>(steps()[1]);
    EXPECT_EQ(press->key(), KeyboardKey::k);
    EXPECT_EQ(press->activeModifiers(), ModifierSet{Modifier::alt});
    EXPECT_EQ(press->waitTime(), 70u);
    EXPECT_EQ(steps()[2], click);
    EXPECT_EQ(saver.saves, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(MacroStepEdits, theNodeIdentificationStrategyOfABrowserClickChangesByName) {
    auto click = browserClick(0);
    macroWith({click});
    macro->setNodeIdentificationStrategy(factory, "grandparentStructure", click->id());
    ASSERT_TRUE(click->handle()->identifyingNodeType());
    EXPECT_EQ(click->handle()->identifyingNodeType()->typeString(), "grandparentStructure");
    for (auto rejected : {"inputIdentifiedByLabel", "sibling", ""}) {
        macro->setNodeIdentificationStrategy(factory, rejected, click->id());
        EXPECT_EQ(click->handle()->identifyingNodeType()->typeString(), "grandparentStructure") << rejected;
    }
}

TEST_F(MacroStepEdits, theFirstWebsiteAndApplicationOfAMacro) {
    macroWith({typed({"a"}), browserTyped("b", 0, "https://www.example.com/x")});
    EXPECT_EQ(macro->firstWebsiteDomain(), "example.com");
    EXPECT_EQ(macro->firstActionApp(), notes);
    macroWith({browserTyped("b", 0, "https://wwwexample.com/x")});
    EXPECT_EQ(macro->firstWebsiteDomain(), "wwwexample.com");
    macroWith({browserTyped("b", 0, "about:blank"), browserTyped("c")});
    EXPECT_FALSE(macro->firstWebsiteDomain());  // the search stops at the first browser step
    macroWith({});
    EXPECT_FALSE(macro->firstActionApp());
}

// --- Type Current Date -----------------------------------------------------------------------------

class TypeCurrentDate : public MacroStepEdits {
protected:
    void convert(const std::shared_ptr<Action>& step) {
        turn([&] { macro->convertFormattableDateActionToInsertDate(factory, detector, locale, step->id()); });
    }
    std::string textOf(const std::shared_ptr<Action>& step) {
        return dynamic_cast<const DateFormattableAction&>(*step).text();
    }

    LocaleSettings locale{{"en_US", "gregorian", "America/New_York"}};
    IcuDateDetector detector{loop, locale};
};

TEST_F(TypeCurrentDate, aStepTypingOnlyADateBecomesOneDateStep) {
    auto step = typed({"March 5, ", "2024"}, 300, notes, mail);
    macroWith({step});
    convert(step);
    ASSERT_EQ(steps().size(), 1u);
    auto date = as<InsertDateAction>(steps()[0]);
    EXPECT_EQ(date->dateFormat().tokenString(), "monthFull day, year");
    EXPECT_EQ(date->waitTime(), 300u);
    EXPECT_EQ(date->app(), notes);
    EXPECT_EQ(date->previouslySelectedApp(), mail);
    EXPECT_EQ(undo.undoActionName(), "Type Current Date");
    EXPECT_EQ(saver.saves, 1);

    undo.undo();
    EXPECT_EQ(steps(), (Steps{step}));
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(TypeCurrentDate, textAroundTheDateStaysInStepsOfTheSameKind) {
    auto system = typed({"Due March 5, 2024 ok"}, 300);
    auto web = browserTyped("Due 3/5/2024 ok", 200);
    auto keep = typed({"no date"});
    macroWith({keep, system, web});
    convert(system);
    convert(web);
    convert(keep);
    ASSERT_EQ(steps().size(), 7u);
    EXPECT_EQ(steps()[0], keep);
    EXPECT_EQ(textOf(steps()[1]), "Due ");
    EXPECT_EQ(as<InsertDateAction>(steps()[2])->dateFormat().tokenString(), "monthFull day, year");
    EXPECT_EQ(textOf(steps()[3]), " ok");
    EXPECT_EQ((std::vector<std::uint64_t>{steps()[1]->waitTime(), steps()[2]->waitTime(), steps()[3]->waitTime()}),
              (std::vector<std::uint64_t>{300, 0, 0}));
    EXPECT_EQ(steps()[3]->previouslySelectedApp(), mail);

    auto before = as<BrowserTypedTextAction>(steps()[4]);
    auto after = as<BrowserTypedTextAction>(steps()[6]);
    EXPECT_EQ(textOf(before), "Due ");
    EXPECT_EQ(as<InsertDateAction>(steps()[5])->dateFormat().tokenString(), "monthNumber/day/year");
    EXPECT_EQ(textOf(after), " ok");
    EXPECT_EQ((std::vector<std::uint64_t>{before->waitTime(), steps()[5]->waitTime(), after->waitTime()}),
              (std::vector<std::uint64_t>{200, 0, 200}));
    EXPECT_EQ(before->handle(), web->handle());
    EXPECT_EQ(after->tabURL(), web->tabURL());

    undo.undo();
    undo.undo();
    EXPECT_EQ(steps(), (Steps{keep, system, web}));
}

TEST_F(TypeCurrentDate, onlyTheFirstDateIsConvertedAndExactSpellingsBecomeFields) {
    auto two = typed({"🎉 from 3/1/2024 to 3/8/2024"});
    auto lower = typed({"march 5, 2024"});
    macroWith({two, lower});
    convert(two);
    convert(lower);
    ASSERT_EQ(steps().size(), 4u);
    EXPECT_EQ(textOf(steps()[0]), "🎉 from ");
    EXPECT_EQ(textOf(steps()[2]), " to 3/8/2024");
    auto date = as<InsertDateAction>(steps()[3]);
    EXPECT_EQ(date->dateFormat().parts,
              (std::vector<DateFormatPart>{DateFormatPart::rawString("march "),
                                           DateFormatPart::dateField(DateFormatField::day),
                                           DateFormatPart::rawString(", "),
                                           DateFormatPart::dateField(DateFormatField::year)}));
}

TEST_F(TypeCurrentDate, theTextAroundTheDateKeepsTheBytesTheUserTyped) {
    // A decomposed accent before the date and an ohm sign after it both change under normalization.
    auto step = typed({"Cafe\u0301 on March 5, 2024 \u2126"});
    macroWith({step});
    convert(step);
    ASSERT_EQ(steps().size(), 3u);
    EXPECT_EQ(textOf(steps()[0]), "Cafe\u0301 on ");
    EXPECT_EQ(as<InsertDateAction>(steps()[1])->dateFormat().tokenString(), "monthFull day, year");
    EXPECT_EQ(textOf(steps()[2]), " \u2126");
}

TEST_F(TypeCurrentDate, aNestedStepIsNotConverted) {
    auto nested = typed({"March 5, 2024"});
    auto list = systemClick(ClickTargetStrategy::element());
    list->setNestedActions(Steps{nested});
    macroWith({list});
    convert(nested);
    EXPECT_EQ(steps(), (Steps{list}));
    EXPECT_EQ(list->nestedActions(), (Steps{nested}));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(saver.saves, 0);
}

} // namespace
} // namespace quillory
