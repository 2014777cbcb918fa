#include "app/AppContext.h"
#include "app/MacroListing.h"
#include "core/AsioDispatcher.h"
#include "core/ManualRunLoop.h"
#include "platform/posix/MinizipZipWriter.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/posix/PosixBundle.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixFileWatcher.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/PosixUserDefaults.h"
#include "platform/sim/SimDesktop.h"
#if QUILLORY_HAVE_X11
#include "platform/x11/X11Desktop.h"
#endif
#if QUILLORY_HAVE_ATSPI
#include "platform/atspi/AtspiTree.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quillory;

namespace {

constexpr std::string_view usage =
    "usage: Quillory [--desktop FILE] [--import FILE] [--export FILE] [--list] [isAutoLaunched]\n"
    "  --desktop FILE  run on the simulated desktop that FILE describes\n"
    "  --import FILE   import the macros of an export file into the store\n"
    "  --export FILE   export every macro into FILE\n"
    "  --list          print the macros and their steps\n"
    "With none of --import, --export and --list, Quillory runs until it is stopped (Ctrl-C).\n";

struct Arguments {
    std::optional<std::string> desktop, importFile, exportFile;
    bool list = false;
    bool oneShot() const { return importFile || exportFile || list; }
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--desktop" && value(args.desktop)) continue;
        if (arg == "--import" && value(args.importFile)) continue;
        if (arg == "--export" && value(args.exportFile)) continue;
        if (arg == "--list") {
            args.list = true;
            continue;
        }
        if (arg == "isAutoLaunched") continue;
        return std::nullopt;
    }
    return args;
}

void printLine(std::string_view line) { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); }

int importFile(AppContext& app, const std::string& file) {
    auto bytes = app.platform.files.read(file);
    if (!bytes) {
        std::fprintf(stderr, "Cannot read %s: %s\n", file.c_str(), std::string(platform::name(bytes.error())).c_str());
        return 1;
    }
    auto macros = app.importerExporter().importMacros(*bytes);
    if (!macros) {
        std::fprintf(stderr, "Cannot import %s: %s\n", file.c_str(), macros.error().description().c_str());
        return 1;
    }
    const auto count = macros->size();
    app.store().addMacros(std::move(*macros));
    std::printf("Imported %zu macro%s from %s\n", count, count == 1 ? "" : "s", file.c_str());
    return 0;
}

int exportFile(AppContext& app, const std::string& file) {
    const auto& all = app.store().macros.get();
    if (!app.importerExporter().writeExportFile(MacroImporterExporter::exportedMacros(all, all), file)) {
        std::fprintf(stderr, "Couldn't export macros to %s\n", file.c_str());
        return 1;
    }
    std::printf("Exported %zu macro%s to %s\n", all.size(), all.size() == 1 ? "" : "s", file.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto args = parse(argc, argv);
    if (!args) {
        std::fputs(usage.data(), stderr);
        return 2;
    }

    auto desktop = args->desktop ? sim::SimDesktop::fromFile(*args->desktop)
                                 : std::expected<sim::SimDesktop, sim::FixtureError>(sim::SimDesktop());
    if (!desktop) {
        std::fprintf(stderr, "Cannot load desktop %s: %s\n", args->desktop->c_str(), desktop.error().describe().c_str());
        return 1;
    }

    // A one-shot command runs everything on this thread, background writes included, and ends when idle; the
    // long-running program gets the real run loop and thread pool.
    std::optional<AsioDispatcher> asio;
    std::optional<ManualRunLoop> batch;
#if QUILLORY_HAVE_X11
    // With a display and no described desktop, the long-running program lives on the real one, on GLib's loop.
    std::optional<x11::GLibDispatcher> glib;
    std::unique_ptr<x11::X11Desktop> real;
    const char* display = std::getenv("DISPLAY");
    if (!args->desktop && !args->oneShot() && display && *display) {
        real = x11::X11Desktop::open(glib.emplace(), std::vector<std::string>(argv + 1, argv + argc));
        if (!real) {
            std::fprintf(stderr, "Cannot use the display %s; running on the simulated desktop\n", display);
            glib.reset();
        }
    }
    Dispatcher& dispatcher = args->oneShot() ? static_cast<Dispatcher&>(batch.emplace())
                             : glib          ? static_cast<Dispatcher&>(*glib)
                                             : asio.emplace();
#else
    Dispatcher& dispatcher = args->oneShot() ? static_cast<Dispatcher&>(batch.emplace()) : asio.emplace();
#endif

    const auto environment = posix::processEnvironment();
    posix::PosixFileSystem files(posix::knownFoldersFromEnvironment(environment));
    posix::PosixBundle bundle(files, posix::PosixBundle::locate(files, "/proc/self/exe", environment));
    posix::PosixUserDefaults defaults(files, posix::PosixUserDefaults::defaultsFile(files, bundle.bundleIdentifier()));
    posix::PosixFileWatcher watcher;
    posix::PosixProcessRunner processes;
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer(random);
    posix::MinizipZipWriter zipWriter(files);

    auto& desk = *desktop;
    std::optional<platform::Platform> chosen;
#if QUILLORY_HAVE_X11
    // Other applications' UI comes from the accessibility bus; without one it stays the simulated tree's.
    platform::AccessibilityTree* accessibility = &desk.accessibility();
#if QUILLORY_HAVE_ATSPI
    std::unique_ptr<atspi::AtspiTree> atspiTree;
    if (real) {
        atspiTree = atspi::AtspiTree::open(real->connection(), dispatcher.mainQueue());
        if (atspiTree)
            accessibility = atspiTree.get();
        else
            std::fprintf(stderr, "Cannot reach the accessibility bus; other applications' UI is not readable\n");
    }
#endif
    if (real)
        chosen.emplace(platform::Platform{
            dispatcher,          real->eventTaps(), real->eventPoster(), real->inputState(), real->keyboardLayout(),
            *accessibility,      real->workspace(), real->screens(),    real->windowList(), real->pasteboard(),
            files,               watcher,           defaults,            bundle,             processes,
            sealer,              zipWriter,         random,
        });
#endif
    if (!chosen)
        chosen.emplace(platform::Platform{
            dispatcher,        desk.eventTaps(),  desk.eventPoster(), desk.inputState(), desk.keyboardLayout(),
            desk.accessibility(), desk.workspace(), desk.screens(),   desk.windowList(), desk.pasteboard(),
            files,             watcher,           defaults,           bundle,            processes,
            sealer,            zipWriter,         random,
        });
    platform::Platform& services = *chosen;
    AppContext app(services, {.console = printLine});

    if (args->oneShot()) {
        int status = 0;
        if (args->importFile) status = importFile(app, *args->importFile);
        if (status == 0 && args->exportFile) status = exportFile(app, *args->exportFile);
        if (status == 0 && args->list) std::fputs(macroListing(app.store().macros.get()).c_str(), stdout);
        batch->runUntilIdle();
        return status;
    }

    app.logger.rotateLogsIfNeeded(app.settings);
    // The simulated desktop keeps its own virtual clock; keep it in step with real time on the main loop.
    auto last = std::chrono::steady_clock::now();
    Timer desktopClock = dispatcher.mainQueue().repeating(std::chrono::milliseconds(10), [&] {
        const auto now = std::chrono::steady_clock::now();
        desk.loop().advance(now - last);
        last = now;
    });
#if QUILLORY_HAVE_X11
    if (glib) glib->stopOnSignals();
#endif
    if (asio) asio->stopOnSignals();
    dispatcher.mainQueue().run();
    desktopClock.invalidate();
    return 0;
}
