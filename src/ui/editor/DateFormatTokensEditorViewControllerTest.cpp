#include "ui/editor/DateFormatTokensEditorViewController.h"

#include "core/ManualRunLoop.h"
#include "platform/sim/SimUi.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Editor = DateFormatTokensEditorViewController;

DateFormatTokenObject token(DateFormatField field, std::int64_t id) { return IdentifiableDateFormatPart{id, DateFormatPart::dateField(field)}; }

struct DateFormatTokens : ::testing::Test {
    ManualRunLoop loop;
    LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    std::vector<DateFormat> reported;
    Editor editor{DateFormat{}, [this](const DateFormat& f) { reported.push_back(f); }, loop, locale};

    std::int64_t idOf(const DateFormatTokenObject& object) { return std::get<IdentifiableDateFormatPart>(object).id; }
};

TEST_F(DateFormatTokens, anEmptyFormatShowsAnEmptyFieldAndFourPrototypeTokensOfToday) {
    editor.buildViews();
    EXPECT_TRUE(editor.mainObjects().empty());
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < 4; ++i) shown.push_back(editor.displayString(editor.prototypeObjects(i).front()).value());
    const auto now = loop.wallNow();
    EXPECT_EQ(shown, (std::vector<std::string>{textFor(DateFormatField::weekdayFull, now, locale), textFor(DateFormatField::monthFull, now, locale),
                                               textFor(DateFormatField::dayOrdinal, now, locale), textFor(DateFormatField::year, now, locale)}));
    EXPECT_FALSE(editor.displayString(std::string("literal")));
    EXPECT_EQ(Editor::style(std::string(", ")), DateFormatTokenStyle::none);
    EXPECT_EQ(Editor::style(editor.prototypeObjects(0).front()), DateFormatTokenStyle::squared);
}

TEST_F(DateFormatTokens, typedTextBetweenTokensIsOneLiteralPartEachAndEveryEditReports) {
    editor.buildViews();
    editor.controlTextDidChange({token(DateFormatField::monthFull, 1), std::string(", "), token(DateFormatField::year, 2), std::string("!"),
                                 std::string("?")});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (DateFormat{{DateFormatPart::dateField(DateFormatField::monthFull), DateFormatPart::rawString(", "),
                                        DateFormatPart::dateField(DateFormatField::year), DateFormatPart::rawString("!"),
                                        DateFormatPart::rawString("?")}}));
    editor.controlTextDidChange(editor.mainObjects());
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(DateFormatTokens, anAlternativeReplacesOnlyThatTokenWithAFreshOne) {
    editor.buildViews();
    // The same prototype dragged in twice gives two tokens of their own.
    const auto dropped = editor.readFromPasteboard(Editor::writeRepresentedObjects(editor.prototypeObjects(2)));
    const auto again = editor.readFromPasteboard(Editor::writeRepresentedObjects(editor.prototypeObjects(2)));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NE(idOf(dropped[0]), idOf(again[0]));
    EXPECT_NE(idOf(dropped[0]), idOf(editor.prototypeObjects(2).front()));
    editor.controlTextDidChange({dropped[0], std::string(" "), again[0]});

    auto menu = editor.menuFor(editor.mainObjects()[0]);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title, "Alternatives");
    ASSERT_EQ(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[2].state, platform::CheckState::on);
    const auto& plainDay = menu->items[0];
    plainDay.onSelect(plainDay);
    const auto& objects = editor.mainObjects();
    EXPECT_EQ(reported.back().tokenString(), (DateFormat{{DateFormatPart::dateField(DateFormatField::day), DateFormatPart::rawString(" "),
                                            DateFormatPart::dateField(DateFormatField::dayOrdinal)}}).tokenString());
    EXPECT_NE(idOf(objects[0]), idOf(dropped[0]));
    EXPECT_EQ(idOf(objects[2]), idOf(again[0]));

    // The ticked form can be chosen too: a fresh token, reported again.
    const auto before = reported.size();
    const auto ticked = editor.menuFor(editor.mainObjects()[0])->items[0];
    ticked.onSelect(ticked);
    EXPECT_EQ(reported.size(), before + 1);
}

TEST_F(DateFormatTokens, zeroPaddedFormsSayLeadingZeroUnlessTheyBeginWithOne) {
    editor.buildViews();
    const auto menu = editor.menuFor(token(DateFormatField::day, 9));
    const auto padded = menu->items[1].title;
    EXPECT_TRUE(padded.starts_with('0') || padded.ends_with(" (leading 0)")) << padded;
    EXPECT_FALSE(padded.starts_with('0') && padded.ends_with(" (leading 0)")) << padded;
    EXPECT_EQ(editor.menuFor(token(DateFormatField::monthFull, 9))->items.size(), 5u);
    EXPECT_FALSE(editor.menuFor(std::string("literal")));
    EXPECT_TRUE(Editor::hasMenu(Editor::mainFieldTag));
    EXPECT_FALSE(Editor::hasMenu(Editor::prototypeFieldTag));
}

TEST_F(DateFormatTokens, thePasteboardCarriesTheFormatAsJsonAndOnlyAFormatComesBack) {
    const std::vector<DateFormatTokenObject> copied{token(DateFormatField::monthFull, 1), std::string(" "), token(DateFormatField::year, 2)};
    const auto text = Editor::writeRepresentedObjects(copied);
    EXPECT_EQ(text, R"({"parts":[{"type":"dateField","value":"monthFull"},{"type":"rawString","value":" "},{"type":"dateField","value":"year"}]})");
    EXPECT_EQ(editor.readFromPasteboard(text).size(), 3u);
    for (const std::optional<std::string>& bad : {std::optional<std::string>(), std::optional<std::string>("hello"),
                                                 std::optional<std::string>(R"({"parts":[{"type":"emoji","value":"x"}]})")})
        EXPECT_TRUE(editor.readFromPasteboard(bad).empty());
    EXPECT_TRUE(Editor::shouldAddObjects(Editor::prototypeFieldTag, copied).empty());
    EXPECT_EQ(Editor::shouldAddObjects(Editor::mainFieldTag, copied).size(), 3u);
}

TEST_F(DateFormatTokens, settingTheFormatRefillsWithoutReportingAndBeforeTheViewsOnlyStoresIt) {
    const DateFormat format{{DateFormatPart::dateField(DateFormatField::year)}};
    editor.setDateFormat(format);
    EXPECT_FALSE(editor.viewsBuilt());
    editor.buildViews();
    ASSERT_EQ(editor.mainObjects().size(), 1u);
    editor.setDateFormat({{DateFormatPart::rawString("x")}});
    EXPECT_EQ(editor.mainObjects().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::string>(editor.mainObjects()[0]));
    EXPECT_TRUE(reported.empty());
}

// The editor on screen: its fields driven as a person drives them, the host rendering after each change.
struct DateFormatTokensOnScreen : DateFormatTokens {
    platform::ViewHost host{loop, [this] { return editor.render(); }};
    sim::SimUi ui;
    sim::UiNode mainField = ui.find(host, "mainTokenField");

    DateFormatTokensOnScreen() { host.observe(editor); }

    std::vector<platform::TokenFieldItem> shown(const sim::UiNode& field) {
        loop.runUntilIdle();
        return field.node()->tokenField->items;
    }
    DateFormatTokenObject mainObject(std::size_t i) { return editor.mainObjects().at(i); }
};

TEST_F(DateFormatTokensOnScreen, theSameTokenDraggedInTwiceAndTextTypedBetweenMakeTheFormat) {
    const auto day = ui.find(host, "dayTokenField");
    EXPECT_EQ(day.node()->attrs.tag, Editor::prototypeFieldTag);
    EXPECT_FALSE(day.node()->tokenField->editable);
    EXPECT_EQ(mainField.node()->attrs.tag, Editor::mainFieldTag);

    ASSERT_TRUE(ui.dragToken(day, 0, mainField, 0));
    loop.runUntilIdle();
    ASSERT_TRUE(ui.dragToken(day, 0, mainField, 1));
    loop.runUntilIdle();
    ASSERT_EQ(shown(mainField).size(), 2u);
    EXPECT_NE(idOf(mainObject(0)), idOf(mainObject(1)));
    EXPECT_EQ(shown(day).size(), 1u) << "the prototype keeps its token";

    ASSERT_TRUE(ui.typeTokens(mainField, 1, ","));
    loop.runUntilIdle();
    ASSERT_EQ(shown(mainField).size(), 3u);
    ASSERT_TRUE(ui.typeTokens(mainField, 2, " "));
    loop.runUntilIdle();
    const auto items = shown(mainField);
    const auto today = textFor(DateFormatField::dayOrdinal, loop.wallNow(), locale);
    EXPECT_EQ(items, (std::vector<platform::TokenFieldItem>{{today, true}, {", ", false}, {today, true}}));
    EXPECT_EQ(reported.back(), (DateFormat{{DateFormatPart::dateField(DateFormatField::dayOrdinal), DateFormatPart::rawString(", "),
                                            DateFormatPart::dateField(DateFormatField::dayOrdinal)}}));
    EXPECT_FALSE(ui.typeTokens(day, 0, "x")) << "a prototype field cannot be typed into";
}

TEST_F(DateFormatTokensOnScreen, aTokensMenuOffersItsGroupAndAChoiceReplacesItInTheField) {
    ASSERT_TRUE(ui.dragToken(ui.find(host, "monthTokenField"), 0, mainField, 0));
    loop.runUntilIdle();
    ASSERT_TRUE(ui.typeTokens(mainField, 1, " "));
    loop.runUntilIdle();
    shown(mainField);
    EXPECT_FALSE(ui.tokenMenu(ui.find(host, "monthTokenField"), 0)) << "prototype tokens have no menu";
    EXPECT_FALSE(ui.tokenMenu(mainField, 1)) << "nor does literal text";
    const auto before = idOf(mainObject(0));
    const auto menu = ui.tokenMenu(mainField, 0);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 5u);
    menu->items[3].onSelect(menu->items[3]);
    const auto items = shown(mainField);
    EXPECT_EQ(items.at(0).text, textFor(DateFormatField::monthNumber, loop.wallNow(), locale));
    EXPECT_NE(idOf(mainObject(0)), before);
    EXPECT_EQ(reported.back(), (DateFormat{{DateFormatPart::dateField(DateFormatField::monthNumber), DateFormatPart::rawString(" ")}}));
}

TEST_F(DateFormatTokensOnScreen, copiedTokensPasteAsFreshOnesAndAPrototypeFieldTakesNothing) {
    editor.setDateFormat({{DateFormatPart::dateField(DateFormatField::year), DateFormatPart::rawString("/")}});
    loop.runUntilIdle();
    const auto copied = ui.copyTokens(mainField, {0, 1});
    ASSERT_TRUE(copied);
    ASSERT_TRUE(ui.pasteTokens(mainField, 2, *copied));
    loop.runUntilIdle();
    ASSERT_EQ(shown(mainField).size(), 4u);
    EXPECT_NE(idOf(mainObject(0)), idOf(mainObject(2)));

    const auto reports = reported.size();
    const auto year = ui.find(host, "yearTokenField");
    EXPECT_FALSE(ui.pasteTokens(year, 0, *copied));
    EXPECT_FALSE(ui.dragToken(mainField, 0, year, 1));
    EXPECT_FALSE(ui.pasteTokens(mainField, 0, "not a format"));
    EXPECT_EQ(shown(year).size(), 1u);
    EXPECT_EQ(editor.prototypeObjects(3).size(), 1u);
    EXPECT_EQ(shown(mainField).size(), 4u);
    EXPECT_EQ(reported.size(), reports);
}

TEST_F(DateFormatTokensOnScreen, anUndoSetFromOutsideRedrawsTheFieldWithoutReporting) {
    editor.setDateFormat({{DateFormatPart::rawString("on "), DateFormatPart::dateField(DateFormatField::weekdayFull)}});
    const auto items = shown(mainField);
    EXPECT_EQ(items, (std::vector<platform::TokenFieldItem>{{"on ", false}, {textFor(DateFormatField::weekdayFull, loop.wallNow(), locale), true}}));
    EXPECT_TRUE(reported.empty());
    // Deleting the literal keeps the token, by index.
    auto edited = mainField.node()->tokenField->edited;
    edited({std::size_t{1}});
    EXPECT_EQ(reported.back(), (DateFormat{{DateFormatPart::dateField(DateFormatField::weekdayFull)}}));
}

// A click that no field took ends the editing of the field being edited, and changes nothing else.
TEST_F(DateFormatTokensOnScreen, aClickOutsideTheFieldsEndsTheEditingAndKeepsTheFormat) {
    ASSERT_TRUE(ui.typeTokens(mainField, 0, "at "));
    loop.runUntilIdle();
    const auto format = reported.back();
    // Which field has the focus, and whether the click fell inside it, is the toolkit's to tell (the desktop test).
    const auto pane = ui.find(host, "dateFormatTokensEditor");
    const auto before = pane.node()->attrs.endEditingClick.count;
    EXPECT_TRUE(mainField.node()->attrs.focused) << "the field is edited from the start";
    ASSERT_TRUE(ui.tap(pane));
    loop.runUntilIdle();
    EXPECT_EQ(pane.node()->attrs.endEditingClick.count, before + 1);
    ASSERT_TRUE(ui.tap(pane));
    loop.runUntilIdle();
    EXPECT_EQ(pane.node()->attrs.endEditingClick.count, before + 2) << "each click ends the editing again";
    EXPECT_EQ(reported.back(), format);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(shown(mainField).size(), 1u);
}

} // namespace
} // namespace quillory
