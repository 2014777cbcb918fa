#pragma once

#include "model/Macro.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory {

// The macros as the program prints them for `--list`: each name with its hotkey, then its steps' titles.
std::string macroListing(const std::vector<std::shared_ptr<Macro>>& macros);
// One macro's part of that listing, appended to `out`.
void appendMacroListing(std::string& out, const Macro& macro);

} // namespace quillory
