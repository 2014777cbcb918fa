#include "app/AppContext.h"
#include "app/ApplicationWindows.h"
#include "app/AppDelegate.h"
#include "app/OpenURLs.h"
#include "ui/main/ContentView.h"
#include "app/CommandLine.h"
#include "app/ConsoleAlerts.h"
#include "core/AsioDispatcher.h"
#include "platform/posix/BeastHttpClient.h"
#include "platform/posix/BeastHttpServer.h"
#include "platform/posix/MinizipZipWriter.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/posix/PosixBundle.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixFileWatcher.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/PosixUserDefaults.h"
#include "platform/sim/SimDesktop.h"
#if QUILLORY_HAVE_X11
#include "platform/x11/GioSingleInstance.h"
#include "platform/x11/X11Desktop.h"
#endif
#if QUILLORY_HAVE_ATSPI
#include "platform/atspi/AtspiTree.h"
#endif
#if QUILLORY_HAVE_GTK
#include "platform/gtk/CanberraSounds.h"
#include "platform/gtk/GtkShell.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quillory;

namespace {

// Diagnostics (log lines echoed to the console) go to standard error, so standard output holds only results.
void printDiagnostic(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

int usageError(const std::string& problem) {
    std::fprintf(stderr, "Quillory: %s\n%s", problem.c_str(), usageText().c_str());
    return 2;
}

std::atomic<bool> interrupted{false};

void noteInterrupt(int) { interrupted = true; }

// A store command runs on the main thread and one writer; the rest use every processor.
std::size_t workerThreads(const ProgramParts& parts) { return parts.storeOnly ? 2 : 0; }

// The services of the host system, the same on either desktop.
struct HostServices {
    platform::FileSystem& files;
    platform::FileWatcher& fileWatcher;
    platform::UserDefaults& defaults;
    platform::Bundle& bundle;
    platform::ProcessRunner& processes;
    platform::Sealer& sealer;
    platform::ZipWriter& zipWriter;
    platform::RandomSource& random;
};

// The services of a desktop, the real one or the simulated one, which offer them under the same names.
template <class Desktop>
platform::Platform platformOf(Desktop& desktop, platform::AccessibilityTree& accessibility, Dispatcher& dispatcher,
                              const HostServices& host) {
    return platform::Platform{
        dispatcher,         desktop.eventTaps(), desktop.eventPoster(), desktop.inputState(), desktop.keyboardLayout(),
        accessibility,      desktop.workspace(), desktop.screens(),     desktop.windowList(), desktop.pasteboard(),
        host.files,         host.fileWatcher,    host.defaults,         host.bundle,          host.processes,
        host.sealer,        host.zipWriter,      host.random,
    };
}

// The real desktop, as far as this build and the session offer it: GLib's loop and the X display, the
// accessibility bus, the toolkit's windows and the claim to run once. Every part stays empty where it is missing.
struct RealDesktop {
#if QUILLORY_HAVE_X11
    std::optional<x11::GLibDispatcher> glib;
    std::unique_ptr<x11::X11Desktop> x11;
    std::optional<x11::GioSingleInstance> instance;
#endif
#if QUILLORY_HAVE_ATSPI
    std::unique_ptr<atspi::AtspiTree> accessibility;
#endif
#if QUILLORY_HAVE_GTK
    std::unique_ptr<gtk::GtkShell> shell;
    std::optional<gtk::CanberraSounds> commandSounds;
#endif
    // A played sound is heard on the real desktop; the long-lived program there asks its questions in dialogs.
    platform::Sounds* sounds = nullptr;
    platform::Alerts* alerts = nullptr;

    // With a display and no described desktop, the long-running program and the commands that record or run
    // live on the real desktop, on GLib's loop.
    void openDisplay([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if QUILLORY_HAVE_X11
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        x11 = x11::X11Desktop::open(glib.emplace(), std::vector<std::string>(argv + 1, argv + argc));
        if (x11) return;
        std::fprintf(stderr, "Cannot use the display %s; running on the simulated desktop\n", display);
        glib.reset();
#endif
    }

    // GLib's loop on the real desktop, else Asio's.
    Dispatcher& dispatcher(std::optional<AsioDispatcher>& asio, const ProgramParts& parts) {
#if QUILLORY_HAVE_X11
        if (glib) return *glib;
#endif
        return asio.emplace(workerThreads(parts));
    }

    // The long-lived program is one per session: true when a first one took what this start was asked for.
    bool handedOver([[maybe_unused]] const platform::Bundle& bundle,
                    [[maybe_unused]] const std::vector<std::string>& opened) {
#if QUILLORY_HAVE_X11
        instance.emplace(bundle.bundleIdentifier());
        if (instance->claim(opened) == platform::SingleInstance::Role::handedOver) return true;
        if (instance->failure())
            std::fprintf(stderr, "Cannot make sure Quillory runs once: %s\n", instance->failure()->c_str());
#endif
        return false;
    }

    platform::SingleInstance* singleInstance() {
#if QUILLORY_HAVE_X11
        if (instance) return &*instance;
#endif
        return nullptr;
    }

    // The desktop's services, the simulated desktop's where there is no display.
    platform::Platform platform(sim::SimDesktop& desk, Dispatcher& dispatcher, const HostServices& host) {
#if QUILLORY_HAVE_X11
        if (x11) return platformOf(*x11, accessibilityTree(desk, dispatcher), dispatcher, host);
#endif
        return platformOf(desk, desk.accessibility(), dispatcher, host);
    }

    // Other applications' UI comes from the accessibility bus; without one it stays the simulated tree's.
    platform::AccessibilityTree& accessibilityTree(sim::SimDesktop& desk, [[maybe_unused]] Dispatcher& dispatcher) {
#if QUILLORY_HAVE_ATSPI
        accessibility = atspi::AtspiTree::open(x11->connection(), dispatcher.mainQueue());
        if (accessibility) return *accessibility;
        std::fprintf(stderr, "Cannot reach the accessibility bus; other applications' UI is not readable\n");
#endif
        return desk.accessibility();
    }

    // The long-lived program on the real desktop draws its own windows; a command keeps to the console.
    void openShell([[maybe_unused]] bool longLived, [[maybe_unused]] Dispatcher& dispatcher,
                   [[maybe_unused]] posix::PosixBundle& bundle, [[maybe_unused]] posix::PosixFileSystem& files) {
#if QUILLORY_HAVE_GTK
        if (x11 && longLived) {
            shell = gtk::GtkShell::open(*x11, dispatcher, bundle, files);
            // The editor's web view is made with the main window, not ahead of it: making it here held the window
            // back by 100 to 260 ms and brought its page no sooner.
            if (!shell) std::fprintf(stderr, "Cannot draw windows on the display; questions are asked on the console\n");
        }
        if (shell) {
            alerts = &shell->alerts();
            sounds = &shell->sounds();
        } else if (x11) {
            sounds = &commandSounds.emplace();
        }
#endif
    }

    std::optional<platform::Shell> shellServices() {
#if QUILLORY_HAVE_GTK
        if (shell) return shell->services();
#endif
        return std::nullopt;
    }

    void stopOnSignals() {
#if QUILLORY_HAVE_X11
        if (glib) glib->stopOnSignals();
#endif
    }
};

} // namespace

int main(int argc, char** argv) {
    const auto args = parseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    if (!args) return usageError(args.error());
    if (args->help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    auto desktop = args->desktop ? sim::SimDesktop::fromFile(*args->desktop)
                                 : std::expected<sim::SimDesktop, sim::FixtureError>(sim::SimDesktop());
    if (!desktop) {
        std::fprintf(stderr, "Cannot load desktop %s: %s\n", args->desktop->c_str(), desktop.error().describe().c_str());
        return 1;
    }

    const auto environment = posix::processEnvironment();
    std::error_code noWorkingFolder;
    const auto workingFolder = std::filesystem::current_path(noWorkingFolder);
    const auto folders = posix::knownFoldersFromEnvironment(environment, workingFolder);
    if (!folders) {
        std::fprintf(stderr, "Quillory: %s\n", folders.error().c_str());
        return 2;
    }

    const auto parts = partsFor(args->oneShots);
    posix::PosixFileSystem files(*folders);
    posix::PosixBundle bundle(files, posix::PosixBundle::locate(files, "/proc/self/exe", environment));
    posix::PosixUserDefaults defaults(files, posix::PosixUserDefaults::defaultsFile(files, bundle.bundleIdentifier()));
    posix::PosixFileWatcher watcher;
    posix::PosixProcessRunner processes;
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer(random);
    posix::MinizipZipWriter zipWriter(files);
    // Store commands and the program without a display run on Asio's loop. The real desktop, made after the
    // host's services, goes before them.
    RealDesktop real;
    if (!args->desktop && !parts.storeOnly) real.openDisplay(argc, argv);
    std::optional<AsioDispatcher> asio;
    Dispatcher& dispatcher = real.dispatcher(asio, parts);

    const bool longLived = args->oneShots.empty();
    if (longLived && !args->desktop && real.handedOver(bundle, args->opened)) return 0;

    auto& desk = *desktop;
    platform::Platform services =
        real.platform(desk, dispatcher, {files, watcher, defaults, bundle, processes, sealer, zipWriter, random});
    // Only what records or runs talks to browsers; a store command makes no endpoint at all.
    std::optional<posix::BeastHttpServer> httpServer;
    std::optional<posix::BeastHttpClient> httpClient;
    if (!parts.storeOnly) {
        httpServer.emplace();
        httpClient.emplace(dispatcher.mainQueue());
    }
    // On the simulated desktop a played sound is only logged.
    real.openShell(longLived, dispatcher, bundle, files);
    platform::Sounds* sounds = real.sounds;
    platform::Alerts* alerts = real.alerts;
    // The program's own UI: the GTK shell on a display, else the simulated desktop's.
    const auto simulatedShell = desk.shell();
    std::optional<platform::Shell> ui = real.shellServices();
    const bool drawsOwnWindows = ui.has_value();
    if (!ui) ui.emplace(simulatedShell);
    AppContext app(services, {.console = printDiagnostic,
                              .httpServer = httpServer ? &*httpServer : nullptr,
                              .httpClient = httpClient ? &*httpClient : nullptr,
                              .alerts = alerts,
                              .sounds = sounds,
                              .shell = *ui,
                              .storeOnly = parts.storeOnly,
                              .readsStoreOnly = parts.readsStoreOnly,
                              .loadsStore = !parts.storeUnloaded,
                              .installsNativeMessagingHosts = args->oneShots.empty(),
                              .interruptRequested = [] { return interrupted.load(); }});
    auto& mainQueue = dispatcher.mainQueue();
    if (const auto refusal = storeInUse(app, args->oneShots)) {
        std::fprintf(stderr, "Quillory: %s\n", refusal->c_str());
        // The program a person started may have no terminal to show what went wrong.
        if (longLived && alerts)
            alerts->runModal({.messageText = "Quillory can't start",
                              .informativeText = *refusal + ".",
                              .buttons = {"OK"},
                              .style = platform::AlertStyle::critical});
        return 1;
    }

    if (!args->oneShots.empty()) {
        int status = 0;
        // Ctrl-C stops a recording or a run the way the double Escape does; the command then ends normally.
        std::signal(SIGINT, noteInterrupt);
        std::signal(SIGTERM, noteInterrupt);
        Timer interrupts = mainQueue.repeating(std::chrono::milliseconds(50), [&] {
            if (interrupted.exchange(false)) interruptOneShots(app);
        });
        mainQueue.post([&] {
            runOneShots(app, args->oneShots, stdout, stderr, [&](int result) {
                status = result;
                mainQueue.stop();
            });
        });
        mainQueue.run();
        interrupts.invalidate();
        // A store command leaves its context to the process exit, which frees it at once, instead of visiting every
        // macro to free it; what it did is written by now (the saves are waited for, the log writes through).
        if (parts.storeOnly) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        }
        return status;
    }

    // Without a display the simulated desktop's windows stand in, and questions are asked on the console.
    ConsoleAlerts consoleAlerts(mainQueue, printDiagnostic);
    if (!drawsOwnWindows) ui.emplace(platform::Shell{simulatedShell.windows, simulatedShell.appHost, simulatedShell.menus, consoleAlerts,
                                           simulatedShell.panels, simulatedShell.webViews, simulatedShell.quickOpenWindows,
                                           simulatedShell.images, simulatedShell.fonts, simulatedShell.sounds,
                                           simulatedShell.videos, simulatedShell.notifications, simulatedShell.loginItems});
    desk.appHost().setArguments(std::vector<std::string>(argv + 1, argv + argc));
    ApplicationWindows windows({.app = app, .shell = *ui, .http = httpClient ? &*httpClient : nullptr});
    const auto openedFileReads = dispatcher.makeSerialQueue("com.quillory.opened-files");
    const OpenURLsServices urlServices{
        .logger = app.logger,
        .files = files,
        .importerExporter = app.importerExporter(),
        .commands = app.keyboardShortcutActionSubject,
        .showMainWindow = [&] { windows.showMainWindow(); },
        .installGalleryMacro = [&](std::string_view id) {
            app.logger.log("Gallery download failed: " + std::string(id) + " no gallery in this program", true);
        },
        .reads = *openedFileReads,
        .mainQueue = mainQueue,
        // A notice needs the window it is a sheet of.
        .notice = [&](platform::AlertSpec spec) {
            windows.showMainWindow();
            app.contentView().notice(std::move(spec));
        },
    };
    auto delegateServices = windows.delegateServices();
    delegateServices.openURLs = [&](const std::vector<std::string>& urls) { openURLs(urls, urlServices); };
    AppDelegate delegate(std::move(delegateServices));
    windows.delegate = &delegate;
    if (auto* instance = real.singleInstance()) delegate.acceptLaterStarts(*instance);
    delegate.applicationWillFinishLaunching();
    mainQueue.post([&] {
        delegate.applicationDidFinishLaunching();
        // The words this start was given, as a later start would hand them over.
        if (!args->opened.empty())
            delegate.applicationOpenURLs(openedURLs(args->opened, workingFolder));
    });
    // The simulated desktop keeps its own virtual clock; keep it in step with real time on the main loop while any
    // of it stands in. With Quillory's own windows on the real desktop none of it runs, and an idle loop sleeps.
    auto last = std::chrono::steady_clock::now();
    Timer desktopClock;
    if (!drawsOwnWindows || &services.accessibility == &desk.accessibility())
        desktopClock = mainQueue.repeating(std::chrono::milliseconds(10), [&] {
            const auto now = std::chrono::steady_clock::now();
            desk.loop().advance(now - last);
            last = now;
            // The simulated desktop's program only notes a request to quit.
            if (desk.appHost().terminations() > 0) mainQueue.stop();
        });
    real.stopOnSignals();
    if (asio) asio->stopOnSignals();
    mainQueue.run();
    desktopClock.invalidate();
    return 0;
}
