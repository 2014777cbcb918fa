#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/LocaleSettings.h"

namespace quillory {

// A record's own data as its debug text shows it: name and text form, in the record's order.
using EventProperties = std::vector<std::pair<std::string, std::string>>;

// The record classes, one bit each. Every stage of the reduction tests the class of every record, and
// dynamic_cast across our shared libraries compares type names as strings; a mask test costs nothing.
enum class EventClass : std::uint8_t {
    systemEvent,
    modifiableSystemEvent,
    genericSystemEvent,
    keystrokeSystemEvent,
    pasteSystemEvent,
    clickSystemEvent,
    mouseMovedSystemEvent,
    modifiersChangedSystemEvent,
    axNotificationEvent,
    applicationActivatedEvent,
    windowMovedEvent,
    mainWindowChangedEvent,
    browserEvent,
    browserInteractionEvent,
    browserNavigationEvent,
    browserClickEvent,
    browserClickStructuralNodeEvent,
    browserClickInputNodeEvent,
    browserClickAnchorNodeEvent,
    browserKeystrokeEvent,
    browserNavigationStartedEvent,
    browserNavigationCommittedEvent,
    browserNavigationErrorOccurredEvent,
    browserDOMContentLoadedEvent,
    browserDownloadStartedEvent,
    browserDownloadEndedEvent,
    identificationStrategyChangedEvent,
    browserActiveTabURLChangedEvent,
    browserAbortEvent,
    browserStartupEvent,
    browserTabTitleUpdatedEvent,
    newTabNavigationEvent,
    count,
};

// A set of record classes.
using EventClasses = std::uint64_t;
static_assert(std::to_underlying(EventClass::count) <= 64, "one bit per record class");

constexpr EventClasses eventClassBit(EventClass c) { return EventClasses{1} << std::to_underlying(c); }

// What every recorded event offers: when it was made, and its data for logs.
class Event {
public:
    // Every record is an Event: the empty set.
    static constexpr EventClasses eventClass = 0;

    virtual ~Event() = default;

    // The classes this record is: its own and every base's.
    EventClasses eventClasses() const { return classes_; }

    virtual SystemTime timestamp() const = 0;
    virtual EventProperties properties() const = 0;
    // The record type's own name, "KeystrokeSystemEvent".
    virtual std::string typeName() const = 0;

    // "<Type \n\t timestamp=… \n\t name=value …>", the time in the locale's time zone.
    virtual std::string description(const LocaleSettings& locale) const;

protected:
    // Each record class's constructor adds its own `eventClass`, so a record holds its base classes' bits too.
    void addEventClass(EventClasses bit) { classes_ |= bit; }

private:
    EventClasses classes_ = 0;
};

// Whether the record is a `Record` (or derives from one), as dynamic_cast would say.
template <std::derived_from<Event> Record> bool eventIs(const Event& event) {
    return (event.eventClasses() & Record::eventClass) == Record::eventClass;
}

namespace detail {
template <class From, class To> using WithConstOf = std::conditional_t<std::is_const_v<From>, const To, To>;
// Down the one line of record classes only: every record class has a single base.
template <class Record, class From>
concept RecordDowncast =
    std::derived_from<Record, std::remove_const_t<From>> && std::derived_from<std::remove_const_t<From>, Event>;
} // namespace detail

// The record as a `Record`, or null when it is not one: dynamic_cast by the record's class bits.
template <class Record, class From>
    requires detail::RecordDowncast<Record, From>
detail::WithConstOf<From, Record>* eventAs(From* event) {
    return event && eventIs<Record>(*event) ? static_cast<detail::WithConstOf<From, Record>*>(event) : nullptr;
}

// The same for a shared record, without taking a share of it.
template <class Record, class From>
    requires detail::RecordDowncast<Record, From>
detail::WithConstOf<From, Record>* eventAs(const std::shared_ptr<From>& event) {
    return eventAs<Record>(event.get());
}

// dynamic_pointer_cast by the record's class bits, for a caller that keeps the record.
template <class Record, class From>
    requires detail::RecordDowncast<Record, From>
std::shared_ptr<detail::WithConstOf<From, Record>> eventPointerAs(const std::shared_ptr<From>& event) {
    if (!event || !eventIs<Record>(*event)) return nullptr;
    return std::static_pointer_cast<detail::WithConstOf<From, Record>>(event);
}

// The separator between the parts of a debug text: space, line feed, tab, space.
inline constexpr std::string_view eventDescriptionSeparator = " \n\t ";

} // namespace quillory
