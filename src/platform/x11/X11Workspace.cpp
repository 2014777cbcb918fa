#include "platform/x11/X11Workspace.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace quillory::x11 {

using platform::Pid;
using platform::RunningApp;

namespace {

// The command line of an entry without its field codes (%f, %U, …), then the arguments, each one argument.
std::vector<std::string> commandLine(GAppInfo* info, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv;
    const char* line = g_app_info_get_commandline(info);
    gchar** parsed = nullptr;
    if (line && g_shell_parse_argv(line, nullptr, &parsed, nullptr)) {
        for (gchar** word = parsed; *word; ++word) {
            const std::string_view w(*word);
            if (w.size() == 2 && w[0] == '%') continue;
            argv.emplace_back(w);
        }
        g_strfreev(parsed);
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::optional<Pid> spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    std::vector<gchar*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<gchar*>(a.c_str()));
    raw.push_back(nullptr);
    GPid pid = 0;
    if (!g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid, nullptr)) return std::nullopt;
    return static_cast<Pid>(pid);
}

} // namespace

X11Workspace::X11Workspace(X11Connection& connection, GLibDispatcher& dispatcher, DesktopEntries& entries)
    : connection_(connection), dispatcher_(dispatcher), entries_(entries) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection_.display(), connection_.root(), &attributes);
    XSelectInput(connection_.display(), connection_.root(), attributes.your_event_mask | PropertyChangeMask);
    handler_ = connection_.addHandler([this](XEvent& event) {
        if (event.type != PropertyNotify || event.xproperty.window != connection_.root()) return;
        const Atom atom = event.xproperty.atom;
        if (atom == connection_.atom("_NET_CLIENT_LIST") || atom == connection_.atom("_NET_ACTIVE_WINDOW")) refresh();
    });
    for (const auto& app : scan()) known_.push_back(app.info);
    frontApp_ = readFrontmostApplication();
    if (frontApp_) frontmost_ = frontApp_->pid;
}

X11Workspace::~X11Workspace() {
    *alive_ = false;
    for (auto& launch : pending_) dispatcher_.mainQueue().cancel(launch.timer);
}

std::vector<X11Workspace::App> X11Workspace::scan() {
    std::vector<App> apps;
    const auto mapped = clientWindowIds(connection_, false);
    const auto stacked = clientWindowIds(connection_, true);
    for (auto id : mapped) {
        auto window = readClientWindow(connection_, id);
        if (!window || window->pid <= 0) continue;
        auto app = std::find_if(apps.begin(), apps.end(), [&](const App& a) { return a.info.pid == window->pid; });
        if (app == apps.end()) {
            auto identity = entries_.identify(window->pid, window->wmClass, window->wmInstance);
            RunningApp info{window->pid, identity.bundleId, identity.name, identity.entryFile};
            apps.push_back({info, {}});
            app = std::prev(apps.end());
        }
        app->windows.push_back(std::move(*window));
    }
    for (auto& app : apps) {
        auto place = [&](const ClientWindow& w) { return std::find(stacked.begin(), stacked.end(), w.id) - stacked.begin(); };
        std::sort(app.windows.begin(), app.windows.end(), [&](const ClientWindow& a, const ClientWindow& b) { return place(a) < place(b); });
        app.info.isHidden = std::all_of(app.windows.begin(), app.windows.end(), [](const ClientWindow& w) { return w.hidden; });
    }
    return apps;
}

std::optional<X11Workspace::App> X11Workspace::appOf(Pid pid) {
    for (auto& app : scan())
        if (app.info.pid == pid) return app;
    return std::nullopt;
}

std::vector<RunningApp> X11Workspace::runningApplications() {
    std::vector<RunningApp> out;
    for (auto& app : scan()) out.push_back(app.info);
    return out;
}

std::optional<RunningApp> X11Workspace::frontmostApplication() { return frontApp_; }

std::optional<RunningApp> X11Workspace::readFrontmostApplication() {
    const ::Window active = activeWindow(connection_);
    if (!active) return std::nullopt;
    auto window = readClientWindow(connection_, active);
    if (!window || window->pid <= 0) return std::nullopt;
    if (auto app = appOf(window->pid)) return app->info;
    return std::nullopt;
}

bool X11Workspace::activate(Pid pid, bool) {
    auto app = appOf(pid);
    if (!app || app->windows.empty()) return false;
    // Source 2: a request on the user's behalf, which window managers do not hold back as focus stealing.
    sendWindowManagerMessage(connection_, app->windows.back().id, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
    return true;
}

void X11Workspace::hide(Pid pid) {
    if (auto app = appOf(pid))
        for (const auto& window : app->windows) XIconifyWindow(connection_.display(), window.id, connection_.screen());
    XFlush(connection_.display());
}

void X11Workspace::unhide(Pid pid) {
    // A map request for an iconified client is the window manager's cue to show it again, without activating it.
    if (auto app = appOf(pid))
        for (const auto& window : app->windows)
            if (window.hidden) XMapWindow(connection_.display(), window.id);
    XFlush(connection_.display());
}

std::optional<RunningApp> X11Workspace::runningProgram(std::string_view bundleId) {
    const std::string name(bundleId);
    GDBusConnection* bus = g_dbus_is_name(name.c_str()) ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    GVariant* reply = bus ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                                        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr)
                        : nullptr;
    if (bus) g_object_unref(bus);
    if (!reply) return Workspace::runningProgram(bundleId);
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    if (auto app = appOf(static_cast<Pid>(pid))) return app->info;
    return RunningApp{.pid = static_cast<Pid>(pid), .bundleId = name, .localizedName = {}, .bundlePath = {},
                      .policy = platform::ActivationPolicy::prohibited, .isHidden = false};
}

std::optional<platform::Path> X11Workspace::urlForApplication(std::string_view bundleId) {
    // A browser family has several entries under one identifier: the one running is the one meant.
    for (const auto& app : runningApplications())
        if (app.bundleId == bundleId && app.bundlePath) return app.bundlePath;
    return entries_.fileForId(bundleId);
}

std::optional<platform::InstalledApplication> X11Workspace::applicationAt(const platform::Path& path) {
    return DesktopEntries::applicationOfFile(path);
}

std::vector<platform::Path> X11Workspace::applicationFolders() {
    // The user's folder follows XDG_DATA_HOME (~/.local/share without it).
    return {platform::Path("/usr/share/applications"), platform::Path(g_get_user_data_dir()) / "applications"};
}

void X11Workspace::openApplication(const platform::Path& bundlePath, std::vector<std::string> arguments,
                                   std::function<void(std::optional<RunningApp>)> done) {
    auto fail = [this, done] { dispatcher_.mainQueue().post([done] { done(std::nullopt); }); };
    if (!DesktopEntries::bundleIdOfFile(bundlePath)) {
        std::vector<std::string> argv{bundlePath.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        if (auto pid = access(bundlePath.c_str(), X_OK) == 0 ? spawn(argv) : std::nullopt)
            launched(*pid, std::nullopt, std::move(done));
        else
            fail();
        return;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(bundlePath.c_str());
    if (!info) return fail();
    auto id = DesktopEntries::bundleIdOfFile(bundlePath);
    std::optional<Pid> pid;
    if (arguments.empty()) {
        GPid launchedPid = 0;
        auto onPid = [](GDesktopAppInfo*, GPid child, gpointer out) { *static_cast<GPid*>(out) = child; };
        if (g_desktop_app_info_launch_uris_as_manager(info, nullptr, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, onPid,
                                                      &launchedPid, nullptr))
            pid = static_cast<Pid>(launchedPid);
    } else {
        pid = spawn(commandLine(G_APP_INFO(info), arguments));
    }
    g_object_unref(info);
    if (!pid) return fail();
    launched(*pid, id, std::move(done));
}

void X11Workspace::launched(Pid pid, std::optional<std::string> bundleId, std::function<void(std::optional<RunningApp>)> done) {
    const auto id = nextId_++;
    const TimerId timer = dispatcher_.mainQueue().postAfter(launchLimit, [this, id, alive = alive_] {
        if (!*alive) return;
        auto it = std::find_if(pending_.begin(), pending_.end(), [id](const PendingLaunch& p) { return p.id == id; });
        if (it == pending_.end()) return;
        auto finish = std::move(it->done);
        pending_.erase(it);
        finish(std::nullopt);
    });
    pending_.push_back({id, pid, std::move(bundleId), std::move(done), timer});
    // Its window may be there already.
    dispatcher_.mainQueue().post([this, alive = alive_] {
        if (*alive) refresh();
    });
}

bool X11Workspace::openUrl(const platform::Url& url) {
    return g_app_info_launch_default_for_uri(std::string(url.buffer()).c_str(), nullptr, nullptr);
}

bool X11Workspace::openUrl(const platform::Url& url, const platform::Path& withApplication) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(withApplication.c_str());
    if (!info) return false;
    const std::string text(url.buffer());
    GList uris{const_cast<char*>(text.c_str()), nullptr, nullptr};
    const bool ok = g_app_info_launch_uris(G_APP_INFO(info), &uris, nullptr, nullptr);
    g_object_unref(info);
    return ok;
}

void X11Workspace::revealInFileManager(std::vector<platform::Path> paths) {
    if (paths.empty()) return;
    // Escaped as URIs: a file name may hold anything but a slash and NUL.
    auto uriOf = [](const platform::Path& path) {
        std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, nullptr), g_free);
        return uri ? std::string(uri.get()) : std::string();
    };
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string parent = uriOf(paths.front().parent_path());
    if (!bus) {
        g_app_info_launch_default_for_uri(parent.c_str(), nullptr, nullptr);
        return;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& path : paths) g_variant_builder_add(&uris, "s", uriOf(path).c_str());
    // The file manager's own interface selects the files; without one the folder of the first opens.
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* folder = static_cast<std::string*>(data);
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (reply)
                g_variant_unref(reply);
            else
                g_app_info_launch_default_for_uri(folder->c_str(), nullptr, nullptr);
            delete folder;
        },
        new std::string(parent));
    g_object_unref(bus);
}

template <class Fn> Subscription X11Workspace::add(std::vector<std::pair<std::uint64_t, Fn>>& list, Fn fn) {
    const auto id = nextId_++;
    list.emplace_back(id, std::move(fn));
    return Subscription([&list, id, alive = alive_] {
        if (*alive) std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
    });
}

Subscription X11Workspace::onDidLaunch(platform::AppFn fn) { return add(didLaunch_, std::move(fn)); }
Subscription X11Workspace::onDidTerminate(platform::AppFn fn) { return add(didTerminate_, std::move(fn)); }
Subscription X11Workspace::onDidActivate(platform::AppFn fn) { return add(didActivate_, std::move(fn)); }
Subscription X11Workspace::onRunningApplicationsChanged(std::function<void()> fn) { return add(changed_, std::move(fn)); }

void X11Workspace::refresh() {
    std::vector<RunningApp> now;
    for (auto& app : scan()) now.push_back(app.info);
    auto has = [](const std::vector<RunningApp>& list, Pid pid) {
        return std::any_of(list.begin(), list.end(), [pid](const RunningApp& a) { return a.pid == pid; });
    };
    std::vector<RunningApp> appeared, gone;
    for (const auto& app : now)
        if (!has(known_, app.pid)) appeared.push_back(app);
    for (const auto& app : known_)
        if (!has(now, app.pid)) gone.push_back(app);
    known_ = now;
    frontApp_ = readFrontmostApplication();
    const Pid front = frontApp_ ? frontApp_->pid : 0;
    const bool activated = front != 0 && front != frontmost_;
    frontmost_ = front;

    // Copies: a handler may subscribe or cancel.
    for (const auto& app : appeared)
        for (auto [id, fn] : std::vector(didLaunch_)) fn(app);
    for (const auto& app : gone)
        for (auto [id, fn] : std::vector(didTerminate_)) fn(app);
    if (!appeared.empty() || !gone.empty())
        for (auto [id, fn] : std::vector(changed_)) fn();
    if (activated)
        for (const auto& app : now)
            if (app.pid == front)
                for (auto [id, fn] : std::vector(didActivate_)) fn(app);

    for (auto it = pending_.begin(); it != pending_.end();) {
        auto match = std::find_if(now.begin(), now.end(), [&](const RunningApp& a) {
            return a.pid == it->pid || (it->bundleId && a.bundleId == it->bundleId && has(appeared, a.pid));
        });
        if (match == now.end()) {
            ++it;
            continue;
        }
        dispatcher_.mainQueue().cancel(it->timer);
        auto finish = std::move(it->done);
        it = pending_.erase(it);
        finish(*match);
    }
}

} // namespace quillory::x11
