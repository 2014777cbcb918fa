// The class tests of input/Event.h, here because this is the lowest layer that sees every record class.
#include "browser/BrowserClickEvents.h"
#include "browser/BrowserKeystrokeEvent.h"
#include "browser/BrowserPageEvents.h"
#include "input/AXNotificationEvent.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

namespace quillory {
namespace {

template <class... Classes> struct RecordClassList {
    static constexpr std::size_t size = sizeof...(Classes);

    // Each class has one bit of its own.
    static constexpr bool bitsAreDistinct() {
        EventClasses seen = 0;
        for (EventClasses bit : {Classes::eventClass...}) {
            if (std::popcount(bit) != 1 || (seen & bit) != 0) return false;
            seen |= bit;
        }
        return true;
    }

    template <class Visit> static void forEach(Visit&& visit) { (visit.template operator()<Classes>(), ...); }
};

using EveryRecordClass = RecordClassList<
    SystemEvent, ModifiableSystemEvent, GenericSystemEvent, KeystrokeSystemEvent, PasteSystemEvent, ClickSystemEvent,
    MouseMovedSystemEvent, ModifiersChangedSystemEvent, AXNotificationEvent, ApplicationActivatedEvent,
    WindowMovedEvent, MainWindowChangedEvent, BrowserEvent, BrowserInteractionEvent, BrowserNavigationEvent,
    BrowserClickEvent, BrowserClickStructuralNodeEvent, BrowserClickInputNodeEvent, BrowserClickAnchorNodeEvent,
    BrowserKeystrokeEvent, BrowserNavigationStartedEvent, BrowserNavigationCommittedEvent,
    BrowserNavigationErrorOccurredEvent, BrowserDOMContentLoadedEvent, BrowserDownloadStartedEvent,
    BrowserDownloadEndedEvent, IdentificationStrategyChangedEvent, BrowserActiveTabURLChangedEvent, BrowserAbortEvent,
    BrowserStartupEvent, BrowserTabTitleUpdatedEvent, NewTabNavigationEvent>;

// A new record class needs its bit here and in the enumeration, else the table below misses it.
static_assert(EveryRecordClass::size == std::to_underlying(EventClass::count));
static_assert(EveryRecordClass::bitsAreDistinct());

// One record of every concrete class.
std::vector<std::shared_ptr<Event>> oneOfEachRecord() {
    const SystemTime t{};
    return {
        std::make_shared<GenericSystemEvent>(22, t, AccessibilityDataType{}),
        std::make_shared<KeystrokeSystemEvent>(10, t, AccessibilityDataType{}, KeyboardKey::a),
        std::make_shared<PasteSystemEvent>(10, t, AccessibilityDataType{}, "text"),
        std::make_shared<ClickSystemEvent>(ClickSystemEvent::Fields{}),
        std::make_shared<MouseMovedSystemEvent>(5, t, AccessibilityDataType{}, Point{}),
        std::make_shared<ModifiersChangedSystemEvent>(12, t, AccessibilityDataType{}, ModifierSet{}),
        std::make_shared<ApplicationActivatedEvent>(AccessibilityApp{}, std::nullopt, t),
        std::make_shared<WindowMovedEvent>(AccessibilityApp{}, t),
        std::make_shared<MainWindowChangedEvent>(AccessibilityApp{}, AccessibilityWindow{}, t),
        std::make_shared<BrowserClickStructuralNodeEvent>(),
        std::make_shared<BrowserClickInputNodeEvent>(),
        std::make_shared<BrowserClickAnchorNodeEvent>(),
        std::make_shared<BrowserKeystrokeEvent>(),
        std::make_shared<BrowserNavigationStartedEvent>(),
        std::make_shared<BrowserNavigationCommittedEvent>(),
        std::make_shared<BrowserNavigationErrorOccurredEvent>(),
        std::make_shared<BrowserDOMContentLoadedEvent>(),
        std::make_shared<BrowserDownloadStartedEvent>(),
        std::make_shared<BrowserDownloadEndedEvent>(),
        std::make_shared<IdentificationStrategyChangedEvent>(),
        std::make_shared<BrowserActiveTabURLChangedEvent>(),
        std::make_shared<BrowserAbortEvent>(),
        std::make_shared<BrowserStartupEvent>(),
        std::make_shared<BrowserTabTitleUpdatedEvent>(),
        std::make_shared<NewTabNavigationEvent>(t, ExtensionSupportedBrowser::chrome, platform::Url{}, std::nullopt,
                                                std::nullopt),
    };
}

TEST(EventAs, agreesWithDynamicCastForEveryClassAndRecord) {
    const auto records = oneOfEachRecord();
    EveryRecordClass::forEach([&]<class Record>() {
        for (const auto& record : records) {
            const Event* constRecord = record.get();
            auto* expected = dynamic_cast<Record*>(record.get());
            const auto name = record->typeName();
            EXPECT_EQ(eventAs<Record>(record.get()), expected) << name;
            EXPECT_EQ(eventAs<Record>(constRecord), expected) << name;
            EXPECT_EQ(eventAs<Record>(record), expected) << name;
            EXPECT_EQ(eventIs<Record>(*record), expected != nullptr) << name;
            EXPECT_EQ(eventPointerAs<Record>(record), std::dynamic_pointer_cast<Record>(record)) << name;
        }
    });
}

TEST(EventAs, aCopyKeepsItsClassesAndNullStaysNull) {
    const ClickSystemEvent click(ClickSystemEvent::Fields{});
    const ClickSystemEvent copy = click;
    EXPECT_EQ(copy.eventClasses(), ModifiableSystemEvent::eventClass | SystemEvent::eventClass |
                                       ClickSystemEvent::eventClass);
    EXPECT_EQ(eventAs<ClickSystemEvent>(static_cast<const Event*>(nullptr)), nullptr);
    EXPECT_EQ(eventAs<ClickSystemEvent>(std::shared_ptr<Event>()), nullptr);
    EXPECT_EQ(eventPointerAs<ClickSystemEvent>(std::shared_ptr<const Event>()), nullptr);
}

} // namespace
} // namespace quillory
