#pragma once

#include "core/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The keys of a click's object as a parser met them, one slot per key the click reads, so the click is read with
// no tree of the whole object. A text value is kept as the text itself; any other value, a nested object or array
// included, as its own small value. It reads like `json::ObjectReader` (the first failure stays), through the
// same codecs, so a post is accepted or refused alike either way. A key met twice keeps its last value, as a
// parsed object does.
class BrowserClickFields {
public:
    static constexpr std::size_t noSlot = static_cast<std::size_t>(-1);

    // The slot of `key`, or `noSlot` for a key no click reads. Keys are mostly met in the order they are read.
    std::size_t slotOf(std::string_view key);
    void setText(std::size_t slot, std::string text);
    // The value must outlive the reading.
    void setValue(std::size_t slot, json::Value value);

    // Only text slots: the text under `key`, or null when that key holds no text.
    const std::string* text(std::string_view key);

    template <class T> T required(std::string_view key) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!ok()) return T{};
            if (std::string* s = takeText(key)) return std::move(*s);
        }
        return required(key, json::Codec<T>::decode);
    }
    template <class F> json::Decoded<F> required(std::string_view key, F&& decodeValue) {
        if (!ok()) return json::Decoded<F>{};
        return take(json::detail::readRequired(valueOf(key), key, decodeValue));
    }
    template <class T> std::optional<T> ifPresent(std::string_view key) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!ok()) return std::nullopt;
            if (std::string* s = takeText(key)) return std::move(*s);
        }
        return ifPresent(key, json::Codec<T>::decode);
    }
    template <class F> std::optional<json::Decoded<F>> ifPresent(std::string_view key, F&& decodeValue) {
        if (!ok()) return std::nullopt;
        return take(json::detail::readIfPresent(valueOf(key), key, decodeValue));
    }

    bool ok() const { return !error_.has_value(); }
    template <class Make> json::Result<std::invoke_result_t<Make&>> finish(Make&& make) const {
        if (error_) return std::unexpected(*error_);
        return make();
    }

    static constexpr std::size_t slotCount = 38;

private:
    struct Slot {
        enum class Kind : unsigned char { missing, text, value } kind = Kind::missing;
        std::string text;
        // Engaged in place, so the value keeps the storage it was built in.
        std::optional<json::Value> value;
    };

    Slot& slotFor(std::string_view key);
    std::string* takeText(std::string_view key);
    // The value under `key` as the codecs read it: a text slot's text becomes a value for the occasion.
    const json::Value* valueOf(std::string_view key);

    template <class T> T take(json::Result<T> result) {
        if (!result) {
            error_ = std::move(result.error());
            return T{};
        }
        return std::move(*result);
    }

    std::array<Slot, slotCount> slots_;
    Slot none_;
    std::size_t nextMet_ = 0;
    std::size_t nextRead_ = 0;
    json::Value textValue_;
    std::optional<json::JsonError> error_;
};

} // namespace quillory
