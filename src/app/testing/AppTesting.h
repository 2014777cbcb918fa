#pragma once

// Test support: the program's services over a simulated desktop, as the executable assembles them over the real
// ones, with a bundle that holds a store key.

#include "platform/Platform.h"
#include "platform/posix/MinizipZipWriter.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDesktop.h"

namespace quillory::testing {

struct SimulatedServices {
    static sim::SimBundleContents bundleContents() {
        sim::SimBundleContents contents;
        contents.config = platform::PlistValue(platform::PlistDictionary{
            {std::string(platform::configKey::encryptionKey), std::string("program-test-k16")}});
        contents.resources = {"chrome-native-messaging-host-config.json", "firefox-native-messaging-host-config.json",
                              "macro-detail-web-view/dist/index.html"};
        return contents;
    }

    explicit SimulatedServices(sim::SimDesktop& desktop) : desk(desktop) {}

    sim::SimDesktop& desk;
    sim::SimBundle bundle{bundleContents()};
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer{random};
    posix::MinizipZipWriter zipWriter{desk.files()};
    platform::Platform services{
        desk.loop(),          desk.eventTaps(),   desk.eventPoster(), desk.inputState(), desk.keyboardLayout(),
        desk.accessibility(), desk.workspace(),   desk.screens(),     desk.windowList(), desk.pasteboard(),
        desk.files(),         desk.fileWatcher(), desk.defaults(),    bundle,            desk.processes(),
        sealer,               zipWriter,          random,
    };
};

} // namespace quillory::testing
