#include "ui/main/AutoSizingTextEditor.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct AutoSizingTextEditorTest : ::testing::Test {
    ManualRunLoop loop;
    std::string text;
    double height = 0;
    bool shouldFocus = false;
    std::vector<std::string> events;
    AutoSizingTextEditor editor{loop, "one", 16,
                                {[this](const std::string& t) { text = t; }, [this](double h) { height = h; },
                                 [this] { return shouldFocus; }, [this](bool f) { shouldFocus = f; },
                                 [this] { events.push_back("become"); }, [this] { events.push_back("resign"); }}};
};

TEST_F(AutoSizingTextEditorTest, HeightFollowsTheLinesOnTheNextTurn) {
    loop.runUntilIdle();
    EXPECT_EQ(height, 16);
    const auto field = editor.render("editor");
    platform::callHandler(field.on.change, std::string("one\ntwo\nthree"));
    EXPECT_EQ(text, "one\ntwo\nthree");
    EXPECT_EQ(height, 16);
    loop.runUntilIdle();
    EXPECT_EQ(height, 48);
}

TEST_F(AutoSizingTextEditorTest, FocusRequestAndEscape) {
    shouldFocus = true;
    editor.update();
    EXPECT_TRUE(events.empty());
    loop.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"become"});
    EXPECT_FALSE(shouldFocus);
    EXPECT_TRUE(editor.render("editor").attrs.focused);

    platform::callHandler(editor.render("editor").on.cancel);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(events, (std::vector<std::string>{"become", "resign"}));
    EXPECT_FALSE(editor.render("editor").attrs.focused);
}

} // namespace
} // namespace quillory
