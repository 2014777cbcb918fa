#include "platform/sim/SimQuickOpenWindow.h"

#include "core/Text.h"

namespace quillory::sim {

void SimQuickOpenWindow::show() {
    if (visible_) return;
    visible_ = true;
    query_.clear();
    refresh();
}

void SimQuickOpenWindow::close() {
    if (!visible_) return;
    visible_ = false;
    delegate_.didClose();
}

void SimQuickOpenWindow::type(std::string_view text) {
    if (!visible_) return;
    for (auto& character : text::graphemes(text)) {
        query_ += character;
        refresh();
    }
}

void SimQuickOpenWindow::clearField() {
    if (!visible_ || query_.empty()) return;
    query_.clear();
    refresh();
}

bool SimQuickOpenWindow::choose(std::size_t index, bool modifierFlag) {
    if (!visible_ || index >= shownItems_.size()) return false;
    auto item = shownItems_[index];
    close();
    delegate_.itemChosen(item, modifierFlag);
    return true;
}

void SimQuickOpenWindow::refresh() {
    shownItems_.clear();
    rows_.clear();
    selected_ = 0;
    for (auto& item : delegate_.matches(query_)) {
        if (rows_.size() == options_.resultCount) break;
        auto row = delegate_.rowView(item, rows_.empty());
        if (!row) continue;
        rows_.push_back(std::move(*row));
        shownItems_.push_back(std::move(item));
    }
}

void SimQuickOpenWindow::select(std::size_t index) {
    if (!visible_ || index >= rows_.size() || index == selected_) return;
    // Both rows are drawn anew; a row whose item no longer has a view keeps the one it had.
    if (auto row = delegate_.rowView(shownItems_[selected_], false)) rows_[selected_] = std::move(*row);
    selected_ = index;
    if (auto row = delegate_.rowView(shownItems_[selected_], true)) rows_[selected_] = std::move(*row);
}

} // namespace quillory::sim
