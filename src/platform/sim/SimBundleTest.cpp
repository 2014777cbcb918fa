#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

TEST(SimBundle, answersFromItsDescription) {
    SimBundle bundle({.identifier = "com.quillory.Test",
                      .config = platform::PlistValue(platform::PlistArray{}),
                      .resources = {"chrome-native-messaging-host-config.json", "host-dist/host/host"}});
    bundle.addOtherBundle("/Applications/Notes.app", "com.example.notes");

    EXPECT_EQ(bundle.infoString("CFBundleIdentifier"), "com.quillory.Test");
    EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(bundle.infoString("NoSuchKey"), std::nullopt);
    EXPECT_EQ(bundle.config(), std::nullopt);                                 // not a dictionary
    EXPECT_EQ(bundle.resource("host-dist/host/host", ""), bundle.resourcesDir() / "host-dist/host/host");
    EXPECT_EQ(bundle.resource("chrome-native-messaging-host-config", "txt"), std::nullopt);
    EXPECT_EQ(bundle.bundleIdentifierOfBundle("/Applications/Notes.app/"), "com.example.notes");
    EXPECT_EQ(bundle.bundleIdentifierOfBundle(bundle.bundlePath()), "com.quillory.Test");
    EXPECT_EQ(bundle.bundleIdentifierOfBundle("/Applications/Other.app"), std::nullopt);

    SimBundle standard;
    EXPECT_EQ(standard.infoString("CFBundleVersion"), "1");
    EXPECT_TRUE(standard.config());
}

} // namespace
} // namespace quillory::sim
