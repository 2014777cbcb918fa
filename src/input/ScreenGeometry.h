#pragma once

// Screens seen from the Accessibility side. Screens, own windows and the mouse location come bottom-left; the
// Accessibility tree, events and the window list top-left. These helpers are where the two meet.

#include "platform/InputState.h"
#include "platform/Screens.h"

#include <optional>

namespace quillory::NSScreen {

using platform::ScreenInfo;
using platform::Screens;

// The screen at the origin; a 0×0 screen there when the system reports none.
ScreenInfo primary(const Screens& screens);
// The first screen whose frame, one point larger each way, holds the top-left point.
std::optional<ScreenInfo> screen(const Screens& screens, Point containing);
Rect flippedFrame(const Screens& screens, const ScreenInfo& screen);
Rect flippedVisibleFrame(const Screens& screens, const ScreenInfo& screen);

} // namespace quillory::NSScreen

namespace quillory {

// The mouse location in top-left coordinates, kept on its screen.
Point flippedScreenPoint(const platform::Screens& screens, const platform::InputState& inputState);

} // namespace quillory
