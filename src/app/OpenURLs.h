#pragma once

#include "core/Queue.h"
#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "platform/Alerts.h"
#include "platform/FileSystem.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class Logger;
class MacroImporterExporter;

struct OpenURLsServices {
    Logger& logger;
    const platform::FileSystem& files;
    const MacroImporterExporter& importerExporter;
    const Subject<KeyboardShortcutAction>& commands;
    std::function<void()> showMainWindow;
    std::function<void(std::string_view galleryMacroID)> installGalleryMacro;
    // Opened files are read here, never on the main queue: a file may be a pipe, slow or large. Serial, so that
    // hand-overs import in the order they came.
    Queue& reads;
    Queue& mainQueue;
    // Tells the user, in the main window, why a request was refused.
    std::function<void(platform::AlertSpec)> notice;
};

// What other programs ask through "quillory://" URLs and exported macro files, turned into commands on the bus
// or a gallery installation. A file that does not import and a link that names nothing are said in one notice per
// request. Main queue only; files are imported once they are read.
void openURLs(const std::vector<std::string>& urls, const OpenURLsServices& services);

} // namespace quillory
