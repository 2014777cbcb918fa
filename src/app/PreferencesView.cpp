#include "app/PreferencesView.h"

#include "app/SharedViewWrappers.h"
#include "input/EnhancedAXModeManager.h"
#include "model/Localized.h"
#include "store/Store.h"

namespace quillory {
namespace {

using platform::ViewKind;
using platform::ViewNode;

ViewNode node(ViewKind kind, std::string id, std::vector<ViewNode> children = {}) {
    ViewNode n{.kind = kind, .id = std::move(id)};
    n.children = std::move(children);
    return n;
}

ViewNode label(std::string id, std::string text, double width = 0) {
    auto n = node(ViewKind::text, std::move(id));
    n.attrs.text = std::move(text);
    n.attrs.foreground = "primaryText";
    if (width > 0) n.attrs.frame.width = width;
    return n;
}

ViewNode explanation(std::string id, std::string text) {
    auto n = label(std::move(id), std::move(text));
    n.attrs.font = platform::FontSpec{"Helvetica Neue", 12};
    n.attrs.foreground = "secondaryText";
    return n;
}

ViewNode button(std::string id, std::string title, std::function<void()> tap) {
    auto n = node(ViewKind::button, std::move(id));
    n.attrs.text = std::move(title);
    n.attrs.buttonStyle = platform::ButtonStyle::bordered;
    n.on.tap = std::move(tap);
    return n;
}

ViewNode stack(ViewKind kind, std::string id, double spacing, platform::Alignment alignment, std::vector<ViewNode> children) {
    auto n = node(kind, std::move(id), std::move(children));
    n.attrs.spacing = spacing;
    n.attrs.alignment = alignment;
    return n;
}

// A titled section: the title above its content, which sits on a rounded well.
ViewNode preferenceWell(std::string id, std::string title, ViewNode content) {
    auto heading = node(ViewKind::text, id + ".title");
    heading.attrs.text = std::move(title);
    heading.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 12};
    heading.attrs.foreground = "secondaryText";
    heading.attrs.padding.leading = 10;
    content.attrs.background = "wellBackground";
    content.attrs.cornerRadius = 4;
    content.attrs.borderColor = "darkBorder";
    content.attrs.borderWidth = 1;
    content.attrs.padding = platform::EdgeInsets::all(12);
    content.attrs.frame.maxWidth = platform::Frame::infinity;
    return stack(ViewKind::vstack, std::move(id), 4, platform::Alignment::leading, {std::move(heading), std::move(content)});
}

std::string pillId(std::size_t row) { return "globalHotkey" + std::to_string(row); }

} // namespace

const std::vector<std::pair<std::string, KeyboardShortcutAction>>& PreferencesView::globalHotkeyRows() {
    static const std::vector<std::pair<std::string, KeyboardShortcutAction>> rows{
        {"Quick record new macro:", command::StartRecordingToScratch{}},
        {"Stop recording:", command::StopRecording{}},
        {"Activate quick launcher:", command::ActivateQuickLauncher{}},
        {"Run last recorded macro:", command::RunLastRecordedMacro{}},
        {"Repeat last recorded macro:", command::RepeatLastRecordedMacro{}},
    };
    return rows;
}

PreferencesView::PreferencesView(PreferencesServices services)
    : services_(std::move(services)), extensions_(std::make_shared<ExtensionConnectivity>(services_.mainQueue, services_.appHost)) {
    extensions_->changed = [this] { changed(); };
    const auto& rows = globalHotkeyRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        pills_.emplace(pillId(i), std::make_unique<KeystrokePillView>(services_.systemEvents, services_.layout, KeystrokePillView::Inputs{},
                                                               [this] { changed(); }));
}

PreferencesView::~PreferencesView() { extensions_->changed = nullptr; }

void PreferencesView::setGlobalHotkey(std::optional<Keystroke> keystroke, const KeyboardShortcutAction& command) {
    services_.store.settings().setGlobalKeyboardShortcut(services_.store, std::move(keystroke), command);
    changed();
}

void PreferencesView::clearGlobalHotkey(const KeyboardShortcutAction& command) {
    services_.store.announceSettingsChange();
    auto table = services_.store.settings().globalKeyboardShortcuts();
    table.erase(command);
    services_.store.settings().setGlobalKeyboardShortcuts(table);
    changed();
}

platform::Path PreferencesView::storeFolderURL() const { return services_.store.settings().storeDirectory(); }

void PreferencesView::chooseStoreLocation(platform::Window* sheetWindow) {
    if (!sheetWindow) return;
    platform::OpenPanelSpec spec;
    spec.canChooseFiles = false;
    spec.canChooseDirectories = true;
    spec.directory = storeFolderURL();
    services_.panels.beginOpenSheet(*sheetWindow, spec, [this, sheetWindow](std::vector<platform::Path> chosen) {
        handleStoreLocationPanelResponse(chosen, sheetWindow);
    });
}

void PreferencesView::handleStoreLocationPanelResponse(const std::vector<platform::Path>& chosen, platform::Window* sheetWindow) {
    if (chosen.empty()) return;
    if (!services_.store.changeStoreLocation(chosen.front()) && sheetWindow) {
        services_.alerts.beginSheet(*sheetWindow,
                                    {localized("Failed to change sync location"),
                                     localized("Something went wrong trying to move the sync location. Try choosing a different folder."),
                                     {localized("OK")}},
                                    [](platform::AlertAnswer) {});
    }
    changed();
}

bool PreferencesView::isEnhancedAXModeInBrowsersEnabled() const {
    return platform::boolean(services_.defaults, EnhancedAXModeManager::shouldEnableInBrowsersKey).value_or(false);
}

void PreferencesView::setEnhancedAXModeInBrowsersEnabled(bool enabled, platform::Window* sheetWindow) {
    services_.store.announceSettingsChange();
    services_.defaults.set(EnhancedAXModeManager::shouldEnableInBrowsersKey, enabled);
    // The browsers keep the mode they were switched into until they start again.
    if (!enabled && sheetWindow)
        services_.alerts.beginSheet(*sheetWindow, {"Restart your browser", "Please restart your browser to fully disable this feature.", {localized("OK")}},
                                    [](platform::AlertAnswer) {});
    changed();
}

void PreferencesView::checkExtensionConnectivity() {
    extensions_->ping(services_.requestPing);
    // One callback for the window's life: more would only set the same two flags.
    if (services_.browserEvents && !followsBrowserEvents_) {
        followsBrowserEvents_ = true;
        extensions_->follow(*services_.browserEvents);
    }
}

ViewNode PreferencesView::render() {
    auto& settings = services_.store.settings();
    const auto table = settings.globalKeyboardShortcuts();
    std::vector<ViewNode> hotkeyRows;
    const auto& rows = globalHotkeyRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [title, command] = rows[i];
        auto& pill = *pills_.at(pillId(i));
        const auto found = table.find(command);
        pill.update({.keystroke = found == table.end() ? std::nullopt : std::optional(found->second),
                     .emptyText = localized("Set Hotkey"),
                     .recordingInstructionsText = localized("Type Hotkey..."),
                     .onChange = [this, command](std::optional<Keystroke> k) { setGlobalHotkey(std::move(k), command); }});
        auto pillNode = pill.render(pillId(i));
        platform::Menu menu;
        platform::MenuItem clear;
        clear.id = "clearHotkey";
        clear.title = localized("Clear hotkey");
        clear.onSelect = [this, command](const platform::MenuItem&) { clearGlobalHotkey(command); };
        menu.items.push_back(std::move(clear));
        pillNode.on.secondaryTap = [menus = &services_.menus, menu](const platform::TapEvent& at) {
            menus->popUpContextMenu(menu, at.event, at.view);
        };
        hotkeyRows.push_back(stack(ViewKind::hstack, pillId(i) + ".row", 0, platform::Alignment::center,
                                   {label(pillId(i) + ".label", localized(title), 220), std::move(pillNode)}));
    }

    auto launchAtLogin = node(ViewKind::toggle, "launchAtLogin");
    launchAtLogin.attrs.text = localized("Launch at login");
    launchAtLogin.attrs.on = settings.shouldLaunchAtLogin();
    launchAtLogin.on.toggle = [this](bool on) {
        services_.store.settings().setShouldLaunchAtLogin(services_.store, on);
        changed();
    };

    auto syncText = explanation("syncText", localized("Sync your macros across computers by moving your\nQuillory data to a synced folder, like Dropbox or Nextcloud."));
    syncText.attrs.frame.height = 32;
    auto sync = stack(ViewKind::vstack, "sync", 8, platform::Alignment::center,
                      {std::move(syncText),
                       stack(ViewKind::hstack, "syncRow", 8, platform::Alignment::center,
                             {PathControlView{storeFolderURL(), "storeFolder"}.render(),
                              button("chooseLocation", localized("Choose location..."), [this] { chooseStoreLocation(window); })})});

    const auto browserRow = [this](ExtensionSupportedBrowser browser) {
        const bool chrome = browser == ExtensionSupportedBrowser::chrome;
        const std::string id = chrome ? "chrome" : "firefox";
        auto icon = node(ViewKind::image, id + ".icon");
        icon.attrs.image = chrome ? "Chrome Icon" : "Firefox Icon";
        icon.attrs.frame.width = icon.attrs.frame.height = 36;
        std::vector<ViewNode> column{button(id + ".install", localized(chrome ? "Install Chrome Extension" : "Install Firefox Extension"), [this, chrome] {
            if (!services_.openExtensionStorePage) return;
            services_.openExtensionStorePage(chrome ? services_.chromeStorePage : services_.firefoxStorePage,
                                             chrome ? "com.google.Chrome" : "org.mozilla.firefox");
        })};
        if (extensions_->isConnected(browser)) {
            auto check = node(ViewKind::image, id + ".check");
            check.attrs.image = "circle-check";
            check.attrs.frame.width = check.attrs.frame.height = 12;
            column.push_back(stack(ViewKind::hstack, id + ".installedLine", 4, platform::Alignment::center,
                                   {std::move(check), label(id + ".installed", localized(chrome ? "Chrome extension installed" : "Firefox extension installed"))}));
        }
        return stack(ViewKind::hstack, id, 8, platform::Alignment::center,
                     {std::move(icon), stack(ViewKind::vstack, id + ".column", 4, platform::Alignment::leading, std::move(column))});
    };
    auto extensions = stack(ViewKind::vstack, "extensions", 20, platform::Alignment::center,
                            {browserRow(ExtensionSupportedBrowser::chrome), browserRow(ExtensionSupportedBrowser::firefox)});
    extensions.on.appear = [this] { checkExtensionConnectivity(); };

    auto improve = node(ViewKind::toggle, "improveUIDetection");
    improve.attrs.text = localized("Improve UI detection in browsers");
    improve.attrs.on = isEnhancedAXModeInBrowsersEnabled();
    improve.on.toggle = [this](bool on) { setEnhancedAXModeInBrowsersEnabled(on, window); };
    auto improveText = explanation("improveUIDetection.text", localized("Make Quillory work better in browsers without an extension."));
    improveText.attrs.padding.leading = 20;

    auto body = stack(ViewKind::vstack, "preferences", 16, platform::Alignment::leading,
                      {preferenceWell("globalHotkeys", localized("Global Hotkeys"),
                                      stack(ViewKind::vstack, "globalHotkeys.rows", 12, platform::Alignment::leading, std::move(hotkeyRows))),
                       preferenceWell("settings", localized("Settings"), std::move(launchAtLogin)),
                       preferenceWell("syncWell", localized("Sync"), std::move(sync)),
                       preferenceWell("browserExtensions", localized("Browser extensions"), std::move(extensions)),
                       preferenceWell("experimental", localized("Experimental Features"),
                                      stack(ViewKind::vstack, "experimental.rows", 4, platform::Alignment::leading,
                                            {std::move(improve), std::move(improveText)}))});
    // The window's content runs under its transparent title bar: the sections start below the bar's close button.
    constexpr double titleBarHeight = 28;
    body.attrs.padding = {16 + titleBarHeight, 16, 0, 16};
    body.attrs.frame.maxWidth = platform::Frame::infinity;
    body.attrs.frame.maxHeight = platform::Frame::infinity;
    return body;
}

PreferencesViewWindowController::PreferencesViewWindowController(PreferencesServices services) : view_(services) {
    platform::WindowSpec spec;
    spec.contentRect = {{0, 0}, {400, 800}};
    spec.style = platform::style::titled | platform::style::closable | platform::style::fullSizeContentView;
    spec.title = localized("Quillory Preferences");
    spec.titlebarTransparent = true;
    window_ = services.windows.create(spec);
    if (!window_) return;
    host_ = std::make_shared<platform::ViewHost>(services.mainQueue, [this] { return view_.render(); });
    host_->observe(services.store);
    view_.changed = [this] { host_->setNeedsRender(); };
    view_.window = window_.get();
    window_->setContent(host_);
    // No control keeps the keyboard: the hotkey pills take their keys from the system event listener.
    noFocus_ = window_->addEventFilter([window = window_.get()](const platform::LocalEvent&) {
        window->makeFirstResponder(std::nullopt);
        return true;
    });
}

void PreferencesViewWindowController::show() {
    if (!window_) return;
    window_->makeKeyAndOrderFront();
    window_->center();
}

} // namespace quillory
