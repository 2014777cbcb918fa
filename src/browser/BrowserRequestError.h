#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

enum class BrowserRequestErrorType { requestNotAcked, tabNotOpen, noMatchingNodesFound, cannotUniquelyIdentifyNeighboringElement };

constexpr std::string_view rawValue(BrowserRequestErrorType type) {
    switch (type) {
    case BrowserRequestErrorType::requestNotAcked: return "requestNotAcked";
    case BrowserRequestErrorType::tabNotOpen: return "tabNotOpen";
    case BrowserRequestErrorType::noMatchingNodesFound: return "noMatchingNodesFound";
    case BrowserRequestErrorType::cannotUniquelyIdentifyNeighboringElement:
        return "cannotUniquelyIdentifyNeighboringElement";
    }
    return "unknown";
}

// Why a request to a browser extension failed: not acknowledged in time, or the extension's own answer.
struct BrowserRequestError {
    std::int64_t requestID = 0;
    BrowserRequestErrorType error = BrowserRequestErrorType::requestNotAcked;

    std::string description() const {
        return "BrowserRequestError(requestID: " + std::to_string(requestID) + ", error: " + std::string(rawValue(error)) +
               ")";
    }
};

} // namespace quillory
