#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Native neighbour phrases keep a text of 50 characters whole and join lines with a space.
std::string cleanedNativeElementText(std::string_view text);
// Web page phrases cut a text from 50 characters on and mark inner line breaks with "⏎".
std::string cleanedBrowserElementText(std::string_view text);

// Every run of white space (the regular-expression class \s) becomes one space.
std::string collapsedWhiteSpace(std::string_view text);

// `text` between straight double quote marks when `quoted` is set.
std::string quotedIf(bool quoted, std::string_view text);

} // namespace quillory
