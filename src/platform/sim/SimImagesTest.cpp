#include "platform/sim/SimImages.h"

#include "platform/sim/PngCodec.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace quillory::sim {
namespace {

platform::Bytes fixture(const std::string& name) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SimImages, pngsRoundTripAndReadWhatOtherEncodersWrite) {
    SimDesktop desk;
    Image image(3, 2);
    image.setPixel(0, 0, {255, 0, 0, 255});
    image.setPixel(2, 1, {10, 20, 30, 40});
    auto png = desk.images().encodePng(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(desk.images().decode(*png), image);

    // Files from another encoder, using every row filter, in RGBA and in RGB.
    for (auto name : {"gradient-rgba", "plasma-rgb"}) {
        auto decoded = desk.images().decode(fixture(std::string(name) + ".png"));
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(*decoded, Image(24, 16, fixture(std::string(name) + ".rgba"))) << name;
    }
}

TEST(SimImages, brokenOrEmptyPicturesAreNone) {
    SimDesktop desk;
    EXPECT_FALSE(desk.images().encodePng(Image()));
    auto png = *encodePng(Image::filled(4, 4, {1, 2, 3, 4}));
    auto corrupt = png;
    corrupt[40] ^= 0xff;  // inside the compressed pixels: the checksum no longer holds
    auto truncated = platform::Bytes(png.begin(), png.end() - 20);
    for (const auto& bytes : {platform::Bytes{}, platform::Bytes{'G', 'I', 'F', '8', '9', 'a'}, corrupt, truncated})
        EXPECT_FALSE(desk.images().decode(bytes));
    // A header that claims more pixels than anyone draws is refused before anything is inflated.
    auto huge = png;
    huge[16] = 0x7f;  // the width's top byte, with the header's checksum made right again
    const auto crc = crc32(0, &huge[12], 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_FALSE(decodePng(huge));
}

TEST(SimImages, eachQuestionHasItsOwnSteadyPicture) {
    SimBundle bundle(SimBundleContents{.resources = {"Checkmark.png", "StatusIcon.svg", "notes.txt"}});
    SimDesktop desk;
    SimImages images(bundle, desk.files());
    EXPECT_EQ(images.named("Checkmark"), SimImages::namedImage("Checkmark"));
    EXPECT_EQ(images.named("StatusIcon"), SimImages::namedImage("StatusIcon"));
    EXPECT_NE(SimImages::namedImage("Checkmark"), SimImages::namedImage("StatusIcon"));
    EXPECT_FALSE(images.named("notes"));
    EXPECT_FALSE(images.named("Missing"));

    const Image icon = images.iconForFile("/usr/share/applications/notes.desktop");
    EXPECT_EQ(icon.width(), 128u);
    EXPECT_EQ(icon, images.iconForFile("/usr/share/applications/notes.desktop"));
    EXPECT_NE(icon, images.iconForFile("/usr/share/applications/mail.desktop"));

    desk.files().seedFile("/sim/tmp/favicon.svg", "<svg/>");
    EXPECT_EQ(images.renderSvg("/sim/tmp/favicon.svg"), SimImages::svgImage());
    EXPECT_FALSE(images.renderSvg("/sim/tmp/missing.svg"));
}

} // namespace
} // namespace quillory::sim
