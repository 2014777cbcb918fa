#include "core/Json.h"

#include "core/ReferenceDate.h"
#include "core/Text.h"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace quillory::json {

namespace {

// Joins a path below this one: "a" + "b" → "a.b", "a" + "[2]" → "a[2]".
std::string joined(std::string head, const std::string& tail) {
    if (!tail.empty()) {
        if (tail.front() != '[') head.push_back('.');
        head.append(tail);
    }
    return head;
}

// Printable ASCII other than the quote and the backslash: written as it is.
constexpr auto plainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

void writeString(std::string& out, std::string_view raw) {
    // Nearly every key and value is plain ASCII, which needs neither repair nor escapes.
    const auto plainEnd =
        std::find_if(raw.begin(), raw.end(), [](char c) { return !plainBytes[static_cast<unsigned char>(c)]; });
    if (plainEnd == raw.end()) {
        out.push_back('"');
        out.append(raw);
        out.push_back('"');
        return;
    }
    const auto plain = static_cast<std::size_t>(plainEnd - raw.begin());
    std::string repaired;
    std::string_view s = raw;
    // The ASCII before `plain` is well-formed, so only the rest needs checking.
    if (!text::isValidUtf8(raw.substr(plain))) {
        repaired = text::repairUtf8(raw);
        s = repaired;
    }
    out.push_back('"');
    std::size_t run = 0; // start of the bytes not yet copied
    auto flush = [&](std::size_t upTo) { out.append(s.substr(run, upTo - run)); };
    // Repair leaves the ASCII before `plain` as it was.
    for (std::size_t i = plain; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (plainBytes[c]) continue;
        const char* escape = nullptr;
        char unicodeEscape[7];
        std::size_t skip = 1;
        switch (c) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default:
            if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                unicodeEscape[0] = '\\';
                unicodeEscape[1] = 'u';
                unicodeEscape[2] = '0';
                unicodeEscape[3] = '0';
                unicodeEscape[4] = hex[c >> 4];
                unicodeEscape[5] = hex[c & 0xF];
                unicodeEscape[6] = '\0';
                escape = unicodeEscape;
            } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
                // U+2028 and U+2029 end a line in JavaScript source, where this text may be embedded.
                escape = static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                skip = 3;
            }
        }
        if (escape != nullptr) {
            flush(i);
            out.append(escape);
            i += skip - 1;
            run = i + 1;
        }
    }
    flush(s.size());
    out.push_back('"');
}

void writeDouble(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, end);
}

template <class I> void writeInteger(std::string& out, I i) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, i);
    out.append(buffer, end);
}

void writeValue(std::string& out, const Value& v) {
    switch (v.kind()) {
    case boost::json::kind::null: out.append("null"); break;
    case boost::json::kind::bool_: out.append(v.get_bool() ? "true" : "false"); break;
    case boost::json::kind::int64: writeInteger(out, v.get_int64()); break;
    case boost::json::kind::uint64: writeInteger(out, v.get_uint64()); break;
    case boost::json::kind::double_: writeDouble(out, v.get_double()); break;
    case boost::json::kind::string: writeString(out, v.get_string()); break;
    case boost::json::kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : v.get_array()) {
            if (!first) out.push_back(',');
            first = false;
            writeValue(out, element);
        }
        out.push_back(']');
        break;
    }
    case boost::json::kind::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& member : v.get_object()) {
            if (!first) out.push_back(',');
            first = false;
            writeString(out, member.key());
            out.push_back(':');
            writeValue(out, member.value());
        }
        out.push_back('}');
        break;
    }
    }
}

Result<std::pair<double, double>> decodePair(const Value& v, std::string_view shape) {
    const Array* array = v.if_array();
    if (array == nullptr || array->size() != 2) return std::unexpected(typeMismatch(shape, v));
    auto first = Codec<double>::decode((*array)[0]);
    if (!first) return std::unexpected(first.error().atIndex(0));
    auto second = Codec<double>::decode((*array)[1]);
    if (!second) return std::unexpected(second.error().atIndex(1));
    return std::pair{*first, *second};
}

Value encodeArrayOf(std::initializer_list<boost::json::value_ref> elements) {
    return Value(Array(elements, currentStorage()));
}

Value encodePair(double a, double b) { return encodeArrayOf({a, b}); }

// A plain pointer keeps the thread-local trivially destructible and cheap to reach; the scope owns the storage.
thread_local const boost::json::storage_ptr* openStorage = nullptr;

} // namespace

const boost::json::storage_ptr& currentStorage() {
    static const boost::json::storage_ptr defaultStorage;
    return openStorage != nullptr ? *openStorage : defaultStorage;
}

StorageScope::StorageScope(boost::json::storage_ptr storage) : storage_(std::move(storage)), previous_(openStorage) {
    openStorage = &storage_;
}

StorageScope::~StorageScope() { openStorage = previous_; }

JsonError JsonError::inKey(std::string_view key) const { return {joined(std::string(key), path), reason}; }

JsonError JsonError::atIndex(std::size_t index) const {
    // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "[" + std::string.
    std::string head = "[";
    head += std::to_string(index);
    head += ']';
    return {joined(std::move(head), path), reason};
}

std::string JsonError::message() const { return path.empty() ? reason : path + ": " + reason; }

Result<Value> parse(std::string_view text, boost::json::storage_ptr storage) {
    std::string repaired;
    if (!text::isValidUtf8(text)) {
        repaired = text::repairUtf8(text);
        text = repaired;
    }
    boost::json::parse_options options;
    options.max_depth = 512;
    boost::system::error_code ec;
    Value v = boost::json::parse(boost::json::string_view(text.data(), text.size()), ec, std::move(storage), options);
    if (ec) return std::unexpected(invalid("invalid JSON: " + ec.message()));
    return v;
}

std::string serialize(const Value& value) {
    std::string out;
    writeValue(out, value);
    return out;
}

void serializeInto(std::string& out, const Value& value) { writeValue(out, value); }

std::string_view kindName(const Value& value) {
    switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return "Boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64: return "integer";
    case boost::json::kind::double_: return "double";
    case boost::json::kind::string: return "string";
    case boost::json::kind::array: return "array";
    case boost::json::kind::object: return "object";
    }
    return "unknown";
}

JsonError typeMismatch(std::string_view expected, const Value& found) {
    return invalid("expected " + std::string(expected) + ", found " + std::string(kindName(found)));
}

JsonError invalid(std::string reason) { return JsonError{{}, std::move(reason)}; }

Result<const Object*> asObject(const Value& value) {
    if (const Object* o = value.if_object()) return o;
    return std::unexpected(typeMismatch("object", value));
}

Result<const Array*> asArray(const Value& value) {
    if (const Array* a = value.if_array()) return a;
    return std::unexpected(typeMismatch("array", value));
}

Object ObjectWriter::take() {
    Object object(currentStorage());
    object.reserve(entries_.size());
    for (auto& [key, value] : entries_) object.insert_or_assign(key, std::move(value));
    entries_.clear();
    return object;
}

ObjectReader::ObjectReader(const Value& value) : object_(value.if_object()) {
    if (object_ == nullptr) error_ = typeMismatch("object", value);
}

const Value* ObjectReader::find(std::string_view key) {
    // An object holds each key once, so the entry in the expected place is the only match.
    const Object& object = *object_;
    if (next_ < object.size()) {
        const auto& entry = object.begin()[next_];
        if (entry.key() == key) {
            ++next_;
            return &entry.value();
        }
    }
    const auto found = object.find(key);
    if (found == object.end()) return nullptr;
    next_ = static_cast<std::size_t>(found - object.begin()) + 1;
    return &found->value();
}

Result<bool> Codec<bool>::decode(const Value& v) {
    if (v.is_bool()) return v.get_bool();
    return std::unexpected(typeMismatch("Boolean", v));
}

Result<std::string> Codec<std::string>::decode(const Value& v) {
    if (v.is_string()) return std::string(v.get_string());
    return std::unexpected(typeMismatch("string", v));
}

Result<double> Codec<double>::decode(const Value& v) {
    switch (v.kind()) {
    case boost::json::kind::double_: return v.get_double();
    case boost::json::kind::int64: return static_cast<double>(v.get_int64());
    case boost::json::kind::uint64: return static_cast<double>(v.get_uint64());
    default: return std::unexpected(typeMismatch("number", v));
    }
}

Result<Uuid> Codec<Uuid>::decode(const Value& v) {
    if (!v.is_string()) return std::unexpected(typeMismatch("UUID string", v));
    if (auto id = Uuid::parse(v.get_string())) return *id;
    return std::unexpected(invalid("invalid UUID"));
}

Value Codec<Uuid>::encode(const Uuid& id) {
    const auto text = id.text();
    return Codec<std::string>::encode(std::string_view(text.data(), text.size()));
}

Result<SystemTime> Codec<SystemTime>::decode(const Value& v) {
    auto seconds = Codec<double>::decode(v);
    if (!seconds) return std::unexpected(typeMismatch("date", v));
    if (auto date = dateFromSecondsSinceReferenceDate(*seconds)) return *date;
    return std::unexpected(invalid("date out of range"));
}

Value Codec<SystemTime>::encode(SystemTime t) { return Value(secondsSinceReferenceDate(t)); }

Result<Point> Codec<Point>::decode(const Value& v) {
    auto pair = decodePair(v, "[x, y]");
    if (!pair) return std::unexpected(pair.error());
    return Point{pair->first, pair->second};
}

Value Codec<Point>::encode(const Point& p) { return encodePair(p.x, p.y); }

Result<Size> Codec<Size>::decode(const Value& v) {
    auto pair = decodePair(v, "[width, height]");
    if (!pair) return std::unexpected(pair.error());
    return Size{pair->first, pair->second};
}

Value Codec<Size>::encode(const Size& s) { return encodePair(s.width, s.height); }

Result<Rect> Codec<Rect>::decode(const Value& v) {
    const Array* array = v.if_array();
    if (array == nullptr || array->size() != 2) return std::unexpected(typeMismatch("[[x, y], [width, height]]", v));
    auto origin = Codec<Point>::decode((*array)[0]);
    if (!origin) return std::unexpected(origin.error().atIndex(0));
    auto size = Codec<Size>::decode((*array)[1]);
    if (!size) return std::unexpected(size.error().atIndex(1));
    return Rect{*origin, *size};
}

Value Codec<Rect>::encode(const Rect& r) {
    return encodeArrayOf({Codec<Point>::encode(r.origin), Codec<Size>::encode(r.size)});
}

} // namespace quillory::json
