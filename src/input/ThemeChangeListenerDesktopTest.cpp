#include "platform/x11/StandInPortal.h"
#include "platform/x11/testing/DesktopTesting.h"
#include "input/ThemeChangeListener.h"
#include "platform/x11/DbusDistributedNotifications.h"

#include <atomic>
#include <future>
#include <thread>

namespace quillory {
namespace {

using x11::ColorScheme;
using x11::testing::pumpFor;
using x11::testing::pumpUntil;
using x11::testing::StandInPortal;
using x11::testing::emitSettingChanged;
using x11::testing::newSessionConnection;

TEST(ThemeChangeListenerDesktop, thePortalsSwitchToDarkIsOneEventAndForgedSignalsAreNot) {
    x11::GLibDispatcher dispatcher{1};
    StandInPortal portal;
    ASSERT_TRUE(portal.owned()) << "the portal's name was taken";
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(session);
    EXPECT_EQ(x11::readColorScheme(session), ColorScheme::noPreference);

    x11::DbusDistributedNotifications notifications(session);
    ThemeChangeListener listener(notifications);
    listener.startListening();
    int events = 0;
    auto counting = listener.themeChangeSubject.subscribe([&] { ++events; });
    // The connection first learns who owns the portal's name, as it takes only that owner's signals.
    pumpFor(std::chrono::milliseconds(300));

    portal.switchTo(ColorScheme::dark);
    ASSERT_TRUE(pumpUntil([&] { return events == 1; })) << "the portal's change was not heard";
    EXPECT_EQ(x11::readColorScheme(session), ColorScheme::dark);

    // Any other peer that sends the portal's signal is not the desktop.
    GDBusConnection* forger = newSessionConnection();
    emitSettingChanged(forger, 2);
    pumpFor(std::chrono::milliseconds(400));
    EXPECT_EQ(events, 1);

    portal.switchTo(ColorScheme::light);
    ASSERT_TRUE(pumpUntil([&] { return events == 2; }));
    g_dbus_connection_close_sync(forger, nullptr, nullptr);
    g_object_unref(forger);
    g_object_unref(session);
}

TEST(ThemeChangeListenerDesktop, noPortalMeansNoSchemeAndNoEvents) {
    x11::GLibDispatcher dispatcher{1};
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(session);
    EXPECT_EQ(x11::readColorScheme(session, 500), std::nullopt);
    g_object_unref(session);
}

} // namespace
} // namespace quillory
