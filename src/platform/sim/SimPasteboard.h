#pragma once

#include "platform/Pasteboard.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory::sim {

// The general pasteboard as a list of items. Like the real one, only clearing it bumps the change count.
class SimPasteboard final : public platform::Pasteboard {
public:
    std::optional<std::vector<std::vector<std::string>>> itemTypes() override;
    std::optional<platform::Bytes> data(std::size_t item, std::string_view type) override;
    std::optional<std::string> string() override;
    void clearContents() override;
    void setString(std::string_view text) override;
    void writeItems(std::vector<platform::PasteboardItem> items) override;
    std::int64_t changeCount() const override { return changeCount_; }

    // Reads of that type on that item fail from now on.
    void plantUnreadableType(std::size_t item, std::string type);
    // While set, the item types cannot be read at all.
    void setUnreadable(bool unreadable) { unreadable_ = unreadable; }
    // A copy as the user makes it: a new change with one plain-text item.
    void copyAsUser(std::string_view text);
    const std::vector<platform::PasteboardItem>& items() const { return items_; }
    int stringReads() const { return stringReads_; }

private:
    std::vector<platform::PasteboardItem> items_;
    std::set<std::pair<std::size_t, std::string>> unreadableTypes_;
    std::int64_t changeCount_ = 0;
    bool unreadable_ = false;
    int stringReads_ = 0;
};

} // namespace quillory::sim
