#include "actions/MacroReferenceCycle.h"

#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/SystemClickAction.h"
#include "core/ManualRunLoop.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using quillory::testing::CountingSaver;

class MacroReferenceCycle : public ::testing::Test {
protected:
    std::shared_ptr<Macro> macro() {
        auto made = Macro::make(context, "M", {}, 1);
        all.push_back(made);
        return made;
    }
    static void runs(const std::shared_ptr<Macro>& from, std::optional<Uuid> target) {
        from->actions.modify([&](auto& list) { list.push_back(std::make_shared<ExecuteQuilloryMacroAction>(0, target)); });
    }
    bool cycle(const std::shared_ptr<Macro>& chosen, const std::shared_ptr<Macro>& edited) {
        return wouldCreateMacroReferenceCycle(*chosen, *edited, all);
    }

    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    MacroContext context{loop, saver, undo};
    MacroList all;
};

TEST_F(MacroReferenceCycle, findsDirectAndIndirectReferencesBack) {
    auto edited = macro(), chosen = macro(), middle = macro();
    EXPECT_FALSE(cycle(chosen, edited));  // no run-macro steps
    runs(chosen, middle->id());
    EXPECT_FALSE(cycle(chosen, edited));
    runs(middle, edited->id());
    EXPECT_TRUE(cycle(chosen, edited));
    EXPECT_TRUE(cycle(middle, edited));
    runs(chosen, middle->id());  // naming a macro twice changes nothing
    EXPECT_TRUE(cycle(chosen, edited));
}

TEST_F(MacroReferenceCycle, aLoopNotThroughTheEditedMacroEndsAndAnswersFalse) {
    auto edited = macro(), a = macro(), b = macro();
    runs(a, b->id());
    runs(b, a->id());
    runs(b, b->id());
    EXPECT_FALSE(cycle(a, edited));
}

TEST_F(MacroReferenceCycle, missingTargetsAreRecordedButNotFollowed) {
    auto edited = macro(), chosen = macro();
    runs(chosen, Uuid::random());
    runs(chosen, std::nullopt);
    EXPECT_FALSE(cycle(chosen, edited));

    // The edited macro's id counts even when the macro is not in the list searched.
    all.erase(all.begin());
    runs(chosen, edited->id());
    EXPECT_TRUE(cycle(chosen, edited));
}

TEST_F(MacroReferenceCycle, stepsNestedInsideOthersAreIgnored) {
    auto edited = macro(), chosen = macro();
    auto list = std::make_shared<SystemClickAction>(1, 1, 0, ClickTargetStrategy::element(), std::nullopt,
                                                    std::vector<NeighboringElement>{}, ModifierSet{}, Point{},
                                                    Point{}, std::nullopt, std::nullopt, false, 0, std::nullopt);
    list->setNestedActions(std::vector<std::shared_ptr<Action>>{std::make_shared<ExecuteQuilloryMacroAction>(0, edited->id())});
    chosen->actions = {list};
    EXPECT_TRUE(referencedMacroIDs(*chosen).empty());
    EXPECT_FALSE(cycle(chosen, edited));
}

TEST_F(MacroReferenceCycle, aMacroChosenForItselfCyclesOnlyWhenItAlreadyReachesItself) {
    auto self = macro(), other = macro();
    EXPECT_FALSE(cycle(self, self));
    runs(self, other->id());
    EXPECT_FALSE(cycle(self, self));
    runs(other, self->id());
    EXPECT_TRUE(cycle(self, self));
}

TEST_F(MacroReferenceCycle, referencedIdsKeepStepOrderAndRepeats) {
    auto a = macro(), b = macro(), c = macro();
    runs(a, b->id());
    runs(a, std::nullopt);
    runs(a, c->id());
    runs(a, b->id());
    EXPECT_EQ(referencedMacroIDs(*a), (std::vector<Uuid>{b->id(), c->id(), b->id()}));
    EXPECT_EQ(macrosOtherThan(all, *b), (MacroList{a, c}));

    std::set<Uuid> visited;
    collectReferencedMacroIDs(a->id(), visited, all);
    EXPECT_EQ(visited, (std::set<Uuid>{a->id(), b->id(), c->id()}));
}

TEST_F(MacroReferenceCycle, collectingFollowsAnIdTheVisitedSetAlreadyHolds) {
    auto a = macro(), b = macro(), c = macro();
    runs(a, b->id());
    runs(b, c->id());
    std::set<Uuid> visited{a->id()};
    collectReferencedMacroIDs(a->id(), visited, all);
    EXPECT_EQ(visited, (std::set<Uuid>{a->id(), b->id(), c->id()}));
}

} // namespace
} // namespace quillory
