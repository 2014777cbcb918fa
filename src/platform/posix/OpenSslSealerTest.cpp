#include "platform/posix/OpenSslSealer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace quillory::posix {
namespace {

using platform::Bytes;
using platform::SealError;

// Test keys only; the shipped key lives in the bundle's configuration.
constexpr std::array<std::uint8_t, 16> keyA{'t', 'e', 's', 't', '-', 'k', 'e', 'y', '-', 'a', 'a', 'a', 'a', 'a', 'a', 'a'};
constexpr std::array<std::uint8_t, 16> keyB{'t', 'e', 's', 't', '-', 'k', 'e', 'y', '-', 'b', 'b', 'b', 'b', 'b', 'b', 'b'};

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class FixedRandomSource final : public platform::RandomSource {
public:
    explicit FixedRandomSource(std::uint8_t value) : value_(value) {}
    bool fill(std::span<std::uint8_t> out) override {
        std::fill(out.begin(), out.end(), value_);
        return true;
    }

private:
    std::uint8_t value_;
};

class FailingRandomSource final : public platform::RandomSource {
public:
    bool fill(std::span<std::uint8_t>) override { return false; }
};

struct SealerTest : ::testing::Test {
    OpenSslRandomSource random;
    OpenSslSealer sealer{random};
};

TEST_F(SealerTest, sameTextSealsDifferentlyAndBothOpen) {
    const auto plain = bytes(R"({"schemaVersion":41})");
    auto first = sealer.seal(keyA, plain);
    auto second = sealer.seal(keyA, plain);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->size(), plain.size() + 28);
    EXPECT_EQ(sealer.open(keyA, *first), plain);
    EXPECT_EQ(sealer.open(keyA, *second), plain);
}

TEST_F(SealerTest, emptyTextIsExactlyNonceAndTag) {
    auto sealed = sealer.seal(keyA, {});
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 28u);
    auto opened = sealer.open(keyA, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->empty());
}

TEST_F(SealerTest, shortAndBlankInputsFailWithTheirOwnErrors) {
    EXPECT_EQ(sealer.open(keyA, Bytes(27, 0)).error(), SealError::tooShort);
    EXPECT_EQ(sealer.open(keyA, Bytes{}).error(), SealError::tooShort);
    EXPECT_EQ(sealer.open(keyA, Bytes(28, 0)).error(), SealError::authenticationFailed);
}

TEST_F(SealerTest, everyFlippedByteAndAnyOtherKeyFail) {
    auto sealed = sealer.seal(keyA, bytes("hello, store"));
    ASSERT_TRUE(sealed);
    for (std::size_t i = 0; i < sealed->size(); ++i) {
        Bytes altered = *sealed;
        altered[i] ^= 0x01;
        EXPECT_EQ(sealer.open(keyA, altered).error(), SealError::authenticationFailed) << "byte " << i;
    }
    EXPECT_EQ(sealer.open(keyB, *sealed).error(), SealError::authenticationFailed);
    Bytes truncated(sealed->begin(), sealed->end() - 1);
    EXPECT_EQ(sealer.open(keyA, truncated).error(), SealError::authenticationFailed);
}

// A published AES-128-GCM vector (zero key, zero 96-bit IV, one zero block) pins the byte layout.
TEST(SealerLayout, matchesTheStandardCombinedForm) {
    FixedRandomSource zeros{0};
    OpenSslSealer sealer{zeros};
    const std::array<std::uint8_t, 16> zeroKey{};
    auto sealed = sealer.seal(zeroKey, Bytes(16, 0));
    ASSERT_TRUE(sealed);
    const Bytes expected{
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x03, 0x88, 0xda, 0xce, 0x60, 0xb6, 0xa3, 0x92, 0xf3, 0x28, 0xc2, 0xb9, 0x71, 0xb2, 0xfe, 0x78,
        0xab, 0x6e, 0x47, 0xd4, 0x2c, 0xec, 0x13, 0xbd, 0xf5, 0x3a, 0x67, 0xb2, 0x12, 0x57, 0xbd, 0xdf};
    EXPECT_EQ(*sealed, expected);
}

TEST(SealerLayout, failingNonceSourceFailsTheSeal) {
    FailingRandomSource failing;
    OpenSslSealer sealer{failing};
    EXPECT_EQ(sealer.seal(keyA, bytes("x")).error(), SealError::sealingFailed);
}

} // namespace
} // namespace quillory::posix
