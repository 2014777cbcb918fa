#include "browser/DataDirectory.h"

#include "core/ManualRunLoop.h"
#include "platform/sim/SimFileSystem.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(DataDirectory, isCreatedWithItsParentsOnlyWhenNothingIsThere) {
    ManualRunLoop loop;
    sim::SimFileSystem files{loop};
    ensureDataDirectory(files);
    EXPECT_TRUE(files.isDirectory(dataDirectory(files)));

    sim::SimFileSystem withAFile{loop};
    const auto path = dataDirectory(withAFile);
    ASSERT_TRUE(withAFile.createDirectories(path.parent_path()));
    ASSERT_TRUE(withAFile.write(path, std::vector<std::uint8_t>{'x'}));
    ensureDataDirectory(withAFile);
    EXPECT_FALSE(withAFile.isDirectory(path));
    EXPECT_EQ(withAFile.read(path), (platform::Bytes{'x'}));
}

} // namespace
} // namespace quillory
