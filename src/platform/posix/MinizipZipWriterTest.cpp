#include "platform/posix/MinizipZipWriter.h"
#include "platform/posix/PosixFileSystem.h"

#include "platform/posix/testing/UnzipTesting.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace quillory::posix {
namespace {

using platform::Bytes;
using platform::Path;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct ZipWriterTest : ::testing::Test {
    void SetUp() override {
        files = std::make_unique<PosixFileSystem>(platform::KnownFolders::underHome(root));
    }

    testing::TemporaryFolder temporaryFolder{"quillory-zip-"};
    Path root = temporaryFolder.path();
    std::unique_ptr<PosixFileSystem> files;
};

TEST_F(ZipWriterTest, folderEntryArchivesTheTreeThatUnzipReadsBack) {
    const Path folder = root / "quillory-logs";
    ASSERT_TRUE(files->createDirectories(folder / "event-reducer-logs" / "run 1"));
    ASSERT_TRUE(files->write(folder / "logfile.log", bytes(std::string(5000, 'x') + "\n")));
    ASSERT_TRUE(files->write(folder / "event-reducer-logs" / "run 1" / "1-events.log", bytes("a\nb")));

    MinizipZipWriter zipper{*files};
    const Path archive = root / "logs.zip";
    ASSERT_TRUE(zipper.write(archive, {{folder, "quillory-logs"}}, platform::FileMode::ownerOnly));

    const auto listing = unzip({"-l", archive.string()});
    for (const char* entry : {"quillory-logs/", "quillory-logs/logfile.log", "quillory-logs/event-reducer-logs/",
                              "quillory-logs/event-reducer-logs/run 1/",
                              "quillory-logs/event-reducer-logs/run 1/1-events.log"})
        EXPECT_NE(listing.find(std::string(entry) + "\n"), std::string::npos) << entry << "\n" << listing;
    EXPECT_EQ(unzip({"-p", archive.string(), "quillory-logs/event-reducer-logs/run 1/1-events.log"}), "a\nb");
    EXPECT_EQ(unzip({"-tq", archive.string()}).find("No errors"), 0u);

    struct stat info {};
    ASSERT_EQ(::stat(archive.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ZipWriterTest, missingInputFailsAndLeavesNoArchive) {
    MinizipZipWriter zipper{*files};
    const Path archive = root / "logs.zip";
    auto written = zipper.write(archive, {{root / "absent", "absent"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), platform::IoError::notFound);
    EXPECT_FALSE(files->exists(archive));
}

} // namespace
} // namespace quillory::posix
