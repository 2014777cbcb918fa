#include "store/Logger.h"

#include "core/LocaleSettings.h"
#include "store/UserSettings.h"

#include <algorithm>

namespace quillory {

using platform::FileMode;
using platform::KnownFolder;
using platform::Path;

namespace {

constexpr std::string_view logFileName = "logfile.log";
constexpr std::string_view reducerLogsFolderName = "event-reducer-logs";
constexpr std::string_view rotationArchiveName = "log-rotation-archive.zip";
constexpr std::string_view temporaryZipFolderName = "quillory-logs";
constexpr std::string_view hostLogResource = "host-dist/host/native_message_host_logfile.txt";
constexpr std::size_t longestMacroNamePart = 100;

std::span<const std::uint8_t> utf8Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps a macro name from steering the run folder's path: separators, NUL and control
// characters become "_", and the name is cut to a bounded number of characters.
std::string pathSafeName(std::string_view name) {
    std::string result;
    std::size_t characters = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Characters are counted by their first byte, so a cut never splits one; bytes are
        // checked one by one, so a malformed sequence cannot carry a separator through.
        if ((byte & 0xC0) != 0x80 && ++characters > longestMacroNamePart) break;
        result += (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') ? '_' : c;
    }
    return result;
}

bool isSinglePathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

Logger::Logger(Services services) : services_(std::move(services)) {
    shortVersion_ = services_.bundle.infoString(platform::infoKey::shortVersion).value_or("");
    build_ = services_.bundle.infoString(platform::infoKey::buildVersion).value_or("");
}

Path Logger::logsFolder() const { return services_.files.knownFolder(KnownFolder::appState); }
Path Logger::logFilePath() const { return logsFolder() / logFileName; }
Path Logger::reducerLogsFolder() const { return logsFolder() / reducerLogsFolderName; }
Path Logger::rotationArchivePath() const { return logsFolder() / rotationArchiveName; }

std::string Logger::formatNow(const char* pattern) const {
    return services_.locale.format(services_.clock.wallNow(), pattern);
}

std::string Logger::stampedLine(std::string_view message) const {
    std::string line = "[";
    line += formatNow("MM-dd-yyyy HH:mm:ss.SSS");
    line += ", v";
    line += shortVersion_;
    line += ", build #";
    line += build_;
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

// Logging never fails towards its caller, with or without a console.
void Logger::echo(std::string_view text) const {
    if (services_.console) services_.console(text);
}

void Logger::openLogFileLocked() {
    auto& files = services_.files;
    const Path path = logFilePath();
    (void)files.createDirectories(logsFolder());
    if (!files.exists(path)) {
        echo("creating " + path.string());
        (void)files.write(path, {}, FileMode::ownerOnly);
    }
    if (!files.isDirectory(reducerLogsFolder())) (void)files.createDirectories(reducerLogsFolder());
    echo("Event reducer logs at " + reducerLogsFolder().string() + "\n");
    opened_ = true;
    writtenSinceOpen_ = 0;
}

void Logger::ensureOpenLocked() {
    if (!opened_) openLogFileLocked();
}

void Logger::appendLocked(std::string_view message, bool alsoPrint) {
    ensureOpenLocked();
    const std::string line = stampedLine(message);
    if (!rotatingForSize_ && !full_ && writtenSinceOpen_ + line.size() > services_.rotationSize) {
        rotatingForSize_ = true;
        if (!rotateLocked()) {
            full_ = true;
            const std::string notice = "The log is full and could not be archived; later lines are dropped";
            (void)services_.files.append(logFilePath(), utf8Bytes(stampedLine(notice)), FileMode::ownerOnly);
            echo(notice);
        }
        rotatingForSize_ = false;
    }
    if (full_) {
        ++droppedLines_;
    } else {
        // A line that cannot be written is dropped; the console echo still happens.
        if (services_.files.append(logFilePath(), utf8Bytes(line), FileMode::ownerOnly)) writtenSinceOpen_ += line.size();
    }
    if (alsoPrint) echo(message);
}

Logger::~Logger() {
    std::lock_guard lock(mutex_);
    if (droppedLines_ == 0) return;
    const std::string notice = std::to_string(droppedLines_) + " log lines were dropped because the log was full";
    (void)services_.files.append(logFilePath(), utf8Bytes(stampedLine(notice)), FileMode::ownerOnly);
}

void Logger::log(std::string_view message, bool alsoPrint) {
    std::lock_guard lock(mutex_);
    appendLocked(message, alsoPrint);
}

std::string Logger::reducerRunFolderName(std::string_view macroName) const {
    return formatNow("yyyy-MM-dd HH:mm:ss.SSSS") + " - " + pathSafeName(macroName);
}

void Logger::writeStageFile(std::string_view text, std::string_view stage, std::string_view runFolder) {
    std::lock_guard lock(mutex_);
    const std::string fileName = std::string(stage) + ".log";
    const Path folder = reducerLogsFolder() / std::string(runFolder);
    if (!isSinglePathComponent(runFolder) || !isSinglePathComponent(fileName) ||
        folder.parent_path() != reducerLogsFolder()) {
        appendLocked("Refused a stage log whose name leaves its folder", false);
        return;
    }
    if (!services_.files.isDirectory(folder)) (void)services_.files.createDirectories(folder);
    (void)services_.files.writeAtomically(folder / fileName, utf8Bytes(text), FileMode::ownerOnly);
}

bool Logger::zipLogsLocked(const Path& destination) {
    auto& files = services_.files;
    const Path staging = logsFolder() / temporaryZipFolderName;
    // A folder left behind by an interrupted run would otherwise block every copy below.
    (void)files.removeAll(staging);
    (void)files.createDirectories(staging);
    if (auto hostLog = services_.bundle.resource(hostLogResource, ""))
        (void)files.copy(*hostLog, staging / "native_message_host_logfile.txt");
    (void)files.copy(logFilePath(), staging / logFileName);
    (void)files.copy(reducerLogsFolder(), staging / reducerLogsFolderName);

    auto written = services_.zipWriter.write(destination, {{staging, std::string(temporaryZipFolderName)}},
                                             FileMode::ownerOnly);
    if (!written) {
        const std::string message = "got error zipping: " + std::string(platform::name(written.error()));
        appendLocked(message, true);
        if (services_.sendCrashReport &&
            platform::boolean(services_.defaults, settingsKey::isCrashReportingEnabled).value_or(false))
            services_.sendCrashReport(message);
    }
    (void)files.removeAll(staging);
    return written.has_value();
}

bool Logger::zipLogs(const Path& destination) {
    std::lock_guard lock(mutex_);
    return zipLogsLocked(destination);
}

void Logger::rotateLogsIfNeeded(UserSettings& settings) {
    const auto now = services_.clock.wallNow();
    const auto last = settings.logsLastRotatedAt();
    if (!last) {
        settings.setLogsLastRotatedAt(now);
        return;
    }
    if (!(*last < now - rotationPeriod)) return;

    {
        // Held from the copy to the fresh file, so no line can land between them and be lost.
        std::lock_guard lock(mutex_);
        if (!rotateLocked()) return;
    }
    settings.setLogsLastRotatedAt(services_.clock.wallNow());
}

bool Logger::rotateLocked() {
    auto& files = services_.files;
    // The archive is replaced atomically, so the previous one stays until the new one is whole; and logs that
    // could not be archived are kept, with the rotation tried again at the next launch.
    if (!zipLogsLocked(rotationArchivePath())) return false;
    if (files.exists(logFilePath())) (void)files.remove(logFilePath());
    if (files.exists(reducerLogsFolder())) (void)files.removeAll(reducerLogsFolder());
    openLogFileLocked();
    return true;
}

void Logger::exportLogArchive() {
    const Path documents = services_.files.knownFolder(KnownFolder::documents);
    (void)services_.files.createDirectories(documents);
    const Path destination = documents / ("quillory-log-export-" + formatNow("y-MM-dd_H-m-ss-SSSS") + ".zip");
    if (zipLogs(destination) && services_.revealInFileViewer) services_.revealInFileViewer(destination);
}

} // namespace quillory
