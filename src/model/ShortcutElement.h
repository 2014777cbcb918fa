#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quillory {

// One entry of the user's shortcuts as the `shortcuts` tool lists them.
struct ShortcutElement {
    struct Shortcut {
        std::string name;
        friend bool operator==(const Shortcut&, const Shortcut&) = default;
    };
    struct Folder {
        std::string name;
        std::vector<std::string> shortcuts;  // in the tool's order; possibly empty
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    std::variant<Shortcut, Folder> value;
    friend bool operator==(const ShortcutElement&, const ShortcutElement&) = default;
};

} // namespace quillory
