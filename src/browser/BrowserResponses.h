#pragma once

#include "core/Geometry.h"
#include "core/Json.h"
#include "elements/BrowserElementHandle.h"
#include "model/EnumNames.h"
#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

// What every answer to a request carries: the id of the request it answers.
struct IdentifiableBrowserResponse {
    std::int64_t requestID = 0;
};

// Every request is first acknowledged; the value of "ack" is not used.
struct AckResponse : IdentifiableBrowserResponse {
    std::int64_t ack = 0;
    static json::Result<AckResponse> fromJson(const json::Value& value);
};

struct PingResponse : IdentifiableBrowserResponse {
    std::string message;
    static json::Result<PingResponse> fromJson(const json::Value& value);
};

struct VersionInfoResponse : IdentifiableBrowserResponse {
    std::string extensionVersion;
    std::string minimumSupportedAppVersion;
    static json::Result<VersionInfoResponse> fromJson(const json::Value& value);
};

struct CurrentTabResponse : IdentifiableBrowserResponse {
    std::int64_t tabID = 0;
    // An absolute address; a present value that is not one fails the record.
    std::optional<platform::Url> tabURL;
    static json::Result<CurrentTabResponse> fromJson(const json::Value& value);
};

struct ElementBoundsResponse : IdentifiableBrowserResponse {
    Rect elementBounds;
    static json::Result<ElementBoundsResponse> fromJson(const json::Value& value);
};

// The outcome of asking the extension to click: a point to click at, or the click already done.
struct ClickPointResponseType {
    struct ClickPoint {
        Point point;
        friend bool operator==(const ClickPoint&, const ClickPoint&) = default;
    };
    struct ClickPerformed {
        friend bool operator==(const ClickPerformed&, const ClickPerformed&) = default;
    };
    std::variant<ClickPoint, ClickPerformed> kind;

    static json::Result<ClickPointResponseType> fromJson(const json::Value& value);
    json::Value toJson() const;
    friend bool operator==(const ClickPointResponseType&, const ClickPointResponseType&) = default;
};

struct ClickPointResponse : IdentifiableBrowserResponse {
    ClickPointResponseType response;
    static json::Result<ClickPointResponse> fromJson(const json::Value& value);
};

struct SiblingHandleResponse : IdentifiableBrowserResponse {
    std::vector<BrowserElementHandlePtr> siblingHandles;
    static json::Result<SiblingHandleResponse> fromJson(const json::Value& value);
};

struct NewTabNavigationResponse : IdentifiableBrowserResponse {
    std::optional<std::string> url;
    bool newTabNavigationResponse = false;
    static json::Result<NewTabNavigationResponse> fromJson(const json::Value& value);
};

enum class BrowserRequestErrorType : std::uint8_t {
    requestNotAcked,
    tabNotOpen,
    noMatchingNodesFound,
    cannotUniquelyIdentifyNeighboringElement,
};

std::string_view rawValue(BrowserRequestErrorType type);
std::optional<BrowserRequestErrorType> browserRequestErrorTypeFromText(std::string_view text);

// A request that failed, reported by the extension or made here when no acknowledgement came in time.
struct BrowserRequestError {
    std::int64_t requestID = 0;
    BrowserRequestErrorType error = BrowserRequestErrorType::requestNotAcked;

    static json::Result<BrowserRequestError> fromJson(const json::Value& value);
    // "BrowserRequestError tabNotOpen (request 7)"
    std::string description() const;
    friend bool operator==(const BrowserRequestError&, const BrowserRequestError&) = default;
};

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::BrowserRequestErrorType> : quillory::RawValueCodec<quillory::BrowserRequestErrorType, &quillory::browserRequestErrorTypeFromText> {};
} // namespace quillory::json
