// Stopping a recording of 10,000 key events: the final reduction, its stage logs written to real files and the
// save, as `MacroRecorder::stopRecording` runs them; beside an intermediate reduction of the same buffer (the
// stop without its logs) and a bare write of the same stage-log bytes. And the recorder's own tick at 10,000 and
// 40,000 buffered key events, beside the same bare reduction; and the log line the recorder writes for every event it
// receives, beside appending the same bytes to the same file.

#include "actions/ActionStepFactory.h"
#include "browser/BrowserEventListener.h"
#include "browser/WebServer.h"
#include "input/ElementAtPoint.h"
#include "input/SystemEventFactory.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/SimHttpServer.h"
#include "platform/sim/SimDesktop.h"
#include "recording/MacroRecorder.h"
#include "recording/testing/ReductionTesting.h"
#include "store/Logger.h"
#include "model/testing/MacroSaverTesting.h"
#include "store/testing/StoreTesting.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view desktop = R"({
  "screens": [{"frame": [[0,0],[1440,900]], "visibleFrame": [[0,25],[1440,875]]}],
  "keyboardLayout": "us-ansi", "accessibilityTrusted": true,
  "apps": [{"bundleId": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app", "running": true,
            "pid": 501, "windows": [{"number": 12, "title": "Untitled", "frame": [[200,100],[800,600]]}]}],
  "frontmost": "com.example.notes"
})";

struct NoZip final : platform::ZipWriter {
    std::expected<void, platform::IoError> write(const platform::Path&, std::vector<platform::ZipEntry>,
                                                 platform::FileMode) override {
        return std::unexpected(platform::IoError::noSpace);
    }
};

// The recorder with the real listeners over the simulated desktop, its logger writing to a real folder.
struct Recorder {
    sim::SimDesktop desk = std::move(*sim::SimDesktop::fromJson(desktop));
    ManualRunLoop& loop = desk.loop();
    LocaleSettings locale;
    testing::TemporaryFolder home;
    posix::PosixFileSystem files{platform::KnownFolders::underHome(home.path())};
    NoZip zip;
    Logger logger{Logger::Services{files, desk.defaults(), desk.bundle(), zip, loop, locale, [](std::string_view) {}}};
    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), logger, loop};
    ElementAtPoint finder{{desk.accessibility(), desk.workspace(), desk.windowList(), desk.screens(), logger,
                           [] { return std::optional<Rect>(); }, [] { return std::vector<std::string>(); }}};
    SystemEventFactory factory{{desk.keyboardLayout(), desk.pasteboard(), desk.accessibility(), desk.workspace(),
                                desk.windowList(), finder, apps, loop, logger, desk.bundle().bundleIdentifier(),
                                [] { return std::vector<std::string>(); }}};
    SystemEventListener systemEvents{desk.eventTaps(), desk.accessibility(), loop, logger,
                                     [this](const platform::RawEvent& raw) { return factory.systemEvent(raw); }};
    sim::SimHttpServer server;
    WebServer webServer{{server, loop, logger, desk.bundle(), [] { return std::set<ExtensionSupportedBrowser>(); },
                         [](const std::set<ExtensionSupportedBrowser>&) {}, 6408}};
    BrowserEventListener browserEvents{webServer};
    testing::StoreHarness storeHarness;
    std::unique_ptr<Store> store = storeHarness.makeStore();
    testing::CountingSaver saver{[this] { store->save(); }};
    ActionStepFactory steps;
    ShiftedCharacterMap shiftedCharacters{desk.keyboardLayout()};
    EventReducer::Services reducer{&logger,
                                   locale,
                                   logger,
                                   desk.bundle().bundleIdentifier(),
                                   [] { return KeyboardShortcutAction::defaultGlobalKeyboardShortcuts(); },
                                   desk.keyboardLayout(),
                                   shiftedCharacters};
    MacroRecorder recorder{{.store = *store,
                            .saver = saver,
                            .systemEvents = systemEvents,
                            .browserEvents = browserEvents,
                            .accessibility = desk.accessibility(),
                            .workspace = desk.workspace(),
                            .windowList = desk.windowList(),
                            .clock = loop,
                            .mainQueue = loop,
                            .backgroundQueue = loop,
                            .log = logger,
                            .reducer = reducer,
                            .steps = steps}};

    Recorder() {
        store->addMacro("Typing");
        store->setSelectedMacroIndex(0);
        storeHarness.loop.runUntilIdle();
        loop.runUntilIdle();
    }

    // Words typed 40 ms a key, so the ticks run as they would; two key events a character.
    void record(std::size_t keyEvents) {
        recorder.startRecording();
        static constexpr std::string_view words = "the quick brown fox jumps over the lazy dog ";
        for (std::size_t i = 0; recorder.systemEvents().size() < keyEvents; ++i) {
            desk.user().type(words.substr(i % words.size(), 1));
            loop.advance(40ms);
        }
    }
};

void stopRecording(benchmark::State& state) {
    Recorder r;
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        r.record(count);
        state.ResumeTiming();
        r.recorder.stopRecording();
        r.storeHarness.loop.runUntilIdle();
    }
    state.counters["steps"] = static_cast<double>(r.store->macros.get().front()->actions->size());
}

void intermediateReductionOfTheSameBuffer(benchmark::State& state) {
    Recorder r;
    r.record(static_cast<std::size_t>(state.range(0)));
    const std::vector<TrainingRep> recordings{TrainingRep{r.recorder.bufferedEvents()}};
    for (auto _ : state) {
        auto actions = EventReducer::reduce(r.reducer, recordings, "Typing", true);
        benchmark::DoNotOptimize(actions);
    }
}

// What the recorder runs every 0.5 s while recording: the buffers handed to the reducer, the macro's steps replaced.
void recorderTick(benchmark::State& state) {
    Recorder r;
    r.record(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        r.recorder.runReduction(true);
    state.SetComplexityN(state.range(0));
}

// The stage files a stop wrote, written again as they are into a fresh folder.
void writeTheSameStageLogBytes(benchmark::State& state) {
    Recorder r;
    r.record(static_cast<std::size_t>(state.range(0)));
    r.recorder.stopRecording();
    const auto runs = *r.files.list(r.logger.reducerLogsFolder());
    const auto folder = r.logger.reducerLogsFolder() / runs.front();
    std::vector<std::pair<std::string, platform::Bytes>> stageFiles;
    const auto names = *r.files.list(folder);
    for (const auto& name : names)
        stageFiles.emplace_back(name, *r.files.read(folder / name));
    std::size_t bytes = 0;
    for (const auto& file : stageFiles)
        bytes += file.second.size();
    int run = 0;
    for (auto _ : state) {
        const auto copy = r.logger.reducerLogsFolder() / ("copy " + std::to_string(run++));
        (void)r.files.createDirectories(copy);
        for (const auto& [name, contents] : stageFiles)
            (void)r.files.writeAtomically(copy / name, contents, platform::FileMode::ownerOnly);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// As `MacroRecorder::receiveSystemEvent` logs a key press.
std::string receivedKeyMessage(const LocaleSettings& locale) {
    return "MacroRecorder received system event: " +
           reductiontest::key(KeyboardKey::a, std::chrono::microseconds(0))->description(locale);
}

void logLineOfAReceivedEvent(benchmark::State& state) {
    Recorder r;
    const auto event = reductiontest::key(KeyboardKey::a, std::chrono::microseconds(0));
    for (auto _ : state)
        r.logger.log("MacroRecorder received system event: " + event->description(r.locale), false);
}

void appendTheSameBytes(benchmark::State& state) {
    Recorder r;
    r.logger.log("open", false);
    const std::string line = "[12-27-2026 05:00:00.000, v, build #] " + receivedKeyMessage(r.locale) + "\n";
    const auto path = r.logger.logFilePath();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        ::close(fd);
    }
}

BENCHMARK(stopRecording)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(intermediateReductionOfTheSameBuffer)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);
BENCHMARK(recorderTick)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);
BENCHMARK(writeTheSameStageLogBytes)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(logLineOfAReceivedEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(appendTheSameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillory
