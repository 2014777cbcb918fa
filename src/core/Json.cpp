#include "core/Json.h"
#include "core/JsonStreamedList.h"

#include "core/ReferenceDate.h"
#include "core/Text.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value_stack.hpp>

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

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the escape "\uXXXX" at `at`, or -1 when there is none there.
int escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// A surrogate escape without its other half stands for no character: it becomes "\uFFFD", as invalid UTF-8
// becomes U+FFFD, so that one such escape does not make the whole text unreadable. None when there is none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    for (std::size_t i = text.find('\\'); i != std::string_view::npos && i < text.size(); i = text.find('\\', i)) {
        const int unit = escapedUnit(text, i);
        if (unit < 0xD800 || unit > 0xDFFF) {
            i += 2;  // any other escape, a backslash escaped included
            continue;
        }
        const int next = unit < 0xDC00 ? escapedUnit(text, i + 6) : -1;
        if (next >= 0xDC00 && next <= 0xDFFF) {
            i += 12;
            continue;
        }
        if (!out) out.emplace();
        out->append(text.substr(copied, i - copied)).append("\\uFFFD");
        i += 6;
        copied = i;
    }
    if (out) out->append(text.substr(copied));
    return out;
}

// The text every parse reads: `text` itself, or its copy with invalid UTF-8 and lone surrogate escapes replaced,
// kept in `repaired`.
std::string_view wellFormed(std::string_view text, std::string& repaired) {
    if (!text::isValidUtf8(text)) {
        repaired = text::repairUtf8(text);
        text = repaired;
    }
    if (text.find("\\u") == std::string_view::npos) return text;
    if (auto replaced = withLoneSurrogatesReplaced(text)) {
        repaired = std::move(*replaced);
        return repaired;
    }
    return text;
}

boost::json::parse_options parseOptions() {
    boost::json::parse_options options;
    options.max_depth = 512;
    return options;
}

JsonError invalidJson(const boost::system::error_code& ec) { return invalid("invalid JSON: " + ec.message()); }

// Builds the document as Boost.JSON's own parser does, except for the elements of the list, which go one at a
// time to a stack of their own, in a resource that is made afresh for each and dropped with it.
class StreamedListHandler {
public:
    static constexpr std::size_t max_object_size = Object::max_size();
    static constexpr std::size_t max_array_size = Array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    StreamedListHandler(std::string_view listKey, const std::function<Result<void>(const Value&)>& element)
        : listKey_(listKey), element_(&element) {}
    StreamedListHandler(std::string_view listKey, const std::function<Result<void>(OwnedElement)>& element,
                        const std::function<std::unique_ptr<ElementStorage>()>& storage)
        : listKey_(listKey), ownedElement_(&element), storageFor_(&storage) {}

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }

    bool on_object_begin(boost::system::error_code& ec) { return open(ec); }
    bool on_object_end(std::size_t n, boost::system::error_code& ec) {
        --depth_;
        target().push_object(n);
        return ended(ec);
    }
    bool on_array_begin(boost::system::error_code& ec) {
        if (atListKey_ && depth_ == 1) {
            atListKey_ = false;
            inList_ = true;
            ++depth_;
            startElement();
            return true;
        }
        return open(ec);
    }
    bool on_array_end(std::size_t n, boost::system::error_code& ec) {
        --depth_;
        if (inList_ && depth_ == 1) {
            inList_ = false;
            document_.push_array(0);
            return true;
        }
        target().push_array(n);
        return ended(ec);
    }

    bool on_key_part(boost::json::string_view s, std::size_t, boost::system::error_code&) {
        if (depth_ == 1) key_.append(s.data(), s.size());
        target().push_chars(s);
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::system::error_code& ec) {
        if (depth_ == 1) {
            key_.append(s.data(), s.size());
            if (key_ == listKey_) {
                // A second list of the same name would be streamed on top of the first.
                if (listSeen_) return fail(ec, invalid("duplicate key").inKey(listKey_));
                listSeen_ = atListKey_ = true;
            }
            key_.clear();
        }
        target().push_key(s);
        return true;
    }

    bool on_string_part(boost::json::string_view s, std::size_t, boost::system::error_code&) {
        scalarStarts();
        target().push_chars(s);
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::system::error_code& ec) {
        scalarStarts();
        target().push_string(s);
        return ended(ec);
    }
    bool on_number_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_int64(std::int64_t i, boost::json::string_view, boost::system::error_code& ec) {
        scalarStarts();
        target().push_int64(i);
        return ended(ec);
    }
    bool on_uint64(std::uint64_t u, boost::json::string_view, boost::system::error_code& ec) {
        scalarStarts();
        target().push_uint64(u);
        return ended(ec);
    }
    bool on_double(double d, boost::json::string_view, boost::system::error_code& ec) {
        scalarStarts();
        target().push_double(d);
        return ended(ec);
    }
    bool on_bool(bool b, boost::system::error_code& ec) {
        scalarStarts();
        target().push_bool(b);
        return ended(ec);
    }
    bool on_null(boost::system::error_code& ec) {
        scalarStarts();
        target().push_null();
        return ended(ec);
    }
    bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

    Value release() { return document_.release(); }
    const std::optional<JsonError>& failure() const { return failure_; }

private:
    // The list's elements sit at depth 2: inside the document's object, inside the list.
    bool inElement() const { return inList_ && depth_ >= 2; }
    boost::json::value_stack& target() { return inElement() ? elementStack_ : document_; }

    bool open(boost::system::error_code&) {
        atListKey_ = false;
        ++depth_;
        return true;
    }
    // The list's value turned out to be no array; it is kept as it is.
    void scalarStarts() { atListKey_ = false; }

    void startElement() {
        if (ownedElement_ != nullptr) {
            ownedStorage_ = *storageFor_ ? (*storageFor_)() : std::make_unique<ElementStorage>();
            elementStack_.reset(&ownedStorage_->resource());
            return;
        }
        elementStorage_.reset();
        elementStorage_.emplace(elementBuffer_.data(), elementBuffer_.size());
        elementStack_.reset(&*elementStorage_);
    }

    // After a value ends: an element of the list that is now whole goes to the caller.
    bool ended(boost::system::error_code& ec) {
        if (!inList_ || depth_ != 2) return true;
        Result<void> taken;
        if (ownedElement_ != nullptr) {
            Value element = elementStack_.release();
            taken = (*ownedElement_)(OwnedElement{std::move(ownedStorage_), std::move(element)});
        } else {
            const Value element = elementStack_.release();
            taken = (*element_)(element);
        }
        if (!taken) return fail(ec, taken.error().atIndex(index_).inKey(listKey_));
        ++index_;
        startElement();
        return true;
    }

    bool fail(boost::system::error_code& ec, JsonError error) {
        failure_ = std::move(error);
        ec = boost::json::error::exception;
        return false;
    }

    std::string_view listKey_;
    const std::function<Result<void>(const Value&)>* element_ = nullptr;
    const std::function<Result<void>(OwnedElement)>* ownedElement_ = nullptr;
    const std::function<std::unique_ptr<ElementStorage>()>* storageFor_ = nullptr;
    // Most elements fit; a larger one takes more from the heap and gives it back when it is dropped. Declared
    // before the stacks, which may still hold a part of an element when the parse fails.
    std::vector<unsigned char> elementBuffer_ = std::vector<unsigned char>(64 * 1024);
    std::optional<boost::json::monotonic_resource> elementStorage_;
    std::unique_ptr<ElementStorage> ownedStorage_;
    boost::json::value_stack document_;
    boost::json::value_stack elementStack_;
    std::string key_;
    std::size_t depth_ = 0;
    std::size_t index_ = 0;
    bool atListKey_ = false;
    bool inList_ = false;
    bool listSeen_ = false;
    std::optional<JsonError> failure_;
};

} // namespace

Result<Value> parse(std::string_view text, boost::json::storage_ptr storage) {
    std::string repaired;
    text = wellFormed(text, repaired);
    boost::system::error_code ec;
    Value v =
        boost::json::parse(boost::json::string_view(text.data(), text.size()), ec, std::move(storage), parseOptions());
    if (ec) return std::unexpected(invalidJson(ec));
    return v;
}

namespace {

template <typename... Handling>
Result<Value> parseStreamingListWith(std::string_view text, std::string_view listKey, const Handling&... handling) {
    std::string repaired;
    text = wellFormed(text, repaired);
    boost::json::basic_parser<StreamedListHandler> parser(parseOptions(), listKey, handling...);
    boost::system::error_code ec;
    const std::size_t read = parser.write_some(false, text.data(), text.size(), ec);
    if (const auto& failure = parser.handler().failure()) return std::unexpected(*failure);
    if (!ec && read < text.size()) ec = boost::json::error::extra_data;
    if (ec) return std::unexpected(invalidJson(ec));
    return parser.handler().release();
}

} // namespace

Result<Value> parseStreamingList(std::string_view text, std::string_view listKey,
                                 const std::function<Result<void>(const Value&)>& element) {
    return parseStreamingListWith(text, listKey, element);
}

Result<Value> parseStreamingList(std::string_view text, std::string_view listKey,
                                 const std::function<Result<void>(OwnedElement)>& element,
                                 const std::function<std::unique_ptr<ElementStorage>()>& storage) {
    return parseStreamingListWith(text, listKey, element, storage);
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
