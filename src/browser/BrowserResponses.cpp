#include "browser/BrowserResponses.h"

#include <boost/url/parse.hpp>

#include <array>

namespace quillory {
namespace {

constexpr std::array<std::string_view, 4> errorTypeNames{"requestNotAcked", "tabNotOpen", "noMatchingNodesFound",
                                                         "cannotUniquelyIdentifyNeighboringElement"};

json::Result<platform::Url> decodeAbsoluteUrl(const json::Value& value) {
    auto text = json::decode<std::string>(value);
    if (!text) return std::unexpected(text.error());
    auto parsed = boost::urls::parse_uri(*text);
    if (!parsed) return std::unexpected(json::invalid("not an absolute URL"));
    return platform::Url(*parsed);
}

// Reads "requestID" and hands the reader to `readRest` for the record's own keys.
template <class Response, class ReadRest>
json::Result<Response> readResponse(const json::Value& value, ReadRest&& readRest) {
    json::ObjectReader r(value);
    Response response;
    response.requestID = r.required<std::int64_t>("requestID");
    readRest(r, response);
    return r.finish([&] { return std::move(response); });
}

} // namespace

json::Result<AckResponse> AckResponse::fromJson(const json::Value& value) {
    return readResponse<AckResponse>(value, [](json::ObjectReader& r, AckResponse& a) {
        a.ack = r.required<std::int64_t>("ack");
    });
}

json::Result<PingResponse> PingResponse::fromJson(const json::Value& value) {
    return readResponse<PingResponse>(value, [](json::ObjectReader& r, PingResponse& p) {
        p.message = r.required<std::string>("message");
    });
}

json::Result<VersionInfoResponse> VersionInfoResponse::fromJson(const json::Value& value) {
    return readResponse<VersionInfoResponse>(value, [](json::ObjectReader& r, VersionInfoResponse& v) {
        v.extensionVersion = r.required<std::string>("extensionVersion");
        v.minimumSupportedAppVersion = r.required<std::string>("minimumSupportedAppVersion");
    });
}

json::Result<CurrentTabResponse> CurrentTabResponse::fromJson(const json::Value& value) {
    return readResponse<CurrentTabResponse>(value, [](json::ObjectReader& r, CurrentTabResponse& c) {
        c.tabID = r.required<std::int64_t>("tabID");
        c.tabURL = r.ifPresent("tabURL", decodeAbsoluteUrl);
    });
}

json::Result<ElementBoundsResponse> ElementBoundsResponse::fromJson(const json::Value& value) {
    return readResponse<ElementBoundsResponse>(value, [](json::ObjectReader& r, ElementBoundsResponse& e) {
        e.elementBounds = r.required<Rect>("elementBounds");
    });
}

json::Result<ClickPointResponseType> ClickPointResponseType::fromJson(const json::Value& value) {
    json::ObjectReader r(value);
    const auto responseType = r.required<std::string>("responseType");
    ClickPointResponseType result{ClickPerformed{}};
    if (r.ok()) {
        if (responseType == "clickPoint")
            result.kind = ClickPoint{r.required<Point>("clickPoint")};
        else if (responseType != "clickPerformed")
            r.fail("responseType", "unknown value \"" + responseType + "\"");
    }
    return r.finish([&] { return result; });
}

json::Value ClickPointResponseType::toJson() const {
    json::ObjectWriter w;
    if (const auto* clickPoint = std::get_if<ClickPoint>(&kind))
        w.add("responseType", "clickPoint").add("clickPoint", clickPoint->point);
    else
        w.add("responseType", "clickPerformed");
    return w.value();
}

json::Result<ClickPointResponse> ClickPointResponse::fromJson(const json::Value& value) {
    return readResponse<ClickPointResponse>(value, [](json::ObjectReader& r, ClickPointResponse& c) {
        c.response = r.required("response", ClickPointResponseType::fromJson);
    });
}

json::Result<SiblingHandleResponse> SiblingHandleResponse::fromJson(const json::Value& value) {
    return readResponse<SiblingHandleResponse>(value, [](json::ObjectReader& r, SiblingHandleResponse& s) {
        s.siblingHandles = r.required("siblingHandles", [](const json::Value& list) {
            return json::decodeArray(list, BrowserElementHandle::fromJson);
        });
    });
}

json::Result<NewTabNavigationResponse> NewTabNavigationResponse::fromJson(const json::Value& value) {
    return readResponse<NewTabNavigationResponse>(value, [](json::ObjectReader& r, NewTabNavigationResponse& n) {
        n.url = r.ifPresent<std::string>("url");
        n.newTabNavigationResponse = r.required<bool>("newTabNavigationResponse");
    });
}

std::string_view rawValue(BrowserRequestErrorType type) { return enumName(errorTypeNames, type); }
std::optional<BrowserRequestErrorType> browserRequestErrorTypeFromText(std::string_view text) {
    return enumFromName<BrowserRequestErrorType>(errorTypeNames, text);
}

json::Result<BrowserRequestError> BrowserRequestError::fromJson(const json::Value& value) {
    json::ObjectReader r(value);
    BrowserRequestError error;
    error.requestID = r.required<std::int64_t>("requestID");
    error.error = r.required<BrowserRequestErrorType>("error");
    return r.finish([&] { return error; });
}

std::string BrowserRequestError::description() const {
    return "BrowserRequestError " + std::string(rawValue(error)) + " (request " + std::to_string(requestID) + ")";
}

} // namespace quillory
