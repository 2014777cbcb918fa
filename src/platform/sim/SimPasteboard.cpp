#include "platform/sim/SimPasteboard.h"

#include "core/Text.h"

namespace quillory::sim {

std::optional<std::vector<std::vector<std::string>>> SimPasteboard::itemTypes() {
    if (unreadable_) return std::nullopt;
    std::vector<std::vector<std::string>> out;
    for (auto& item : items_) {
        auto& types = out.emplace_back();
        for (auto& [type, bytes] : item.data) types.push_back(type);
    }
    return out;
}

std::optional<platform::Bytes> SimPasteboard::data(std::size_t item, std::string_view type) {
    if (unreadable_ || item >= items_.size()) return std::nullopt;
    if (unreadableTypes_.contains({item, std::string(type)})) return std::nullopt;
    for (auto& [t, bytes] : items_[item].data)
        if (t == type) return bytes;
    return std::nullopt;
}

std::optional<std::string> SimPasteboard::string() {
    ++stringReads_;
    auto bytes = data(0, platform::plainTextType);
    if (!bytes) return std::nullopt;
    // Text from other processes enters as valid UTF-8.
    return text::repairUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void SimPasteboard::clearContents() {
    items_.clear();
    unreadableTypes_.clear();
    ++changeCount_;
}

void SimPasteboard::setString(std::string_view text) {
    if (items_.empty()) items_.emplace_back();
    auto& data = items_.front().data;
    platform::Bytes bytes(text.begin(), text.end());
    for (auto& [type, existing] : data)
        if (type == platform::plainTextType) {
            existing = std::move(bytes);
            return;
        }
    data.emplace_back(std::string(platform::plainTextType), std::move(bytes));
}

void SimPasteboard::writeItems(std::vector<platform::PasteboardItem> items) {
    for (auto& item : items) items_.push_back(std::move(item));
}

void SimPasteboard::plantUnreadableType(std::size_t item, std::string type) { unreadableTypes_.emplace(item, std::move(type)); }

void SimPasteboard::copyAsUser(std::string_view text) {
    clearContents();
    setString(text);
}

} // namespace quillory::sim
