#include "ui/main/KeyboardShortcutAppScopePickerView.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimUi.h"
#include "platform/sim/SimWindows.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const AccessibilityApp notes{"Notes", "com.example.notes"};
const AccessibilityApp mail{"Mail", "com.example.mail"};

struct PickerFixture : ::testing::Test {
    sim::SimDesktop desk;
    std::shared_ptr<platform::Window> mainWindow = std::make_shared<sim::SimWindow>(3);
    AppScope scope;
    std::vector<std::string> cached;
    std::vector<platform::Menu> menus;
    AppScopePickerServices services{desk.panels(), desk.workspace(), [this] { return mainWindow; },
                                    [this](const std::string& id) { cached.push_back(id); },
                                    [this](const platform::Menu& menu) { menus.push_back(menu); }};

    PickerFixture() {
        desk.installApp({.bundleId = "org.example.editor", .name = "Text Editor",
                         .bundlePath = platform::Path("/usr/share/applications/org.example.editor.desktop")});
        desk.installApp({.bundleId = "org.example.nameless", .name = "",
                         .bundlePath = platform::Path("/usr/share/applications/org.example.nameless.desktop")});
    }

    KeyboardShortcutAppScopePickerView picker(std::optional<AccessibilityApp> app = std::nullopt,
                                              std::optional<std::string> domain = std::nullopt) {
        return {{[this] { return scope; }, [this](AppScope s) { scope = std::move(s); }}, app, domain, ViewState<bool>(false),
                &services};
    }
    // Each option as "title" with a "✓" when checked, "—" for the line.
    static std::vector<std::string> rows(const std::vector<platform::MenuItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) {
            // Every option but the line and "Other..." is drawn by its own checked row.
            EXPECT_EQ(static_cast<bool>(item.row), !item.separator && item.id != "other") << item.id;
            out.push_back(item.separator ? "—" : item.title + (item.state == platform::CheckState::on ? " ✓" : ""));
        }
        return out;
    }
    static void choose(const std::vector<platform::MenuItem>& items, std::string_view id) {
        const auto* item = platform::findItem(items, id);
        ASSERT_NE(item, nullptr) << id;
        item->onSelect(*item);
    }
};

TEST_F(PickerFixture, offersItsRowsByScopeAndSuggestions) {
    struct Case {
        AppScope scope;
        std::optional<AccessibilityApp> app;
        std::optional<std::string> domain;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {AppScope::global(), {}, {}, {"anywhere ✓", "—", "Other..."}},
        {AppScope::app({"Notes Renamed", notes.bundleIdentifier}), notes, {}, {"anywhere", "in Notes ✓", "—", "Other..."}},
        {AppScope::app(mail), notes, {}, {"anywhere", "in Notes", "—", "in Mail ✓", "Other..."}},
        {AppScope::app(mail), {}, {}, {"anywhere", "—", "in Mail ✓", "Other..."}},
        {AppScope::website("a.example"), {}, "b.example", {"anywhere", "on b.example", "—", "Other..."}},
        {AppScope::website("github.com"), notes, "github.com", {"anywhere", "on GitHub ✓", "in Notes", "—", "Other..."}},
    };
    for (const auto& c : cases) {
        scope = c.scope;
        EXPECT_EQ(rows(picker(c.app, c.domain).options()), c.rows) << c.scope.userVisibleDescription();
    }
}

TEST_F(PickerFixture, writesTheChoiceIntoTheScopeAndCachesIconsOnlyForApplications) {
    auto view = picker(notes, "github.com");
    choose(view.options(), "website");
    EXPECT_EQ(scope, AppScope::website("github.com")) << "the domain, not its display name";
    choose(view.options(), "anywhere");
    EXPECT_EQ(scope, AppScope::global());
    EXPECT_TRUE(cached.empty());
    choose(view.options(), "app");
    EXPECT_EQ(scope, AppScope::app(notes));
    EXPECT_EQ(cached, std::vector<std::string>{"com.example.notes"});
}

TEST_F(PickerFixture, showsTheScopeAsItsLabelInTheHoverColourAndOpensItsMenu) {
    scope = AppScope::app(notes);
    sim::SimUi ui;
    KeyboardShortcutAppScopePickerView view = picker();
    platform::ViewHost host(desk.loop(), [&] { return view.render(); });
    view.isHoveringOver.onChange([&] { host.setNeedsRender(); });
    ui.show(host);
    auto control = ui.find(host, "appScopePicker");
    EXPECT_EQ(control.node()->attrs.text, "in Notes");
    EXPECT_EQ(control.node()->attrs.foreground, "tertiaryText");
    ASSERT_TRUE(ui.hover(control));
    desk.loop().runUntilIdle();
    EXPECT_EQ(control.node()->attrs.foreground, "secondaryText");
    ASSERT_TRUE(ui.tap(control));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(rows(menus[0].items), (std::vector<std::string>{"anywhere", "—", "in Notes ✓", "Other..."}));
}

TEST_F(PickerFixture, acceptsOneApplicationWithANameFromTheChooser) {
    auto other = [&] {
        choose(picker(notes).options(), "other");
        desk.loop().runUntilIdle();
    };
    // The sheet starts in the folders that hold applications.
    desk.panels().willChoose(platform::Path("/usr/share/applications/org.example.editor.desktop"));
    other();
    ASSERT_EQ(desk.panels().shown().size(), 1u);
    const auto& spec = std::get<platform::OpenPanelSpec>(desk.panels().shown()[0].spec);
    EXPECT_FALSE(spec.allowsMultipleSelection);
    EXPECT_FALSE(spec.treatsFilePackagesAsDirectories);
    EXPECT_TRUE(spec.allowedFileTypes.empty());
    EXPECT_EQ(desk.panels().shown()[0].window, 3);
    EXPECT_EQ(scope, AppScope::app({"Text Editor", "org.example.editor"}));
    EXPECT_EQ(scope.accessibilityApp()->localizedName, "Text Editor");
    EXPECT_EQ(cached, std::vector<std::string>{"org.example.editor"});
    EXPECT_EQ(rows(picker(notes).options()).at(3), "in Text Editor ✓");

    // Refused: cancel, two items, no application there, an entry without a name.
    const AppScope before = scope;
    desk.panels().willCancel();
    other();
    desk.panels().willChoose(std::vector<platform::Path>{"/usr/share/applications/org.example.editor.desktop",
                                                         "/usr/share/applications/org.example.editor.desktop"});
    other();
    desk.panels().willChoose(platform::Path("/usr/share/applications/unknown.desktop"));
    other();
    desk.panels().willChoose(platform::Path("/usr/share/applications/org.example.nameless.desktop"));
    other();
    EXPECT_EQ(desk.panels().shown().size(), 5u);
    EXPECT_EQ(scope, before);
    EXPECT_EQ(cached.size(), 1u) << "nothing more cached";

    // Without a main window nothing is shown.
    mainWindow.reset();
    other();
    EXPECT_EQ(desk.panels().shown().size(), 5u);
}

} // namespace
} // namespace quillory
