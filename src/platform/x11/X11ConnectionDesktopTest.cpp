#include "platform/x11/testing/DesktopTesting.h"

#include <X11/Xatom.h>

namespace quillory::x11 {
namespace {

class ConnectionDesktop : public testing::DesktopTest {};

TEST_F(ConnectionDesktop, anotherProgramsTitleIsReadAsValidText) {
    Display* display = connection->display();
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    const Atom name = connection->atom("_NET_WM_NAME"), utf8 = connection->atom("UTF8_STRING");
    // A program may put any bytes in a property it calls UTF-8.
    const unsigned char title[] = "Mail \xff\xed\xa0\x80 Inbox";
    XChangeProperty(display, window, name, utf8, 8, PropModeReplace, title, sizeof title - 1);
    const unsigned char legacy[] = "caf\xe9";
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, legacy, sizeof legacy - 1);
    XSync(display, False);
    EXPECT_EQ(connection->text(window, name), "Mail \uFFFD\uFFFD\uFFFD\uFFFD Inbox");
    EXPECT_EQ(connection->text(window, XA_WM_NAME), "caf\u00E9");
    XDestroyWindow(display, window);
}

} // namespace
} // namespace quillory::x11
