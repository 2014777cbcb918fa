#pragma once

#include "core/Clock.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/UserDefaults.h"
#include "platform/ZipWriter.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class LocaleSettings;
class UserSettings;

// The program's one text log, the event reducer's per-stage logs, their rotation and export.
// Callers pass finished messages; anything secret is redacted by the caller before it gets here.
class Logger final : public LogSink {
public:
    // Log-rotation period: 14 days.
    static constexpr std::chrono::seconds rotationPeriod{1'209'600};

    struct Services {
        platform::FileSystem& files;
        platform::UserDefaults& defaults;
        const platform::Bundle& bundle;
        platform::ZipWriter& zipWriter;
        const Clock& clock;
        const LocaleSettings& locale;
        // One line of standard output; the logger passes the text without its line feed.
        std::function<void(std::string_view)> console;
        // Only called when the user allowed crash reporting.
        std::function<void(const std::string&)> sendCrashReport = {};
        std::function<void(const platform::Path&)> revealInFileViewer = {};
        // Once this process has written this much to `logfile.log`, the logs are rotated as at a start-up that is
        // due, so that no flood of lines can fill the disk; the file stays below twice this size.
        std::uint64_t rotationSize = 16 * 1024 * 1024;
    };

    explicit Logger(Services services);
    // Says how many lines were dropped, if the log filled up and could not be rotated.
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Callable from any thread; lines from concurrent callers never interleave and keep their order.
    void log(std::string_view message, bool alsoPrint = false) override;

    std::string reducerRunFolderName(std::string_view macroName) const;

    // Items are events or actions (values or pointers) with a `description()`.
    template <class Items>
    void logReducerEvents(const Items& events, std::string_view stage, std::string_view runFolder) {
        writeStageFile(joinedDescriptions(events), stage, runFolder);
    }
    template <class Groups>
    void logReducerEventGroups(const Groups& groups, std::string_view stage, std::string_view runFolder) {
        std::string text;
        bool first = true;
        for (const auto& group : groups) {
            if (!first) text += "\n\n";
            first = false;
            text += joinedDescriptions(group);
        }
        writeStageFile(text, stage, runFolder);
    }
    template <class Items>
    void logReducerActions(const Items& actions, std::string_view stage, std::string_view runFolder) {
        writeStageFile(joinedDescriptions(actions), stage, runFolder);
    }

    // Once per launch, on the main thread.
    void rotateLogsIfNeeded(UserSettings& settings);
    // True when the archive was written.
    bool zipLogs(const platform::Path& destination);
    // Zips the logs into the user's Documents folder and reveals the archive when it was written.
    void exportLogArchive();

    platform::Path logsFolder() const;
    platform::Path logFilePath() const;
    platform::Path reducerLogsFolder() const;
    platform::Path rotationArchivePath() const;

private:
    template <class Items>
    static std::string joinedDescriptions(const Items& items) {
        std::string text;
        bool first = true;
        for (const auto& item : items) {
            if (!first) text += '\n';
            first = false;
            if constexpr (requires { item->description(); })
                text += item->description();
            else
                text += item.description();
        }
        return text;
    }

    void writeStageFile(std::string_view text, std::string_view stage, std::string_view runFolder);
    std::string formatNow(const char* pattern) const;
    std::string stampedLine(std::string_view message) const;
    void echo(std::string_view text) const;

    // The caller holds mutex_.
    void openLogFileLocked();
    void ensureOpenLocked();
    void appendLocked(std::string_view message, bool alsoPrint);
    bool zipLogsLocked(const platform::Path& destination);
    // The rotation's own steps; false, with the logs left in place, when they could not be archived.
    bool rotateLocked();

    Services services_;
    std::string shortVersion_;
    std::string build_;
    // Guards every write to the log files and the swap to a fresh log at rotation.
    std::mutex mutex_;
    bool opened_ = false;
    // Bytes this process wrote to `logfile.log` since it was opened.
    std::uint64_t writtenSinceOpen_ = 0;
    bool rotatingForSize_ = false;
    // Set when a rotation for size failed: lines are then dropped and counted.
    bool full_ = false;
    std::uint64_t droppedLines_ = 0;
};

} // namespace quillory
