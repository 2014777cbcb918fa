#include "platform/posix/PlistCodec.h"

#include "core/Text.h"

#include <plist/plist.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

namespace quillory::posix {

using platform::PlistArray;
using platform::PlistDate;
using platform::PlistDictionary;
using platform::PlistValue;

namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr std::chrono::seconds referenceDate{978307200};

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Deeper than any settings file of ours, and shallow enough for the stack.
constexpr int maximumDepth = 1000;

std::optional<PlistValue> fromNode(plist_t node, int depth) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        // This library stores signed integers in the same node, as their two's complement.
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_UID: {
        std::uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY) plist_get_key_val(node, &s);
        else plist_get_string_val(node, &s);
        std::string text = s ? text::repairUtf8(s) : std::string();
        std::free(s);
        return PlistValue(std::move(text));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        auto* p = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
        return PlistValue(platform::Bytes(p, p + length));
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        auto since = referenceDate + std::chrono::seconds(sec) + std::chrono::microseconds(usec);
        return PlistValue(PlistDate{platform::SystemTime(std::chrono::duration_cast<platform::SystemTime::duration>(since))});
    }
    case PLIST_ARRAY: {
        if (depth >= maximumDepth) return std::nullopt;
        PlistArray items;
        auto n = plist_array_get_size(node);
        items.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return PlistValue(std::move(items));
    }
    case PLIST_DICT: {
        if (depth >= maximumDepth) return std::nullopt;
        PlistDictionary entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            auto value = fromNode(item, depth + 1);
            if (!value) {
                std::free(key);
                std::free(it);
                return std::nullopt;
            }
            entries.emplace_back(text::repairUtf8(key ? key : ""), std::move(*value));
            std::free(key);
        }
        std::free(it);
        return PlistValue(std::move(entries));
    }
    default: return PlistValue(std::string());
    }
}

plist_t toNode(const PlistValue& value) {
    return std::visit(
        [](const auto& v) -> plist_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return plist_new_bool(v ? 1 : 0);
            else if constexpr (std::is_same_v<T, std::int64_t>) return plist_new_uint(static_cast<std::uint64_t>(v));
            else if constexpr (std::is_same_v<T, double>) return plist_new_real(v);
            else if constexpr (std::is_same_v<T, std::string>) return plist_new_string(text::repairUtf8(v).c_str());
            else if constexpr (std::is_same_v<T, platform::Bytes>)
                return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
            else if constexpr (std::is_same_v<T, PlistDate>) {
                auto micros = std::chrono::floor<std::chrono::microseconds>(v.time.time_since_epoch()) - referenceDate;
                auto secs = std::chrono::floor<std::chrono::seconds>(micros);
                // The node holds 32-bit seconds; a date outside that range keeps its nearest end.
                auto s = std::clamp<std::int64_t>(secs.count(), std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
                auto us = static_cast<std::int32_t>((micros - secs).count());
                return plist_new_date(static_cast<std::int32_t>(s), us);
            } else if constexpr (std::is_same_v<T, PlistArray>) {
                plist_t array = plist_new_array();
                for (const auto& item : v) plist_array_append_item(array, toNode(item));
                return array;
            } else {
                plist_t dict = plist_new_dict();
                for (const auto& [key, item] : v) plist_dict_set_item(dict, text::repairUtf8(key).c_str(), toNode(item));
                return dict;
            }
        },
        value.value);
}

} // namespace

std::optional<PlistValue> parsePlist(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    PlistPtr owner(root);
    return fromNode(root, 0);
}

platform::Bytes xmlPlist(const PlistValue& value) {
    PlistPtr root(toNode(value));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    platform::Bytes bytes(reinterpret_cast<const std::uint8_t*>(xml), reinterpret_cast<const std::uint8_t*>(xml) + length);
    plist_to_xml_free(xml);
    return bytes;
}

} // namespace quillory::posix
