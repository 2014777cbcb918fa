#pragma once

#include "core/Queue.h"
#include "platform/AccessibilityTree.h"
#include "platform/Bundle.h"
#include "platform/EventPoster.h"
#include "platform/EventTapHost.h"
#include "platform/FileSystem.h"
#include "platform/FileWatcher.h"
#include "platform/InputState.h"
#include "platform/KeyboardLayout.h"
#include "platform/Pasteboard.h"
#include "platform/ProcessRunner.h"
#include "platform/RandomSource.h"
#include "platform/Screens.h"
#include "platform/Sealer.h"
#include "platform/UserDefaults.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"
#include "platform/ZipWriter.h"

namespace quillory::platform {

// Every platform service the program uses. The executable fills it from the simulated desktop and the real
// Linux services; a test fills it from a simulated desktop. Nothing here owns a service.
struct Platform {
    Dispatcher& dispatcher;
    EventTapHost& eventTaps;
    EventPoster& eventPoster;
    InputState& inputState;
    KeyboardLayout& keyboardLayout;
    AccessibilityTree& accessibility;
    Workspace& workspace;
    Screens& screens;
    WindowList& windowList;
    Pasteboard& pasteboard;
    FileSystem& files;
    FileWatcher& fileWatcher;
    UserDefaults& defaults;
    Bundle& bundle;
    ProcessRunner& processes;
    Sealer& sealer;
    ZipWriter& zipWriter;
    RandomSource& random;
};

} // namespace quillory::platform
