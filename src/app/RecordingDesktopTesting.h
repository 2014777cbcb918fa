#pragma once

// Test support: ending `Quillory --record` on the real desktop as a user does. Include after the X11 desktop
// testing header.

#include "app/QuilloryProcessTesting.h"
#include "platform/x11/DesktopTesting.h"

namespace quillory::x11::testing {

// The double Escape, and the recorder's end. A slow machine can have the recorder's tap switched off for
// answering late and on again; a person whose Escapes went unheard presses them again.
inline void stopRecording(X11Connection& connection, quillory::testing::QuilloryProcess& recorder) {
    Display* display = connection.display();
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    for (int attempt = 0; attempt < 3 && !recorder.exited(); ++attempt) {
        for (int press = 0; press < 2; ++press) {
            XTestFakeKeyEvent(display, escape, True, CurrentTime);
            XTestFakeKeyEvent(display, escape, False, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        pumpUntil([&] { return recorder.exited(); }, std::chrono::seconds(10));
    }
    ASSERT_TRUE(recorder.exited()) << recorder.err();
    EXPECT_EQ(recorder.exitCode(), 0) << recorder.err();
}

} // namespace quillory::x11::testing
