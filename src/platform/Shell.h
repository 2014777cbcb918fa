#pragma once

#include "platform/Alerts.h"
#include "platform/AppHost.h"
#include "platform/DistributedNotifications.h"
#include "platform/FontMetrics.h"
#include "platform/Images.h"
#include "platform/LoginItems.h"
#include "platform/Menus.h"
#include "platform/Panels.h"
#include "platform/QuickOpenWindow.h"
#include "platform/Sounds.h"
#include "platform/VideoPlayers.h"
#include "platform/WebView.h"
#include "platform/Windows.h"

namespace quillory::platform {

// Every service that draws or runs the program's own UI: its windows, the status item and menus, alerts, panels,
// the web view, the quick-open window, images, sounds and video, and the process as the desktop sees it. The
// simulated desktop fills it for every test; the GTK shell fills it on a real display. Nothing here owns a service.
struct Shell {
    Windows& windows;
    AppHost& appHost;
    Menus& menus;
    Alerts& alerts;
    Panels& panels;
    WebViews& webViews;
    QuickOpenWindows& quickOpenWindows;
    Images& images;
    FontMetrics& fonts;
    Sounds& sounds;
    VideoPlayers& videos;
    DistributedNotifications& notifications;
    LoginItems& loginItems;
};

} // namespace quillory::platform
