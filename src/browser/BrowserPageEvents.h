#pragma once

#include "browser/BrowserEvent.h"
#include "core/Uuid.h"
#include "model/ExtensionSupportedBrowser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

// The records of what happens to pages, tabs and downloads, and the extensions' control signals. Each is built
// only by `fromJson` from the event's object, with the time its decoding began.

class BrowserNavigationStartedEvent final : public BrowserNavigationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserNavigationStartedEvent);
    BrowserNavigationStartedEvent() { addEventClass(eventClass); }

    static RecordResult<BrowserNavigationStartedEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserNavigationStartedEvent"; }
    EventProperties properties() const override;
};

class BrowserNavigationCommittedEvent final : public BrowserNavigationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserNavigationCommittedEvent);
    BrowserNavigationCommittedEvent() { addEventClass(eventClass); }

    static RecordResult<BrowserNavigationCommittedEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserNavigationCommittedEvent"; }
    EventProperties properties() const override;
};

class BrowserNavigationErrorOccurredEvent final : public BrowserNavigationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserNavigationErrorOccurredEvent);
    BrowserNavigationErrorOccurredEvent() { addEventClass(eventClass); }

    static RecordResult<BrowserNavigationErrorOccurredEvent> fromJson(const json::Value& value,
                                                                      SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserNavigationErrorOccurredEvent"; }
    EventProperties properties() const override;
};

// The page has loaded. The reducer overwrites the title and favicon from a later title update.
class BrowserDOMContentLoadedEvent final : public BrowserNavigationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserDOMContentLoadedEvent);
    BrowserDOMContentLoadedEvent() { addEventClass(eventClass); }

    std::optional<std::string> title;
    // Text as sent, not parsed as an address.
    std::optional<std::string> favIconUrl;

    static RecordResult<BrowserDOMContentLoadedEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserDOMContentLoadedEvent"; }
    EventProperties properties() const override;
};

class BrowserDownloadStartedEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserDownloadStartedEvent);
    BrowserDownloadStartedEvent() { addEventClass(eventClass); }

    std::int64_t numCurrentDownloads = 0;

    static RecordResult<BrowserDownloadStartedEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserDownloadStartedEvent"; }
    EventProperties properties() const override;
};

class BrowserDownloadEndedEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserDownloadEndedEvent);
    BrowserDownloadEndedEvent() { addEventClass(eventClass); }

    std::int64_t numCurrentDownloads = 0;

    static RecordResult<BrowserDownloadEndedEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserDownloadEndedEvent"; }
    EventProperties properties() const override;
};

// The extension found a running step's element by another strategy; the name is not checked here.
class IdentificationStrategyChangedEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::identificationStrategyChangedEvent);
    IdentificationStrategyChangedEvent() { addEventClass(eventClass); }

    Uuid actionID;
    std::string newStrategy;

    static RecordResult<IdentificationStrategyChangedEvent> fromJson(const json::Value& value,
                                                                     SystemTime decodingStarted);
    std::string typeName() const override { return "IdentificationStrategyChangedEvent"; }
    EventProperties properties() const override;
};

// The one lenient record: only an event that is not an object fails.
class BrowserActiveTabURLChangedEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserActiveTabURLChangedEvent);
    BrowserActiveTabURLChangedEvent() { addEventClass(eventClass); }

    ExtensionSupportedBrowser browser = ExtensionSupportedBrowser::chrome;
    std::optional<platform::Url> newURL;

    static RecordResult<BrowserActiveTabURLChangedEvent> fromJson(const json::Value& value,
                                                                  SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserActiveTabURLChangedEvent"; }
    EventProperties properties() const override;
};

class BrowserAbortEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserAbortEvent);
    BrowserAbortEvent() { addEventClass(eventClass); }

    static RecordResult<BrowserAbortEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserAbortEvent"; }
    EventProperties properties() const override { return {}; }
};

class BrowserStartupEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserStartupEvent);
    BrowserStartupEvent() { addEventClass(eventClass); }

    static RecordResult<BrowserStartupEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserStartupEvent"; }
    EventProperties properties() const override { return {}; }
};

// Its tab key is "tabId", unlike every other record's "tabID".
class BrowserTabTitleUpdatedEvent final : public BrowserEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserTabTitleUpdatedEvent);
    BrowserTabTitleUpdatedEvent() { addEventClass(eventClass); }

    std::int64_t tabId = 0;
    std::optional<std::string> title;
    std::optional<std::string> favIconUrl;

    static RecordResult<BrowserTabTitleUpdatedEvent> fromJson(const json::Value& value, SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserTabTitleUpdatedEvent"; }
    EventProperties properties() const override;
};

// Built by the reducer for a page opened in a new tab; never received.
class NewTabNavigationEvent final : public Event {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::newTabNavigationEvent);

    // The favicon text becomes an address when it parses as one.
    NewTabNavigationEvent(SystemTime timestamp_, ExtensionSupportedBrowser browser_, platform::Url url_,
                          std::optional<std::string> title_, const std::optional<std::string>& favIconText);

    SystemTime time;
    ExtensionSupportedBrowser browser;
    platform::Url url;
    std::optional<std::string> title;
    std::optional<platform::Url> favIconUrl;

    SystemTime timestamp() const override { return time; }
    std::string typeName() const override { return "NewTabNavigationEvent"; }
    EventProperties properties() const override;
};

} // namespace quillory
