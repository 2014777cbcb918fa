#include "actions/DockItemClickAction.h"

#include "actions/testing/ClickActionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::keysOf;
using testing::roundTripped;

std::shared_ptr<DockItemClickAction> dockClick(std::vector<std::string> path,
                                               std::optional<std::string> bundleIdentifier = std::nullopt) {
    auto step = std::make_shared<DockItemClickAction>();
    step->setDockItemPath(std::move(path));
    step->setAppBundleIdentifier(std::move(bundleIdentifier));
    step->setWaitTime(80);
    return step;
}

TEST(DockItemClickActionTest, aNewStepStoresTheDockAsPreviouslySelectedApp) {
    auto step = dockClick({"Finder"}, "com.apple.finder");
    const json::Object stored = step->toJson();
    EXPECT_EQ(keysOf(stored), (std::vector<std::string>{"id", "dockItemPath", "appBundleIdentifier", "waitTime",
                                                         "previouslySelectedApp", "shouldAutomaticallyLaunchApp"}));
    EXPECT_EQ(AccessibilityApp::fromJson(stored.at("previouslySelectedApp")), dockApplication());
    auto read = roundTripped(step);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), stored);
}

TEST(DockItemClickActionTest, absentKeysReadAsNoneAndACopyHasTheDockAgain) {
    auto step = dockClick({"Downloads"});
    step->setPreviouslySelectedApp(std::nullopt);
    const json::Object stored = step->toJson();
    EXPECT_EQ(keysOf(stored),
              (std::vector<std::string>{"id", "dockItemPath", "waitTime", "shouldAutomaticallyLaunchApp"}));
    auto read = DockItemClickAction::fromJson(stored);
    ASSERT_TRUE(read);
    EXPECT_FALSE((*read)->previouslySelectedApp());
    EXPECT_FALSE((*read)->appBundleIdentifier());

    (*read)->setShouldAutomaticallyLaunchApp(true);
    auto copied = std::dynamic_pointer_cast<DockItemClickAction>((*read)->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->id(), (*read)->id());
    EXPECT_EQ(copied->previouslySelectedApp(), dockApplication());
    EXPECT_FALSE(copied->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(copied->dockItemPath(), (std::vector<std::string>{"Downloads"}));
    EXPECT_EQ(copied->waitTime(), 80u);
}

TEST(DockItemClickActionTest, rejectsABundleIdentifierThatIsNoText) {
    json::Object stored = dockClick({"Finder"})->toJson();
    stored["appBundleIdentifier"] = 5;
    EXPECT_FALSE(DockItemClickAction::fromJson(stored));
    stored["appBundleIdentifier"] = nullptr;
    EXPECT_TRUE(DockItemClickAction::fromJson(stored));
}

TEST(DockItemClickActionTest, alwaysTheDockWhateverTheItem) {
    for (const auto& step : {dockClick({"Finder"}, "com.apple.finder"), dockClick({"Finder"})}) {
        EXPECT_EQ(step->app(), dockApplication());
        EXPECT_EQ(step->scope(), AppScope::app(dockApplication()));
        EXPECT_EQ(step->title(), "Click on Finder in the Dock");
    }
    EXPECT_EQ(dockClick({"Stacks", "Downloads"})->title(), "Click on Stacks > Downloads in the Dock");
    EXPECT_EQ(dockClick({})->title(), "Click on  in the Dock");
}

TEST(DockItemClickActionTest, debugText) {
    EXPECT_EQ(dockClick({"Stacks", "Downloads"})->description(),
              "<DockItemClickAction path=[\"Stacks\", \"Downloads\"] appBundleIdentifier=none waitTime=80>");
    EXPECT_EQ(dockClick({"Finder"}, "com.apple.finder")->description(),
              "<DockItemClickAction path=[\"Finder\"] appBundleIdentifier=com.apple.finder waitTime=80>");
}

} // namespace
} // namespace quillory
