#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::platform {

inline constexpr std::string_view plainTextType = "public.utf8-plain-text";

struct PasteboardItem {
    std::vector<std::pair<std::string, Bytes>> data; // (type, bytes) in the order written
    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

// The general pasteboard. Main queue only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // The types of every item, in order; none when the pasteboard cannot be read (not the same as empty).
    virtual std::optional<std::vector<std::vector<std::string>>> itemTypes() = 0;
    virtual std::optional<Bytes> data(std::size_t item, std::string_view type) = 0;
    // The first item's plain text, as valid UTF-8.
    virtual std::optional<std::string> string() = 0;
    virtual void clearContents() = 0;
    // Puts the text on the first item (making one when there is none).
    virtual void setString(std::string_view text) = 0;
    virtual void writeItems(std::vector<PasteboardItem> items) = 0;
    virtual std::int64_t changeCount() const = 0;
};

} // namespace quillory::platform
