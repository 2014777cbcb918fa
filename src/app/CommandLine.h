#pragma once

#include "app/AppContext.h"

#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The text to print once the store's saves are written, or why the command failed.
using OneShotResult = std::expected<std::string, std::string>;

// A command that does one thing and ends: the result goes to standard output, a failure's reason to standard
// error. A new command is one more row of `oneShotCommands`.
struct OneShotCommand {
    std::string_view option;     // "--import"
    std::string_view valueName;  // "FILE"; empty when the option takes no value
    std::string_view summary;
    // Runs on the main queue; `notice` takes a line for the user while the command works. `done` runs once.
    void (*run)(AppContext& app, const std::string& value, const std::function<void(std::string_view)>& notice,
                std::function<void(OneShotResult)> done);
    // Works with the user's applications, so it runs on the real desktop when there is one.
    bool usesDesktop = false;
    // Never changes the store, so it reads it even while another process holds it.
    bool readsOnly = false;
    // Reads the stored macros itself, so the store need not load them first.
    bool readsMacrosItself = false;
};

std::span<const OneShotCommand> oneShotCommands();

// What Ctrl-C does to a one-shot command: the same as the double Escape, which stops a recording or a run.
void interruptOneShots(AppContext& app);

struct CommandLine {
    struct Request {
        const OneShotCommand* command;
        std::string value;
    };
    std::optional<std::string> desktop;
    // In the order given.
    std::vector<Request> oneShots;
    // URLs and files for the running program to open, in the order given (not with a one-shot command).
    std::vector<std::string> opened;
    bool help = false;
};

// What `--help` prints.
std::string usageText();

// The arguments after the program's name. A failure names the option at fault.
std::expected<CommandLine, std::string> parseCommandLine(std::span<const char* const> arguments);

// The opened words as URLs, as a later start hands them over: a file named by its path, relative to
// `workingFolder` or absolute, becomes its file URL; a word with a URL scheme stays as it is.
std::vector<std::string> openedURLs(const std::vector<std::string>& opened, const std::filesystem::path& workingFolder);

// The parts of the program these requests use; no request at all is the long-running program, which uses all.
struct ProgramParts {
    bool storeOnly = false;       // no request works with the desktop
    bool readsStoreOnly = false;  // every request only reads the store
    bool storeUnloaded = false;   // every request reads the stored macros itself
};
ProgramParts partsFor(const std::vector<CommandLine::Request>& requests);

// Why the program must not start, when another process holds the store these requests would change.
std::optional<std::string> storeInUse(AppContext& app, const std::vector<CommandLine::Request>& requests);

// Runs the requests in order, stopping at the first that fails, then waits for the store's saves. Prints the
// results to `out` only when the saves were written, reasons to `err`; `done` gets the exit status.
void runOneShots(AppContext& app, const std::vector<CommandLine::Request>& requests, std::FILE* out, std::FILE* err,
                 std::function<void(int)> done);

} // namespace quillory
