#include "platform/sim/SimDesktop.h"

#include <boost/json/parse.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillory::sim {

struct SimDesktop::State {
    ManualRunLoop loop;
    DesktopModel model{loop};
    SimAccessibilityTree ax{model};
    SimWorkspace workspace{model};
    SimEventTaps taps{model};
    SimEventPoster poster{model};
    SimKeyboardLayout layout;
    SimPasteboard pasteboard;
    SimScreens screens{model};
    SimWindowList windowList{model};
    SimInputState input{model};
    SimUser user{model};
    SimFileSystem files{loop};
    SimFileWatcher fileWatcher{files};
    InMemoryUserDefaults defaults;
    SimBundle bundle;
    SimProcessRunner processes;
    SimMenus menus{loop};
    SimAlerts alerts{loop};
    SimPanels panels{loop, &user};
    SimDistributedNotifications notifications{loop};
    SimLoginItems loginItems;
    SimWebViews webViews;
    SimImages images{bundle, files};
    SimFontMetrics fonts;
    SimSounds sounds;
    SimVideoPlayers videos;
    SimUi ui;
    SimWindows windows{model, [this] { return ownApp(); }};
    SimAppHost appHost{model, workspace, [this] { return ownApp(); }};
    SimQuickOpenWindows quickOpenWindows;

    State() {
        model.ax = &ax;
        model.workspace = &workspace;
        model.taps = &taps;
        model.layout = &layout;
        model.pasteboard = &pasteboard;
        model.ownWindows = &windows;
        model.screens = {SimScreens::defaultScreen()};
    }

    std::size_t install(const AppSpec& spec);
    // The program itself, running, as the app of its bundle's identifier.
    std::size_t ownApp() {
        if (auto index = model.appIndexByBundleId(bundle.bundleIdentifier())) {
            workspace.startRunning(*index);
            return *index;
        }
        AppSpec spec;
        spec.bundleId = bundle.bundleIdentifier();
        spec.name = bundle.infoString("CFBundleName").value_or("Quillory");
        spec.bundlePath = bundle.bundlePath();
        spec.policy = platform::ActivationPolicy::accessory;
        spec.running = true;
        return install(spec);
    }
};

SimDesktop::SimDesktop() : state_(std::make_unique<State>()) {}
SimDesktop::~SimDesktop() = default;
SimDesktop::SimDesktop(SimDesktop&&) noexcept = default;
SimDesktop& SimDesktop::operator=(SimDesktop&&) noexcept = default;

std::expected<SimDesktop, FixtureError> SimDesktop::fromJson(std::string_view text) {
    boost::system::error_code ec;
    auto json = boost::json::parse(text, ec);
    if (ec) return std::unexpected(FixtureError{"", "not JSON: " + ec.message()});
    SimDesktop desk;
    if (auto loaded = loadDesktopFixture(desk, json); !loaded) return std::unexpected(loaded.error());
    return desk;
}

std::expected<SimDesktop, FixtureError> SimDesktop::fromFile(const platform::Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(FixtureError{"", "cannot read " + path.string()});
    std::ostringstream text;
    text << in.rdbuf();
    return fromJson(text.str());
}

ManualRunLoop& SimDesktop::loop() { return state_->loop; }
DesktopModel& SimDesktop::model() { return state_->model; }
SimWorkspace& SimDesktop::workspace() { return state_->workspace; }
SimAccessibilityTree& SimDesktop::accessibility() { return state_->ax; }
SimEventTaps& SimDesktop::eventTaps() { return state_->taps; }
SimEventPoster& SimDesktop::eventPoster() { return state_->poster; }
SimInputState& SimDesktop::inputState() { return state_->input; }
SimKeyboardLayout& SimDesktop::keyboardLayout() { return state_->layout; }
SimPasteboard& SimDesktop::pasteboard() { return state_->pasteboard; }
SimScreens& SimDesktop::screens() { return state_->screens; }
SimWindowList& SimDesktop::windowList() { return state_->windowList; }
SimUser& SimDesktop::user() { return state_->user; }
SimFileSystem& SimDesktop::files() { return state_->files; }
SimFileWatcher& SimDesktop::fileWatcher() { return state_->fileWatcher; }
InMemoryUserDefaults& SimDesktop::defaults() { return state_->defaults; }
SimBundle& SimDesktop::bundle() { return state_->bundle; }
SimImages& SimDesktop::images() { return state_->images; }
SimFontMetrics& SimDesktop::fonts() { return state_->fonts; }
SimSounds& SimDesktop::sounds() { return state_->sounds; }
SimVideoPlayers& SimDesktop::videos() { return state_->videos; }
SimProcessRunner& SimDesktop::processes() { return state_->processes; }
SimMenus& SimDesktop::menus() { return state_->menus; }
SimAlerts& SimDesktop::alerts() { return state_->alerts; }
SimPanels& SimDesktop::panels() { return state_->panels; }
SimDistributedNotifications& SimDesktop::notifications() { return state_->notifications; }
SimLoginItems& SimDesktop::loginItems() { return state_->loginItems; }
SimWebViews& SimDesktop::webViews() { return state_->webViews; }
SimUi& SimDesktop::ui() { return state_->ui; }
SimWindows& SimDesktop::windows() { return state_->windows; }
SimAppHost& SimDesktop::appHost() { return state_->appHost; }
SimQuickOpenWindows& SimDesktop::quickOpenWindows() { return state_->quickOpenWindows; }

platform::Shell SimDesktop::shell() {
    auto& s = *state_;
    return {s.windows, s.appHost, s.menus,  s.alerts, s.panels,        s.webViews,  s.quickOpenWindows,
            s.images,  s.fonts,   s.sounds, s.videos, s.notifications, s.loginItems};
}

std::size_t SimDesktop::State::install(const AppSpec& spec) {
    std::size_t index;
    {
        std::lock_guard lock(model.mutex);
        auto app = std::make_unique<SimAppState>();
        app->bundleId = spec.bundleId;
        app->name = spec.name;
        app->bundlePath = spec.bundlePath;
        app->policy = spec.policy;
        app->preferredPid = spec.pid;
        app->launchDelay = spec.launchDelay;
        app->activationDelay = spec.activationDelay;
        app->bundleFiles = spec.bundleFiles;
        model.apps.push_back(std::move(app));
        index = model.apps.size() - 1;
        ax.appElement(index);
    }
    // Bundle lookups answer for the installed apps too.
    if (spec.bundlePath && !spec.bundleId.empty()) bundle.addOtherBundle(*spec.bundlePath, spec.bundleId);
    // The bundle's own files exist on disk, so that code looking inside a bundle finds them.
    if (spec.bundlePath)
        for (const auto& file : spec.bundleFiles) (void)files.createDirectories(*spec.bundlePath / file);
    if (spec.running) workspace.startRunning(index);
    return index;
}

SimApp SimDesktop::installApp(const AppSpec& spec) { return {state_->model, state_->install(spec)}; }

std::optional<SimApp> SimDesktop::findApp(std::string_view bundleId) {
    auto index = state_->model.appIndexByBundleId(bundleId);
    if (!index) return std::nullopt;
    return SimApp(state_->model, *index);
}

SimApp SimDesktop::app(std::string_view bundleId) {
    if (auto found = findApp(bundleId)) return *found;
    std::fprintf(stderr, "no simulated app with bundle id \"%.*s\"\n", static_cast<int>(bundleId.size()), bundleId.data());
    std::abort();
}

void SimDesktop::setFrontmost(std::string_view bundleId) {
    auto& model = state_->model;
    std::lock_guard lock(model.mutex);
    auto index = model.appIndexByBundleId(bundleId);
    if (!index || !model.apps[*index]->running) return;
    model.frontmost = *index;
    std::erase(model.activationHistory, *index);
    model.activationHistory.insert(model.activationHistory.begin(), *index);
    model.raise(model.windowsOf(*index));
}

SimElement SimDesktop::dockList() {
    static constexpr std::string_view dockId = "com.apple.dock";
    auto dock = findApp(dockId);
    if (!dock) {
        AppSpec spec;
        spec.bundleId = std::string(dockId);
        spec.name = "Dock";
        spec.bundlePath = "/System/Library/CoreServices/Dock.app";
        spec.policy = platform::ActivationPolicy::prohibited;
        spec.running = true;
        dock = installApp(spec);
    }
    auto children = state_->ax.peek(dock->element(), "AXChildren");
    if (children)
        if (auto* list = std::get_if<std::vector<platform::AXElement>>(&*children); list && !list->empty())
            return {state_->ax, dock->index(), list->front()};
    return dock->addAppLevelElement("AXList", {});
}

void SimDesktop::setDockPreferences(platform::DockPreferences preferences) { state_->model.dock = std::move(preferences); }

void SimDesktop::after(Duration delay, Task task) { state_->loop.postAfter(delay, std::move(task)); }

} // namespace quillory::sim
