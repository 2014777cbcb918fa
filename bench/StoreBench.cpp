// Loading and saving a store of 500 macros with 40 steps each, beside the raw parse-and-open and
// seal-and-write of the same bytes.

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"
#include "store/StoreFile.h"
#include "store/StoreTesting.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace quillory {
namespace {

std::string stepJson(int macro, int step) {
    const std::string id = fmt::format("0A{:06X}-0000-4000-8000-{:012X}", macro, step);
    switch (step % 4) {
    case 0:
        return fmt::format(R"({{"actionType":"systemKeystroke","action":{{"id":"{}","key":"c","activeModifiers":["command"],)"
                           R"("heldModifiers":[],"waitTime":120,"app":{{"localizedName":"Notes","bundleIdentifier":"com.apple.Notes"}},)"
                           R"("previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":true}}}})",
                           id);
    case 1:
        return fmt::format(R"({{"actionType":"typedText","action":{{"id":"{}","keyStrings":["hello ","world"],"waitTime":0,)"
                           R"("app":{{"localizedName":"Mail","bundleIdentifier":"com.apple.mail"}},"previouslySelectedApp":null,)"
                           R"("shouldAutomaticallyLaunchApp":false}}}})",
                           id);
    case 2:
        return fmt::format(R"({{"actionType":"newTabNavigation","action":{{"id":"{}","app":null,"previouslySelectedApp":null,)"
                           R"("urlString":"https://www.example.com/page/{}","title":"Example","favIconURL":null,"waitTime":0,)"
                           R"("shouldAutomaticallyLaunchApp":false}}}})",
                           id, step);
    default:
        return fmt::format(R"({{"actionType":"manualWait","action":{{"id":"{}","waitTime":2000,"app":null,"previouslySelectedApp":null}}}})",
                           id);
    }
}

std::string storeJson(int macros, int steps) {
    std::string text = R"({"schemaVersion":41,"macros":[)";
    for (int m = 0; m < macros; ++m) {
        if (m) text += ',';
        text += fmt::format(R"({{"id":"1B{:06X}-0000-4000-8000-000000000000","name":"Macro {}","actions":[)", m, m);
        for (int s = 0; s < steps; ++s) {
            if (s) text += ',';
            text += stepJson(m, s);
        }
        text += R"(],"repeatCount":1,"startingAppBundleId":null,"startedRecordingAt":731234567.25,"stoppedRecordingAt":null,)"
                R"("keyboardShortcut":null,"keyboardShortcutScope":{"type":"global"},"shouldResizeWindowsBeforeActions":false,)"
                R"("shouldConvertAllClicksToCoordinate":false,"runLogs":[]})";
    }
    return text + R"(],"actionIDToLastFixtureIDMap":[]})";
}

struct Fixture {
    posix::TemporaryFolder home;
    testing::RealStoreFile store{home.path()};
    posix::PosixFileSystem& files = store.files;
    StoreFile& file = store.file;
    ManualRunLoop& loop = store.loop;
    SealedData& sealed = store.sealed;
    std::string text = storeJson(500, 40);
    platform::Path path;

    Fixture() {
        (void)files.createDirectories(file.storeDirectoryURL());
        path = file.storeFilePath();
        (void)files.writeAtomically(path, seal());
    }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    platform::Bytes seal() { return *sealed.encrypt(bytes()); }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void loadStore(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto document = f.file.loadPersistedData();
        if (document.macros.size() != 500) state.SkipWithError("store did not load");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void loadBaselineReadOpenParse(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto bytes = f.files.read(f.path);
        auto opened = f.sealed.openSealedData(*bytes);
        auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(opened->data()), opened->size()));
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void saveStore(benchmark::State& state) {
    auto& f = fixture();
    auto document = f.file.loadPersistedData();
    for (auto _ : state) {
        f.file.savePersistedData(document);
        f.loop.runUntilIdle();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void saveBaselineSealWrite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto sealedBytes = f.seal();
        (void)f.files.writeAtomically(f.path, sealedBytes, platform::FileMode::ownerOnly);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// The main-thread share of a save: the snapshot the writer gets.
void saveSnapshotOnly(benchmark::State& state) {
    auto& f = fixture();
    auto document = f.file.loadPersistedData();
    for (auto _ : state) benchmark::DoNotOptimize(document.toJson());
}

void baselineParse(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(f.text));
}

void baselineSeal(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.seal());
}

BENCHMARK(loadStore)->Unit(benchmark::kMillisecond);
BENCHMARK(loadBaselineReadOpenParse)->Unit(benchmark::kMillisecond);
BENCHMARK(saveStore)->Unit(benchmark::kMillisecond);
BENCHMARK(saveBaselineSealWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(saveSnapshotOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineParse)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineSeal)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillory
