#include "platform/ViewTree.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::platform {
namespace {

class Counter : public ObservableObject {
public:
    Published<int> count{*this, 0};
    Published<std::string> title{*this, "Untitled"};
};

ViewNode text(std::string id, std::string s) {
    ViewNode n{.kind = ViewKind::text, .id = std::move(id)};
    n.attrs.text = std::move(s);
    return n;
}

// A field controller that counts what happened to it, shared with the test through `log`.
struct FieldController final : RepresentableController {
    explicit FieldController(std::vector<std::string>& l) : log(l) {}
    std::vector<std::string>& log;
};

std::shared_ptr<const Representable> fieldRecipe(std::vector<std::string>& log, std::string value) {
    auto recipe = std::make_shared<Representable>();
    recipe->make = [&log] {
        log.push_back("make");
        return std::make_unique<FieldController>(log);
    };
    recipe->update = [&log, value](RepresentableController&) { log.push_back("update " + value); };
    recipe->dismantle = [&log](RepresentableController&) { log.push_back("dismantle"); };
    return recipe;
}

TEST(ViewHost, rendersAtOnceAndCoalescesTheChangesOfOneTurnIntoOneRender) {
    ManualRunLoop loop;
    Counter model;
    int renders = 0;
    ViewHost host(loop, [&] {
        ++renders;
        ViewNode root{.kind = ViewKind::vstack};
        root.children.push_back(text("count", std::to_string(model.count.get())));
        root.children.push_back(text("title", model.title.get()));
        return root;
    });
    host.observe(model);
    EXPECT_EQ(renders, 1);

    model.count = 1;
    model.count = 2;
    model.title = "Morning";
    EXPECT_EQ(renders, 1) << "the render waits for the turn to end";
    loop.runUntilIdle();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(host.find("count")->attrs.text, "2");
    EXPECT_EQ(host.find("title")->attrs.text, "Morning");

    loop.runUntilIdle();
    EXPECT_EQ(renders, 2) << "no change, no render";

    // A render asked for and then done at once is not done again.
    model.count = 3;
    host.renderNow();
    loop.runUntilIdle();
    EXPECT_EQ(renders, 3);
}

TEST(ViewHost, aHostGoneBeforeItsTurnDoesNotRender) {
    ManualRunLoop loop;
    Counter model;
    int renders = 0;
    {
        ViewHost host(loop, [&] {
            ++renders;
            return ViewNode{};
        });
        host.observe(model);
        model.count = 1;
    }
    model.count = 2;
    loop.runUntilIdle();
    EXPECT_EQ(renders, 1);
}

TEST(ViewHost, namesUnnamedNodesByTheirPlaceAndKeepsThoseNamesAcrossRenders) {
    ManualRunLoop loop;
    bool extraRow = false;
    ViewHost host(loop, [&] {
        ViewNode list{.kind = ViewKind::list, .id = "macros"};
        list.children.push_back(text("row-a", "A"));
        if (extraRow) list.children.push_back(text("row-b", "B"));
        ViewNode root{.kind = ViewKind::hstack};
        root.children.push_back(ViewNode{.kind = ViewKind::vstack});
        root.children.back().children.push_back(text("", "label"));
        root.children.push_back(std::move(list));
        return root;
    });
    const auto& first = host.current();
    EXPECT_EQ(first.id, "root");
    EXPECT_EQ(first.children[0].id, "root/0");
    EXPECT_EQ(first.children[0].children[0].id, "root/0/0");
    EXPECT_EQ(first.children[0].children[0].key, "@0");

    extraRow = true;
    host.renderNow();
    EXPECT_EQ(host.current().children[0].children[0].id, "root/0/0");
    EXPECT_EQ(host.find("row-a")->attrs.text, "A");
    EXPECT_EQ(host.find("row-b")->attrs.text, "B");
    EXPECT_EQ(findNodeWithText(host.current(), "B")->id, "row-b");
}

// Rows made by one function give their nodes the same ids; each row's are its own, whatever rows move around it.
TEST(ViewHost, idsRepeatedInOtherParentsAreScopedToTheirParentAndStayPutAsTheRowsMove) {
    ManualRunLoop loop;
    std::vector<std::string> rows{"a", "b", "c"};
    ViewHost host(loop, [&] {
        ViewNode list{.kind = ViewKind::list, .id = "list"};
        for (const auto& r : rows) {
            ViewNode row{.kind = ViewKind::hstack, .id = "row/" + r};
            row.children = {text("name", r), text("", r + " hotkey")};
            list.children.push_back(std::move(row));
        }
        return list;
    });
    const auto idOf = [&](std::string_view row) { return findNodeWithText(host.current(), row)->id; };
    EXPECT_EQ(idOf("a"), "name") << "the first keeps the id as given";
    EXPECT_EQ(idOf("b"), "row/b/name");
    EXPECT_EQ(idOf("c hotkey"), "row/c/1");
    EXPECT_EQ(findNodeWithText(host.current(), "b")->key, "name") << "keyed among its siblings by the id as given";
    rows = {"c", "a", "b"};
    host.renderNow();
    EXPECT_EQ(idOf("b"), "row/b/name") << "a repeated id keeps its scoped form wherever its row moves";
    EXPECT_EQ(idOf("a"), "row/a/name");
    EXPECT_EQ(idOf("c"), "name");
    EXPECT_EQ(host.duplicateKeys(), 0u);
}

TEST(ViewHost, aKeyGivenTwiceUnderOneParentIsReportedAndTheNodesStillToldApart) {
    ViewNode root{.kind = ViewKind::vstack, .id = "column"};
    root.children = {text("same", "1"), text("same", "2"), text("other", "3")};
    const auto duplicates = assignNodeIds(root);
    EXPECT_EQ(duplicates, std::vector<std::string>{"column: same"});
    EXPECT_EQ(root.children[0].id, "same");
    EXPECT_EQ(root.children[1].key, "same#2");
    EXPECT_EQ(root.children[1].id, "column/same#2");
}

TEST(ViewHost, aRepresentableControllerIsMadeOnceUpdatedEachRenderAndDismantledWithItsNode) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    bool shown = true;
    std::string value = "a";
    ViewHost host(loop, [&] {
        ViewNode root;
        if (shown) {
            ViewNode field{.kind = ViewKind::textField, .id = "name"};
            field.representable = fieldRecipe(log, value);
            root.children.push_back(std::move(field));
        }
        return root;
    });
    RepresentableController* controller = host.controller("name");
    ASSERT_NE(controller, nullptr);

    value = "b";
    host.renderNow();
    EXPECT_EQ(host.controller("name"), controller) << "the controller is kept by id";

    shown = false;
    host.renderNow();
    EXPECT_EQ(host.controller("name"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"make", "update a", "update b", "dismantle"}));

    shown = true;
    host.renderNow();
    EXPECT_NE(host.controller("name"), nullptr);
    log.clear();
    {
        ViewHost other(loop, [&] {
            ViewNode field{.kind = ViewKind::webView, .id = "page"};
            field.representable = fieldRecipe(log, "page");
            return field;
        });
    }
    EXPECT_EQ(log, (std::vector<std::string>{"make", "update page", "dismantle"})) << "a host going away dismantles";
}

TEST(ViewHost, renderObserversSeeThePreviousAndTheCurrentTreeUntilCancelled) {
    ManualRunLoop loop;
    int n = 0;
    ViewHost host(loop, [&] { return text("t", std::to_string(n)); });
    std::vector<std::string> seen;
    auto subscription = host.onRender([&](const ViewNode& before, const ViewNode& now) { seen.push_back(before.attrs.text + ">" + now.attrs.text); });
    n = 1;
    host.renderNow();
    subscription.cancel();
    n = 2;
    host.renderNow();
    EXPECT_EQ(seen, (std::vector<std::string>{"0>1"}));
}

TEST(ViewHost, animatedChangesInsertionsAndRemovalsAreLogged) {
    ManualRunLoop loop;
    bool showSearch = false;
    double opacity = 1;
    ViewHost host(loop, [&] {
        ViewNode root;
        if (showSearch) {
            ViewNode search{.kind = ViewKind::textField, .id = "search"};
            search.attrs.transition = Transition::moveFromTop;
            root.children.push_back(std::move(search));
        }
        ViewNode icon{.kind = ViewKind::image, .id = "icon"};
        icon.attrs.opacity = opacity;
        icon.attrs.animation = Animation{AnimationCurve::easeInOut, 0.1};
        root.children.push_back(std::move(icon));
        return root;
    });
    EXPECT_TRUE(host.animations().empty()) << "the first render animates nothing";
    showSearch = true;
    host.renderNow();
    opacity = 0.5;
    host.renderNow();
    host.renderNow();
    showSearch = false;
    host.renderNow();
    using C = AnimationRecord::Change;
    const std::vector<AnimationRecord> expected{
        {"search", C::inserted, std::nullopt, Transition::moveFromTop},
        {"icon", C::changed, Animation{AnimationCurve::easeInOut, 0.1}, Transition::none},
        {"search", C::removed, std::nullopt, Transition::moveFromTop},
    };
    EXPECT_EQ(host.animations(), expected);
}

} // namespace
} // namespace quillory::platform
