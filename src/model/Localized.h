#pragma once

#include "core/Localizer.h"

#include <string>
#include <string_view>

namespace quillory {

// User-visible texts of steps, scopes and applications, looked up by their English text. Titles are asked for
// everywhere without a context, so the program installs its string table once at start-up; until then (and in
// tests) the English text is the result.
std::string localized(std::string_view key, std::string_view comment = "");

// Not thread-safe against concurrent lookups: call before anything asks for a text. The localizer must outlive
// every later lookup.
void useLocalizer(const Localizer& localizer);
// Goes back to the English texts, for an owner whose localizer is about to go away.
void useEnglishTexts();

} // namespace quillory
