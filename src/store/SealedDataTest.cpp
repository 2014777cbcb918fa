#include "store/SealedData.h"

#include "platform/posix/OpenSslSealer.h"
#include "platform/posix/PosixBundle.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillory {
namespace {

using platform::Bytes;

struct RecordingLog final : LogSink {
    void log(std::string_view message, bool) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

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
    RecordingLog log;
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
