#pragma once

#include "core/Subscription.h"
#include "platform/AppHost.h"
#include "platform/Types.h"
#include "platform/UiTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

class ViewHost;

// How a window is made. Frames are bottom-left screen coordinates, as `Screens` gives them.
struct WindowSpec {
    Rect contentRect;
    StyleMask style = style::titled | style::closable;
    int level = level::normal;
    CollectionBehavior behavior = collection::none;
    bool movableByBackground = false, opaque = true, titlebarTransparent = false, titleVisible = true;
    std::string title;
    ColorName background; // empty: the desktop's own window background
};

// One of the program's own windows. Main queue only.
//
// The frame is the window's own area in bottom-left screen coordinates; the program's windows draw their title bar
// inside it (a full-size content view), so frame and content rectangle are one. Closing hides a window: it can be
// shown again, and it lives as long as its owner keeps it.
class Window {
public:
    virtual ~Window() = default;
    // The number the window list and the accessibility tree know the window by.
    virtual std::int64_t windowNumber() const = 0;

    virtual Rect frame() const = 0;
    // An animated change ends exactly at `frame`.
    virtual void setFrame(Rect frame, bool animate = false) = 0;
    virtual void setContentMinSize(Size size) = 0;
    // Centred horizontally on the primary screen's visible frame, a little above its middle.
    virtual void center() = 0;
    virtual void setLevel(int level) = 0;
    virtual void setStyle(StyleMask style) = 0;
    virtual void setCollectionBehavior(CollectionBehavior behavior) = 0;
    virtual void setMovableByBackground(bool movable) = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual void setBackground(ColorName color) = 0;
    virtual void setTitle(std::string title) = 0;
    virtual void setTitlebarTransparent(bool transparent) = 0;
    virtual void setTitleVisible(bool visible) = 0;
    // Whether the window may take the keyboard. Unless set, a window with a title bar or a resize edge may.
    virtual void setCanBecomeKey(bool canBecomeKey) = 0;

    virtual void setContent(std::shared_ptr<ViewHost> content) = 0;
    virtual std::shared_ptr<ViewHost> content() const = 0;

    // Shows the window in front of the others and makes it the key window when it may take the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
    // Shows the window in front without making it key, whether or not the program is active.
    virtual void orderFrontRegardless() = 0;
    // Puts the window behind the program's other windows; a hidden one stays hidden.
    virtual void orderBack() = 0;
    // Hides the window after `onWillClose`.
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    // The window takes the keyboard: it is the program's key window and the program is active.
    virtual bool isKey() const = 0;

    virtual Responder firstResponder() const = 0;
    // None drops the focus to the window itself.
    virtual void makeFirstResponder(Responder responder) = 0;
    // Where the content's node of that id is, top-left global as event locations are; none when not rendered.
    virtual std::optional<Rect> frameOfNode(std::string_view nodeId) const = 0;

    virtual Subscription onWillClose(std::function<void()> fn) = 0;
    virtual Subscription onDidResignKey(std::function<void()> fn) = 0;

    // The window's own event path, for controllers that change how their window handles events. Keys and mouse
    // presses that reach the window go first through every filter (false keeps the event from the window), then to
    // the window's views, then to the dispatched observers. A mouse press that no view takes reaches the background
    // observers after the views.
    virtual Subscription addEventFilter(std::function<bool(const LocalEvent&)> filter) = 0;
    virtual Subscription onEventDispatched(std::function<void(const LocalEvent&)> fn) = 0;
    virtual Subscription onBackgroundMouseDown(std::function<void(const LocalEvent&)> fn) = 0;
};

// Where `center` puts a window of that size: horizontally centred on the visible frame, with a third of the free
// height above it and two thirds below (bottom-left coordinates, whole points).
inline Rect centeredFrame(const Rect& visibleFrame, Size size) {
    const double x = visibleFrame.minX() + (visibleFrame.size.width - size.width) / 2;
    const double y = visibleFrame.minY() + (visibleFrame.size.height - size.height) * 2 / 3;
    return {{static_cast<double>(static_cast<long long>(x)), static_cast<double>(static_cast<long long>(y))}, size};
}

} // namespace quillory::platform
