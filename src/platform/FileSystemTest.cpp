#include "platform/FileSystem.h"

#include <gtest/gtest.h>

namespace quillory::platform {
namespace {

TEST(Tilde, abbreviatesOnlyWholeComponentsOfTheHomeFolder) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    };
    for (auto c : {
             Case{"/home/al/Dropbox", "/home/al", "~/Dropbox"},
             Case{"/home/al/Dropbox/", "/home/al/", "~/Dropbox/"},
             Case{"/home/al", "/home/al", "~"},
             Case{"/home/alice/Dropbox", "/home/al", "/home/alice/Dropbox"},  // sibling sharing a prefix
             Case{"/srv/data", "/home/al", "/srv/data"},
             Case{"/home/al/a/../b", "/home/al", "~/b"},
             Case{"/anything", "/", "/anything"},
         })
        EXPECT_EQ(abbreviatingWithTilde(c.path, c.home), c.expected) << c.path << " in " << c.home;
}

TEST(Tilde, expandsOnlyTheOwnHomeForm) {
    Path home = "/home/al";
    EXPECT_EQ(expandingTilde("~", home), home);
    EXPECT_EQ(expandingTilde("~/Library/Quillory/", home), Path("/home/al/Library/Quillory/"));
    EXPECT_EQ(expandingTilde("~bob/x", home), Path("~bob/x"));
    EXPECT_EQ(expandingTilde("/abs/~/x", home), Path("/abs/~/x"));
    EXPECT_EQ(expandingTilde(abbreviatingWithTilde("/home/al/Dropbox", home), home), Path("/home/al/Dropbox"));
}

TEST(KnownFolders, followTheXdgDefaultsUnderOneHome) {
    auto folders = KnownFolders::underHome("/h");
    EXPECT_EQ(folders.at(KnownFolder::userLibrary), Path("/h/.local/share"));
    EXPECT_EQ(folders.at(KnownFolder::applicationSupport), Path("/h/.config"));
    EXPECT_EQ(folders.at(KnownFolder::appState), Path("/h/.local/state/quillory"));
    EXPECT_EQ(folders.at(KnownFolder::appCache), Path("/h/.cache/quillory"));
    EXPECT_EQ(folders.at(KnownFolder::documents), Path("/h/Documents"));
}

} // namespace
} // namespace quillory::platform
