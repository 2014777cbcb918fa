#include "app/CommandLine.h"

#include "app/MacroListing.h"

#include <fmt/format.h>

#include <array>
#include <memory>

namespace quillory {
namespace {

std::string macroCount(std::size_t count) { return fmt::format("{} macro{}", count, count == 1 ? "" : "s"); }

std::expected<std::string, std::string> importFile(AppContext& app, const std::string& file) {
    auto bytes = app.platform.files.read(file);
    if (!bytes) return std::unexpected(fmt::format("Cannot read {}: {}", file, platform::description(bytes.error())));
    auto macros = app.importerExporter().importMacros(*bytes);
    if (!macros) {
        // Without the key no file opens, and that is not the file's fault.
        if (macros.error().is<SealedDataError>() &&
            std::get<SealedDataError>(macros.error().reason) == SealedDataError::keyUnavailable)
            return std::unexpected(fmt::format("Cannot import {}: {}", file, macros.error().description()));
        return std::unexpected(fmt::format("{} is not a Quillory export file, or it is damaged", file));
    }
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
    return macroListing(app.store().macros.get());
}

constexpr std::array commands{
    OneShotCommand{"--import", "FILE", "import the macros of an export file into the store", importFile},
    OneShotCommand{"--export", "FILE", "export every macro into FILE", exportFile},
    OneShotCommand{"--list", "", "print the macros and their steps", listMacros},
};

void print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

} // namespace

std::span<const OneShotCommand> oneShotCommands() { return commands; }

std::string usageText() {
    std::string text = "usage: Quillory [--desktop FILE]";
    for (const auto& command : commands)
        text += command.valueName.empty() ? fmt::format(" [{}]", command.option)
                                          : fmt::format(" [{} {}]", command.option, command.valueName);
    text += " [isAutoLaunched]\n";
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
    text += ", Quillory runs until it is stopped (Ctrl-C).\n"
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
    return line;
}

void runOneShots(AppContext& app, const std::vector<CommandLine::Request>& requests, std::FILE* out, std::FILE* err,
                 std::function<void(int)> done) {
    auto results = std::make_shared<std::vector<std::string>>();
    int status = 0;
    for (const auto& request : requests) {
        auto result = request.command->run(app, request.value);
        if (!result) {
            print(err, result.error() + "\n");
            status = 1;
            break;
        }
        results->push_back(std::move(*result));
    }
    // What a command did is only done once the store holds it.
    const auto folder = app.store().storeFile().storeDirectoryURL().string();
    app.store().storeFile().afterPendingSaves(
        [results, status, folder, out, err, done = std::move(done)](std::optional<StoreSaveFailure> failure) {
            if (failure) {
                print(err, fmt::format("Couldn't save the store in {}: {}\n", folder, failure->description()));
                done(1);
                return;
            }
            for (const auto& text : *results) print(out, text);
            std::fflush(out);
            done(status);
        });
}

} // namespace quillory
