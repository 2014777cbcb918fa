#pragma once

#include "platform/UiTypes.h"

#include <string>

// The program's palette: every name is a named colour with a light and a dark value (the GTK shell's named
// colours); views name them, never their values.
namespace quillory::themeColor {

inline const platform::ColorName brand = "brand";
inline const platform::ColorName brandButtonHover = "brandButtonHover";
inline const platform::ColorName brandButtonPressed = "brandButtonPressed";
// Brand-coloured text (links): lighter than the fills in the dark, so that it reads on the window's background.
inline const platform::ColorName brandText = "brandText";
// The secondary call-to-action buttons' fills, dark enough under their white labels.
inline const platform::ColorName secondaryButton = "secondaryButton";
inline const platform::ColorName secondaryButtonHover = "secondaryButtonHover";
inline const platform::ColorName secondaryButtonPressed = "secondaryButtonPressed";
inline const platform::ColorName background = "background";
inline const platform::ColorName secondaryBackground = "secondaryBackground";
inline const platform::ColorName selectedBackground = "selectedBackground";
inline const platform::ColorName wellBackground = "wellBackground";
inline const platform::ColorName primaryText = "primaryText";
inline const platform::ColorName secondaryText = "secondaryText";
inline const platform::ColorName tertiaryText = "tertiaryText";
inline const platform::ColorName brightText = "brightText";
inline const platform::ColorName lightBorder = "lightBorder";
inline const platform::ColorName darkBorder = "darkBorder";
inline const platform::ColorName midlight = "midlight";
inline const platform::ColorName red = "red";
inline const platform::ColorName green = "green";
inline const platform::ColorName green2 = "green2";
inline const platform::ColorName filterResultUnderlineColor = "filterResultUnderlineColor";

// Not ours: CSS colours every desktop has.
inline const platform::ColorName white = "white";
inline const platform::ColorName systemYellow = "yellow";

} // namespace quillory::themeColor
