#include "platform/x11/DesktopEntries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quillory::x11 {
namespace {

struct EntryFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("quillory-entries-" + std::to_string(getpid()));
    EntryFolder() { std::filesystem::create_directories(path); }
    ~EntryFolder() { std::filesystem::remove_all(path); }
    platform::Path put(const std::string& name, const std::string& contents) const {
        std::ofstream(path / name) << contents;
        return path / name;
    }
};

TEST(DesktopEntries, takesAnApplicationFromAnEntryWithANameUnderTheWorkspacesIdentifier) {
    EntryFolder folder;
    const std::string app = "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=editor\n";
    struct Case {
        std::string file, contents;
        std::optional<platform::InstalledApplication> expected;
    };
    const std::vector<Case> cases{
        {"org.example.editor.desktop", app, platform::InstalledApplication{"Text Editor", "org.example.editor"}},
        {"google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\n", platform::InstalledApplication{"Google Chrome", "com.google.Chrome"}},
        {"firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\n", platform::InstalledApplication{"Firefox ESR", "org.mozilla.firefox"}},
        {"nameless.desktop", "[Desktop Entry]\nType=Application\nExec=x\n", std::nullopt},
        {"empty-name.desktop", "[Desktop Entry]\nName=\n", std::nullopt},
        {"other-group.desktop", "[Something Else]\nName=X\n", std::nullopt},
        {"upper.DESKTOP", app, std::nullopt},
        {"editor.app", app, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntries::applicationOfFile(folder.put(c.file, c.contents)), c.expected) << c.file;
    EXPECT_EQ(DesktopEntries::applicationOfFile(folder.path / "missing.desktop"), std::nullopt);
}

} // namespace
} // namespace quillory::x11
