#include "input/HotkeyConflictType.h"

#include "core/Localizer.h"
#include "input/HotkeyConflict.h"
#include "model/Localized.h"
#include "model/Macro.h"

namespace quillory {

std::string HotkeyConflictType::message() const {
    if (const auto* byMacro = std::get_if<OverriddenByMacro>(&value_))
        return Localizer::fill(localized("This hotkey is already in use by the \"%@\" macro"), byMacro->macro->name.get());
    const auto& byAction = std::get<OverriddenByGlobalAction>(value_);
    return Localizer::fill(localized("This hotkey is already in use to %@"), globalActionPhrase(byAction.action));
}

} // namespace quillory
