#include "store/SealedData.h"

#include "platform/posix/OpenSslSealer.h"
#include "platform/posix/PosixBundle.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/SimBundle.h"
#include "model/testing/RecordingLogTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillory {
namespace {

using platform::Bytes;

sim::SimBundle bundleWithKey(std::optional<std::string> key) {
    sim::SimBundleContents contents;
    platform::PlistDictionary config;
    if (key) config.emplace_back(std::string(platform::configKey::encryptionKey), *key);
    contents.config = platform::PlistValue(config);
    return sim::SimBundle(contents);
}

struct SealedDataTest : ::testing::Test {
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer{random};
    testing::RecordingLog log;
};

TEST_F(SealedDataTest, sealsUnderTheConfiguredKey) {
    const auto bundle = bundleWithKey("test-only-key-01");
    const auto otherBundle = bundleWithKey("test-only-key-02");
    SealedData sealed{bundle, sealer, log};
    SealedData other{otherBundle, sealer, log};

    const Bytes plain{'{', '}'};
    auto bytes = sealed.encrypt(plain);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(sealed.openSealedData(*bytes), plain);
    EXPECT_EQ(other.openSealedData(*bytes).error(), SealedDataError::authenticationFailure);
    EXPECT_EQ(sealed.openSealedData(Bytes(27, 0)).error(), SealedDataError::incorrectParameterSize);
    EXPECT_EQ(sealed.openSealedData(Bytes(28, 0)).error(), SealedDataError::authenticationFailure);
    EXPECT_TRUE(log.lines.empty());

    // Every ASCII character is usable key text, the last one (DEL) included.
    const auto asciiEdgeBundle = bundleWithKey("test-only-key-0\x7f");
    SealedData asciiEdge{asciiEdgeBundle, sealer, log};
    auto edgeBytes = asciiEdge.encrypt(plain);
    ASSERT_TRUE(edgeBytes);
    EXPECT_EQ(asciiEdge.openSealedData(*edgeBytes), plain);
    EXPECT_TRUE(log.lines.empty());
}

// A sealer with only the two required operations: it opens in place through the copy every sealer has.
struct CopyingSealer final : platform::Sealer {
    explicit CopyingSealer(platform::Sealer& wrapped) : inner(wrapped) {}
    std::expected<Bytes, platform::SealError> seal(Key key, std::span<const std::uint8_t> plain) override {
        return inner.seal(key, plain);
    }
    std::expected<Bytes, platform::SealError> open(Key key, std::span<const std::uint8_t> combined) override {
        return inner.open(key, combined);
    }
    platform::Sealer& inner;
};

TEST_F(SealedDataTest, opensInPlaceWhatItOpensAndFailsAlike) {
    const auto bundle = bundleWithKey("test-only-key-01");
    const auto otherBundle = bundleWithKey("test-only-key-02");
    CopyingSealer copying{sealer};
    SealedData sealed{bundle, sealer, log}, other{otherBundle, sealer, log}, copied{bundle, copying, log};
    Bytes plain(70'000);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
    for (const Bytes& text : {plain, Bytes{}}) {
        const auto bytes = sealed.encrypt(text);
        ASSERT_TRUE(bytes);
        for (const SealedData* opener : {&sealed, &copied}) {
            Bytes inPlace = *bytes;
            const auto opened = opener->openSealedDataInPlace(inPlace);
            ASSERT_TRUE(opened);
            EXPECT_EQ(Bytes(opened->begin(), opened->end()), text);
            EXPECT_GE(opened->data(), inPlace.data());
            EXPECT_LE(opened->data() + opened->size(), inPlace.data() + inPlace.size()) << "over the bytes themselves";
        }
    }
    Bytes wrongKey = *sealed.encrypt(plain);
    EXPECT_EQ(other.openSealedDataInPlace(wrongKey).error(), SealedDataError::authenticationFailure);
    Bytes altered = *sealed.encrypt(plain);
    altered[40] ^= 1;
    EXPECT_EQ(sealed.openSealedDataInPlace(altered).error(), SealedDataError::authenticationFailure);
    Bytes tooShort(27, 0);
    EXPECT_EQ(sealed.openSealedDataInPlace(tooShort).error(), SealedDataError::incorrectParameterSize);
    const auto keylessBundle = bundleWithKey(std::nullopt);
    SealedData keyless{keylessBundle, sealer, log};
    Bytes any(40, 0);
    EXPECT_EQ(keyless.openSealedDataInPlace(any).error(), SealedDataError::keyUnavailable);
}

TEST_F(SealedDataTest, unusableKeyFailsEverythingAndIsLoggedOnce) {
    for (const std::optional<std::string>& key :
         {std::optional<std::string>{}, std::optional<std::string>{"too-short"}, std::optional<std::string>{"sixteen-chars-\xC3\xA9"}}) {
        log.lines.clear();
        const auto bundle = bundleWithKey(key);
        SealedData sealed{bundle, sealer, log};
        EXPECT_EQ(sealed.encrypt(Bytes{'x'}).error(), SealedDataError::keyUnavailable);
        EXPECT_EQ(sealed.openSealedData(Bytes(40, 0)).error(), SealedDataError::keyUnavailable);
        EXPECT_EQ(log.lines.size(), 1u);
        if (key) {
            EXPECT_EQ(log.lines[0].find(*key), std::string::npos);
        }
    }
}

TEST_F(SealedDataTest, shippedConfigurationCarriesAUsableKey) {
    posix::PosixFileSystem files{platform::KnownFolders::underHome("/nonexistent")};
    posix::PosixBundle bundle{files, std::filesystem::path(QUILLORY_SOURCE_DIR) / "resources" / "Quillory.app"};
    SealedData sealed{bundle, sealer, log};
    ASSERT_TRUE(sealed.encryptionKey());
    auto bytes = sealed.encrypt(Bytes{'o', 'k'});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(sealed.openSealedData(*bytes), (Bytes{'o', 'k'}));
}

} // namespace
} // namespace quillory
