#include "browser/BrowserPageEvents.h"

namespace quillory {
namespace {

// "browserName", "tabID" and "url", all required.
template <class Record> RecordResult<Record> readNavigation(const json::Value& value, SystemTime decodingStarted) {
    auto record = startRecord<Record>(decodingStarted);
    json::ObjectReader r(value);
    record->browserName = r.template required<std::string>("browserName");
    record->tabID = r.template required<std::int64_t>("tabID");
    record->url = r.required("url", decodeEventUrl);
    return finishRecord(r, std::move(record));
}

EventProperties navigationProperties(const BrowserNavigationEvent& event, BrowserEventType type) {
    return {{"url", std::string(event.url.buffer())},
            {"tabID", std::to_string(event.tabID)},
            {"eventType", std::string(rawValue(type))}};
}

template <class Record> RecordResult<Record> readDownload(const json::Value& value, SystemTime decodingStarted) {
    auto record = startRecord<Record>(decodingStarted);
    json::ObjectReader r(value);
    record->browserName = r.template required<std::string>("browserName");
    record->numCurrentDownloads = r.template required<std::int64_t>("numCurrentDownloads");
    return finishRecord(r, std::move(record));
}

template <class Record> RecordResult<Record> readNameOnly(const json::Value& value, SystemTime decodingStarted) {
    auto record = startRecord<Record>(decodingStarted);
    json::ObjectReader r(value);
    record->browserName = r.template required<std::string>("browserName");
    return finishRecord(r, std::move(record));
}

} // namespace

RecordResult<BrowserNavigationStartedEvent> BrowserNavigationStartedEvent::fromJson(const json::Value& value,
                                                                                    SystemTime decodingStarted) {
    return readNavigation<BrowserNavigationStartedEvent>(value, decodingStarted);
}
EventProperties BrowserNavigationStartedEvent::properties() const {
    return navigationProperties(*this, BrowserEventType::navigationStarted);
}

RecordResult<BrowserNavigationCommittedEvent> BrowserNavigationCommittedEvent::fromJson(const json::Value& value,
                                                                                        SystemTime decodingStarted) {
    return readNavigation<BrowserNavigationCommittedEvent>(value, decodingStarted);
}
EventProperties BrowserNavigationCommittedEvent::properties() const {
    return navigationProperties(*this, BrowserEventType::navigationCommitted);
}

RecordResult<BrowserNavigationErrorOccurredEvent>
BrowserNavigationErrorOccurredEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    return readNavigation<BrowserNavigationErrorOccurredEvent>(value, decodingStarted);
}
EventProperties BrowserNavigationErrorOccurredEvent::properties() const {
    return navigationProperties(*this, BrowserEventType::navigationErrorOccurred);
}

RecordResult<BrowserDOMContentLoadedEvent> BrowserDOMContentLoadedEvent::fromJson(const json::Value& value,
                                                                                  SystemTime decodingStarted) {
    auto record = readNavigation<BrowserDOMContentLoadedEvent>(value, decodingStarted);
    if (!record) return record;
    json::ObjectReader r(value);
    (*record)->title = r.ifPresent<std::string>("title");
    (*record)->favIconUrl = r.ifPresent<std::string>("favIconUrl");
    return finishRecord(r, std::move(*record));
}
EventProperties BrowserDOMContentLoadedEvent::properties() const {
    auto entries = navigationProperties(*this, BrowserEventType::domContentLoaded);
    entries.emplace_back("title", textOrNone(title));
    return entries;
}

RecordResult<BrowserDownloadStartedEvent> BrowserDownloadStartedEvent::fromJson(const json::Value& value,
                                                                                SystemTime decodingStarted) {
    return readDownload<BrowserDownloadStartedEvent>(value, decodingStarted);
}
EventProperties BrowserDownloadStartedEvent::properties() const {
    return {{"numCurrentDownloads", std::to_string(numCurrentDownloads)}};
}

RecordResult<BrowserDownloadEndedEvent> BrowserDownloadEndedEvent::fromJson(const json::Value& value,
                                                                            SystemTime decodingStarted) {
    return readDownload<BrowserDownloadEndedEvent>(value, decodingStarted);
}
EventProperties BrowserDownloadEndedEvent::properties() const {
    return {{"numCurrentDownloads", std::to_string(numCurrentDownloads)}};
}

RecordResult<IdentificationStrategyChangedEvent>
IdentificationStrategyChangedEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    auto record = startRecord<IdentificationStrategyChangedEvent>(decodingStarted);
    json::ObjectReader r(value);
    record->browserName = r.required<std::string>("browserName");
    record->actionID = r.required<Uuid>("actionID");
    record->newStrategy = r.required<std::string>("newStrategy");
    return finishRecord(r, std::move(record));
}
EventProperties IdentificationStrategyChangedEvent::properties() const { return {{"newStrategy", newStrategy}}; }

RecordResult<BrowserActiveTabURLChangedEvent> BrowserActiveTabURLChangedEvent::fromJson(const json::Value& value,
                                                                                        SystemTime decodingStarted) {
    auto record = startRecord<BrowserActiveTabURLChangedEvent>(decodingStarted);
    auto object = json::asObject(value);
    if (!object) return std::unexpected(object.error());
    record->browserName = json::lenient<std::string>(**object, "browserName").value_or("chrome");
    record->browser = record->supportedBrowser();
    record->newURL = json::lenient(**object, "newURL", decodeEventUrl);
    return record;
}
EventProperties BrowserActiveTabURLChangedEvent::properties() const {
    return {{"newURL", newURL ? std::string(newURL->buffer()) : "none"}};
}

RecordResult<BrowserAbortEvent> BrowserAbortEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    return readNameOnly<BrowserAbortEvent>(value, decodingStarted);
}

RecordResult<BrowserStartupEvent> BrowserStartupEvent::fromJson(const json::Value& value,
                                                                SystemTime decodingStarted) {
    return readNameOnly<BrowserStartupEvent>(value, decodingStarted);
}

RecordResult<BrowserTabTitleUpdatedEvent> BrowserTabTitleUpdatedEvent::fromJson(const json::Value& value,
                                                                                SystemTime decodingStarted) {
    auto record = startRecord<BrowserTabTitleUpdatedEvent>(decodingStarted);
    json::ObjectReader r(value);
    record->browserName = r.required<std::string>("browserName");
    record->tabId = r.required<std::int64_t>("tabId");
    record->title = r.ifPresent<std::string>("title");
    record->favIconUrl = r.ifPresent<std::string>("favIconUrl");
    return finishRecord(r, std::move(record));
}
EventProperties BrowserTabTitleUpdatedEvent::properties() const {
    return {{"tabId", std::to_string(tabId)}, {"title", textOrNone(title)}};
}

NewTabNavigationEvent::NewTabNavigationEvent(SystemTime timestamp_, ExtensionSupportedBrowser browser_,
                                             platform::Url url_, std::optional<std::string> title_,
                                             const std::optional<std::string>& favIconText)
    : time(timestamp_), browser(browser_), url(std::move(url_)), title(std::move(title_)) {
    addEventClass(eventClass);
    if (favIconText)
        if (auto parsed = decodeEventUrl(json::encode(*favIconText))) favIconUrl = std::move(*parsed);
}
EventProperties NewTabNavigationEvent::properties() const {
    return {{"url", std::string(url.buffer())}, {"title", textOrNone(title)}};
}

} // namespace quillory
