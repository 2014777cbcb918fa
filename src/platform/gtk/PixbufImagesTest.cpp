#include "platform/gtk/PixbufImages.h"

#include "platform/sim/PngCodec.h"
#include "platform/sim/SimBundle.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace quillory::gtk {
namespace {

namespace fs = std::filesystem;

platform::Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

platform::Bytes fixture(const std::string& name) { return readFile(fs::path(QUILLORY_FIXTURES_DIR) / "images" / name); }

// A folder of its own that goes away with the test.
struct TempFolder {
    quillory::testing::TemporaryFolder folder{"quillory-images-"};
    fs::path path = folder.path();
    void write(const fs::path& relative, std::span<const std::uint8_t> bytes) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const fs::path& relative, std::string_view text) const {
        write(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
};

TEST(PixbufImages, pngsRoundTripAndOtherFormatsDecode) {
    sim::SimBundle bundle;
    PixbufImages images(bundle);
    Image image(3, 2);
    image.setPixel(0, 0, {255, 0, 0, 255});
    image.setPixel(2, 1, {10, 20, 30, 40});
    auto png = images.encodePng(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(images.decode(*png), image);
    // The simulated desktop's PNGs are real PNGs.
    EXPECT_EQ(images.decode(*sim::encodePng(image)), image);
    for (auto name : {"gradient-rgba", "plasma-rgb"})
        EXPECT_EQ(images.decode(fixture(std::string(name) + ".png")), Image(24, 16, fixture(std::string(name) + ".rgba"))) << name;
    // SVG bytes decode too (the pixbuf loader of librsvg), at their own size.
    auto svg = images.decode(fixture("upright.svg"));
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->height(), 10u);

    // A picture wider than any the program draws is refused from its header, before its pixels are allocated
    // (a small file may claim gigabytes of them).
    auto wide = sim::encodePng(Image::filled(20000, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(wide);
    EXPECT_LT(wide->size(), 1000u);
    EXPECT_FALSE(images.decode(*wide));

    EXPECT_FALSE(images.encodePng(Image()));
    for (const auto& bytes : {platform::Bytes{}, platform::Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}})
        EXPECT_FALSE(images.decode(bytes));
}

TEST(PixbufImages, svgsRenderUprightAtTheirOwnSizeRoundedUp) {
    sim::SimBundle bundle;
    PixbufImages images(bundle);
    auto rendered = images.renderSvg(fs::path(QUILLORY_FIXTURES_DIR) / "images" / "upright.svg");
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->width(), 21u);
    EXPECT_EQ(rendered->height(), 10u);
    EXPECT_EQ(rendered->pixel(3, 1), (Rgba{255, 0, 0, 255}));  // red stays on top
    EXPECT_EQ(rendered->pixel(3, 8), (Rgba{0, 0, 255, 255}));
    EXPECT_FALSE(images.renderSvg("/nonexistent/favicon.svg"));

    TempFolder folder;
    folder.write("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"");
    EXPECT_FALSE(images.renderSvg(folder.path / "broken.svg"));
}

TEST(PixbufImages, namedImagesComeFromTheBundlesResources) {
    TempFolder folder;
    sim::SimBundle bundle(sim::SimBundleContents{.bundlePath = folder.path / "Quillory.app", .resources = {"Checkmark.png", "StatusIcon.svg"}});
    const auto resources = fs::path("Quillory.app/Contents/Resources");
    folder.write(resources / "Checkmark.png", fixture("plasma-rgb.png"));
    folder.write(resources / "StatusIcon.svg", fixture("upright.svg"));
    PixbufImages images(bundle);
    EXPECT_EQ(images.named("Checkmark"), Image(24, 16, fixture("plasma-rgb.rgba")));
    auto status = images.named("StatusIcon");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->width(), 21u);
    EXPECT_FALSE(images.named("Missing"));
}

// An icon theme and desktop entries under a data folder of the test's own, searched before the system's (which
// stays on the list for the MIME database that tells image formats apart). Icon names are the test's own.
class ApplicationIcons : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_DATA_DIRS", ((data.path / "share").string() + ":/usr/share").c_str(), 1);
        setenv("XDG_DATA_HOME", (data.path / "home-share").c_str(), 1);
        setenv("HOME", (data.path / "home").c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
    }
    void writeTheme(const std::string& theme, const std::string& index) const {
        data.write("share/icons/" + theme + "/index.theme", index);
    }
    platform::Bytes png(std::size_t size, Rgba colour) { return *images.encodePng(Image::filled(size, size, colour)); }
    fs::path entry(const std::string& id, const std::string& icon) const {
        const auto file = fs::path("share/applications") / (id + ".desktop");
        data.write(file, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + id + "\nIcon=" + icon + "\n");
        return data.path / file;
    }

    TempFolder data;
    sim::SimBundle bundle;
    PixbufImages images{bundle, "Quillory-Test"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

constexpr std::string_view hicolorIndex = R"([Icon Theme]
Name=Hicolor
Directories=32x32/apps,64x64/apps,128x128/apps,scalable/apps

[32x32/apps]
Size=32
Type=Threshold

[64x64/apps]
Size=64
Type=Threshold

[128x128/apps]
Size=128
Type=Threshold

[scalable/apps]
Size=64
MinSize=16
MaxSize=512
Type=Scalable
)";

TEST_F(ApplicationIcons, anApplicationsIconIsTheFileItsDesktopEntryNames) {
    writeTheme("hicolor", std::string(hicolorIndex));
    const auto notesIcon = fixture("gradient-rgba.png");
    data.write("share/icons/hicolor/64x64/apps/notes.png", notesIcon);
    data.write("share/icons/hicolor/32x32/apps/notes.png", png(32, {0, 255, 0, 255}));
    data.write("share/icons/hicolor/128x128/apps/notes.png", png(128, {0, 255, 0, 255}));
    EXPECT_EQ(images.iconForFile(entry("notes", "notes")), images.decode(notesIcon));
    // An absolute Icon is that very file; a name written with its extension is looked up without it.
    data.write("elsewhere/mail.png", fixture("plasma-rgb.png"));
    EXPECT_EQ(images.iconForFile(entry("mail", (data.path / "elsewhere/mail.png").string())), images.decode(fixture("plasma-rgb.png")));
    EXPECT_EQ(images.iconForFile(entry("notes-too", "notes.png")), images.decode(notesIcon));
}

TEST_F(ApplicationIcons, theLookupFollowsTheIconThemeRules) {
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    writeTheme("hicolor", std::string(hicolorIndex));
    writeTheme("Quillory-Test", "[Icon Theme]\nName=Test\nInherits=Parent\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    writeTheme("Parent", "[Icon Theme]\nName=Parent\nInherits=Quillory-Test\nDirectories=apps\n\n[apps]\nSize=64\n");
    // The theme's nearest size beats hicolor's exact one; its parent (inheriting back, a loop) comes before hicolor.
    data.write("share/icons/Quillory-Test/48x48/apps/quillory-test-themed.png", png(48, red));
    data.write("share/icons/hicolor/64x64/apps/quillory-test-themed.png", png(64, green));
    data.write("share/icons/Parent/apps/quillory-test-inherited.png", png(64, blue));
    data.write("share/icons/hicolor/64x64/apps/quillory-test-inherited.png", png(64, green));
    // With nothing at the exact size, the nearest hicolor size (32 is 32 away from 64, 128 is 64 away); a scalable one matches any size in its range.
    data.write("share/icons/hicolor/128x128/apps/quillory-test-big.png", png(128, blue));
    data.write("share/icons/hicolor/32x32/apps/quillory-test-big.png", png(32, green));
    data.write("share/icons/hicolor/scalable/apps/quillory-test-vector.svg", fixture("upright.svg"));
    // Loose in pixmaps' place in the search: the last resort.
    data.write("share/icons/quillory-test-loose.png", png(20, red));
    // The user's own icons come before the system's.
    data.write("home-share/icons/hicolor/64x64/apps/quillory-test-mine.png", png(64, red));
    data.write("share/icons/hicolor/64x64/apps/quillory-test-mine.png", png(64, green));

    struct Case {
        const char* icon;
        Image expected;
    };
    const Case cases[] = {
        {"quillory-test-themed", Image::filled(48, 48, red)},       {"quillory-test-inherited", Image::filled(64, 64, blue)},
        {"quillory-test-big", Image::filled(32, 32, green)},       {"quillory-test-loose", Image::filled(20, 20, red)},
        {"quillory-test-mine", Image::filled(64, 64, red)},
    };
    for (auto& c : cases) EXPECT_EQ(images.iconForFile(entry(c.icon, c.icon)), c.expected) << c.icon;
    const Image vector = images.iconForFile(entry("quillory-test-vector", "quillory-test-vector"));
    EXPECT_EQ(vector.width(), 64u);
    EXPECT_EQ(vector.height(), 64u);
    // Fitted into the square with its own proportions, the right way up.
    EXPECT_EQ(vector.pixel(5, 5).a, 0);
    EXPECT_EQ(vector.pixel(5, 20), red);
    EXPECT_EQ(vector.pixel(5, 40), blue);

    // An entry without a usable icon, and a file that is no entry, still get a picture.
    for (const auto& file : {entry("nothing", "quillory-test-no-such-icon"), entry("outside", "../../../etc/passwd"), data.path / "notes.txt"}) {
        const Image generic = images.iconForFile(file);
        EXPECT_FALSE(generic.empty()) << file;
    }
}

TEST_F(ApplicationIcons, backgroundQueuesFindIconsAtTheSameTime) {
    writeTheme("hicolor", std::string(hicolorIndex));
    data.write("share/icons/hicolor/64x64/apps/quillory-test-notes.png", fixture("gradient-rgba.png"));
    data.write("share/icons/hicolor/scalable/apps/quillory-test-vector.svg", fixture("upright.svg"));
    const auto notes = entry("notes", "quillory-test-notes"), vector = entry("vector", "quillory-test-vector");
    const Image expectedNotes = images.iconForFile(notes), expectedVector = images.iconForFile(vector);
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                if (images.iconForFile(notes) != expectedNotes) ++wrong;
                if (images.iconForFile(vector) != expectedVector) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace quillory::gtk
