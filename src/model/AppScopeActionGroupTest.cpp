#include "model/ActionBase.h"
#include "model/AppScopeActionGroup.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// A step of any tag with a fixed scope.
class ScopedStep final : public ActionBase {
public:
    ScopedStep(ActionType type, AppScope scope) : ActionBase(0), type_(type), scope_(std::move(scope)) {}
    ActionType actionType() const override { return type_; }
    std::string description() const override { return "<ScopedStep>"; }
    json::Object toJson() const override { return {}; }
    std::string title() const override { return "Step"; }
    std::optional<AccessibilityApp> app() const override {
        if (auto* app = scope_.accessibilityApp()) return *app;
        return std::nullopt;
    }
    AppScope scope() const override { return scope_; }
    std::shared_ptr<Action> copy() const override { return std::make_shared<ScopedStep>(type_, scope_); }

private:
    ActionType type_;
    AppScope scope_;
};

const AccessibilityApp mail{"Mail", "com.example.mail"};

std::shared_ptr<Action> inApp(const AccessibilityApp& app) {
    return std::make_shared<ScopedStep>(ActionType::typedText, AppScope::app(app));
}
std::shared_ptr<Action> onSite(std::string domain) {
    return std::make_shared<ScopedStep>(ActionType::browserClick, AppScope::website(std::move(domain)));
}
std::shared_ptr<Action> global(ActionType type = ActionType::manualWait) {
    return std::make_shared<ScopedStep>(type, AppScope::global());
}

using Steps = std::vector<std::shared_ptr<Action>>;

TEST(AppScopeActionGroup, consecutiveStepsOfOneScopeShareAGroup) {
    auto a1 = inApp(mail), a2 = inApp({"Mail (renamed)", "com.example.mail"}), w = onSite("example.org"),
         a3 = inApp(mail);
    auto groups = appScopeActionGroups({a1, a2, w, a3});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].actions, (Steps{a1, a2}));
    EXPECT_EQ(groups[0].scope, AppScope::app(mail));
    EXPECT_EQ(groups[1].actions, (Steps{w}));
    EXPECT_EQ(groups[1].scope, AppScope::website("example.org"));
    EXPECT_EQ(groups[2].actions, (Steps{a3}));

    EXPECT_EQ(groups[0].id(), a1->id().string() + "-" + a2->id().string());
}

TEST(AppScopeActionGroup, scriptAndRunMacroStepsAlwaysStandAlone) {
    auto s1 = global(ActionType::executeAppleScript), s2 = global(ActionType::executeAppleScript);
    auto m1 = global(ActionType::executeQuilloryMacro);
    auto g1 = global(), g2 = global();
    auto groups = appScopeActionGroups({g1, g2, s1, s2, m1});
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].actions, (Steps{g1, g2}));  // steps without an application group as global
    EXPECT_EQ(groups[0].scope, AppScope::global());
    EXPECT_EQ(groups[1].actions, (Steps{s1}));
    EXPECT_EQ(groups[2].actions, (Steps{s2}));
    EXPECT_EQ(groups[3].actions, (Steps{m1}));
    EXPECT_NE(actionGroupingKey(*s1), actionGroupingKey(*s1));
    EXPECT_EQ(actionGroupingKey(*s1).find(".executeAppleScriptAction."), 0u);
}

TEST(AppScopeActionGroup, anEmptyListHasNoGroups) { EXPECT_TRUE(appScopeActionGroups({}).empty()); }

} // namespace
} // namespace quillory
