#pragma once

#include "platform/QuickOpenWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

// A quick-open window a test types into and chooses from; it calls its delegate as the real window does.
class SimQuickOpenWindow final : public platform::QuickOpenWindow {
public:
    SimQuickOpenWindow(platform::QuickOpenOptions options, platform::QuickOpenDelegate& delegate)
        : options_(std::move(options)), delegate_(delegate) {}

    // Clears the field and lists the matches of the empty query.
    void show() override;
    void close() override;
    bool isVisible() const override { return visible_; }

    const platform::QuickOpenOptions& options() const { return options_; }
    // Each character changes the field's text, and each change asks for the matches again.
    void type(std::string_view text);
    void clearField();
    const std::string& query() const { return query_; }
    // The rows shown: the delegate's views of the first matches, those without a view left out.
    const std::vector<platform::ViewNode>& rows() const { return rows_; }
    // The selected row: the first after each change of the field, moved by the arrow keys; none without rows.
    std::optional<std::size_t> selectedIndex() const {
        return rows_.empty() ? std::nullopt : std::optional<std::size_t>(selected_);
    }
    // The arrow keys: the selection stops at the first and the last row.
    void pressDown() { select(selected_ + 1); }
    void pressUp() { if (selected_ > 0) select(selected_ - 1); }
    // Chooses the shown row at `index`: the window closes, then the delegate hears of the item. False when no such
    // row is shown.
    bool choose(std::size_t index, bool modifierFlag = false);
    void pressEscape() { close(); }
    // Another window took the focus.
    void resignKey() { close(); }

private:
    void refresh();
    void select(std::size_t index);

    platform::QuickOpenOptions options_;
    platform::QuickOpenDelegate& delegate_;
    bool visible_ = false;
    std::string query_;
    std::vector<platform::QuickOpenItem> shownItems_;
    std::vector<platform::ViewNode> rows_;
    std::size_t selected_ = 0;
};

} // namespace quillory::sim
