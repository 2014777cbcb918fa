#include "store/Logger.h"

#include "core/LocaleSettings.h"
#include "platform/posix/MinizipZipWriter.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimBundle.h"
#include "store/UserSettings.h"

#include "platform/posix/testing/UnzipTesting.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using posix::unzip;
using platform::Path;

// Wall time set by the test; safe to read from the writer threads.
class FixedClock final : public Clock {
public:
    explicit FixedClock(SystemTime t) : now_(t.time_since_epoch().count()) {}
    void set(SystemTime t) { now_ = t.time_since_epoch().count(); }
    SystemTime wallNow() const override { return SystemTime(SystemTime::duration(now_.load())); }
    MonotonicTime monotonicNow() const override { return {}; }

private:
    std::atomic<SystemTime::rep> now_;
};

class FailingZipWriter final : public platform::ZipWriter {
public:
    std::expected<void, platform::IoError> write(const Path&, std::vector<platform::ZipEntry>, platform::FileMode) override {
        return std::unexpected(platform::IoError::noSpace);
    }
};

struct Described {
    std::string text;
    std::string description() const { return text; }
};

// 2024-03-07 14:05:09.123 UTC
const SystemTime march7 = SystemTime(std::chrono::sys_days{std::chrono::year{2024} / 3 / 7}.time_since_epoch()) +
                          14h + 5min + 9s + 123ms;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct LoggerTest : ::testing::Test {
    void SetUp() override {
        files = std::make_unique<posix::PosixFileSystem>(platform::KnownFolders::underHome(root));
        zipper = std::make_unique<posix::MinizipZipWriter>(*files);
        sim::SimBundleContents contents;
        contents.bundlePath = root / "Quillory.app";
        contents.info = {{"CFBundleShortVersionString", "2.3.1"}, {"CFBundleVersion", "145"}};
        contents.resources = {"host-dist/host/native_message_host_logfile.txt"};
        bundle = std::make_unique<sim::SimBundle>(contents);
    }

    std::unique_ptr<Logger> makeLogger(platform::ZipWriter* zip = nullptr, std::uint64_t rotationSize = 16 << 20) {
        return std::make_unique<Logger>(Logger::Services{
            .files = *files,
            .defaults = defaults,
            .bundle = *bundle,
            .zipWriter = zip ? *zip : *zipper,
            .clock = clock,
            .locale = locale,
            .console = [this](std::string_view line) {
                std::lock_guard lock(consoleMutex);
                console.emplace_back(line);
            },
            .sendCrashReport = [this](const std::string& message) { crashReports.push_back(message); },
            .revealInFileViewer = [this](const Path& path) { revealed.push_back(path); },
            .rotationSize = rotationSize,
        });
    }

    std::string read(const Path& path) {
        auto bytes = files->read(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
    }
    std::set<std::string> folderNames(const Path& path) {
        auto names = files->list(path);
        return names ? std::set<std::string>(names->begin(), names->end()) : std::set<std::string>{"<missing>"};
    }

    testing::TemporaryFolder temporaryFolder{"quillory-logger-"};
    Path root = temporaryFolder.path();
    std::unique_ptr<posix::PosixFileSystem> files;
    std::unique_ptr<posix::MinizipZipWriter> zipper;
    std::unique_ptr<sim::SimBundle> bundle;
    sim::InMemoryUserDefaults defaults;
    FixedClock clock{march7};
    LocaleSettings locale{{"en_US", "gregorian", "UTC"}};
    std::mutex consoleMutex;
    std::vector<std::string> console;
    std::vector<std::string> crashReports;
    std::vector<Path> revealed;
};

TEST_F(LoggerTest, firstLineIsStampedAndEchoedWithoutTheStamp) {
    auto logger = makeLogger();
    logger->log("Bad permissions!", true);
    clock.set(march7 + 1s);
    logger->log("second\nline", false);

    EXPECT_EQ(read(logger->logFilePath()), "[03-07-2024 14:05:09.123, v2.3.1, build #145] Bad permissions!\n"
                                           "[03-07-2024 14:05:10.123, v2.3.1, build #145] second\nline\n");
    EXPECT_EQ(console, (std::vector<std::string>{"creating " + logger->logFilePath().string(),
                                                 "Event reducer logs at " + logger->reducerLogsFolder().string() + "\n",
                                                 "Bad permissions!"}));
    struct stat info {};
    ASSERT_EQ(::stat(logger->logFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(files->isDirectory(logger->reducerLogsFolder()));
}

TEST_F(LoggerTest, withoutAConsoleEchoedLinesAreStillWritten) {
    Logger logger({.files = *files, .defaults = defaults, .bundle = *bundle, .zipWriter = *zipper, .clock = clock,
                   .locale = locale, .console = {}});
    logger.log("echoed", true);
    EXPECT_EQ(read(logger.logFilePath()), "[03-07-2024 14:05:09.123, v2.3.1, build #145] echoed\n");
}

TEST_F(LoggerTest, stageFilesJoinDescriptionsAndKeepTheirFolder) {
    auto logger = makeLogger();
    const std::string runFolder = logger->reducerRunFolderName("Scratch");
    EXPECT_EQ(runFolder, "2024-03-07 14:05:09.1230 - Scratch");

    logger->logReducerEvents(std::vector<Described>{{"a"}, {"b"}}, "1-events", runFolder);
    // Stage files alone never open the main log.
    EXPECT_FALSE(files->exists(logger->logFilePath()));
    EXPECT_TRUE(console.empty());
    logger->logReducerEvents(std::vector<Described>{{"only"}}, "1-events", runFolder);
    auto shared = std::make_shared<Described>(Described{"step"});
    logger->logReducerActions(std::vector{shared, shared}, "10-actions", runFolder);
    logger->logReducerEventGroups(std::vector<std::vector<Described>>{{{"x"}, {"y"}}, {}, {{"z"}}}, "7-grouped-events", runFolder);
    const Path folder = logger->reducerLogsFolder() / runFolder;
    EXPECT_EQ(read(folder / "1-events.log"), "only");
    EXPECT_EQ(read(folder / "10-actions.log"), "step\nstep");
    EXPECT_EQ(read(folder / "7-grouped-events.log"), "x\ny\n\n\n\nz");

    const std::string hostile = logger->reducerRunFolderName("../../x/y\\z\x01");
    EXPECT_EQ(hostile, "2024-03-07 14:05:09.1230 - .._.._x_y_z_");
    EXPECT_EQ(logger->reducerRunFolderName("\xC0/x\xE2\x82\xAC"), "2024-03-07 14:05:09.1230 - \xC0_x\xE2\x82\xAC");
    logger->logReducerEvents(std::vector<Described>{{"e"}}, "1-events", hostile);
    EXPECT_EQ(folderNames(logger->reducerLogsFolder()), (std::set<std::string>{runFolder, hostile}));
    EXPECT_EQ(logger->reducerRunFolderName(std::string(300, 'n')).size(), runFolder.size() - 7 + 100);
    std::string euros;
    for (int i = 0; i < 150; ++i) euros += "\xE2\x82\xAC";
    EXPECT_EQ(logger->reducerRunFolderName(euros).size(), runFolder.size() - 7 + 300);

    // A caller that hands over a name of its own making is refused and the refusal logged once.
    logger->logReducerEvents(std::vector<Described>{{"e"}}, "1-events", "..");
    logger->logReducerEvents(std::vector<Described>{{"e"}}, "../escape", runFolder);
    EXPECT_EQ(folderNames(logger->reducerLogsFolder()), (std::set<std::string>{runFolder, hostile}));
    EXPECT_FALSE(files->exists(logger->logsFolder() / "escape.log"));
    EXPECT_EQ(lines(read(logger->logFilePath())).size(), 2u);
}

TEST_F(LoggerTest, rotatesOnlyWhenMoreThanFourteenDaysHavePassed) {
    struct Case {
        const char* name;
        std::optional<Duration> since;
        bool rotates;
    };
    for (const Case& c : {Case{"absent", std::nullopt, false}, Case{"13 days", 13 * 24h, false},
                          Case{"exactly 14 days", Duration(Logger::rotationPeriod), false},
                          Case{"15 days", 15 * 24h, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root / ".local");
        UserSettings settings{defaults, *files};
        settings.setLogsLastRotatedAt(c.since ? std::optional(march7 - *c.since) : std::nullopt);
        auto logger = makeLogger();
        logger->log("before rotation");
        logger->rotateLogsIfNeeded(settings);

        EXPECT_EQ(files->exists(logger->rotationArchivePath()), c.rotates);
        EXPECT_EQ(read(logger->logFilePath()).empty(), c.rotates);
        const bool stamped = !c.since || c.rotates;
        EXPECT_EQ(settings.logsLastRotatedAt(), stamped ? std::optional(march7) : std::optional(march7 - *c.since));
    }
}

TEST_F(LoggerTest, rotationArchivesEverythingAndStartsAfresh) {
    ASSERT_TRUE(files->createDirectories(bundle->resourcesDir() / "host-dist" / "host"));
    ASSERT_TRUE(files->write(bundle->resourcesDir() / "host-dist/host/native_message_host_logfile.txt",
                             std::vector<std::uint8_t>{'h', '\n'}));
    UserSettings settings{defaults, *files};
    settings.setLogsLastRotatedAt(march7 - 15 * 24h);
    auto logger = makeLogger();
    logger->log("old line");
    const auto runFolder = logger->reducerRunFolderName("Scratch");
    logger->logReducerEvents(std::vector<Described>{{"e"}}, "1-events", runFolder);
    ASSERT_TRUE(files->write(logger->rotationArchivePath(), std::vector<std::uint8_t>{'o', 'l', 'd'}));

    logger->rotateLogsIfNeeded(settings);
    const auto listing = unzip({"-l", logger->rotationArchivePath().string()});
    for (const std::string& entry : std::vector<std::string>{"quillory-logs/", "quillory-logs/native_message_host_logfile.txt",
                                    "quillory-logs/logfile.log", "quillory-logs/event-reducer-logs/",
                                    "quillory-logs/event-reducer-logs/" + runFolder + "/1-events.log"})
        EXPECT_NE(listing.find(entry + "\n"), std::string::npos) << entry << "\n" << listing;
    EXPECT_NE(unzip({"-p", logger->rotationArchivePath().string(), "quillory-logs/logfile.log"}).find("old line"),
              std::string::npos);
    EXPECT_FALSE(files->exists(logger->logsFolder() / "quillory-logs"));
    EXPECT_EQ(folderNames(logger->reducerLogsFolder()), std::set<std::string>{});

    logger->log("new line");
    EXPECT_EQ(lines(read(logger->logFilePath())).size(), 1u);
    const auto archived = read(logger->rotationArchivePath());
    logger->rotateLogsIfNeeded(settings);
    EXPECT_EQ(read(logger->rotationArchivePath()), archived);
}

TEST_F(LoggerTest, aRotationWhoseArchiveFailsKeepsTheLogsAndTheOldArchive) {
    UserSettings settings{defaults, *files};
    const auto lastRotation = march7 - 15 * 24h;
    settings.setLogsLastRotatedAt(lastRotation);
    FailingZipWriter failing;
    auto logger = makeLogger(&failing);
    logger->log("kept line");
    ASSERT_TRUE(files->write(logger->rotationArchivePath(), std::vector<std::uint8_t>{'o', 'l', 'd'}));

    logger->rotateLogsIfNeeded(settings);
    EXPECT_EQ(read(logger->rotationArchivePath()), "old");
    EXPECT_NE(read(logger->logFilePath()).find("kept line"), std::string::npos);
    EXPECT_EQ(settings.logsLastRotatedAt(), lastRotation);
}

TEST_F(LoggerTest, zippingWithoutTheHostLogAndAFailedZip) {
    auto logger = makeLogger();
    // Zipping before the first line archives what exists and opens no log.
    const Path early = root / "early.zip";
    ASSERT_TRUE(logger->zipLogs(early));
    EXPECT_EQ(unzip({"-l", early.string()}).find("logfile.log"), std::string::npos);
    EXPECT_FALSE(files->exists(logger->logFilePath()));
    EXPECT_TRUE(console.empty());

    logger->log("line");
    const Path archive = root / "plain.zip";
    ASSERT_TRUE(logger->zipLogs(archive));
    const auto listing = unzip({"-l", archive.string()});
    EXPECT_EQ(listing.find("native_message_host"), std::string::npos);
    EXPECT_NE(listing.find("quillory-logs/logfile.log\n"), std::string::npos) << listing;

    FailingZipWriter failing;
    auto failingLogger = makeLogger(&failing);
    EXPECT_FALSE(failingLogger->zipLogs(root / "never.zip"));
    defaults.set(settingsKey::isCrashReportingEnabled, true);
    failingLogger->exportLogArchive();
    EXPECT_EQ(console.back(), "got error zipping: noSpace");
    EXPECT_EQ(crashReports, std::vector<std::string>{"got error zipping: noSpace"});
    EXPECT_TRUE(revealed.empty());
    EXPECT_FALSE(files->exists(logger->logsFolder() / "quillory-logs"));
}

TEST_F(LoggerTest, exportGoesToDocumentsAndIsRevealed) {
    auto logger = makeLogger();
    logger->log("line");
    logger->exportLogArchive();
    const Path expected = files->knownFolder(platform::KnownFolder::documents) / "quillory-log-export-2024-03-07_14-5-09-1230.zip";
    EXPECT_TRUE(files->exists(expected));
    EXPECT_EQ(revealed, std::vector<Path>{expected});
}

TEST_F(LoggerTest, concurrentWritersLoseAndTearNoLineDuringRotation) {
    UserSettings settings{defaults, *files};
    settings.setLogsLastRotatedAt(march7 - 15 * 24h);
    auto logger = makeLogger();
    constexpr int threads = 8;
    constexpr int perThread = 1000;
    std::atomic<int> started{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < perThread; ++i) logger->log("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    while (started < threads) std::this_thread::yield();
    logger->rotateLogsIfNeeded(settings);
    for (auto& writer : writers) writer.join();

    const std::string prefix = "[03-07-2024 14:05:09.123, v2.3.1, build #145] writer ";
    std::vector<int> next(threads, 0);
    auto check = [&](const std::string& text) {
        for (const auto& line : lines(text)) {
            ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
            int t = -1, i = -1;
            ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "%d line %d", &t, &i), 2) << line;
            ASSERT_EQ(i, next[t]) << line;
            ++next[t];
        }
    };
    check(unzip({"-p", logger->rotationArchivePath().string(), "quillory-logs/logfile.log"}));
    check(read(logger->logFilePath()));
    EXPECT_EQ(next, std::vector<int>(threads, perThread));
}

TEST_F(LoggerTest, aLogPastItsSizeIsArchivedAndGoesOnInAFreshFile) {
    auto logger = makeLogger(nullptr, 1000);
    // Each line is 54 bytes: 18 fill the file, the 19th goes to a fresh one.
    for (int i = 10; i < 40; ++i) logger->log("line " + std::to_string(i), false);
    const auto text = read(logger->logFilePath());
    EXPECT_LE(text.size(), 1000u);
    EXPECT_EQ(lines(text).front(), "[03-07-2024 14:05:09.123, v2.3.1, build #145] line 28");
    EXPECT_EQ(lines(text).back(), "[03-07-2024 14:05:09.123, v2.3.1, build #145] line 39");
    const auto archived = unzip({"-p", logger->rotationArchivePath().string(), "quillory-logs/logfile.log"});
    EXPECT_EQ(lines(archived).size(), 18u);
    EXPECT_NE(archived.find("] line 10\n"), std::string::npos);
    EXPECT_NE(archived.find("] line 27\n"), std::string::npos);
}

TEST_F(LoggerTest, aFullLogThatCannotBeArchivedDropsLinesAndSaysHowMany) {
    FailingZipWriter failing;
    const auto path = [&] {
        auto logger = makeLogger(&failing, 1000);
        for (int i = 10; i < 40; ++i) logger->log("line " + std::to_string(i), false);
        return logger->logFilePath();
    }();
    const auto written = lines(read(path));
    ASSERT_EQ(written.size(), 18u + 3u);
    EXPECT_EQ(written[17], "[03-07-2024 14:05:09.123, v2.3.1, build #145] line 27");
    EXPECT_EQ(written[18], "[03-07-2024 14:05:09.123, v2.3.1, build #145] got error zipping: noSpace");
    EXPECT_EQ(written[19], "[03-07-2024 14:05:09.123, v2.3.1, build #145] The log is full and could not be archived; "
                           "later lines are dropped");
    EXPECT_EQ(written[20], "[03-07-2024 14:05:09.123, v2.3.1, build #145] 12 log lines were dropped because the log "
                           "was full");
}

} // namespace
} // namespace quillory
