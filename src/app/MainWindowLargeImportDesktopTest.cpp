// An export of 100,000 one-step macros handed to the running program: every macro is imported and saved, and the
// main window answers a key with all of them in its list, its memory near a one-shot import's of the same file. The
// times and sizes are printed for bench/README.md; what is checked is that it all happens.

#include "app/testing/ProgramDesktopTesting.h"

#include <chrono>
#include <fstream>
#include <iostream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpFor;
using testing::pumpUntil;

constexpr int macroCount = 100'000;

// A figure of the process's /proc status in MiB ("VmRSS", "VmHWM"); 0 once it is gone.
double statusMiB(pid_t pid, const std::string& figure) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(figure + ":")) return std::stod(line.substr(figure.size() + 1)) / 1024;
    return 0;
}

class MainWindowLargeImportDesktop : public testing::ProgramDesktopTest {
protected:
    // The store file of a home, in its older plain form (what a scratch store is written as) or as the program keeps it.
    std::filesystem::path storeFileOf(const std::filesystem::path& of, std::string_view name) {
        return posix::PosixFileSystem(platform::KnownFolders::underHome(of)).knownFolder(platform::KnownFolder::userLibrary) /
               "Quillory" / name;
    }
};

TEST_F(MainWindowLargeImportDesktop, aHundredThousandMacrosHandedToTheProgramAreImportedAndTheWindowAnswers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Its goals are the optimised program's: an instrumented Debug build takes minutes over 100,000 macros.
    GTEST_SKIP() << "100,000 macros are imported only by an uninstrumented build";
#endif
    // The export, made by the program from a scratch store of one-step macros.
    const auto scratch = home / "fixture";
    const auto scratchStore = storeFileOf(scratch, "store.json");
    std::filesystem::create_directories(scratchStore.parent_path());
    {
        std::ofstream store(scratchStore);
        store << R"({"schemaVersion":41,"actionIDToLastFixtureIDMap":[],"macros":[)";
        for (int i = 1; i <= macroCount; ++i)
            store << (i > 1 ? "," : "") << testing::typingMacroJson("Imported " + std::to_string(i), "t");
        store << "]}";
    }
    const auto file = (home / "large.quillory").string();
    {
        QuilloryProcess exporter(scratch, {"--export", file});
        ASSERT_TRUE(pumpUntil([&] { return exporter.exited(); }, 120s)) << "the export did not end";
        ASSERT_EQ(exporter.exitCode(), 0) << exporter.err();
    }

    // The one-shot import of the same file into a home of its own, its memory at its highest.
    const auto oneShotHome = home / "one-shot";
    std::filesystem::create_directories(oneShotHome);
    double oneShotPeak = 0;
    {
        QuilloryProcess importer(oneShotHome, {"--import", file});
        ASSERT_TRUE(pumpUntil([&] {
            oneShotPeak = std::max(oneShotPeak, statusMiB(importer.pid(), "VmHWM"));
            return importer.exited();
        }, 120s)) << "the one-shot import did not end";
        ASSERT_EQ(importer.exitCode(), 0) << importer.err();
    }
    std::filesystem::remove_all(oneShotHome);

    setLaunchedBefore();
    QuilloryProcess program(home, {});
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) != 0; }, 30s)) << program.err();
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    pumpFor(1s);
    const auto storeFile = storeFileOf(home, "store.quillorydb");
    std::error_code none;
    // No store is written until something changes it.
    const auto sizeBefore = std::filesystem::exists(storeFile, none) ? std::filesystem::file_size(storeFile) : std::uintmax_t(0);

    // Handed over as a file manager hands it; the program saves the store with every macro in it.
    const auto handedAt = std::chrono::steady_clock::now();
    QuilloryProcess handing(home, {file});
    ASSERT_TRUE(pumpUntil([&] { return handing.exited(); }, 30s)) << "the hand-over kept running";
    ASSERT_TRUE(pumpUntil([&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(storeFile, error);
        return !error && size > sizeBefore + std::uintmax_t(macroCount) * 100;
    }, 60s)) << "the store was not saved with the imported macros: " << program.err();
    const auto savedAt = std::chrono::steady_clock::now();

    // The window answers: Find shows the search field, and a search finds the last macro's row.
    pressChord({XK_Super_L}, XK_f);
    std::optional<platform::AXElement> field;
    ASSERT_TRUE(pumpUntil([&] {
        return (field = findWhere(*tree, program.pid(), [&](const platform::AXElement& element, const std::string&, const std::string&,
                                                   const std::string& role) {
                   return role == "AXTextField" && text(*tree, element, "AXPlaceholderValue") == "Search by name or hotkey";
               })).has_value();
    }, 60s)) << "the window does not answer";
    const auto answeredAt = std::chrono::steady_clock::now();
    const double resident = statusMiB(program.pid(), "VmRSS"), peak = statusMiB(program.pid(), "VmHWM");
    const auto seconds = [&](auto at) { return std::chrono::duration<double>(at - handedAt).count(); };
    std::cout << "handed over to saved: " << seconds(savedAt) << " s; to the window answering: " << seconds(answeredAt)
              << " s; program resident " << resident << " MiB (peak " << peak << " MiB); one-shot --import peak "
              << oneShotPeak << " MiB\n";
    keepScreenshot("answered");
    // Typed into the field as a person would: clicked first.
    pumpFor(500ms);
    if (const auto frame = frameOf(*tree, *field)) clickAt({frame->midX(), frame->midY()});
    pumpFor(300ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "100000"));
    const bool found = pumpUntil([&] { return findShowing(*tree, program.pid(), "Imported " + std::to_string(macroCount)).has_value(); }, 60s);
    keepScreenshot("searched");
    EXPECT_TRUE(found) << "the last macro's row is not shown";
    ASSERT_FALSE(program.exited()) << program.err();

    RecordProperty("answeredSeconds", std::to_string(seconds(answeredAt)));
    RecordProperty("residentMiB", std::to_string(resident));
    RecordProperty("oneShotPeakMiB", std::to_string(oneShotPeak));
}

} // namespace
} // namespace quillory::x11
