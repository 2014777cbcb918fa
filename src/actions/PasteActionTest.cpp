#include "actions/PasteAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const AccessibilityApp textEdit{"TextEdit", "com.apple.TextEdit"};

TEST(PasteAction, titleShowsTheTextOnlyWhenItPastesIt) {
    EXPECT_EQ(PasteAction(std::nullopt, 0, "", PasteStrategy::pasteText).title(), "Paste ");
    EXPECT_EQ(PasteAction(std::nullopt, 0, "hi", PasteStrategy::pasteText).title(), "Paste hi");
    EXPECT_EQ(PasteAction(std::nullopt, 0, "hi", PasteStrategy::pasteCurrentClipboard).title(), "Paste");
}

TEST(PasteAction, descriptionHidesThePastedText) {
    PasteAction step(textEdit, 12, "s3cret", PasteStrategy::pasteText);
    EXPECT_EQ(step.description(),
              "<PasteAction \n\t app=Optional(AccessibilityApp(localizedName: \"TextEdit\", bundleIdentifier: "
              "\"com.apple.TextEdit\")) \n\t waitTime=12 \n\t pastedText=<redacted:6> \n\t pasteStrategy=pasteText>");
    EXPECT_NE(PasteAction(std::nullopt, 0, "", PasteStrategy::pasteText).description().find("app=nil"),
              std::string::npos);
}

TEST(PasteAction, jsonFormAndStrictStrategy) {
    PasteAction step(std::nullopt, 4, "x", PasteStrategy::pasteCurrentClipboard);
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object),
              R"({"id":")" + step.id().string() +
                  R"(","waitTime":4,"app":null,"previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false,)"
                  R"("pastedText":"x","pasteStrategy":"pasteCurrentClipboard"})");
    auto back = PasteAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(json::serialize((*back)->toJson()), json::serialize(object));

    auto noApp = object;
    noApp.erase("app");
    auto read = PasteAction::fromJson(noApp);
    ASSERT_TRUE(read);
    EXPECT_TRUE((*read)->scope().isGlobal());

    for (const char* strategy : {"PasteText", "clipboard"}) {
        auto bad = object;
        bad["pasteStrategy"] = strategy;
        EXPECT_FALSE(PasteAction::fromJson(bad)) << strategy;
    }
    auto noText = object;
    noText.erase("pastedText");
    EXPECT_FALSE(PasteAction::fromJson(noText));
}

TEST(PasteAction, copyKeepsContentAndPreviousApp) {
    PasteAction step(textEdit, 8, "t", PasteStrategy::pasteText);
    step.setPreviouslySelectedApp(textEdit);
    step.setShouldAutomaticallyLaunchApp(true);
    auto copy = std::dynamic_pointer_cast<PasteAction>(step.copy());
    EXPECT_EQ(copy->previouslySelectedApp(), textEdit);
    EXPECT_EQ(copy->pasteStrategy(), PasteStrategy::pasteText);
    EXPECT_FALSE(copy->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(copy->scope(), AppScope::app(textEdit));
}

} // namespace
} // namespace quillory
