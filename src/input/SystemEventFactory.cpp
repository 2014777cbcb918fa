#include "input/SystemEventFactory.h"

#include "elements/EventTexts.h"
#include "input/AXUIElement.h"
#include "input/AXUIElementSearch.h"
#include "input/ClickSystemEvent.h"
#include "input/ElementAtPoint.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/WindowIdentification.h"
#include "model/AccessibilityAppWorkspace.h"
#include "model/LogSink.h"
#include "platform/EventTapHost.h"
#include "platform/KeyboardLayout.h"
#include "platform/Pasteboard.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace EventType = platform::EventType;
namespace EventField = platform::EventField;

SystemEventFactory::SystemEventFactory(Services services)
    : services_(std::move(services)),
      dataBuilder_(services_.accessibility, services_.workspace, services_.windowList, services_.apps) {}

AccessibilityDataType SystemEventFactory::accessibilityData(const platform::AXElement& element) const {
    return dataBuilder_.init(element);
}

std::shared_ptr<SystemEvent> SystemEventFactory::genericOfFrontmost(std::uint32_t eventType) const {
    return std::make_shared<GenericSystemEvent>(eventType, services_.clock.wallNow(),
                                                AccessibilityDataType::generic(services_.apps.frontmost()));
}

SystemTime SystemEventFactory::stamp(const platform::RawEvent& event) const {
    // The system's own time of the event where it gives one: handling may lag behind the user.
    return event.timestamp.value_or(services_.clock.wallNow());
}

std::shared_ptr<SystemEvent> SystemEventFactory::systemEvent(const platform::RawEvent& event) const {
    if (platform::isMouseButtonEvent(event.type)) return clickCapture(event);
    switch (event.type) {
    case EventType::mouseMoved:
        return std::make_shared<MouseMovedSystemEvent>(event.type, stamp(event),
                                                       AccessibilityDataType::generic(std::nullopt), event.location);
    case EventType::keyDown:
    case EventType::keyUp:
        return keyEvent(event);
    case EventType::flagsChanged:
        return std::make_shared<ModifiersChangedSystemEvent>(event.type, stamp(event),
                                                             AccessibilityDataType::generic(services_.apps.frontmost()),
                                                             modifiersFromEventFlags(event.flags));
    default:
        return genericOfFrontmost(event.type);
    }
}

std::shared_ptr<SystemEvent> SystemEventFactory::keyEvent(const platform::RawEvent& event) const {
    const auto code = event.field(EventField::keyboardKeyCode);
    std::optional<KeyboardKey> key;
    if (code >= 0 && code <= 0xFFFF)
        if (auto name = services_.keyboardLayout.keyNameForCode(static_cast<std::uint16_t>(code)))
            key = keyboardKeyFromRawValue(*name);
    if (!key) return genericOfFrontmost(event.type);
    auto data = AccessibilityDataType::generic(services_.apps.frontmost());
    const auto paste = services_.keyboardLayout.clipboardChords().paste;
    if (rawValue(*key) == paste.keyName &&
        modifiersFromEventFlags(event.flags) == modifiersFromEventFlags(paste.modifierFlags)) {
        auto text = services_.pasteboard.string();
        if (text && !text->empty())
            return std::make_shared<PasteSystemEvent>(event.type, stamp(event), std::move(data),
                                                      std::move(*text));
    }
    std::string characters = event.characters;
    if (characters.empty())
        characters = services_.keyboardLayout.character(static_cast<std::uint16_t>(code), event.flags).value_or("");
    return std::make_shared<KeystrokeSystemEvent>(event.type, stamp(event), std::move(data), *key,
                                                  std::move(characters));
}

namespace {

constexpr std::string_view chromeBundleIdentifier = "com.google.Chrome";
constexpr double verticalProbeStep = 15, horizontalProbeStep = 25, maximumProbeDistance = 100;

Point center(const Rect& r) {
    return {r.midX(), r.midY()};
}

ElementClickTarget clickTargetOf(const AttributeIdentifiedAccessibilityData& data) {
    ElementClickTarget target;
    target.attributeIdentifier = AttributeIdentifier{data.attribute, data.value};
    target.accessibilityRole = data.role;
    target.elementSize = data.elementSize;
    target.ancestorRole = data.identifyingAncestorRole;
    target.listAncestorRoleType = data.listAncestorRoleType;
    target.placeholderValue = data.placeholderValue;
    return target;
}

bool hasNoNeighbours(const AccessibilityDataType& data) {
    return data.as<AccessibilityDataType::MenuBarItem>() || data.as<AccessibilityDataType::MenuItem>() ||
           data.as<AccessibilityDataType::BrowserSelectMenuItem>() || data.as<AccessibilityDataType::DockItem>();
}

} // namespace

std::optional<platform::AXElement> SystemEventFactory::elementAtPoint(std::optional<platform::AXElement> application,
                                                                      Point point) const {
    return services_.elementAtPoint.elementAtPoint(std::move(application), true, point);
}

std::shared_ptr<SystemEvent> SystemEventFactory::clickCapture(const platform::RawEvent& event) const {
    const auto eventNumber = event.field(EventField::mouseEventNumber);
    const bool atItsPress = mouseUpEventTypes.contains(event.type) && lastPress_ &&
                            lastPress_->eventNumber == eventNumber && lastPress_->absoluteLocation == event.location;
    if (mouseDownEventTypes.contains(event.type)) lastPress_.reset();
    auto own = elementClickCapture(event);
    // A listener that is not in the event's path hears a release after the application has handled it, when
    // the menu the release chose has already closed: a release where its press was ends the press's click on
    // what the press touched when that was a menu's item (what lies behind the closed menu is not its target)
    // or when the release finds nothing there. One that finds an element keeps it, so that a page's element is
    // still identified by the release of a press that was not.
    const auto* click = dynamic_cast<const ClickSystemEvent*>(own.get());
    const auto& pressed = lastPress_ ? lastPress_->accessibilityData : AccessibilityDataType::generic(std::nullopt);
    const bool pressedAMenu = pressed.as<AccessibilityDataType::MenuItem>() || pressed.as<AccessibilityDataType::MenuBarItem>() ||
                              pressed.as<AccessibilityDataType::BrowserSelectMenuItem>();
    if (mouseUpEventTypes.contains(event.type)) forgetClosedMenu();
    if (atItsPress && (pressedAMenu || !click || click->accessibilityData.as<AccessibilityDataType::Generic>())) {
        ClickSystemEvent::Fields release = *lastPress_;
        release.eventType = event.type;
        release.timestamp = stamp(event);
        release.clickNumberState = event.field(EventField::mouseClickState);
        return std::make_shared<ClickSystemEvent>(std::move(release));
    }
    return own;
}

std::shared_ptr<SystemEvent> SystemEventFactory::elementClickCapture(const platform::RawEvent& event) const {
    auto& tree = services_.accessibility;
    const Point location = event.location;
    const auto eventNumber = event.field(EventField::mouseEventNumber);
    auto element = elementAtPoint(std::nullopt, location);
    if (mouseDownEventTypes.contains(event.type)) {
        if (element) element = pressedElement(*element, location);
        else menuAtLastPress_.reset();
    }
    std::optional<Rect> frame;
    std::optional<AccessibilityApp> app;
    if (element) {
        frame = AXUIElement::rectAttribute(tree, *element, "AXFrame");
        app = AXUIElement::app(tree, services_.workspace, *element);
    }
    if (!element || !frame || !app) {
        services_.log.log("Couldn't get element under cursor for " + eventTypeDescription(event.type) + " event", true);
        return coordinateClickCapture(event);
    }
    if (app->bundleIdentifier == services_.ownBundleIdentifier)
        return std::make_shared<GenericSystemEvent>(
            event.type, stamp(event),
            AccessibilityDataType::generic(AccessibilityApp{"Quillory", services_.ownBundleIdentifier}));

    // Chrome reports the label inside a button; the button is what the user meant.
    if (app->bundleIdentifier == chromeBundleIdentifier &&
        AXUIElement::role(tree, *element) == AccessibilityRole::staticText) {
        if (auto parent = AXUIElement::parent(tree, *element);
            parent && AXUIElement::role(tree, *parent) == AccessibilityRole::button)
            if (auto parentFrame = AXUIElement::rectAttribute(tree, *parent, "AXFrame")) {
                element = parent;
                frame = parentFrame;
            }
    }

    std::optional<Rect> windowFrame;
    if (auto window = AXUIElement::window(tree, *element))
        windowFrame = AXUIElement::rectAttribute(tree, *window, "AXFrame");
    const Point windowLocation =
        windowFrame ? Point{location.x - windowFrame->origin.x, location.y - windowFrame->origin.y} : location;

    auto windowRecord = AXUIElement::accessibilityWindow(tree, services_.windowList, *element);
    auto data = accessibilityData(*element);
    const auto* identified = data.as<AccessibilityDataType::AttributeIdentified>();
    const bool generic = data.as<AccessibilityDataType::Generic>() != nullptr;
    if (!windowRecord && (identified || generic)) return coordinateClickCapture(event);

    std::vector<NeighboringElement> neighbours;
    const auto targets = services_.enhancedAXTargetBundleIdentifiers ? services_.enhancedAXTargetBundleIdentifiers()
                                                                     : std::vector<std::string>{};
    if (std::ranges::find(targets, app->bundleIdentifier) == targets.end() && !hasNoNeighbours(data)) {
        std::optional<Rect> source;
        if (identified) {
            if (identified->data.app.bundleIdentifier != services_.ownBundleIdentifier) source = *frame;
        } else if (generic) {
            source = Rect{{location.x - 1, location.y - 1}, {2, 2}};
        }
        if (source)
            if (auto pid = tree.pid(*element))
                neighbours = neighboringElements({Edge::top, Edge::leading, Edge::bottom, Edge::trailing},
                                                 tree.application(*pid), *source, windowFrame);
    }

    ClickSystemEvent::Fields fields;
    fields.eventType = event.type;
    fields.timestamp = stamp(event);
    fields.eventNumber = eventNumber;
    fields.clickNumberState = event.field(EventField::mouseClickState);
    fields.buttonNumber = static_cast<std::uint32_t>(event.field(EventField::mouseButtonNumber));
    fields.app = std::move(*app);
    fields.window = std::move(windowRecord);
    fields.offsetLocation = {location.x - frame->origin.x, location.y - frame->origin.y};
    fields.windowLocation = windowLocation;
    fields.absoluteLocation = location;
    fields.accessibilityData = std::move(data);
    fields.neighboringElements = std::move(neighbours);
    if (mouseDownEventTypes.contains(event.type)) lastPress_ = fields;
    return std::make_shared<ClickSystemEvent>(std::move(fields));
}

std::shared_ptr<SystemEvent> SystemEventFactory::coordinateClickCapture(const platform::RawEvent& event) const {
    // The user's click happened whatever the tree answered (nothing, a time-out, an application that publishes
    // nothing): it is kept as a click at its place in the window under the pointer. Over no window, or over one
    // of the program's own, there is nothing to click again.
    const Point location = event.location;
    std::optional<platform::WindowInfo> under;
    if (auto windows = services_.windowList.onScreenWindows())
        for (const auto& window : *windows)
            if (window.bounds.contains(location)) {
                under = window;
                break;
            }
    std::optional<AccessibilityApp> app;
    if (under)
        for (const auto& running : services_.workspace.runningApplications())
            if (running.pid == under->ownerPid) {
                app = applicationOf(running);
                break;
            }
    if (!app || app->bundleIdentifier == services_.ownBundleIdentifier) return genericOfFrontmost(event.type);
    ClickSystemEvent::Fields fields;
    fields.eventType = event.type;
    fields.timestamp = stamp(event);
    fields.eventNumber = event.field(EventField::mouseEventNumber);
    fields.clickNumberState = event.field(EventField::mouseClickState);
    fields.buttonNumber = static_cast<std::uint32_t>(event.field(EventField::mouseButtonNumber));
    fields.accessibilityData = AccessibilityDataType::generic(app);
    fields.app = std::move(*app);
    fields.windowLocation = {location.x - under->bounds.origin.x, location.y - under->bounds.origin.y};
    fields.absoluteLocation = location;
    return std::make_shared<ClickSystemEvent>(std::move(fields));
}

platform::AXElement SystemEventFactory::pressedElement(const platform::AXElement& element, Point location) const {
    auto& tree = services_.accessibility;
    std::optional<platform::AXElement> menu;
    if (AXUIElement::role(tree, element) == AccessibilityRole::menuItem)
        menu = AXUIElement::ancestor(tree, element, AccessibilityRole::menu);
    const auto menuBefore = std::exchange(menuAtLastPress_, menu);
    // A press is heard after the application handled it: the menu of a pop-up button that the press opened
    // already lies over the button. A menu that was not open at the previous press was opened by this one.
    if (!menu || menu == menuBefore) return element;
    auto owner = AXUIElement::parent(tree, *menu);
    if (!owner || AXUIElement::role(tree, *owner) != AccessibilityRole::popUpButton) return element;
    auto ownerFrame = AXUIElement::rectAttribute(tree, *owner, "AXFrame");
    return ownerFrame && ownerFrame->contains(location) ? *owner : element;
}

void SystemEventFactory::forgetClosedMenu() const {
    // A release is heard after the application handled it: a menu the release closed (its item chosen) has no
    // place any more, and the same menu shown again by the next press was opened by that press.
    if (menuAtLastPress_ && !AXUIElement::rectAttribute(services_.accessibility, *menuAtLastPress_, "AXFrame"))
        menuAtLastPress_.reset();
}

std::vector<NeighboringElement> SystemEventFactory::neighboringElements(const std::vector<Edge>& edges,
                                                                        const platform::AXElement& application,
                                                                        const Rect& source,
                                                                        const std::optional<Rect>& windowFrame) const {
    std::vector<NeighboringElement> found;
    for (auto edge : edges)
        if (auto neighbour = neighboringElement(edge, application, source, windowFrame))
            found.push_back(std::move(*neighbour));
    return found;
}

std::optional<NeighboringElement> SystemEventFactory::neighboringElement(Edge edge,
                                                                         const platform::AXElement& application,
                                                                         const Rect& source,
                                                                         const std::optional<Rect>& windowFrame) const {
    auto& tree = services_.accessibility;
    const double verticalX = source.minX() + 0.1 * source.size.width;
    Point start, step;
    switch (edge) {
    case Edge::top:
        start = {verticalX, source.minY()}, step = {0, -verticalProbeStep};
        break;
    case Edge::leading:
        start = {source.minX(), source.midY()}, step = {-horizontalProbeStep, 0};
        break;
    case Edge::bottom:
        start = {verticalX, source.maxY()}, step = {0, verticalProbeStep};
        break;
    case Edge::trailing:
        start = {source.maxX(), source.midY()}, step = {horizontalProbeStep, 0};
        break;
    }
    std::optional<platform::AXElement> hit;
    std::optional<Rect> hitFrame;
    for (int n = 1;; ++n) {
        const Point probe{start.x + n * step.x, start.y + n * step.y};
        if (auto candidate = elementAtPoint(application, probe);
            candidate && isIdentifiableRole(AXUIElement::role(tree, *candidate)))
            if ((hitFrame = AXUIElement::rectAttribute(tree, *candidate, "AXFrame"))) {
                hit = candidate;
                break;
            }
        if (std::hypot(probe.x - start.x, probe.y - start.y) > maximumProbeDistance) return std::nullopt;
    }
    auto data = accessibilityData(*hit);
    const auto* identified = data.as<AccessibilityDataType::AttributeIdentified>();
    if (!identified) return std::nullopt;

    const Point anchor = facingSideMidpoint(*hitFrame, edge);
    const Point hitCenter = center(*hitFrame), sourceCenter = center(source);
    NeighboringElement neighbour;
    neighbour.edge = edge;
    neighbour.elementClickTarget = clickTargetOf(identified->data);
    neighbour.windowRelativeCoordinate =
        windowFrame ? Point{hitCenter.x - windowFrame->origin.x, hitCenter.y - windowFrame->origin.y} : Point{0, 0};
    neighbour.neighborEdgeToNodeCenterOffset = {sourceCenter.x - anchor.x, sourceCenter.y - anchor.y};
    return neighbour;
}

} // namespace quillory
