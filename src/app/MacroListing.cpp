#include "app/MacroListing.h"

#include "ui/main/KeystrokePillView.h"

#include <fmt/format.h>

namespace quillory {

std::string macroListing(const std::vector<std::shared_ptr<Macro>>& macros) {
    std::string out;
    for (const auto& macro : macros) appendMacroListing(out, *macro);
    return out;
}

void appendMacroListing(std::string& out, const Macro& macro) {
    const auto& steps = macro.actions.get();
    out += fmt::format("{} ({} step{})", macro.name.get(), steps.size(), steps.size() == 1 ? "" : "s");
    if (const auto& hotkey = macro.keyboardShortcut.get()) out += "  " + displayText(*hotkey);
    out += '\n';
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out += "  ";
        out += std::to_string(i + 1);
        out += ". ";
        out += steps[i]->title();
        out += '\n';
    }
}

} // namespace quillory
