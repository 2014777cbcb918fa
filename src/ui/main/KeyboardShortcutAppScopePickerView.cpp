#include "ui/main/KeyboardShortcutAppScopePickerView.h"

#include "model/Localized.h"
#include "platform/Panels.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "ui/main/CheckedMenuItemContainerView.h"
#include "ui/main/ThemeColors.h"

namespace quillory {

void chooseApplication(const AppScopePickerServices& services,
                       std::function<void(std::string name, std::string bundleIdentifier)> completion) {
    auto window = services.mainWindow ? services.mainWindow() : nullptr;
    if (!window) return;
    const auto folders = services.workspace.applicationFolders();
    platform::OpenPanelSpec spec;
    spec.allowsMultipleSelection = false;
    spec.canChooseFiles = true;
    spec.treatsFilePackagesAsDirectories = false;
    spec.canChooseDirectories = true;
    if (!folders.empty()) {
        spec.directory = folders.front();
        spec.shortcutFolders.assign(folders.begin() + 1, folders.end());
    }
    platform::Workspace* workspace = &services.workspace;
    services.panels.beginOpenSheet(*window, std::move(spec),
                                   [workspace, completion = std::move(completion)](std::vector<platform::Path> chosen) {
                                       if (chosen.size() != 1 || !completion) return;
                                       auto app = workspace->applicationAt(chosen.front());
                                       if (!app || app->name.empty() || app->bundleId.empty()) return;
                                       completion(app->name, app->bundleId);
                                   });
}

std::optional<AccessibilityApp> KeyboardShortcutAppScopePickerView::otherScopeApp() const {
    if (!scope.get) return std::nullopt;
    const AppScope current = scope.get();
    const auto* app = current.accessibilityApp();
    if (!app) return std::nullopt;
    if (possibleApp && possibleApp->bundleIdentifier == app->bundleIdentifier) return std::nullopt;
    return *app;
}

std::vector<platform::MenuItem> KeyboardShortcutAppScopePickerView::options() const {
    const AppScope current = scope.get ? scope.get() : AppScope::global();
    auto setScope = scope.set;
    auto cacheIcon = services ? services->cacheIcon : nullptr;
    // An option's row: its text in a checked menu row, whose own hover state starts false.
    auto option = [](std::string itemId, std::string text, bool isChecked) {
        platform::MenuItem item{.id = itemId};
        item.row = [row = CheckedMenuItemContainerView{isChecked,
                                                       [text = std::move(text)] {
                                                           platform::ViewNode label{.kind = platform::ViewKind::text};
                                                           label.attrs.text = text;
                                                           return label;
                                                       },
                                                       ViewState<bool>(false), std::move(itemId)}] { return row.render(); };
        return platform::withRowShown(std::move(item));
    };
    auto chooseApp = [setScope, cacheIcon](AccessibilityApp app) {
        return [setScope, cacheIcon, app](const platform::MenuItem&) {
            if (cacheIcon) cacheIcon(app.bundleIdentifier);
            if (setScope) setScope(AppScope::app(app));
        };
    };

    std::vector<platform::MenuItem> items;
    auto anywhere = option("anywhere", localized("anywhere", "app scope"), current.isGlobal());
    anywhere.onSelect = [setScope](const platform::MenuItem&) {
        if (setScope) setScope(AppScope::global());
    };
    items.push_back(std::move(anywhere));

    if (possibleDomain) {
        const auto* domain = current.websiteDomain();
        auto website = option("website", AppScope::website(*possibleDomain).userVisibleDescription(),
                              domain && *domain == *possibleDomain);
        website.onSelect = [setScope, chosen = *possibleDomain](const platform::MenuItem&) {
            if (setScope) setScope(AppScope::website(chosen));
        };
        items.push_back(std::move(website));
    }
    if (possibleApp) {
        const auto* app = current.accessibilityApp();
        auto suggested = option("app", AppScope::app(*possibleApp).userVisibleDescription(),
                                app && app->bundleIdentifier == possibleApp->bundleIdentifier);
        suggested.onSelect = chooseApp(*possibleApp);
        items.push_back(std::move(suggested));
    }
    // "Other..." always stands below a line.
    items.push_back(platform::MenuItem{.id = "separator", .separator = true});
    if (auto other = otherScopeApp()) {
        auto earlier = option("otherApp", AppScope::app(*other).userVisibleDescription(), true);
        earlier.onSelect = chooseApp(*other);
        items.push_back(std::move(earlier));
    }
    platform::MenuItem chooser{.id = "other", .title = localized("Other...")};
    chooser.onSelect = [picker = *this](const platform::MenuItem&) {
        if (!picker.services) return;
        // The completion keeps this picker, and with it the macro shown when "Other..." was chosen.
        chooseApplication(*picker.services, [picker](std::string name, std::string bundleIdentifier) {
            picker.applyChosenApplication(std::move(name), std::move(bundleIdentifier));
        });
    };
    items.push_back(std::move(chooser));
    return items;
}

void KeyboardShortcutAppScopePickerView::applyChosenApplication(std::string name, std::string bundleIdentifier) const {
    if (services && services->cacheIcon) services->cacheIcon(bundleIdentifier);
    if (scope.set) scope.set(AppScope::app(AccessibilityApp{std::move(name), std::move(bundleIdentifier)}));
}

platform::ViewNode KeyboardShortcutAppScopePickerView::render() const {
    const platform::ColorName colour = isHoveringOver.get() ? themeColor::secondaryText : themeColor::tertiaryText;
    platform::ViewNode control{.kind = platform::ViewKind::menuButton, .id = id};
    control.attrs.text = (scope.get ? scope.get() : AppScope::global()).userVisibleDescription();
    control.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
    control.attrs.foreground = colour;
    control.attrs.buttonStyle = platform::ButtonStyle::borderless;
    control.on.tap = [picker = *this] {
        if (picker.services && picker.services->showMenu) picker.services->showMenu(platform::Menu{.items = picker.options()});
    };
    control.on.hover = [hovering = isHoveringOver](bool inside) { hovering.set(inside); };
    return control;
}

} // namespace quillory
