#pragma once

#include "launcher/LauncherSystem.h"

#include <gio/gio.h>

#include <memory>
#include <vector>

namespace quillory::launcher {

// The session bus through GDBus, a GLib main loop, and children started by GLib without a shell.
class GioLauncherSystem final : public LauncherSystem {
public:
    // None when the session bus cannot be reached.
    static std::unique_ptr<GioLauncherSystem> connectToSessionBus();
    explicit GioLauncherSystem(GDBusConnection* connection);
    ~GioLauncherSystem() override;
    GioLauncherSystem(const GioLauncherSystem&) = delete;
    GioLauncherSystem& operator=(const GioLauncherSystem&) = delete;

    bool isNameOwned(const std::string& name) override;
    bool ownName(const std::string& name) override;
    void observeNotification(const std::string& name, std::function<void(std::string_view)> fn) override;
    std::optional<std::filesystem::path> ownExecutable() override;
    bool startProcess(const std::vector<std::string>& argv) override;
    void terminate() override;

    // Runs the main loop until `terminate`; returns at once when that was called already.
    void run();

private:
    GDBusConnection* connection_;
    GMainLoop* loop_;
    bool terminated_ = false;
    std::vector<guint> subscriptions_;
};

} // namespace quillory::launcher
