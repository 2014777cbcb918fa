#include "ui/editor/DateFormatTokensEditorViewController.h"

#include "core/ManualRunLoop.h"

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

} // namespace
} // namespace quillory
