#pragma once

#include "core/Uuid.h"
#include "platform/ViewTree.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

class Macro;
class Store;

// What one row of the list is drawn from.
struct MacroListingRowInput {
    std::shared_ptr<Macro> macro;
    bool isSelected = false;
    // The row's context-menu "Delete".
    std::function<void()> onDelete;
    // The search text, whose words the row picks out in the macro's name.
    std::string filterText;
};

// The left-hand column of the main window: one row per macro given, the selected one marked, rows reordered by
// drag while no search text is shown, and the "New Macro" button beneath. What selecting, creating and deleting
// mean is the host's; the one change the list makes itself is the Store's order.
struct MacrosListingView {
    std::vector<std::shared_ptr<Macro>> macros;
    std::function<void()> onNewMacro;
    std::function<void(const std::shared_ptr<Macro>&)> onSelectMacro;
    std::function<void(const std::shared_ptr<Macro>&)> onDeleteMacro;
    Store* store = nullptr;
    Uuid selectedMacroID;
    std::string searchFieldText;
    // The row view (the list row of the main window), placed under a layer that selects on a click.
    std::function<platform::ViewNode(const MacroListingRowInput&)> row;

    platform::ViewNode render() const;
    // Moves the macros at the source offsets to the destination, which counts places before they are taken out;
    // the selection follows its macro and the order is saved. Ignored while a search text is shown.
    void moveMacros(const std::vector<std::size_t>& sources, std::size_t destination) const;
};

// The node id of a macro's row.
std::string macroListRowID(const Macro& macro);

} // namespace quillory
