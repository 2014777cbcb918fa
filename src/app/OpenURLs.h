#pragma once

#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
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
};

// What other programs ask through "quillory://" URLs and exported macro files, turned into commands on the bus
// or a gallery installation. Every failure ends the request silently. Main queue only.
void openURLs(const std::vector<std::string>& urls, const OpenURLsServices& services);

} // namespace quillory
