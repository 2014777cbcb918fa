#include "ui/editor/RenderMessageWriter.h"

#include "actions/TypedTextAction.h"
#include "ui/editor/testing/EditorTesting.h"
#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quillory {
namespace {

using namespace editortest;

// Whatever changed since the last write, the kept texts give what writing everything afresh gives.
TEST(RenderMessageWriter, writesWhatAFreshWriteGivesAfterEveryKindOfChange) {
    EditorHarness e;
    RenderMessageWriter writer;
    const auto& macros = e.store->macros.get();
    const RenderActionsMessage::Context context{e.h.loop, e.locale, macros};
    const auto check = [&](const char* after, bool hud = false) {
        const RenderActionsMessage message{e.macro->id(), e.macro->actions.get(), hud};
        EXPECT_EQ(writer.text(message, context), messageText(message.toJson(context))) << after;
    };
    check("the first write");
    check("nothing changed");
    check("the HUD flag", true);

    auto click = std::dynamic_pointer_cast<NestedActionsHolder>(e.controller->findAction(id(systemClickID)));
    ASSERT_TRUE(click);
    auto nested = std::make_shared<TypedTextAction>(std::vector<std::string>{"n"}, 0, std::nullopt, std::nullopt);
    click->setNestedActions(std::vector<std::shared_ptr<Action>>{nested});
    check("nested steps added");
    // The page skips the steps whose revision it drew: a change inside a nested step moves its holder's.
    const auto revisions = [&] {
        const RenderActionsMessage message{e.macro->id(), e.macro->actions.get(), false};
        return boost::json::serialize(boost::json::parse(writer.text(message, context)).at("actionRevisions"));
    };
    const auto before = revisions();
    EXPECT_EQ(revisions(), before) << "nothing changed";
    nested->setShouldAutomaticallyLaunchApp(true);
    check("a nested step changed");
    auto after = boost::json::parse(revisions()).as_array();
    auto was = boost::json::parse(before).as_array();
    ASSERT_EQ(after.size(), was.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] != was[i], e.macro->actions.get()[i] == click) << "step " << i;

    e.controller->findAction(id(typedTextID))->setShouldAutomaticallyLaunchApp(true);
    check("a field every step has");
    e.macro->replaceAction(id(typedTextID), std::make_shared<TypedTextAction>(std::vector<std::string>{"new\u2028line"},
                                                                              0, std::nullopt, std::nullopt));
    check("a step replaced, its text with a line separator");

    auto steps = e.macro->actions.get();
    std::swap(steps[0], steps[1]);
    e.macro->actions = steps;
    check("two steps swapped");
    std::reverse(steps.begin(), steps.end());
    steps.pop_back();
    e.macro->actions = steps;
    check("the steps reordered and one removed");

    e.helper->name = "Renamed helper";
    e.h.loop.advance(std::chrono::hours(30));
    check("the named macro renamed and the clock moved on");
}

} // namespace
} // namespace quillory
