#include "ui/main/MacrosListingView.h"

#include "model/Macro.h"
#include "store/Store.h"
#include "ui/main/DraggableTapHandler.h"
#include "ui/main/MacroListRow.h"
#include "ui/main/ThemeColors.h"
#include "ui/main/TooltipView.h"

#include <algorithm>

namespace quillory {

namespace {

using platform::ViewKind;
// The gap under each row.
constexpr double rowInset = 4;
using platform::ViewNode;

ViewNode newMacroButton(std::function<void()> action) {
    ViewNode icon{.kind = ViewKind::image, .id = "macroList/newMacro/icon"};
    icon.attrs.image = "Circled Plus";
    icon.attrs.foreground = themeColor::secondaryText;
    ViewNode title{.kind = ViewKind::text, .id = "macroList/newMacro/title"};
    title.attrs.text = "New Macro";
    title.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 16};
    title.attrs.foreground = themeColor::secondaryText;
    ViewNode content{.kind = ViewKind::hstack, .id = "macroList/newMacro/content"};
    content.attrs.spacing = 5;
    content.attrs.padding = platform::EdgeInsets::vertical(12);
    content.attrs.foreground = themeColor::secondaryText;
    content.children.push_back(std::move(icon));
    content.children.push_back(std::move(title));

    ViewNode button{.kind = ViewKind::button, .id = "macroList/newMacro"};
    button.attrs.buttonStyle = platform::ButtonStyle::borderless;
    button.attrs.frame.maxWidth = platform::Frame::infinity;
    button.attrs.frame.height = 46;
    button.on.tap = std::move(action);
    button.children.push_back(withToolTip(std::move(content), "⌘N"));
    return button;
}

} // namespace

std::string macroListRowID(const Macro& macro) { return "macroList/row/" + macro.id().string(); }

ViewNode MacrosListingView::render() const {
    ViewNode column{.kind = ViewKind::vstack, .id = "macroList"};
    column.attrs.spacing = 0;

    ViewNode list{.kind = ViewKind::list, .id = "macroList/list"};
    list.attrs.reorderable = true;
    // Every table of the program takes this background.
    list.attrs.background = themeColor::secondaryBackground;
    list.attrs.frame.maxHeight = platform::Frame::infinity;
    // The list reports where the row ends up; the move counts places before the row is taken out.
    list.on.move = [view = *this](std::size_t from, std::size_t to) { view.moveMacros({from}, to > from ? to + 1 : to); };
    // Rows are rendered by place, only those in view: a store of any size costs the rows shown.
    auto rows = std::make_shared<platform::ListRows>();
    auto shown = std::make_shared<const std::vector<std::shared_ptr<Macro>>>(macros);
    rows->count = shown->size();
    rows->key = [shown](std::size_t i) { return macroListRowID(*(*shown)[i]); };
    rows->height = [shown](std::size_t i) {
        return rowInset + ((*shown)[i]->keyboardShortcut.get() ? MacroListRow::heightWithHotkey : MacroListRow::heightWithoutHotkey);
    };
    rows->render = [shown, row = row, selected = selectedMacroID, onDelete = onDeleteMacro, onSelect = onSelectMacro,
                    filter = searchFieldText](std::size_t i) {
        const auto& macro = (*shown)[i];
        const std::string id = macroListRowID(*macro);
        ViewNode cell{.kind = ViewKind::zstack, .id = id};
        cell.attrs.padding = {0, 4, rowInset, 4};
        cell.attrs.background = themeColor::secondaryBackground;
        if (row)
            cell.children.push_back(row({macro, macro->id() == selected,
                                         [onDelete, macro] {
                                             if (onDelete) onDelete(macro);
                                         },
                                         filter}));
        cell.children.push_back(draggableTapHandler(
            [onSelect, macro] {
                if (onSelect) onSelect(macro);
            },
            "tap"));
        return cell;
    };
    if (auto at = positionOf(*shown, selectedMacroID)) rows->keptInView = *at;
    list.rows = std::move(rows);
    column.children.push_back(std::move(list));
    column.children.push_back(ViewNode{.kind = ViewKind::divider, .id = "macroList/divider"});
    column.children.push_back(newMacroButton(onNewMacro));
    return column;
}

void MacrosListingView::moveMacros(const std::vector<std::size_t>& sources, std::size_t destination) const {
    if (!searchFieldText.empty() || !store) return;
    auto selected = store->selectedMacro();
    auto order = store->macros.get();
    destination = std::min(destination, order.size());
    std::vector<std::size_t> from;
    for (auto source : sources)
        if (source < order.size() && std::ranges::find(from, source) == from.end()) from.push_back(source);
    std::ranges::sort(from);
    if (from.empty()) return;
    std::vector<std::shared_ptr<Macro>> moved, kept;
    std::size_t insertAt = destination;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (std::ranges::binary_search(from, i)) {
            moved.push_back(order[i]);
            if (i < destination) --insertAt;
        } else {
            kept.push_back(order[i]);
        }
    }
    kept.insert(kept.begin() + std::ptrdiff_t(insertAt), moved.begin(), moved.end());
    store->macros = std::move(kept);
    if (selected)
        if (auto position = positionOf(store->macros.get(), selected->id()))
            store->setSelectedMacroIndex(std::int64_t(*position));
    store->save();
}

} // namespace quillory
