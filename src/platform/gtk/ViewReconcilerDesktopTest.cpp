#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/gtk/NamedColors.h"
#include "platform/gtk/ViewReconciler.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace quillory::gtk {
namespace {

using platform::AXElement;
using platform::AXValue;
using platform::ViewKind;
using platform::ViewNode;
using testing::pumpFor;
using testing::pumpUntil;
using testing::screenCentre;

// The background colour a widget's style gives it now, as CSS writes it.
std::string backgroundColourOf(GtkWidget* widget) {
    GdkRGBA* rgba = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &rgba, nullptr);
    if (!rgba) return std::string();
    g_autofree gchar* text = gdk_rgba_to_string(rgba);
    gdk_rgba_free(rgba);
    return std::string(text);
}

ViewNode leaf(ViewKind kind, std::string id, std::string text = {}) {
    ViewNode n{.kind = kind, .id = std::move(id)};
    n.attrs.text = std::move(text);
    return n;
}

// A view with a node of every kind, its state in plain members re-rendered on the next main turn.
struct Gallery {
    explicit Gallery(Queue& main) : host(main, [this] { return render(); }) {}

    ViewNode render() {
        ViewNode root{.kind = ViewKind::vstack, .id = "gallery"};
        root.on.appear = [this] { events.push_back("appear"); };
        root.attrs.spacing = 6;
        root.attrs.padding = platform::EdgeInsets::all(12);
        root.attrs.background = "background";
        root.attrs.alignment = platform::Alignment::leading;

        ViewNode drag = leaf(ViewKind::windowDragArea, "drag");
        drag.attrs.frame.height = 16;
        drag.attrs.frame.maxWidth = platform::Frame::infinity;
        root.children.push_back(std::move(drag));

        ViewNode bar{.kind = ViewKind::hstack, .id = "bar"};
        bar.attrs.spacing = 8;
        ViewNode status = leaf(ViewKind::text, "status", status_);
        status.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
        status.attrs.foreground = "primaryText";
        bar.children.push_back(std::move(status));
        ViewNode icon = leaf(ViewKind::image, "icon");
        icon.attrs.image = "document-open";
        icon.attrs.opacity = loop_ ? 0.4 : 1;
        icon.attrs.animation = platform::Animation{platform::AnimationCurve::easeInOut, 0.15};
        bar.children.push_back(std::move(icon));
        ViewNode record = leaf(ViewKind::button, "record", "Record");
        record.attrs.buttonStyle = platform::ButtonStyle::bordered;
        record.on.tap = [this] {
            events.push_back("record");
            status_ = "Recording";
            host.setNeedsRender();
        };
        record.on.hover = [this](bool inside) { events.push_back(inside ? "hover in" : "hover out"); };
        bar.children.push_back(std::move(record));
        ViewNode loop = leaf(ViewKind::toggle, "loop", "Loop");
        loop.attrs.on = loop_;
        loop.on.toggle = [this](bool on) {
            events.push_back(on ? "loop on" : "loop off");
            loop_ = on;
            host.setNeedsRender();
        };
        bar.children.push_back(std::move(loop));
        ViewNode sw = leaf(ViewKind::toggle, "switch");
        sw.attrs.toggleStyle = platform::ToggleStyle::switchToggle;
        bar.children.push_back(std::move(sw));
        bar.children.push_back(leaf(ViewKind::spacer, "bar-spacer"));
        ViewNode more = leaf(ViewKind::menuButton, "more", "More");
        more.on.tap = [this] { events.push_back("more"); };
        bar.children.push_back(std::move(more));
        root.children.push_back(std::move(bar));

        ViewNode path = leaf(ViewKind::pathControl, "path");
        path.attrs.value = "/home/user/Macros";
        root.children.push_back(std::move(path));

        ViewNode field = leaf(ViewKind::textField, "title");
        field.attrs.placeholder = "Macro name";
        field.attrs.value = title_;
        field.attrs.frame.width = 300;
        field.on.change = [this](const std::string& t) {
            title_ = t;
            host.setNeedsRender();
        };
        field.on.submit = [this] { events.push_back("submit " + title_); };
        root.children.push_back(std::move(field));
        ViewNode tokens = leaf(ViewKind::tokenField, "tokens");
        tokens.attrs.value = "yyyy-MM-dd";
        root.children.push_back(std::move(tokens));
        root.children.push_back(leaf(ViewKind::divider, "divider"));

        ViewNode list = leaf(ViewKind::list, "rows");
        list.attrs.reorderable = true;
        list.attrs.frame.width = 300;
        list.on.move = [this](std::size_t from, std::size_t to) {
            events.push_back("move " + std::to_string(from) + " " + std::to_string(to));
            auto row = rows[from];
            rows.erase(rows.begin() + std::ptrdiff_t(from));
            rows.insert(rows.begin() + std::ptrdiff_t(to), row);
            host.setNeedsRender();
        };
        for (const auto& r : rows) {
            ViewNode row = leaf(ViewKind::text, "row-" + r, r);
            row.attrs.padding = platform::EdgeInsets::all(6);
            row.attrs.alignment = platform::Alignment::leading;
            row.on.secondaryTap = [this, r] { events.push_back("menu " + r); };
            list.children.push_back(std::move(row));
        }
        root.children.push_back(std::move(list));

        ViewNode layers{.kind = ViewKind::zstack, .id = "layers"};
        ViewNode back = leaf(ViewKind::text, "layer-text", "Under the layers");
        back.attrs.background = "wellBackground";
        back.attrs.highlights = {{.start = 6, .length = 3, .foreground = "#d4a500", .underline = "filterResultUnderlineColor"}};
        layers.children.push_back(std::move(back));
        layers.children.push_back(leaf(ViewKind::tapThrough, "through"));
        ViewNode tip = leaf(ViewKind::tooltip, "tip");
        tip.attrs.tooltip = "A hint";
        tip.attrs.frame.width = 40;
        tip.attrs.frame.height = 16;
        layers.children.push_back(std::move(tip));
        root.children.push_back(std::move(layers));

        ViewNode scroll{.kind = ViewKind::scroll, .id = "scroll"};
        scroll.attrs.frame.height = 40;
        scroll.children.push_back(leaf(ViewKind::text, "scrolled", "Inside a scroll view"));
        root.children.push_back(std::move(scroll));
        root.children.push_back(leaf(ViewKind::webView, "page"));
        root.children.push_back(leaf(ViewKind::video, "clip"));
        return root;
    }

    std::string status_ = "Idle";
    std::string title_;
    bool loop_ = false;
    std::vector<std::string> rows{"Alpha", "Beta", "Gamma"};
    std::vector<std::string> events;
    platform::ViewHost host;
};

class ViewReconcilerDesktop : public testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        if (!HasFatalFailure()) openAccessibility();
    }
    void TearDown() override {
        if (window) gtk_widget_destroy(window);
        pumpFor(std::chrono::milliseconds(50));
        GtkDesktopTest::TearDown();
    }

    void show(GtkWidget* content) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "View gallery");
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 560);
        gtk_container_add(GTK_CONTAINER(window), content);
        gtk_widget_show(window);
        ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(window); })) << "the window never showed";
        ASSERT_TRUE(onWorker([&] { return bool(findOwn("AXWindow", {}, {})); }))
            << "the window never showed on the accessibility bus";
    }

    GtkWidget* window = nullptr;
};

TEST_F(ViewReconcilerDesktop, everyKindIsRenderedFoundAndPressedAndAChangedLabelIsTheOnlyWidgetTouched) {
    NamedColors colors;
    Gallery gallery(dispatcher.mainQueue());
    ViewReconciler::Options options;
    options.colors = &colors;
    // The token field's widget is built elsewhere; a stand-in shows the factory is used and updated.
    int tokenUpdates = 0;
    options.factories[ViewKind::tokenField] = {
        [](const ViewNode& n, platform::RepresentableController*) { return gtk_label_new(n.attrs.value.c_str()); },
        [&](GtkWidget*, const ViewNode&, platform::RepresentableController*) { ++tokenUpdates; },
    };
    ViewReconciler views(gallery.host, options);
    show(views.root());

    std::map<std::string, GtkWidget*> before;
    std::deque<const ViewNode*> walk{&gallery.host.current()};
    while (!walk.empty()) {
        const ViewNode* n = walk.front();
        walk.pop_front();
        before[n->id] = views.widgetForNode(n->id);
        EXPECT_NE(before[n->id], nullptr) << n->id;
        for (const auto& c : n->children) walk.push_back(&c);
    }
    EXPECT_TRUE(GTK_IS_LABEL(views.widgetForNode("tokens")));
    EXPECT_TRUE(GTK_IS_OVERLAY(views.widgetForNode("layers")));
    EXPECT_TRUE(GTK_IS_LIST_BOX(views.widgetForNode("rows")));
    EXPECT_TRUE(GTK_IS_SWITCH(views.widgetForNode("switch")));
    g_autofree gchar* tooltip = gtk_widget_get_tooltip_text(views.widgetForNode("tip"));
    EXPECT_STREQ(tooltip, "A hint");
    // The face name's weight reaches the label; its family is the installed one or the system's.
    PangoAttrList* attrs = gtk_label_get_attributes(GTK_LABEL(views.widgetForNode("status")));
    ASSERT_NE(attrs, nullptr);
    PangoAttribute* font = pango_attr_iterator_get(pango_attr_list_get_iterator(attrs), PANGO_ATTR_FONT_DESC);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(pango_font_description_get_weight(reinterpret_cast<PangoAttrFontDesc*>(font)->desc), PANGO_WEIGHT_MEDIUM);

    EXPECT_EQ(gallery.events.at(0), "appear") << "the content appears with its window";

    // Pressed through the accessibility bus, as any application's button is.
    const AXElement record = onWorker([&] { return findOwn("AXButton", "Record"); });
    ASSERT_TRUE(record);
    const auto countsBefore = views.counts();
    const int tokenUpdatesBefore = tokenUpdates;
    ASSERT_TRUE(onWorker([&] { return bool(tree->performAction(record, "AXPress")); }));
    ASSERT_TRUE(pumpUntil([&] { return gallery.host.find("status")->attrs.text == "Recording"; }));
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(views.widgetForNode("status"))), std::string("Recording"));
    EXPECT_EQ(views.counts().updates, countsBefore.updates + 1) << "one property of one widget";
    EXPECT_EQ(views.counts().made, countsBefore.made);
    EXPECT_EQ(views.counts().destroyed, countsBefore.destroyed);
    for (const auto& [id, widget] : before) EXPECT_EQ(views.widgetForNode(id), widget) << id;
    EXPECT_EQ(tokenUpdates, tokenUpdatesBefore + 1) << "a factory's widget is told of every render";
    EXPECT_TRUE(onWorker([&] { return bool(findOwn("AXStaticText", "AXDescription", "Recording")); }));

    const AXElement loop = onWorker([&] { return findOwn("AXCheckBox", "Loop"); });
    ASSERT_TRUE(loop);
    ASSERT_TRUE(onWorker([&] { return bool(tree->performAction(loop, "AXPress")); }));
    ASSERT_TRUE(pumpUntil([&] { return gallery.loop_; }));
    // The loop's icon fades on the frame clock and ends where the view put it.
    GtkWidget* icon = views.widgetForNode("icon");
    ASSERT_TRUE(pumpUntil([&] { return std::abs(gtk_widget_get_opacity(icon) - 0.4) < 0.01; })) << gtk_widget_get_opacity(icon);
    EXPECT_EQ(views.widgetForNode("icon"), before["icon"]);

    // Typed into as a person types: a click in the field, the keys, Return.
    click(screenCentre(views.widgetForNode("title")));
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_has_focus(views.widgetForNode("title")); }));
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "Morning"));
    pressKey(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return !gallery.events.empty() && gallery.events.back() == "submit Morning"; }));
    EXPECT_EQ(gallery.host.find("title")->attrs.value, "Morning");
    const AXElement field = onWorker([&] { return findOwn("AXTextField", {}, {}); });
    EXPECT_EQ(onWorker([&] { return text(field, "AXValue"); }), "Morning");
    EXPECT_EQ(views.widgetForNode("title"), before["title"]);

    // The pointer over the button and off it; a right click on a row.
    moveTo(screenCentre(views.widgetForNode("record")));
    click(screenCentre(views.widgetForNode("row-Beta")), 3);
    ASSERT_TRUE(pumpUntil([&] { return gallery.events.back() == "menu Beta"; })) << ::testing::PrintToString(gallery.events);
    EXPECT_NE(std::ranges::find(gallery.events, "hover in"), gallery.events.end());
    EXPECT_NE(std::ranges::find(gallery.events, "hover out"), gallery.events.end());

    // A row dragged from the top to the bottom reorders the list; every row keeps its widget.
    moveTo(screenCentre(views.widgetForNode("row-Alpha")));
    pressButton();
    const Point from = screenCentre(views.widgetForNode("row-Alpha")),
                to = screenCentre(views.widgetForNode("row-Gamma"));
    for (int step = 1; step <= 10; ++step) moveTo({from.x, from.y + (to.y - from.y) * step / 10});
    moveTo({to.x, to.y + 2});
    releaseButton();
    ASSERT_TRUE(pumpUntil([&] { return gallery.rows == std::vector<std::string>{"Beta", "Gamma", "Alpha"}; }))
        << "events: " << ::testing::PrintToString(gallery.events);
    ASSERT_TRUE(pumpUntil([&] { return gallery.host.find("rows")->children.back().id == "row-Alpha"; }));
    GtkListBoxRow* last = gtk_list_box_get_row_at_index(GTK_LIST_BOX(views.widgetForNode("rows")), 2);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(gtk_widget_is_ancestor(views.widgetForNode("row-Alpha"), GTK_WIDGET(last)));
    for (const auto& [id, widget] : before) EXPECT_EQ(views.widgetForNode(id), widget) << id;
    keepScreenshot("window");
}

// A list of keyed rows as the main window's is: each row a z-stack keyed by its item, holding the item's name, a
// hotkey line for some, and a tap-through layer; every row's nodes carry the same ids.
struct KeyedRows {
    explicit KeyedRows(Queue& main) : host(main, [this] { return render(); }) {}

    static std::string nameOf(int item) { return "Macro " + std::to_string(item); }

    ViewNode cellOf(int item) {
        ViewNode name = leaf(ViewKind::text, "rowName", nameOf(item));
        ViewNode column{.kind = ViewKind::vstack, .id = "rowColumn"};
        column.attrs.alignment = platform::Alignment::leading;
        column.children.push_back(std::move(name));
        if (item % 3 == 0) column.children.push_back(leaf(ViewKind::text, "rowHotkey", "⌃⌥" + std::to_string(item)));
        ViewNode row{.kind = ViewKind::hstack, .id = "row"};
        row.attrs.background = item == selected ? "selectedBackground" : "secondaryBackground";
        row.on.secondaryTap = [this, item](const platform::TapEvent& event) { menus.emplace_back(item, event); };
        row.children.push_back(std::move(column));
        ViewNode tap{.kind = ViewKind::tapThrough, .id = "rowTap"};
        tap.attrs.frame.maxWidth = tap.attrs.frame.maxHeight = platform::Frame::infinity;
        tap.on.tap = [this, item] {
            selected = item;
            host.setNeedsRender();
        };
        ViewNode cell{.kind = ViewKind::zstack, .id = "cell/" + std::to_string(item)};
        cell.children.push_back(std::move(row));
        cell.children.push_back(std::move(tap));
        return cell;
    }

    ViewNode render() {
        ViewNode list{.kind = ViewKind::list, .id = "list"};
        list.attrs.reorderable = true;
        if (byPlace) {
            auto rows = std::make_shared<platform::ListRows>();
            rows->count = items.size();
            rows->key = [this](std::size_t i) { return "cell/" + std::to_string(items[i]); };
            rows->height = [this](std::size_t i) { return items[i] % 3 == 0 ? 40.0 : 24.0; };
            rows->render = [this](std::size_t i) { return cellOf(items[i]); };
            if (keptInView) rows->keptInView = keptInView;
            list.rows = std::move(rows);
        }
        for (int item : byPlace ? std::vector<int>{} : items) {
            if (!filter.empty() && nameOf(item).find(filter) == std::string::npos) continue;
            list.children.push_back(cellOf(item));
        }
        ViewNode root{.kind = ViewKind::vstack, .id = "root"};
        root.attrs.frame = {.width = 320, .height = 400};
        root.children.push_back(std::move(list));
        return root;
    }

    std::vector<int> items = [] {
        std::vector<int> all(300);
        std::iota(all.begin(), all.end(), 0);
        return all;
    }();
    std::string filter;
    int selected = -1;
    bool byPlace = false;  // the rows given by place, not as children
    std::optional<std::size_t> keptInView;
    std::vector<std::pair<int, platform::TapEvent>> menus;
    platform::ViewHost host;
};

// The texts of a widget and everything in it, in order.
void collectTexts(GtkWidget* w, std::vector<std::string>& out) {
    if (GTK_IS_LABEL(w)) out.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(GTK_CONTAINER(w), +[](GtkWidget* child, gpointer texts) { collectTexts(child, *static_cast<std::vector<std::string>*>(texts)); }, &out);
}

TEST_F(ViewReconcilerDesktop, keyedRowsKeepTheirOwnWidgetsAsTheListIsReorderedFilteredAndChanged) {
    NamedColors colors;
    KeyedRows rows(dispatcher.mainQueue());
    ViewReconciler views(rows.host, {.colors = &colors, .factories = {}});
    show(views.root());
    auto* list = GTK_LIST_BOX(views.widgetForNode("list"));
    // Every row on screen, in order, shows its own item's texts and nothing else, and its widgets are the ones
    // the latest render names for it.
    const auto expectRows = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<int> shown;
        for (int item : rows.items)
            if (rows.filter.empty() || KeyedRows::nameOf(item).find(rows.filter) != std::string::npos) shown.push_back(item);
        ASSERT_EQ(int(g_list_length(gtk_container_get_children(GTK_CONTAINER(list)))), int(shown.size()));
        for (std::size_t i = 0; i < shown.size(); ++i) {
            GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, int(i));
            ASSERT_NE(row, nullptr);
            std::vector<std::string> texts;
            collectTexts(GTK_WIDGET(row), texts);
            std::vector<std::string> expected{KeyedRows::nameOf(shown[i])};
            if (shown[i] % 3 == 0) expected.push_back("⌃⌥" + std::to_string(shown[i]));
            ASSERT_EQ(texts, expected) << "row " << i;
            const ViewNode& cell = rows.host.current().children[0].children[i];
            GtkWidget* name = views.widgetForNode(cell.children[0].children[0].children[0].id);
            ASSERT_TRUE(name && gtk_widget_is_ancestor(name, GTK_WIDGET(row))) << cell.id;
        }
        EXPECT_EQ(rows.host.duplicateKeys(), 0u);
    };
    // The nodes of one row: its cell, the row, the column, the name, a hotkey line for some, the tap layer.
    const auto nodesOf = [](int item) { return std::size_t(item % 3 == 0 ? 6 : 5); };
    expectRows("first shown");

    auto before = views.counts();
    std::ranges::reverse(rows.items);
    rows.host.renderNow();
    expectRows("reversed");
    EXPECT_EQ(views.counts().made, before.made) << "a moved row moves its widgets";
    EXPECT_EQ(views.counts().destroyed, before.destroyed);
    EXPECT_EQ(views.counts().updates, before.updates) << "and nothing in them changes";

    before = views.counts();
    rows.filter = "Macro 29";  // 29, 290 to 299
    rows.host.renderNow();
    expectRows("filtered");
    rows.filter = "Macro 7";  // 7, 70 to 79
    rows.host.renderNow();
    expectRows("filtered again");
    rows.filter.clear();
    rows.host.renderNow();
    expectRows("filter cleared");
    EXPECT_EQ(views.counts().made, before.made) << "rows filtered out and back keep their widgets";
    EXPECT_EQ(views.counts().destroyed, before.destroyed);

    before = views.counts();
    rows.items.insert(rows.items.begin(), 1000);
    rows.host.renderNow();
    expectRows("one inserted at the top");
    EXPECT_EQ(views.counts().made - before.made, nodesOf(1000)) << "only the new row is made";
    EXPECT_EQ(views.counts().destroyed, before.destroyed);

    before = views.counts();
    rows.items.erase(rows.items.begin() + 10);
    rows.host.renderNow();
    expectRows("one removed");
    EXPECT_EQ(views.counts().made, before.made);

    // A click on a row's tap-through layer selects it; a right click reaches the row under the layer, with where
    // it was and the row's view.
    GtkWidget* cell = views.widgetForNode("cell/" + std::to_string(rows.items[1]));
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(cell) && gtk_widget_get_allocated_height(cell) > 1; }));
    // A row back from the pool is laid out again at its new place first.
    pumpFor(std::chrono::milliseconds(300));
    const Point centre = screenCentre(cell);
    click(centre);
    ASSERT_TRUE(pumpUntil([&] { return rows.selected == rows.items[1]; })) << "the tap layer takes a click";
    before = views.counts();
    pumpFor(std::chrono::milliseconds(50));
    click(centre, 3);
    ASSERT_TRUE(pumpUntil([&] { return !rows.menus.empty(); })) << "a right click goes through the tap layer to the row";
    EXPECT_EQ(rows.menus.back().first, rows.items[1]);
    const platform::TapEvent& event = rows.menus.back().second;
    EXPECT_NEAR(event.event.location.x, centre.x, 2);
    EXPECT_NEAR(event.event.location.y, centre.y, 2);
    EXPECT_NE(event.view.windowNumber, 0);
    ASSERT_TRUE(event.view.nodeId);
    EXPECT_TRUE(gtk_widget_is_ancestor(views.widgetForNode(*event.view.nodeId), cell)) << *event.view.nodeId;

    // The list scrolls inside the height it is offered; the window does not grow to hold 300 rows.
    EXPECT_LE(gtk_widget_get_allocated_height(window), 600);
    GtkAdjustment* scrolled = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(gtk_widget_get_ancestor(GTK_WIDGET(list), GTK_TYPE_SCROLLED_WINDOW)));
    EXPECT_GT(gtk_adjustment_get_upper(scrolled), gtk_adjustment_get_page_size(scrolled) * 5);
    moveTo(centre);
    for (int turn = 0; turn < 10; ++turn) {
        pressButton(5);
        releaseButton(5);
    }
    EXPECT_TRUE(pumpUntil([&] { return gtk_adjustment_get_value(scrolled) > 0; })) << "the wheel over a row scrolls the list";
    keepScreenshot("rows");
}

// A list of 1,000 rows by place makes widgets only for the rows in view: scrolled to the middle, the rows there show
// their own items and the first are gone; rows leave and come back through a bounded pool; a row kept in view is
// scrolled to; a click and a right click reach the row under the pointer.
TEST_F(ViewReconcilerDesktop, aListByPlaceMakesOnlyTheRowsInViewAndKeepsThemKeyedAsItScrolls) {
    NamedColors colors;
    KeyedRows rows(dispatcher.mainQueue());
    rows.byPlace = true;
    rows.items.resize(1000);
    std::iota(rows.items.begin(), rows.items.end(), 0);
    rows.host.renderNow();
    ViewReconciler views(rows.host, {.colors = &colors, .factories = {}});
    show(views.root());
    GtkWidget* layout = views.widgetForNode("list");
    ASSERT_TRUE(layout && GTK_IS_LAYOUT(layout));
    GtkAdjustment* scrolled = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(layout));
    ASSERT_TRUE(pumpUntil([&] { return gtk_adjustment_get_page_size(scrolled) > 100; }));
    pumpFor(std::chrono::milliseconds(100));
    // 1,000 rows of 24 or 40 points: 334 of 40.
    EXPECT_EQ(gtk_adjustment_get_upper(scrolled), 666 * 24 + 334 * 40) << "the view spans every row";

    // The rows with widgets: each shows its own item, and there are no more than the view holds and a few.
    const auto shownRows = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<int> made;
        for (int item : rows.items)
            if (GtkWidget* cell = views.widgetForNode("cell/" + std::to_string(item))) {
                made.push_back(item);
                std::vector<std::string> texts;
                collectTexts(cell, texts);
                std::vector<std::string> expected{KeyedRows::nameOf(item)};
                if (item % 3 == 0) expected.push_back("⌃⌥" + std::to_string(item));
                EXPECT_EQ(texts, expected) << item;
            }
        EXPECT_LE(made.size(), 40u);
        return made;
    };
    auto made = shownRows("first shown");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), 0);
    const auto madeAtFirst = views.counts().made;
    EXPECT_LT(madeAtFirst, 300u) << "widgets for the rows in view only";

    gtk_adjustment_set_value(scrolled, gtk_adjustment_get_upper(scrolled) / 2);
    ASSERT_TRUE(pumpUntil([&] { return views.widgetForNode("cell/500") != nullptr; })) << "the middle rows never came";
    made = shownRows("scrolled to the middle");
    EXPECT_EQ(views.widgetForNode("cell/0"), nullptr) << "a row scrolled far away keeps no widgets in the list";
    GtkWidget* middle = views.widgetForNode("cell/500");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(middle) && gtk_widget_get_allocated_height(middle) > 1; }));
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(gtk_widget_get_allocated_height(middle), 24) << "a row has the height the list gives it";
    keepScreenshot("rows-by-place-middle");

    // Scrolled up and down a page at a time: rows go to the pool and come out of it, the widgets made stay bounded.
    for (int turn = 0; turn < 20; ++turn) {
        gtk_adjustment_set_value(scrolled, gtk_adjustment_get_value(scrolled) + (turn % 2 ? -1 : 1) * gtk_adjustment_get_page_size(scrolled));
        pumpFor(std::chrono::milliseconds(20));
    }
    pumpFor(std::chrono::milliseconds(100));
    shownRows("scrolled back and forth");
    EXPECT_LT(views.counts().made, 4 * madeAtFirst) << "rows leaving the view serve the rows entering it";

    // A click selects the row under the pointer; a right click reaches that row with its place.
    middle = views.widgetForNode("cell/500");
    ASSERT_TRUE(middle && pumpUntil([&] { return gtk_widget_get_mapped(middle); }));
    pumpFor(std::chrono::milliseconds(100));
    const Point centre = screenCentre(middle);
    click(centre);
    ASSERT_TRUE(pumpUntil([&] { return rows.selected == 500; })) << "the click reached row " << rows.selected;
    pumpFor(std::chrono::milliseconds(50));
    click(centre, 3);
    ASSERT_TRUE(pumpUntil([&] { return !rows.menus.empty(); }));
    EXPECT_EQ(rows.menus.back().first, 500);
    EXPECT_NEAR(rows.menus.back().second.event.location.y, centre.y, 2);

    // A row kept in view far below is scrolled to; one already in view is not scrolled to again.
    rows.keptInView = 900;
    rows.host.renderNow();
    ASSERT_TRUE(pumpUntil([&] { return views.widgetForNode("cell/900") != nullptr; })) << "the kept row was not scrolled to";
    GtkWidget* kept = views.widgetForNode("cell/900");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(kept); }));
    // Its place on the layout within the part scrolled into view.
    int top = -1;
    gtk_container_child_get(GTK_CONTAINER(layout), gtk_widget_get_parent(kept), "y", &top, nullptr);
    EXPECT_EQ(top, 600 * 24 + 300 * 40);
    EXPECT_GE(top, int(gtk_adjustment_get_value(scrolled)));
    EXPECT_LE(top + gtk_widget_get_allocated_height(kept), int(gtk_adjustment_get_value(scrolled) + gtk_adjustment_get_page_size(scrolled)) + 1);
    const double there = gtk_adjustment_get_value(scrolled);
    gtk_adjustment_set_value(scrolled, there - 50);
    rows.host.renderNow();
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(gtk_adjustment_get_value(scrolled), there - 50) << "a render with the same kept row leaves the scroll alone";
    EXPECT_EQ(rows.host.duplicateKeys(), 0u);
}

// The font a label's widget draws with, from its attributes.
PangoWeight weightOf(GtkWidget* label) {
    PangoAttrList* attrs = label ? gtk_label_get_attributes(GTK_LABEL(label)) : nullptr;
    if (!attrs) return PangoWeight(0);
    PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
    PangoAttribute* font = pango_attr_iterator_get(it, PANGO_ATTR_FONT_DESC);
    const PangoWeight weight = font ? pango_font_description_get_weight(reinterpret_cast<PangoAttrFontDesc*>(font)->desc) : PangoWeight(0);
    pango_attr_iterator_destroy(it);
    return weight;
}

GtkWidget* firstLabelIn(GtkWidget* w) {
    if (GTK_IS_LABEL(w)) return w;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(GTK_CONTAINER(w), +[](GtkWidget* child, gpointer out) {
            auto** label = static_cast<GtkWidget**>(out);
            if (!*label) *label = firstLabelIn(child);
        }, &found);
    return found;
}

TEST_F(ViewReconcilerDesktop, stylesHoldAcrossLabelChangesAndThemeSwitchesAndAFieldShowsOnlyWhatTheViewTook) {
    NamedColors colors;
    std::string pillText = "⌃K", digits = "1";
    platform::ViewHost host(dispatcher.mainQueue(), [&] {
        ViewNode pill = leaf(ViewKind::button, "pill", pillText);
        pill.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 12};
        pill.attrs.borderWidth = 1;
        pill.attrs.borderColor = "lightBorder";
        pill.attrs.padding = {-2, 6, -2, 6};  // drawn tighter than the label: no padding at all there
        ViewNode picker = leaf(ViewKind::menuButton, "picker", "All Apps");
        picker.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 12};
        ViewNode hint = leaf(ViewKind::text, "hint", "A first line\nand a second");
        hint.attrs.spacing = 6;
        ViewNode field = leaf(ViewKind::textField, "count");
        field.attrs.value = digits;
        field.attrs.frame.width = 120;
        // The view takes digits only; anything else leaves its value as it was.
        field.on.change = [&](const std::string& typed) {
            if (typed.find_first_not_of("0123456789") == std::string::npos) digits = typed;
            host.setNeedsRender();
        };
        ViewNode column{.kind = ViewKind::vstack, .id = "column"};
        column.attrs.spacing = 8;
        column.attrs.padding = platform::EdgeInsets::all(12);
        column.children = {std::move(pill), std::move(picker), std::move(hint), std::move(field)};
        return column;
    });
    ViewReconciler views(host, {.colors = &colors, .factories = {}});
    show(views.root());

    GtkWidget* pill = views.widgetForNode("pill");
    EXPECT_EQ(weightOf(gtk_bin_get_child(GTK_BIN(pill))), PANGO_WEIGHT_MEDIUM);
    const int height = gtk_widget_get_allocated_height(pill);
    pillText = "⌃⌥⇧K";
    host.renderNow();
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(weightOf(gtk_bin_get_child(GTK_BIN(pill))), PANGO_WEIGHT_MEDIUM) << "a new label keeps the node's font";
    EXPECT_EQ(gtk_widget_get_allocated_height(pill), height) << "and its height";
    EXPECT_EQ(weightOf(firstLabelIn(views.widgetForNode("picker"))), PANGO_WEIGHT_MEDIUM) << "a menu button's label takes its font";

    // A named border colour follows the colour set, as fills and text do.
    const auto borderOf = [&] {
        GtkStyleContext* style = gtk_widget_get_style_context(pill);
        GdkRGBA* rgba = nullptr;
        gtk_style_context_get(style, gtk_style_context_get_state(style), "border-top-color", &rgba, nullptr);
        g_autofree gchar* text = rgba ? gdk_rgba_to_string(rgba) : nullptr;
        if (rgba) gdk_rgba_free(rgba);
        return std::string(text ? text : "");
    };
    EXPECT_EQ(borderOf(), "rgb(224,224,229)");
    colors.setDark(true);
    EXPECT_EQ(borderOf(), "rgb(48,48,53)");
    colors.setDark(false);
    EXPECT_EQ(borderOf(), "rgb(224,224,229)");

    // A text's spacing opens its lines up.
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(views.widgetForNode("hint")));
    int spaced = 0;
    pango_layout_get_pixel_size(layout, nullptr, &spaced);
    PangoLayout* plain = gtk_widget_create_pango_layout(views.widgetForNode("hint"), "A first line\nand a second");
    int unspaced = 0;
    pango_layout_get_pixel_size(plain, nullptr, &unspaced);
    g_object_unref(plain);
    EXPECT_GE(spaced, unspaced + 4);

    // Typed into: the letters the view refused are not left on screen.
    GtkWidget* field = views.widgetForNode("count");
    click(screenCentre(field));
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_has_focus(field); }));
    pressKey(XK_End);
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "2ab3"));
    ASSERT_TRUE(pumpUntil([&] { return digits == "123"; })) << digits;
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field)), "123");
    keepScreenshot("styles");
}

// A header as the detail pane's: a drag area under a row holding the name field. The field keeps its presses: a
// click focuses it and a drag across it selects rather than moving the window.
TEST_F(ViewReconcilerDesktop, aFieldOverADragAreaKeepsItsPressesAndTheWindowStaysPut) {
    platform::ViewHost host(dispatcher.mainQueue(), [] {
        ViewNode drag = leaf(ViewKind::windowDragArea, "drag");
        drag.attrs.frame.minHeight = 64;
        ViewNode name = leaf(ViewKind::textField, "name");
        name.attrs.value = "A macro's name";
        name.attrs.frame.width = 200;
        ViewNode row{.kind = ViewKind::hstack, .id = "row"};
        row.attrs.padding = platform::EdgeInsets::all(12);
        row.children = {std::move(name), leaf(ViewKind::spacer, "gap")};
        ViewNode header{.kind = ViewKind::zstack, .id = "header"};
        header.children = {std::move(drag), std::move(row)};
        ViewNode root{.kind = ViewKind::vstack, .id = "root"};
        root.children = {std::move(header), leaf(ViewKind::spacer, "rest")};
        return root;
    });
    ViewReconciler views(host, {});
    show(views.root());
    GtkWidget* field = views.widgetForNode("name");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(field) > 1; }));
    pumpFor(std::chrono::milliseconds(200));
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    const Point from = testing::screenPoint(field, 10, gtk_widget_get_allocated_height(field) / 2.0);
    moveTo(from);
    pressButton();
    for (int step = 1; step <= 8; ++step) moveTo({from.x + step * 10, from.y + step * 2});
    releaseButton();
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(gtk_widget_has_focus(field)) << "the press reached the field, not the drag area under it";
    int afterX = 0, afterY = 0;
    gtk_window_get_position(GTK_WINDOW(window), &afterX, &afterY);
    EXPECT_EQ(afterX, x) << "the window did not move";
    EXPECT_EQ(afterY, y);
}

TEST_F(ViewReconcilerDesktop, wrappingTextKeepsWithinItsLargestWidthInAWiderStack) {
    platform::ViewHost host(dispatcher.mainQueue(), [] {
        ViewNode body = leaf(ViewKind::text, "body", "With the browser extensions, Quillory can see buttons, text fields, lists, and more.");
        body.attrs.font = platform::FontSpec{"Helvetica Neue", 14};
        body.attrs.frame.maxWidth = 280;
        ViewNode column{.kind = ViewKind::vstack, .id = "column"};
        column.attrs.frame.maxWidth = column.attrs.frame.maxHeight = platform::Frame::infinity;
        column.children.push_back(std::move(body));
        return column;
    });
    ViewReconciler views(host, {});
    show(views.root());
    GtkWidget* body = views.widgetForNode("body");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(body) > 1; }));
    const int width = gtk_widget_get_allocated_width(body);
    EXPECT_LE(width, 280) << "the text wraps at its frame's largest width, not the stack's";
    EXPECT_GT(width, 200) << "and uses most of it";
    EXPECT_GT(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(body))), 1) << "on more than one line";
}

TEST_F(ViewReconcilerDesktop, centredLinesArePlacedMidwayAndPlainButtonsAndTogglesAreTheirLabels) {
    platform::ViewHost host(dispatcher.mainQueue(), [] {
        ViewNode body = leaf(ViewKind::text, "body", "A long first line that wraps\nshort");
        body.attrs.font = platform::FontSpec{"Helvetica Neue", 14};
        body.attrs.textAlignment = platform::TextAlignment::center;
        ViewNode link = leaf(ViewKind::button, "link", "EULA");
        link.attrs.font = platform::FontSpec{"Helvetica Neue", 14};
        link.attrs.buttonStyle = platform::ButtonStyle::borderless;
        ViewNode toggle = leaf(ViewKind::toggle, "toggle", "Send reports");
        toggle.attrs.font = platform::FontSpec{"Helvetica Neue", 24};
        ViewNode column{.kind = ViewKind::vstack, .id = "column"};
        column.children = {std::move(body), std::move(link), std::move(toggle)};
        return column;
    });
    ViewReconciler views(host, {});
    show(views.root());
    GtkWidget* body = views.widgetForNode("body");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(body) > 1; }));
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(body));
    ASSERT_EQ(pango_layout_get_line_count(layout), 2);
    // Each line's place in the whole text, where its alignment puts it.
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    PangoRectangle first{}, second{};
    pango_layout_iter_get_line_extents(lines, nullptr, &first);
    ASSERT_TRUE(pango_layout_iter_next_line(lines));
    pango_layout_iter_get_line_extents(lines, nullptr, &second);
    pango_layout_iter_free(lines);
    pango_extents_to_pixels(&first, nullptr);
    pango_extents_to_pixels(&second, nullptr);
    EXPECT_NEAR(second.x + second.width / 2.0, first.x + first.width / 2.0, 2) << "the short line sits under the long one's middle";

    GtkWidget* link = views.widgetForNode("link");
    GtkWidget* linkLabel = gtk_bin_get_child(GTK_BIN(link));
    EXPECT_LE(gtk_widget_get_allocated_height(link), gtk_widget_get_allocated_height(linkLabel) + 2) << "no padding around a link";
    EXPECT_LE(gtk_widget_get_allocated_width(link), gtk_widget_get_allocated_width(linkLabel) + 2);
    // Held down, the link dims; let go, it is drawn as before.
    const auto opacity = [&] {
        double value = 1;
        GtkStyleContext* style = gtk_widget_get_style_context(link);
        gtk_style_context_get(style, gtk_style_context_get_state(style), "opacity", &value, nullptr);
        return value;
    };
    EXPECT_DOUBLE_EQ(opacity(), 1);
    moveTo(testing::screenPoint(link, gtk_widget_get_allocated_width(link) / 2.0, gtk_widget_get_allocated_height(link) / 2.0));
    pressButton();
    EXPECT_TRUE(pumpUntil([&] { return opacity() < 0.9; })) << "a pressed link looks as it does at rest";
    releaseButton();
    EXPECT_TRUE(pumpUntil([&] { return opacity() == 1; }));

    GtkWidget* toggleLabel = gtk_bin_get_child(GTK_BIN(views.widgetForNode("toggle")));
    ASSERT_TRUE(toggleLabel && GTK_IS_LABEL(toggleLabel));
    EXPECT_GE(gtk_widget_get_allocated_height(toggleLabel), 24) << "the toggle's title in its own font";
}

TEST_F(ViewReconcilerDesktop, aRepeatingAnimationGrowsAndFadesAFixedSizeAndStartsAgainFromTheStart) {
    bool started = false;
    platform::ViewHost host(dispatcher.mainQueue(), [&] {
        ViewNode ring = leaf(ViewKind::vstack, "ring");
        ring.attrs.background = "red";
        ring.attrs.frame.width = ring.attrs.frame.height = started ? 25 : 10;
        ring.attrs.opacity = started ? 0 : 1;
        ring.attrs.animation = platform::Animation{platform::AnimationCurve::easeInOut, 0.6, true};
        ViewNode place{.kind = ViewKind::zstack, .id = "place"};
        place.attrs.frame.width = place.attrs.frame.height = 25;
        place.children.push_back(std::move(ring));
        return place;
    });
    ViewReconciler views(host, {});
    show(views.root());
    GtkWidget* ring = views.widgetForNode("ring");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(ring) == 10; }));
    started = true;
    host.renderNow();
    // Each frame's size and opacity over two periods.
    std::vector<std::pair<int, double>> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
    while (std::chrono::steady_clock::now() < until) {
        pumpFor(std::chrono::milliseconds(10));
        seen.emplace_back(gtk_widget_get_allocated_width(ring), gtk_widget_get_opacity(ring));
    }
    EXPECT_TRUE(std::ranges::any_of(seen, [](const auto& s) { return s.first > 12 && s.first < 23; })) << "it grows";
    EXPECT_TRUE(std::ranges::any_of(seen, [](const auto& s) { return s.first >= 22 && s.second < 0.3; })) << "large, it has faded";
    bool restarted = false;
    for (std::size_t i = 1; i < seen.size(); ++i)
        restarted |= seen[i - 1].first >= 21 && seen[i].first <= 14 && seen[i].second > 0.7;
    EXPECT_TRUE(restarted) << "after a period it starts again from the small opaque start, not back the way it came";
}

// A call to action is a plain button with a fill of its own: the plain reset takes the theme's look away, not
// the button's fill.
TEST_F(ViewReconcilerDesktop, aPlainButtonKeepsItsOwnFillAndOneWithoutHasNone) {
    NamedColors colors;
    platform::ViewHost host(dispatcher.mainQueue(), [&] {
        ViewNode filled = leaf(ViewKind::button, "filled");
        filled.attrs.text = "Continue";
        filled.attrs.buttonStyle = platform::ButtonStyle::plain;
        filled.attrs.background = "brand";
        ViewNode bare = leaf(ViewKind::button, "bare");
        bare.attrs.text = "Skip";
        bare.attrs.buttonStyle = platform::ButtonStyle::plain;
        ViewNode row{.kind = ViewKind::hstack, .id = "row"};
        row.children = {std::move(filled), std::move(bare)};
        return row;
    });
    ViewReconciler views(host, {.colors = &colors, .factories = {}});
    show(views.root());
    auto backgroundOf = [&](const char* id) { return backgroundColourOf(views.widgetForNode(id)); };
    EXPECT_EQ(backgroundOf("filled"), "rgb(91,91,214)");
    EXPECT_EQ(backgroundOf("bare"), "rgba(0,0,0,0)");
}

TEST_F(ViewReconcilerDesktop, theNamedColoursFollowTheColourScheme) {
    NamedColors colors;
    Gallery gallery(dispatcher.mainQueue());
    ViewReconciler views(gallery.host, {.colors = &colors, .factories = {}});
    show(views.root());
    auto backgroundOf = [&](const char* id) { return backgroundColourOf(views.widgetForNode(id)); };
    EXPECT_EQ(backgroundOf("layer-text"), "rgb(235,235,240)");
    colors.setDark(true);
    EXPECT_EQ(backgroundOf("layer-text"), "rgb(38,38,42)");
    gboolean preferDark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    EXPECT_TRUE(preferDark) << "the toolkit's own widgets go dark with ours";
    // The desktop's setting switching back switches the set back.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_FALSE(colors.isDark());
    EXPECT_EQ(backgroundOf("layer-text"), "rgb(235,235,240)");
    colors.setDark(true);
    keepScreenshot("window");
}

// A main window in small: a list of fixed width beside a pane that fills the rest, the pane's header a z-stack whose
// row is larger than its drag area, the selected row drawn on its own background, a template image in its colour.
TEST_F(ViewReconcilerDesktop, aFixedSidebarBesideAFillingPaneKeepsItsWidthAndTheLayersTheirSizeAndColours) {
    NamedColors colors;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("quillory-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Dot.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><circle cx='8' cy='8' r='7'/></svg>";
    bool longName = false;
    platform::ViewHost host(dispatcher.mainQueue(), [&] {
        ViewNode name = leaf(ViewKind::text, "name", longName ? "A macro whose name runs far past the width of its list" : "Short");
        name.attrs.lineLimit = 1;
        ViewNode selected{.kind = ViewKind::zstack, .id = "selected"};
        selected.attrs.background = "selectedBackground";
        selected.attrs.cornerRadius = 4;
        selected.attrs.frame = {.height = 28, .maxWidth = platform::Frame::infinity};
        selected.children.push_back(std::move(name));
        ViewNode list{.kind = ViewKind::list, .id = "list"};
        list.children.push_back(std::move(selected));
        ViewNode sidebar{.kind = ViewKind::vstack, .id = "sidebar", .children = {}};
        sidebar.attrs.frame = {.width = 150, .maxHeight = platform::Frame::infinity};
        sidebar.children.push_back(std::move(list));

        ViewNode drag = leaf(ViewKind::windowDragArea, "drag");
        drag.attrs.frame.minHeight = 20;
        ViewNode icon = leaf(ViewKind::image, "icon");
        icon.attrs.image = (folder / "Dot.svg").string();
        icon.attrs.foreground = "red";
        ViewNode row{.kind = ViewKind::hstack, .id = "row"};
        row.attrs.padding = platform::EdgeInsets::all(12);
        row.children = {leaf(ViewKind::text, "title", "Title"), leaf(ViewKind::spacer, "gap"), std::move(icon),
                        leaf(ViewKind::button, "run", "Run")};
        ViewNode header{.kind = ViewKind::zstack, .id = "header"};
        header.children = {std::move(drag), std::move(row)};
        ViewNode pane{.kind = ViewKind::vstack, .id = "pane"};
        pane.attrs.alignment = platform::Alignment::leading;
        pane.attrs.frame.maxWidth = pane.attrs.frame.maxHeight = platform::Frame::infinity;
        pane.children = {std::move(header), leaf(ViewKind::webView, "page")};

        ViewNode main{.kind = ViewKind::hstack, .id = "main"};
        main.children = {std::move(sidebar), leaf(ViewKind::divider, "divider"), std::move(pane)};
        ViewNode root{.kind = ViewKind::vstack, .id = "root"};
        root.attrs.frame = {.minWidth = 640, .minHeight = 400};
        root.children.push_back(std::move(main));
        return root;
    });
    ViewReconciler views(host, {.colors = &colors, .factories = {}});
    show(views.root());
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(views.widgetForNode("pane")) > 1; }));
    auto width = [&](const char* id) { return gtk_widget_get_allocated_width(views.widgetForNode(id)); };
    auto height = [&](const char* id) { return gtk_widget_get_allocated_height(views.widgetForNode(id)); };
    const int windowWidth = gtk_widget_get_allocated_width(views.root());

    auto expectLayout = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(width("sidebar"), 150);
        EXPECT_EQ(width("list"), 150) << "a list takes the width it is offered";
        EXPECT_EQ(width("pane"), windowWidth - 150 - width("divider")) << "the pane fills the rest of the window";
        EXPECT_EQ(width("header"), width("pane"));
        int rowMinimum = 0, rowNatural = 0;
        gtk_widget_get_preferred_height(views.widgetForNode("row"), &rowMinimum, &rowNatural);
        EXPECT_GE(height("header"), rowNatural) << "a z-stack is as large as its largest layer";
        EXPECT_GT(gtk_widget_get_allocated_width(views.widgetForNode("gap")), 0) << "the header's row spans the pane";
    };
    expectLayout("short name");
    longName = true;
    host.renderNow();
    pumpFor(std::chrono::milliseconds(200));
    expectLayout("a name wider than the list");

    // What is on the screen: the selected row's background, and the dot in red.
    const GdkRGBA selectedColour = *colors.resolve("selectedBackground"), red = *colors.resolve("red");
    auto sameColour = [](const guchar* p, const GdkRGBA& c) {
        return std::abs(p[0] - c.red * 255) < 3 && std::abs(p[1] - c.green * 255) < 3 && std::abs(p[2] - c.blue * 255) < 3;
    };
    GtkWidget* rowWidget = views.widgetForNode("selected");
    const Point inside = testing::screenPoint(rowWidget, gtk_widget_get_allocated_width(rowWidget) - 4, 14);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), int(inside.x), int(inside.y), 1, 1);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(sameColour(gdk_pixbuf_get_pixels(shot), selectedColour)) << "the row's own background is drawn";
    g_object_unref(shot);
    GdkPixbuf* dot = gtk_image_get_pixbuf(GTK_IMAGE(views.widgetForNode("icon")));
    ASSERT_NE(dot, nullptr);
    const guchar* centre = gdk_pixbuf_get_pixels(dot) + 8 * gdk_pixbuf_get_rowstride(dot) + 8 * gdk_pixbuf_get_n_channels(dot);
    EXPECT_TRUE(sameColour(centre, red)) << "a template image takes its colour";
    keepScreenshot("sidebar-and-pane");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quillory::gtk
