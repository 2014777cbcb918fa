#include "platform/sim/SimUi.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory::sim {
namespace {

using platform::FieldKey;
using platform::ViewKind;
using platform::ViewNode;

// A small form: a title field, a Record button, a reorderable list and a switch, its state in plain members that
// re-render on the loop's next turn, as a view's own state does.
struct Form {
    explicit Form(ManualRunLoop& loop) : host(loop, [this] { return render(); }) {}

    ViewNode render() {
        ViewNode root{.kind = ViewKind::vstack, .id = "form"};
        ViewNode field{.kind = ViewKind::textField, .id = "title"};
        field.attrs.value = title;
        field.on.change = [this](const std::string& t) {
            edits.push_back(t);
            title = t;
            host.setNeedsRender();
        };
        field.on.submit = [this] { events.push_back("submit " + title); };
        field.on.cancel = [this] { events.push_back("cancel"); };
        field.on.endEditing = [this] { events.push_back("end"); };
        root.children.push_back(std::move(field));

        ViewNode record{.kind = ViewKind::button, .id = "record"};
        record.attrs.text = recording ? "Stop" : "Record";
        record.attrs.enabled = enabled;
        // The closure captures this render's state: a tap after the next render must see the new one.
        record.on.tap = [this, wasRecording = recording] {
            events.push_back(wasRecording ? "stop" : "record");
            recording = !wasRecording;
            host.setNeedsRender();
        };
        record.on.hover = [this](bool inside) { events.push_back(inside ? "hover in" : "hover out"); };
        root.children.push_back(std::move(record));

        ViewNode list{.kind = ViewKind::list, .id = "rows"};
        list.attrs.reorderable = true;
        list.on.move = [this](std::size_t from, std::size_t to) {
            auto row = rows[from];
            rows.erase(rows.begin() + std::ptrdiff_t(from));
            rows.insert(rows.begin() + std::ptrdiff_t(to), row);
            host.setNeedsRender();
        };
        for (const auto& r : rows) {
            ViewNode row{.kind = ViewKind::text, .id = "row-" + r};
            row.attrs.text = r;
            list.children.push_back(std::move(row));
        }
        ViewNode hidden{.kind = ViewKind::vstack};
        hidden.attrs.hidden = true;
        ViewNode inner{.kind = ViewKind::button, .id = "inner"};
        inner.attrs.text = "Inner";
        inner.on.tap = [this] { events.push_back("inner"); };
        hidden.children.push_back(std::move(inner));
        root.children.push_back(std::move(list));
        root.children.push_back(std::move(hidden));
        return root;
    }

    std::string title;
    bool recording = false;
    bool enabled = true;
    std::vector<std::string> rows{"a", "b", "c"};
    std::vector<std::string> events, edits;
    platform::ViewHost host;
};

TEST(SimUi, findsNodesByIdAndByTextAndTapsReachTheLatestRendersHandler) {
    ManualRunLoop loop;
    Form form(loop);
    SimUi ui;
    ui.show(form.host);
    UiNode button = ui.findText("Record");
    ASSERT_TRUE(button);
    EXPECT_EQ(button.id, "record");
    EXPECT_FALSE(ui.findText("Stop"));
    EXPECT_FALSE(ui.find(form.host, "nothing"));

    EXPECT_TRUE(ui.tap(button));
    loop.runUntilIdle();
    EXPECT_EQ(ui.find(form.host, "record").node()->attrs.text, "Stop");
    EXPECT_TRUE(ui.tap(button)) << "the handle still refers to the button after the render";
    loop.runUntilIdle();
    EXPECT_EQ(form.events, (std::vector<std::string>{"record", "stop"}));

    ui.hide(form.host);
    EXPECT_FALSE(ui.findText("Record"));
    EXPECT_TRUE(ui.findText(form.host, "Record"));
}

TEST(SimUi, disabledOrHiddenNodesAndNodesWithoutTheHandlerRefuseTheAction) {
    ManualRunLoop loop;
    Form form(loop);
    SimUi ui;
    EXPECT_FALSE(ui.tap(ui.find(form.host, "inner"))) << "inside a hidden stack";
    EXPECT_FALSE(ui.findText(form.host, "Inner")) << "hidden text is not on screen";
    EXPECT_FALSE(ui.tap(ui.find(form.host, "row-a"))) << "a text answers no tap";
    EXPECT_FALSE(ui.press(ui.find(form.host, "record"), FieldKey::returnKey)) << "keys go to text fields";
    EXPECT_FALSE(ui.move(ui.find(form.host, "rows"), 0, 3)) << "past the end";
    form.enabled = false;
    form.host.renderNow();
    EXPECT_FALSE(ui.tap(ui.find(form.host, "record")));
    EXPECT_TRUE(ui.hover(ui.find(form.host, "record"), false)) << "the pointer can always leave";
    EXPECT_FALSE(ui.tap(UiNode{}));
    EXPECT_EQ(form.events, (std::vector<std::string>{"hover out"}));
}

TEST(SimUi, typingReportsEachCharacterAndKeysEndTheEdit) {
    ManualRunLoop loop;
    Form form(loop);
    SimUi ui;
    UiNode field = ui.find(form.host, "title");
    EXPECT_TRUE(ui.type(field, "añ"));
    EXPECT_TRUE(ui.type(field, "b")) << "before the render: the text typed so far is kept by the view";
    loop.runUntilIdle();
    EXPECT_EQ(form.edits, (std::vector<std::string>{"a", "añ", "añb"}));
    EXPECT_EQ(field.node()->attrs.value, "añb");

    EXPECT_TRUE(ui.press(field, FieldKey::returnKey));
    EXPECT_TRUE(ui.press(field, FieldKey::escape));
    EXPECT_TRUE(ui.press(field, FieldKey::tab));
    EXPECT_EQ(form.events, (std::vector<std::string>{"submit añb", "cancel", "end"}));
}

TEST(SimUi, draggingARowReordersTheListAndTheRowsKeepTheirIds) {
    ManualRunLoop loop;
    Form form(loop);
    SimUi ui;
    UiNode list = ui.find(form.host, "rows");
    EXPECT_TRUE(ui.move(list, 0, 2));
    loop.runUntilIdle();
    std::vector<std::string> ids;
    for (const auto& row : list.node()->children) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"row-b", "row-c", "row-a"}));
}

TEST(SimUi, aHandlerThatRendersAtOnceKeepsItsOwnStateWhileItRuns) {
    ManualRunLoop loop;
    std::vector<std::string> seen;
    int taps = 0;
    platform::ViewHost* self = nullptr;
    platform::ViewHost host(loop, [&] {
        ViewNode button{.kind = ViewKind::button, .id = "go"};
        button.attrs.text = "Go " + std::to_string(taps);
        // The render replaces the node whose closure is running; what the closure holds must outlive it.
        button.on.tap = [&, label = button.attrs.text] {
            ++taps;
            self->renderNow();
            seen.push_back(label);
        };
        return button;
    });
    self = &host;
    SimUi ui;
    EXPECT_TRUE(ui.tap(ui.find(host, "go")));
    EXPECT_TRUE(ui.tap(ui.find(host, "go")));
    EXPECT_EQ(seen, (std::vector<std::string>{"Go 0", "Go 1"}));
}

// Typed text joins the literal run it touches, or stands alone between tokens.
TEST(SimUi, textTypedIntoATokenFieldJoinsTheLiteralBesideIt) {
    ManualRunLoop loop;
    std::vector<platform::TokenFieldEdit> edits;
    bool editable = true;
    platform::ViewHost host(loop, [&] {
        auto content = std::make_shared<platform::TokenFieldContent>();
        content->items = {{"May", true}, {"b", false}, {"2026", true}};
        content->editable = editable;
        content->edited = [&](const std::vector<platform::TokenFieldEdit>& e) { edits = e; };
        ViewNode field{.kind = ViewKind::tokenField, .id = "tokens"};
        field.tokenField = std::move(content);
        return field;
    });
    SimUi ui;
    const auto field = ui.find(host, "tokens");
    using E = std::vector<platform::TokenFieldEdit>;
    const std::vector<std::pair<std::size_t, E>> cases{
        {0, E{std::string("x"), 0uz, 1uz, 2uz}},
        {1, E{0uz, std::string("xb"), 2uz}},
        {2, E{0uz, std::string("bx"), 2uz}},
        {3, E{0uz, 1uz, 2uz, std::string("x")}},
    };
    for (const auto& [index, expected] : cases) {
        ASSERT_TRUE(ui.typeTokens(field, index, "x")) << index;
        EXPECT_EQ(edits, expected) << index;
    }
    EXPECT_FALSE(ui.typeTokens(field, 4, "x"));
    editable = false;
    host.renderNow();
    EXPECT_FALSE(ui.typeTokens(field, 0, "x"));
    EXPECT_FALSE(ui.tokenMenu(field, 0)) << "a field without menus";
}

} // namespace
} // namespace quillory::sim
