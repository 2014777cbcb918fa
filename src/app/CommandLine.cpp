#include "app/CommandLine.h"

#include "app/MacroListing.h"
#include "actions/SystemClickAction.h"
#include "ui/main/ContentView.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace quillory {
namespace {

std::string macroCount(std::size_t count) { return fmt::format("{} macro{}", count, count == 1 ? "" : "s"); }

std::expected<std::string, std::string> importFile(AppContext& app, const std::string& file) {
    auto macros = app.importerExporter().importFile(file, app.platform.files.read(file));
    if (!macros) return std::unexpected(macros.error());
    const auto count = macros->size();
    app.store().addMacros(std::move(*macros));
    return fmt::format("Imported {} from {}\n", macroCount(count), file);
}

std::expected<std::string, std::string> exportFile(AppContext& app, const std::string& file) {
    const auto& all = app.store().macros.get();
    if (auto written = app.importerExporter().writeExportFile(MacroImporterExporter::exportedMacros(all, all), file);
        !written)
        return std::unexpected(fmt::format("Couldn't export macros to {}: {}", file, written.error().description()));
    return fmt::format("Exported {} to {}\n", macroCount(all.size()), file);
}

std::expected<std::string, std::string> listMacros(AppContext& app, const std::string&) {
    auto& store = app.store();
    // A store made for listing alone is read one macro at a time, never whole; what that read cannot do, the load does.
    if (!store.loaded()) {
        std::string listing;
        if (store.readStoredMacros([&] { listing.clear(); },
                                   [&](const Macro& macro) { appendMacroListing(listing, macro); }))
            return listing;
        store.reload();
    }
    return macroListing(store.macros.get());
}

std::shared_ptr<Macro> macroNamed(AppContext& app, const std::string& name) {
    for (const auto& macro : app.store().macros.get())
        if (macro->name.get() == name) return macro;
    return nullptr;
}

// Hotkeys go straight to the handler: the bus waits for the main window's set-up, which a command never has.
void handleHotkeysDirectly(AppContext& app) {
    app.receiveHotkeys([&app](const KeyboardShortcutAction& command) { app.contentView().handleCommand(command); });
}

// Says how many clicks no element was found for: they replay at their place in the window, which --strict refuses.
std::string coordinateClicksNotice(const Macro& macro) {
    std::size_t count = 0;
    for (const auto& step : macro.actions.get())
        if (auto* click = dynamic_cast<const SystemClickAction*>(step.get());
            click && click->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>() && !click->elementClickTarget())
            ++count;
    if (count == 0) return {};
    return fmt::format("{} click{} kept only {} place in the window: no element was found there\n", count,
                       count == 1 ? "" : "s", count == 1 ? "its" : "their");
}

// Records through the command handler, as the hotkeys do; the double Escape or Ctrl-C stops it.
void recordMacro(AppContext& app, const std::string& name, const std::function<void(std::string_view)>& notice,
                 std::function<void(OneShotResult)> done) {
    if (app.store().isRecording.get()) return done(std::unexpected(std::string("Quillory is recording already")));
    app.store().addMacro(name);
    struct State {
        Subscription watch;
        bool started = false;
        std::function<void(OneShotResult)> done;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    const auto macroID = app.store().selectedMacro()->id();
    auto& main = app.platform.dispatcher.mainQueue();
    // The subscription keeps the state until the recording's end cancels it.
    state->watch = app.store().isRecording.publisher().subscribe([&app, &main, macroID, state](bool recording) {
        if (recording) state->started = true;
        if (recording || !state->started) return;
        state->watch.cancel();
        // The stop reduces and saves right after it clears the flag.
        main.post([&app, macroID, done = std::move(state->done)] {
            const auto& macros = app.store().macros.get();
            const auto found =
                std::find_if(macros.begin(), macros.end(), [&](const auto& m) { return m->id() == macroID; });
            if (found == macros.end()) return done(std::unexpected(std::string("The recorded macro is gone")));
            done("Recorded " + macroListing({*found}) + coordinateClicksNotice(**found));
        });
    });
    notice(fmt::format("Recording into {}: press Escape twice, or Ctrl-C, to stop", name));
    handleHotkeysDirectly(app);
    app.contentView().handleCommand(command::StartRecording{});
    if (!state->started) {
        state->watch.cancel();
        state->done(std::unexpected(std::string("Quillory could not start recording while a macro runs")));
    }
}

// Shows what finding elements is worth: every click goes to its recorded place in the window instead.
void useRecordedCoordinates(Macro& macro) {
    for (const auto& step : macro.actions.get())
        if (auto* click = dynamic_cast<SystemClickAction*>(step.get()))
            click->replaceClickTargetStrategy(ClickTargetStrategy::windowRelative());
}

void runMacro(AppContext& app, const std::string& name, const std::function<void(std::string_view)>& notice,
              std::function<void(OneShotResult)> done) {
    const auto macro = macroNamed(app, name);
    if (!macro) return done(std::unexpected(fmt::format("There is no macro named {}", name)));
    if (const auto passes = macro->repeatCount.get(); passes < 1)
        return done(std::unexpected(fmt::format("{} did not run: its repeat count is {}", name, passes)));
    if (const char* forced = std::getenv("QUILLORY_COORDINATE_CLICKS"); forced && *forced && *forced != '0') {
        notice("Clicking at the recorded coordinates instead of finding the elements");
        useRecordedCoordinates(*macro);
    }
    // Nothing to play: saying it ran would pass off a recording that kept nothing as work done.
    if (macro->actions->empty()) return done(std::unexpected(fmt::format("{} did not run: it has no steps", name)));
    handleHotkeysDirectly(app);
    // The named macro runs without being selected, and the answer comes after its last pass.
    app.contentView().handleCommand(
        command::RunMacro{macro->id()}, [name, done = std::move(done)](const ContentView::RunEnd& ended) {
            if (!ended.started) return done(std::unexpected(fmt::format("{} did not run: Quillory is busy", name)));
            if (ended.stopMessage) return done(std::unexpected(fmt::format("{} stopped: {}", name, *ended.stopMessage)));
            done(fmt::format("Ran {}\n", name));
        });
}

template <OneShotResult (*command)(AppContext&, const std::string&)>
void synchronous(AppContext& app, const std::string& value, const std::function<void(std::string_view)>&,
                 std::function<void(OneShotResult)> done) {
    done(command(app, value));
}

constexpr std::array commands{
    OneShotCommand{"--import", "FILE", "import the macros of an export file into the store", synchronous<importFile>},
    OneShotCommand{"--export", "FILE", "export every macro into FILE", synchronous<exportFile>, false, true},
    OneShotCommand{"--list", "", "print the macros and their steps", synchronous<listMacros>, false, true, true},
    OneShotCommand{"--record", "NAME", "record into a new macro NAME until Escape is pressed twice", recordMacro, true},
    OneShotCommand{"--run", "NAME", "run the macro NAME; exits 1 when it stops before its end", runMacro, true},
};

void print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

} // namespace

std::span<const OneShotCommand> oneShotCommands() { return commands; }

std::string usageText() {
    std::string text = "usage: Quillory [--desktop FILE]";
    for (const auto& command : commands)
        text += command.valueName.empty() ? fmt::format(" [{}]", command.option)
                                          : fmt::format(" [{} {}]", command.option, command.valueName);
    text += " [isAutoLaunched] [URL | FILE ...]\n";
    const auto line = [&](std::string_view option, std::string_view summary) {
        text += fmt::format("  {:<15} {}\n", option, summary);
    };
    line("--desktop FILE", "run on the simulated desktop that FILE describes");
    for (const auto& command : commands)
        line(command.valueName.empty() ? std::string(command.option)
                                       : fmt::format("{} {}", command.option, command.valueName),
             command.summary);
    line("--help", "print this text");
    text += "With none of";
    for (std::size_t i = 0; i < commands.size(); ++i)
        text += fmt::format("{} {}", i == 0 ? "" : i + 1 == commands.size() ? " and" : ",", commands[i].option);
    text += ", Quillory is the program a user runs:\n"
            "on a desktop (DISPLAY set) it puts its icon in the tray, whose menu has every command, and opens its\n"
            "main window (onboarding on the first launch); it runs until it is quit from the tray or stopped\n"
            "(Ctrl-C, SIGTERM). Only one runs per session: starting Quillory again shows the running one's main\n"
            "window, and a start with quillory:// URLs or exported .quillory files hands them to it.\n"
            "isAutoLaunched (as the login item starts it) keeps the main window closed. Without a display the\n"
            "one-shot commands above still work, and Quillory runs on the simulated desktop.\n"
            "QUILLORY_HOME=FOLDER keeps every file Quillory reads or writes under FOLDER.\n";
    return text;
}

std::expected<CommandLine, std::string> parseCommandLine(std::span<const char* const> arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const auto value = [&](std::string_view option,
                               std::string_view name) -> std::expected<std::string, std::string> {
            if (i + 1 >= arguments.size()) return std::unexpected(fmt::format("{} needs a {}", option, name));
            return std::string(arguments[++i]);
        };
        if (argument == "--help" || argument == "-h") {
            line.help = true;
            continue;
        }
        // The login item starts the program with this word.
        if (argument == "isAutoLaunched") continue;
        if (argument == "--desktop") {
            auto file = value(argument, "FILE");
            if (!file) return std::unexpected(file.error());
            line.desktop = std::move(*file);
            continue;
        }
        // Anything not an option is a URL or a file for the program to open.
        if (!argument.empty() && argument[0] != '-') {
            line.opened.emplace_back(argument);
            continue;
        }
        const auto* command = std::find_if(commands.begin(), commands.end(),
                                           [&](const OneShotCommand& c) { return c.option == argument; });
        if (command == commands.end()) return std::unexpected(fmt::format("unknown option {}", argument));
        std::string given;
        if (!command->valueName.empty()) {
            auto taken = value(argument, command->valueName);
            if (!taken) return std::unexpected(taken.error());
            given = std::move(*taken);
        }
        line.oneShots.push_back({command, std::move(given)});
    }
    if (!line.opened.empty() && !line.oneShots.empty())
        return std::unexpected(fmt::format("{} is no option; URLs and files are opened only without a command",
                                           line.opened.front()));
    return line;
}

std::vector<std::string> openedURLs(const std::vector<std::string>& opened, const std::filesystem::path& workingFolder) {
    std::vector<std::string> urls;
    for (const auto& word : opened) {
        if (const auto url = boost::urls::parse_uri(word); url && url->has_scheme()) {
            urls.push_back(word);
            continue;
        }
        boost::urls::url file;
        file.set_scheme("file");
        file.set_host("");
        file.set_path((workingFolder / word).lexically_normal().generic_string());
        urls.emplace_back(file.buffer());
    }
    return urls;
}

ProgramParts partsFor(const std::vector<CommandLine::Request>& requests) {
    if (requests.empty()) return {};
    const auto all = [&](auto test) { return std::ranges::all_of(requests, [&](const auto& r) { return test(*r.command); }); };
    return {.storeOnly = all([](const OneShotCommand& c) { return !c.usesDesktop; }),
            .readsStoreOnly = all([](const OneShotCommand& c) { return c.readsOnly; }),
            .storeUnloaded = all([](const OneShotCommand& c) { return c.readsMacrosItself; })};
}

std::optional<std::string> storeInUse(AppContext& app, const std::vector<CommandLine::Request>& requests) {
    if (app.storeLockFailure() != platform::IoError::locked || partsFor(requests).readsStoreOnly) return std::nullopt;
    // Until a running program can take the work over, the user runs the command again once the other has ended.
    return fmt::format("Another Quillory is using the store in {}; try again once it has ended",
                       app.store().storeFile().storeDirectoryURL().string());
}

void interruptOneShots(AppContext& app) {
    // A store command has nothing to stop.
    if (!app.hasContentView()) return;
    app.contentView().handleCommand(command::Abort{});
    app.contentView().handleCommand(command::StopRecording{});
}

namespace {

struct OneShotRun {
    AppContext& app;
    std::vector<CommandLine::Request> requests;
    std::FILE* out;
    std::FILE* err;
    std::function<void(int)> done;
    std::vector<std::string> results;
};

void finishOneShots(const std::shared_ptr<OneShotRun>& run, int status);

void runOneShotFrom(const std::shared_ptr<OneShotRun>& run, std::size_t index) {
    if (index == run->requests.size()) return finishOneShots(run, 0);
    const auto& request = run->requests[index];
    const auto notice = [err = run->err](std::string_view line) {
        print(err, std::string(line) + "\n");
        std::fflush(err);
    };
    // Commands that finish at once must not nest the next one inside their own call.
    auto called = std::make_shared<bool>(false);
    request.command->run(run->app, request.value, notice, [run, index, called](OneShotResult result) {
        if (std::exchange(*called, true)) return;
        if (!result) {
            print(run->err, result.error() + "\n");
            return finishOneShots(run, 1);
        }
        run->results.push_back(std::move(*result));
        run->app.platform.dispatcher.mainQueue().post([run, index] { runOneShotFrom(run, index + 1); });
    });
}

void finishOneShots(const std::shared_ptr<OneShotRun>& run, int status) {
    auto& app = run->app;
    // What a command did is only done once the store holds it.
    const auto folder = app.store().storeFile().storeDirectoryURL().string();
    app.store().storeFile().afterPendingSaves([run, status, folder](std::optional<StoreSaveFailure> failure) {
        if (failure) {
            print(run->err, fmt::format("Couldn't save the store in {}: {}\n", folder, failure->description()));
            run->done(1);
            return;
        }
        for (const auto& text : run->results) print(run->out, text);
        std::fflush(run->out);
        run->done(status);
    });
}

} // namespace

void runOneShots(AppContext& app, const std::vector<CommandLine::Request>& requests, std::FILE* out, std::FILE* err,
                 std::function<void(int)> done) {
    runOneShotFrom(std::make_shared<OneShotRun>(OneShotRun{app, requests, out, err, std::move(done), {}}), 0);
}

} // namespace quillory
