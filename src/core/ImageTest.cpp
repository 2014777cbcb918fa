#include "core/Image.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillory;

namespace {

constexpr Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255};

// Red, blue on top; green, white below: each corner tells where it went.
Image corners() {
    Image image(2, 2);
    image.setPixel(0, 0, red);
    image.setPixel(1, 0, blue);
    image.setPixel(0, 1, green);
    image.setPixel(1, 1, white);
    return image;
}

} // namespace

TEST(Image, resizedStretchesToTheRequestedPixelsWhateverTheSourceShape) {
    const Image wide = Image::filled(300, 20, red);
    auto icon = wide.resized(64, 64);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 64u);
    EXPECT_EQ(icon->height(), 64u);
    // Stretched, not letterboxed: every pixel is covered.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 32}}) EXPECT_EQ(icon->pixel(x, y), red);
    // Sides are truncated toward zero.
    auto truncated = wide.resized(10.9, 3.2);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->width(), 10u);
    EXPECT_EQ(truncated->height(), 3u);
}

TEST(Image, resizedKeepsTheLayoutAndAnUnchangedSizeExactly) {
    EXPECT_EQ(corners().resized(2, 2), corners());
    auto big = corners().resized(8, 8);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixel(0, 0), red);
    EXPECT_EQ(big->pixel(7, 0), blue);
    EXPECT_EQ(big->pixel(0, 7), green);
    EXPECT_EQ(big->pixel(7, 7), white);
    // Shrinking averages every source pixel: a half-transparent checker of red shrinks to half-transparent red,
    // with no black bleeding in from the transparent pixels.
    Image checker(4, 4);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x)
            if ((x + y) % 2 == 0) checker.setPixel(x, y, red);
    auto one = checker.resized(1, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixel(0, 0), (Rgba{255, 0, 0, 128}));
}

TEST(Image, resizedRefusesSizesNoBitmapCanHave) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Image image = Image::filled(4, 4, red);
    for (auto [w, h] : {std::pair{0.0, 10.0}, {10.0, 0.5}, {-3.0, 10.0}, {inf, 10.0}, {10.0, nan}, {1e19, 1.0}, {1e6, 1e6}})
        EXPECT_FALSE(image.resized(w, h)) << w << " x " << h;
    // An empty source still gives a bitmap of the size asked for, transparent.
    auto blank = Image().resized(3, 2);
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, Image(3, 2));
}

TEST(Image, flippedMirrorsOnItsAxisAndTwiceGivesTheStart) {
    const Image start = corners();
    const Image vertical = start.flipped(Image::Axis::vertical);
    EXPECT_EQ(vertical.pixel(0, 0), green);
    EXPECT_EQ(vertical.pixel(1, 1), blue);
    const Image horizontal = start.flipped(Image::Axis::horizontal);
    EXPECT_EQ(horizontal.pixel(0, 0), blue);
    EXPECT_EQ(horizontal.pixel(1, 1), green);
    const Image both = start.flipped(std::nullopt);
    EXPECT_EQ(both.pixel(0, 0), white);
    EXPECT_EQ(both.pixel(1, 1), red);
    for (auto axis : {std::optional{Image::Axis::vertical}, std::optional{Image::Axis::horizontal}, std::optional<Image::Axis>{}})
        EXPECT_EQ(start.flipped(axis).flipped(axis), start);
}
