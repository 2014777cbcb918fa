#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillory::platform {

// The state of a check box or of a menu item's check mark.
enum class CheckState { off, on, mixed };

// One of the program's named colours ("secondaryBackground", "primaryText", …); each has a light and a dark value.
using ColorName = std::string;

// A window's style, as a mask of the flags below.
using StyleMask = std::uint32_t;
namespace style {
inline constexpr StyleMask borderless = 0;
inline constexpr StyleMask titled = 1u << 0;
inline constexpr StyleMask closable = 1u << 1;
inline constexpr StyleMask miniaturizable = 1u << 2;
inline constexpr StyleMask resizable = 1u << 3;
inline constexpr StyleMask fullSizeContentView = 1u << 15;
inline constexpr StyleMask nonactivatingPanel = 1u << 7;
} // namespace style

// How a window takes part in the desktop's workspaces, as a mask of the flags below.
using CollectionBehavior = std::uint32_t;
namespace collection {
inline constexpr CollectionBehavior none = 0;
inline constexpr CollectionBehavior canJoinAllSpaces = 1u << 0;
inline constexpr CollectionBehavior moveToActiveSpace = 1u << 1;
inline constexpr CollectionBehavior stationary = 1u << 4;
inline constexpr CollectionBehavior fullScreenAuxiliary = 1u << 8;
} // namespace collection

// Window levels the program uses.
namespace level {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int modalPanel = 8;
inline constexpr int mainMenu = 24;
} // namespace level

// A view of one of the program's windows: the node of that id in the window's content (none: the content itself).
struct ViewRef {
    std::int64_t windowNumber = 0;
    std::optional<std::string> nodeId;
    friend bool operator==(const ViewRef&, const ViewRef&) = default;
};

// What has the keyboard focus inside a window: the node of that id, or the window itself when none.
using Responder = std::optional<std::string>;

// A menu item's key equivalent: the character of its key ("n", ",", a function key's name), empty for none.
using KeyEquivalent = std::string;

// The edge of a rectangle a popover points from.
enum class RectEdge { minX, minY, maxX, maxY };

} // namespace quillory::platform
