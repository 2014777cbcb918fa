#include "platform/sim/SimWorkspace.h"

#include "platform/sim/SimAccessibilityTree.h"

#include <algorithm>

namespace quillory::sim {

using Lock = std::lock_guard<std::recursive_mutex>;

SimWorkspace::SimWorkspace(DesktopModel& model)
    : model_(model), launched_(std::make_shared<Listeners<platform::AppFn>>()),
      terminated_(std::make_shared<Listeners<platform::AppFn>>()), activated_(std::make_shared<Listeners<platform::AppFn>>()),
      runningChanged_(std::make_shared<Listeners<std::function<void()>>>()) {}

std::vector<platform::RunningApp> SimWorkspace::runningApplications() {
    Lock lock(model_.mutex);
    std::vector<platform::RunningApp> out;
    for (auto index : runningOrder_) out.push_back(model_.runningApp(index));
    return out;
}

std::optional<platform::RunningApp> SimWorkspace::frontmostApplication() {
    Lock lock(model_.mutex);
    if (!model_.frontmost) return std::nullopt;
    return model_.runningApp(*model_.frontmost);
}

bool SimWorkspace::activate(platform::Pid pid, bool) {
    ++activationRequests_;
    auto index = model_.appIndexByPid(pid);
    if (!index || model_.apps[*index]->refusesActivation) return false;
    auto delay = model_.apps[*index]->activationDelay;
    auto task = [this, i = *index] { completeActivation(i); };
    if (delay > Duration::zero())
        model_.loop.postAfter(delay, task);
    else
        model_.loop.post(task);
    return true;
}

void SimWorkspace::completeActivation(std::size_t app) {
    {
        Lock lock(model_.mutex);
        auto& state = *model_.apps[app];
        if (!state.running) return;
        bool wasFront = model_.frontmost == app;
        state.hidden = false;
        model_.frontmost = app;
        std::erase(model_.activationHistory, app);
        model_.activationHistory.insert(model_.activationHistory.begin(), app);
        model_.raise(model_.windowsOf(app));
        if (wasFront) return;
        model_.ax->postNotification(model_.ax->appElement(app), "AXApplicationActivated");
    }
    notify(activated_, app);
}

void SimWorkspace::frontmostLeaves(std::size_t app) {
    Lock lock(model_.mutex);
    if (model_.frontmost != app) return;
    model_.frontmost.reset();
    for (auto candidate : model_.activationHistory) {
        auto& state = *model_.apps[candidate];
        if (candidate != app && state.running && !state.hidden && state.policy == platform::ActivationPolicy::regular) {
            completeActivation(candidate);
            return;
        }
    }
}

void SimWorkspace::hide(platform::Pid pid) {
    Lock lock(model_.mutex);
    auto index = model_.appIndexByPid(pid);
    if (!index || model_.apps[*index]->hidden) return;
    model_.apps[*index]->hidden = true;
    frontmostLeaves(*index);
}

void SimWorkspace::unhide(platform::Pid pid) {
    Lock lock(model_.mutex);
    if (auto* app = model_.appByPid(pid)) app->hidden = false;
}

std::optional<platform::Path> SimWorkspace::urlForApplication(std::string_view bundleId) {
    Lock lock(model_.mutex);
    auto index = model_.appIndexByBundleId(bundleId);
    if (!index) return std::nullopt;
    return model_.apps[*index]->bundlePath;
}

void SimWorkspace::openApplication(const platform::Path& bundlePath, std::vector<std::string> arguments,
                                   std::function<void(std::optional<platform::RunningApp>)> done) {
    launches_.push_back({bundlePath, arguments, model_.loop.monotonicNow()});
    auto index = model_.appIndexByPath(bundlePath);
    auto finish = [this, done](std::optional<std::size_t> app) {
        if (!done) return;
        if (app && model_.apps[*app]->running)
            done(model_.runningApp(*app));
        else
            done(std::nullopt);
    };
    if (!index) {
        model_.loop.post([finish] { finish(std::nullopt); });
        return;
    }
    if (model_.apps[*index]->running) {
        activate(model_.apps[*index]->pid, true);
        model_.loop.post([finish, i = *index] { finish(i); });
        return;
    }
    auto launch = [this, finish, i = *index] {
        launchNow(i);
        finish(i);
    };
    auto delay = model_.apps[*index]->launchDelay;
    if (delay > Duration::zero())
        model_.loop.postAfter(delay, launch);
    else
        model_.loop.post(launch);
}

void SimWorkspace::startRunning(std::size_t app) {
    Lock lock(model_.mutex);
    auto& state = *model_.apps[app];
    if (state.running) return;
    state.pid = model_.allocatePid(state.preferredPid);
    state.running = true;
    runningOrder_.push_back(app);
}

void SimWorkspace::launchNow(std::size_t app) {
    {
        Lock lock(model_.mutex);
        if (model_.apps[app]->running) return;
        startRunning(app);
        model_.apps[app]->hidden = false;
    }
    notify(launched_, app);
    notifyRunningChanged();
    if (model_.apps[app]->policy == platform::ActivationPolicy::regular) completeActivation(app);
}

void SimWorkspace::terminateNow(std::size_t app) {
    platform::RunningApp ended;
    {
        Lock lock(model_.mutex);
        auto& state = *model_.apps[app];
        if (!state.running) return;
        ended = model_.runningApp(app);
        frontmostLeaves(app);
        if (model_.frontmost == app) model_.frontmost.reset();
        state.running = false;
        state.focusedElement = 0;
        std::erase(runningOrder_, app);
        std::erase(model_.activationHistory, app);
    }
    deliver(terminated_, ended);
    notifyRunningChanged();
}

bool SimWorkspace::openUrl(const platform::Url& url) {
    openedUrls_.push_back({std::string(url.buffer()), std::nullopt});
    return true;
}

bool SimWorkspace::openUrl(const platform::Url& url, const platform::Path& withApplication) {
    openedUrls_.push_back({std::string(url.buffer()), withApplication});
    return model_.appIndexByPath(withApplication).has_value();
}

void SimWorkspace::revealInFileManager(std::vector<platform::Path> paths) { reveals_.push_back(std::move(paths)); }

// Listeners are looked up when the task runs, so one that unsubscribed in between is not called.
template <class Fn, class... Args>
void SimWorkspace::deliver(std::shared_ptr<Listeners<Fn>>& list, Args... args) {
    for (auto& entry : list->fns)
        model_.loop.post([weak = std::weak_ptr(list), id = entry.first, args...] {
            if (auto l = weak.lock())
                if (auto it = l->fns.find(id); it != l->fns.end()) {
                    auto fn = it->second;
                    fn(args...);
                }
        });
}

template <class Fn>
Subscription SimWorkspace::add(std::shared_ptr<Listeners<Fn>>& list, Fn fn) {
    auto id = list->next++;
    list->fns.emplace(id, std::move(fn));
    return Subscription([weak = std::weak_ptr(list), id] {
        if (auto l = weak.lock()) l->fns.erase(id);
    });
}

Subscription SimWorkspace::onDidLaunch(platform::AppFn fn) { return add(launched_, std::move(fn)); }
Subscription SimWorkspace::onDidTerminate(platform::AppFn fn) { return add(terminated_, std::move(fn)); }
Subscription SimWorkspace::onDidActivate(platform::AppFn fn) { return add(activated_, std::move(fn)); }
Subscription SimWorkspace::onRunningApplicationsChanged(std::function<void()> fn) { return add(runningChanged_, std::move(fn)); }

void SimWorkspace::notify(std::shared_ptr<Listeners<platform::AppFn>>& list, std::size_t app) {
    deliver(list, model_.runningApp(app));
}

void SimWorkspace::notifyRunningChanged() { deliver(runningChanged_); }

platform::DockPreferences SimWorkspace::dockPreferences() { return model_.dock; }

std::optional<platform::InstalledApplication> SimWorkspace::applicationAt(const platform::Path& path) {
    Lock lock(model_.mutex);
    auto index = model_.appIndexByPath(path);
    if (!index) return std::nullopt;
    const auto& app = *model_.apps[*index];
    if (app.name.empty() || app.bundleId.empty()) return std::nullopt;
    return platform::InstalledApplication{app.name, app.bundleId};
}

} // namespace quillory::sim
