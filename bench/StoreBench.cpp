// Loading and saving a store of 500 macros with 40 steps each, beside the raw parse-and-open and
// serialise-seal-and-write of the same document; and `Quillory --list` of a 10 MB store of every step kind.

#include "actions/TypedTextAction.h"
#include "app/MacroListing.h"
#include "core/AsioDispatcher.h"
#include "platform/posix/PosixBundle.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "store/StoreFile.h"
#include "store/testing/StoreTesting.h"

#include <benchmark/benchmark.h>

#include <boost/json/monotonic_resource.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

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

// The bench's run loop, with the program's thread pool for concurrent work: a save uses the pool as in the
// program, while its write still runs when the loop is run.
struct LoopWithPool final : Dispatcher {
    explicit LoopWithPool(ManualRunLoop& manual) : loop(manual) {}
    RunLoop& mainQueue() override { return loop.mainQueue(); }
    std::shared_ptr<Queue> makeSerialQueue(std::string label) override { return loop.makeSerialQueue(std::move(label)); }
    Queue& globalQueue(Priority priority) override { return loop.globalQueue(priority); }
    void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) override {
        pool.concurrentPerform(n, std::move(fn));
    }
    Clock& clock() override { return loop.clock(); }

    ManualRunLoop& loop;
    AsioDispatcher pool;
};

struct Fixture {
    testing::TemporaryFolder home;
    testing::RealStoreFile store{home.path()};
    posix::PosixFileSystem& files = store.files;
    ManualRunLoop& loop = store.loop;
    LoopWithPool dispatcher{loop};
    StoreFile file{StoreFile::Services{files, store.watcher, store.settings, store.sealed, store.log, dispatcher,
                                       store.registry},
                   store.context, [] {}};
    SealedData& sealed = store.sealed;
    std::string text = storeJson(500, 40);
    platform::Path path;

    Fixture() {
        (void)files.createDirectories(file.storeDirectoryURL());
        path = file.storeFilePath();
        (void)files.writeAtomically(path, seal());
        // From here on the fixture is the store as a save writes it.
        file.savePersistedData(file.loadPersistedData());
        loop.runUntilIdle();
        auto saved = sealed.openSealedData(*files.read(path));
        text.assign(reinterpret_cast<const char*>(saved->data()), saved->size());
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

// The macros are freed untimed: that is the collection replaced, not the load.
void loadStore(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto document = f.file.loadPersistedData();
        if (document.macros.size() != 500) state.SkipWithError("store did not load");
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        document = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// The raw work of a load with the tree in the default heap, a block per key, string and container.
void loadBaselineReadOpenParseDefaultHeap(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto bytes = f.files.read(f.path);
        auto opened = f.sealed.openSealedData(*bytes);
        auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(opened->data()), opened->size()));
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// Like for like with the load: the same read, open and parse call, the tree in one monotonic resource dropped
// at the end, as the load's own is.
void readOpenParseInOneResource(platform::FileSystem& files, const SealedData& sealed, const platform::Path& path) {
    auto bytes = files.read(path);
    auto opened = sealed.openSealedData(*bytes);
    boost::json::monotonic_resource resource;
    auto parsed =
        json::parse(std::string_view(reinterpret_cast<const char*>(opened->data()), opened->size()), &resource);
    benchmark::DoNotOptimize(parsed);
}

void loadBaselineReadOpenParseInOneResource(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) readOpenParseInOneResource(f.files, f.sealed, f.path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void saveStore(benchmark::State& state) {
    auto& f = fixture();
    auto document = f.file.loadPersistedData();
    for (auto _ : state) {
        f.file.savePersistedData(document);
        f.loop.runUntilIdle();
    }
    // The fixture holds a saved store, so a save gives its bytes back; the label tells builds apart that save
    // other bytes.
    auto saved = f.sealed.openSealedData(*f.files.read(f.path));
    const std::string_view savedText(reinterpret_cast<const char*>(saved->data()), saved->size());
    if (savedText != f.text) state.SkipWithError("the saved store differs from the loaded one");
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : savedText) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    state.SetLabel(fmt::format("saved bytes FNV-1a {:016x}", hash));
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

// The raw work of a save: serialising a tree of the same document, sealing and writing it atomically.
void saveBaselineSerialiseSealWrite(benchmark::State& state) {
    auto& f = fixture();
    const auto tree = json::parse(f.text);
    for (auto _ : state) {
        const std::string text = json::serialize(*tree);
        auto sealedBytes = f.sealed.encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        (void)f.files.writeAtomically(f.path, *sealedBytes, platform::FileMode::ownerOnly);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// The main thread's share of a save: `savePersistedData` up to handing the snapshot to the writer, whose
// write runs untimed. A macro keeps its text from one save to the next until it changes.
enum class SinceLastSave {
    nothingChanged, // every macro's text is kept and only joined
    oneStepChanged, // an edit inside one step of one macro, the usual save
    firstSave,      // the first save after a load: every macro is encoded
};

void saveMainThreadShare(benchmark::State& state, SinceLastSave since) {
    auto& f = fixture();
    auto document = f.file.loadPersistedData();
    f.file.savePersistedData(document);
    f.loop.runUntilIdle();
    auto* typed = dynamic_cast<TypedTextAction*>(document.macros[250]->actions.get()[1].get());
    if (typed == nullptr) state.SkipWithError("no typed text to change");
    int edits = 0;
    for (auto _ : state) {
        if (since == SinceLastSave::oneStepChanged) typed->setKeyStrings({"hello ", "world", std::to_string(++edits)});
        f.file.savePersistedData(document);
        state.PauseTiming();
        f.loop.runUntilIdle();
        if (since == SinceLastSave::firstSave) document = f.file.loadPersistedData();
        state.ResumeTiming();
    }
}

void baselineParse(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(f.text));
}

void baselineSeal(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.seal());
}

// --- `Quillory --list` of a large store ------------------------------------------------------------------

// 3,072 macros of 8 steps each, the steps taken in turn from the fixture that holds every kind: about 10 MB.
std::string largeStoreJson() {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/all-action-kinds.json");
    std::stringstream fixtureText;
    fixtureText << in.rdbuf();
    const auto fixtureMacro = json::parse(fixtureText.str());
    const auto& kinds = fixtureMacro->as_object().at("actions").as_array();
    json::Array macros;
    int stepNumber = 0;
    for (int m = 0; m < 3072; ++m) {
        json::Object macro = fixtureMacro->as_object();
        macro["id"] = fmt::format("1C{:06X}-0000-4000-8000-000000000000", m);
        macro["name"] = fmt::format("Macro {}", m);
        json::Array steps;
        for (int s = 0; s < 8; ++s, ++stepNumber) {
            json::Value step = kinds[static_cast<std::size_t>(stepNumber) % kinds.size()];
            step.as_object()["action"].as_object()["id"] = fmt::format("0C{:06X}-0000-4000-8000-{:012X}", m, s);
            steps.push_back(std::move(step));
        }
        macro["actions"] = std::move(steps);
        macros.push_back(std::move(macro));
    }
    json::Object document;
    document["schemaVersion"] = currentSchemaVersion;
    document["macros"] = std::move(macros);
    document["actionIDToLastFixtureIDMap"] = json::Array();
    return json::serialize(document);
}

// For the executable: the store sealed with the key it finds in its bundle, and a home with no store. For the
// in-process figures: the same document under the test key in a home of its own.
struct ListFixture {
    testing::TemporaryFolder largeHome, emptyHome, inProcessHome;
    ManualRunLoop poolLoop;
    LoopWithPool pool{poolLoop};
    testing::RealStoreFile store{inProcessHome.path(), &pool};
    std::string text = largeStoreJson();

    ListFixture() {
        const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
        testing::RealStoreFile executableStore(largeHome.path());
        auto& files = executableStore.files;
        posix::PosixBundle bundle(files, posix::PosixBundle::locate(files, "/proc/self/exe", posix::processEnvironment()));
        SealedData shippedKey(bundle, executableStore.sealer, executableStore.log);
        (void)files.createDirectories(executableStore.file.storeDirectoryURL());
        (void)files.writeAtomically(executableStore.file.storeFilePath(), *shippedKey.encrypt(bytes),
                                    platform::FileMode::ownerOnly);
        (void)store.files.createDirectories(store.file.storeDirectoryURL());
        (void)store.files.writeAtomically(store.file.storeFilePath(), *store.sealed.encrypt(bytes),
                                          platform::FileMode::ownerOnly);
    }
};

ListFixture& listFixture() {
    static ListFixture instance;
    return instance;
}

// Runs `Quillory --list` with its home at `home`, its output to /dev/null; false when it did not exit with 0.
bool runList(const platform::Path& home) {
    std::vector<std::string> variables{"QUILLORY_HOME=" + home.string()};
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("QUILLORY_HOME=")) variables.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = QUILLORY_EXECUTABLE, flag = "--list";
    char* argv[] = {program.data(), flag.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void listLargeStore(benchmark::State& state) {
    auto& f = listFixture();
    for (auto _ : state)
        if (!runList(f.largeHome.path())) state.SkipWithError("Quillory --list failed");
}

// The same program with no store: start-up, one untitled macro, exit.
void listBaselineNoStore(benchmark::State& state) {
    auto& f = listFixture();
    for (auto _ : state)
        if (!runList(f.emptyHome.path())) state.SkipWithError("Quillory --list failed");
}

// In-process parts of the listing: loading the large store (its macros freed untimed), then printing it.
void listLargeStoreLoad(benchmark::State& state) {
    auto& f = listFixture();
    for (auto _ : state) {
        auto document = f.store.file.loadPersistedData();
        if (document.macros.size() != 3072) state.SkipWithError("store did not load");
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        document = {};
        state.ResumeTiming();
    }
}

// The large store's raw work, like for like with `listLargeStoreLoad`: read, open and parse in one resource.
void listLargeStoreBaselineReadOpenParse(benchmark::State& state) {
    auto& f = listFixture();
    const auto path = f.store.file.storeFilePath();
    for (auto _ : state) readOpenParseInOneResource(f.store.files, f.store.sealed, path);
}

void listLargeStoreListing(benchmark::State& state) {
    auto& f = listFixture();
    const auto document = f.store.file.loadPersistedData();
    for (auto _ : state) benchmark::DoNotOptimize(macroListing(document.macros));
}

// What `--list` does in process: the macros read one at a time from the file and listed, none kept.
void listLargeStoreReadOneByOne(benchmark::State& state) {
    auto& f = listFixture();
    for (auto _ : state) {
        std::string listing;
        if (!f.store.file.readStoredMacros([&](FixtureIDMap) { listing.clear(); },
                                           [&](const Macro& macro) { appendMacroListing(listing, macro); }))
            state.SkipWithError("the store was not read");
        benchmark::DoNotOptimize(listing);
    }
}

BENCHMARK(loadStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadBaselineReadOpenParseDefaultHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(loadBaselineReadOpenParseInOneResource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveStore)->Unit(benchmark::kMillisecond);
BENCHMARK(saveBaselineSerialiseSealWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(saveBaselineSealWrite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveMainThreadShare, nothingChanged, SinceLastSave::nothingChanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveMainThreadShare, oneStepChanged, SinceLastSave::oneStepChanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveMainThreadShare, firstSave, SinceLastSave::firstSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(baselineParse)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineSeal)->Unit(benchmark::kMillisecond);
BENCHMARK(listLargeStore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(listBaselineNoStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listLargeStoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listLargeStoreBaselineReadOpenParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listLargeStoreListing)->Unit(benchmark::kMillisecond);
BENCHMARK(listLargeStoreReadOneByOne)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillory
