// The macro list, the detail pane and the scope picker drawn by the GTK shell and used as a person would.

// Boost.JSON's headers come before the X headers, whose macros clash with them.
#include "actions/ActionStepFactory.h"
#include "actions/TypedTextAction.h"
#include "core/LocaleSettings.h"
#include "model/IcuDateDetector.h"
#include "store/testing/StoreTesting.h"
#include "ui/main/CTAButton.h"
#include "ui/main/KeyboardShortcutAppScopePickerView.h"
#include "ui/main/MacroDetail.h"
#include "ui/main/MacrosListingView.h"

#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/gtk/GtkPanels.h"
#include "platform/gtk/NamedColors.h"
#include "platform/gtk/ViewReconciler.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/x11/X11Workspace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillory {
namespace {

using platform::ViewKind;
using platform::ViewNode;
using gtk::testing::pumpFor;
using gtk::testing::pumpUntil;
using gtk::testing::screenCentre;

// The user's own desktop-entry folder is a private one, set before the toolkit first reads it.
quillory::testing::TemporaryFolder dataHome;
const bool dataHomeSet = [] { return ::setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1) == 0; }();

ViewNode label(std::string id, std::string text) {
    ViewNode node{.kind = ViewKind::text, .id = std::move(id)};
    node.attrs.text = std::move(text);
    node.attrs.foreground = "primaryText";
    node.attrs.padding = platform::EdgeInsets::all(8);
    return node;
}

class MainWindowViewsDesktop : public gtk::testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        ASSERT_TRUE(dataHomeSet);
        // Made once the toolkit has its screen, where the colours' style sheet goes.
        colors = std::make_unique<gtk::NamedColors>();
        harness.files.createDirectories(harness.defaultFolder());
        store = harness.makeStore();
    }
    void TearDown() override {
        if (window) gtk_widget_destroy(window);
        pumpFor(std::chrono::milliseconds(50));
        GtkDesktopTest::TearDown();
    }
    void show(GtkWidget* content, int width, int height) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "Quillory");
        gtk_window_set_default_size(GTK_WINDOW(window), width, height);
        gtk_container_add(GTK_CONTAINER(window), content);
        gtk_widget_show(window);
        ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(window); })) << "the window never showed";
        pumpFor(std::chrono::milliseconds(200));
    }

    testing::StoreHarness harness;
    std::unique_ptr<Store> store;
    std::unique_ptr<gtk::NamedColors> colors;
    GtkWidget* window = nullptr;
};

TEST_F(MainWindowViewsDesktop, aRowDraggedToTheBottomReordersTheListAndTheOrderIsSaved) {
    store->macros.get()[0]->name = "Morning";
    store->addMacro("Standup notes");
    store->addMacro("Weekly report");
    store->setSelectedMacroIndex(0);
    harness.loop.runUntilIdle();
    platform::ViewHost host(dispatcher.mainQueue(), [&] {
        MacrosListingView list{store->macros.get(), {}, {}, {}, store.get(), store->selectedMacro()->id(), ""};
        list.row = [](const MacroListingRowInput& input) {
            auto row = label(macroListRowID(*input.macro) + "/name", input.macro->name.get());
            if (input.isSelected) row.attrs.background = "selectedBackground";
            return row;
        };
        return list.render();
    });
    host.observe(*store);
    gtk::ViewReconciler views(host, {.colors = colors.get(), .factories = {}});
    show(views.root(), 300, 360);

    auto rowWidget = [&](std::size_t i) { return views.widgetForNode(macroListRowID(*store->macros.get()[i])); };
    const Point from = screenCentre(rowWidget(0)), to = screenCentre(rowWidget(2));
    moveTo(from);
    pressButton();
    for (int step = 1; step <= 10; ++step) moveTo({from.x, from.y + (to.y - from.y) * step / 10});
    moveTo({to.x, to.y + 2});
    releaseButton();
    ASSERT_TRUE(pumpUntil([&] { return store->macros.get()[2]->name.get() == "Morning"; }))
        << "order: " << ::testing::PrintToString(testing::macroNames(store->macros));
    EXPECT_EQ(testing::macroNames(store->macros), (std::vector<std::string>{"Standup notes", "Weekly report", "Morning"}));
    EXPECT_EQ(store->selectedMacro()->name.get(), "Morning");
    pumpFor(std::chrono::milliseconds(200));
    keepScreenshot("reordered");

    harness.loop.runUntilIdle();
    auto restarted = harness.makeStore();
    EXPECT_EQ(testing::macroNames(restarted->macros), (std::vector<std::string>{"Standup notes", "Weekly report", "Morning"}));
}

TEST_F(MainWindowViewsDesktop, thePaneInItsThreeStatesInLightAndDark) {
    ActionStepFactory steps;
    LocaleSettings locale{{"en_US", "gregorian", "UTC"}};
    IcuDateDetector dates{harness.loop, locale};
    MacroDetailServices services{
        *store, steps, dates, locale, harness.loop, [] {},
        [](const MacroDetail& pane) { return label("header", pane.macro->name.get()); },
        [](const MacroDetailEditorInput& input) {
            return label("editor", std::to_string(input.macro->actions.get().size()) + " steps");
        },
        [](std::string text, std::function<void()> action) {
            ViewNode label{.kind = ViewKind::text};
            label.attrs.text = std::move(text);
            return FatCTAButton(std::move(action), false, std::move(label)).render("stopRecording");
        }};
    bool recording = false;
    platform::ViewHost host(dispatcher.mainQueue(), [&] {
        MacroDetail pane{&services, store->selectedMacro()};
        pane.isRecording = recording;
        return pane.render();
    });
    services.recordIconAnimating.onChange([&] { host.setNeedsRender(); });
    host.observe(*store);
    gtk::ViewReconciler views(host, {.colors = colors.get(), .factories = {}});
    show(views.root(), 640, 420);

    auto shoot = [&](const std::string& state) {
        for (bool dark : {false, true}) {
            colors->setDark(dark);
            pumpFor(std::chrono::milliseconds(100));
            keepScreenshot(state + (dark ? "-dark" : "-light"));
        }
        colors->setDark(false);
    };
    ASSERT_TRUE(pumpUntil([&] { return views.widgetForNode("macroDetail/firstMacroHint") != nullptr; }));
    shoot("first-macro");
    // Each line of the hint stands in the middle of the block, as wide lines and short ones alike.
    GtkWidget* hintLabel = views.widgetForNode("macroDetail/firstMacroHint/label");
    ASSERT_TRUE(hintLabel && GTK_IS_LABEL(hintLabel));
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(hintLabel));
    PangoRectangle whole{};
    pango_layout_get_pixel_extents(layout, nullptr, &whole);
    ASSERT_EQ(pango_layout_get_line_count(layout), 3);
    PangoLayoutIter* line = pango_layout_get_iter(layout);
    do {
        PangoRectangle extents{};
        pango_layout_iter_get_line_extents(line, nullptr, &extents);
        pango_extents_to_pixels(&extents, nullptr);
        EXPECT_NEAR(extents.x + extents.width / 2.0, whole.x + whole.width / 2.0, 2) << "a line off the block's middle";
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);

    store->addMacro("Second");
    store->setSelectedMacroIndex(0);
    host.renderNow();
    ASSERT_TRUE(pumpUntil([&] { return views.widgetForNode("macroDetail/tip") != nullptr; }));
    shoot("tip");

    recording = true;
    host.renderNow();
    ASSERT_TRUE(pumpUntil([&] { return views.widgetForNode("macroDetail/recordingBanner") != nullptr; }));
    EXPECT_NE(views.widgetForNode("macroDetail/windowDrag"), nullptr);
    shoot("recording");
    // The call to action casts its shadow a point below its fill, in either scheme.
    for (bool dark : {false, true}) {
        colors->setDark(dark);
        pumpFor(std::chrono::milliseconds(150));
        GtkWidget* cta = views.widgetForNode("stopRecording");
        ASSERT_NE(cta, nullptr);
        GtkAllocation place{};
        gtk_widget_get_allocation(cta, &place);
        int x = 0, y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(cta, window, place.width / 2, place.height, &x, &y));
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), x, y, 1, 6);
        ASSERT_NE(shot, nullptr);
        const auto brightness = [&](int row) {
            const guchar* p = gdk_pixbuf_get_pixels(shot) + row * gdk_pixbuf_get_rowstride(shot);
            return p[0] + p[1] + p[2];
        };
        EXPECT_LT(brightness(0) + 6, brightness(5)) << "no shadow under the button" << (dark ? " in the dark" : "");
        g_object_unref(shot);
    }
    colors->setDark(false);

    recording = false;
    store->selectedMacro()->actions = {std::make_shared<TypedTextAction>(std::vector<std::string>{"hello"}, 0, std::nullopt, std::nullopt)};
    host.renderNow();
    ASSERT_TRUE(pumpUntil([&] { return views.widgetForNode("editor") != nullptr && views.widgetForNode("header") != nullptr; }));
    shoot("editor");
}

TEST_F(MainWindowViewsDesktop, theChooserSetsTheScopeToTheApplicationOfAChosenDesktopEntry) {
    const auto applications = dataHome.path() / "applications";
    std::filesystem::create_directories(applications);
    const auto entry = applications / "org.quillory.GtkTestApp.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Quillory Test App\nExec=gtk-test-app\n"
                            "StartupWMClass=GtkTestApp\n";
    std::ofstream(applications / "nameless.desktop") << "[Desktop Entry]\nType=Application\nExec=x\n";

    gtk::testing::TestWindow mainWindow("Quillory", 1, 40, 40);
    gtk::GtkPanels panels(dispatcher.mainQueue(), [&](std::int64_t) -> gtk::NativeWindow* { return &mainWindow; }, nullptr);
    x11::DesktopEntries entries;
    x11::X11Workspace workspace(*connection, dispatcher, entries);
    std::shared_ptr<platform::Window> windowRef(&mainWindow, [](platform::Window*) {});
    std::vector<std::string> cached;
    AppScopePickerServices services{panels, workspace, [&] { return windowRef; },
                                    [&](const std::string& id) { cached.push_back(id); }, {}};
    AppScope scope;
    KeyboardShortcutAppScopePickerView picker{{[&] { return scope; }, [&](AppScope s) { scope = std::move(s); }},
                                              std::nullopt, std::nullopt, ViewState<bool>(false), &services};

    auto chooseThrough = [&](const platform::Path& file) {
        const auto items = picker.options();
        const auto* other = platform::findItem(items, "other");
        ASSERT_NE(other, nullptr);
        other->onSelect(*other);
        ASSERT_TRUE(pumpUntil([&] {
            GtkWindow* chooser = shownToplevel([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
            return chooser && gtk_window_is_active(chooser);
        })) << "the sheet did not take the focus";
        pumpFor(std::chrono::milliseconds(300));
        pressKey(XK_l, XK_Control_L);
        ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, file.string()));
        keepScreenshot("sheet");
        pressKey(XK_Return);
        ASSERT_TRUE(pumpUntil([&] { return !shownToplevel([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }); }));
        pumpFor(std::chrono::milliseconds(100));
    };

    chooseThrough(applications / "nameless.desktop");
    EXPECT_TRUE(scope.isGlobal()) << "an entry without a Name is refused";
    chooseThrough(entry);
    ASSERT_TRUE(scope.isApp());
    EXPECT_EQ(scope.accessibilityApp()->bundleIdentifier, "org.quillory.GtkTestApp");
    EXPECT_EQ(scope.accessibilityApp()->localizedName, "Quillory Test App");
    EXPECT_EQ(cached, std::vector<std::string>{"org.quillory.GtkTestApp"});
    EXPECT_EQ(workspace.applicationFolders().back(), applications);
}

} // namespace
} // namespace quillory
