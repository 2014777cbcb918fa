#include "ui/main/ResignableTextField.h"

#include "platform/Menus.h"
#include "platform/Window.h"

namespace quillory {

int tag(ResignableTextFieldStyle style) { return static_cast<int>(style) + 1; }

platform::FontSpec font(ResignableTextFieldStyle style) {
    switch (style) {
    case ResignableTextFieldStyle::macroTitle: return {"Helvetica Neue Medium", 18};
    case ResignableTextFieldStyle::editableAction: return {"Helvetica Neue Medium", 14};
    case ResignableTextFieldStyle::search: return {"Helvetica Neue", 14};
    }
    return {"Helvetica Neue", 14};
}

namespace {

// Handlers of one render reach the coordinator that the render's update was given.
using CoordinatorSlot = std::shared_ptr<ResignableTextFieldCoordinator*>;

template <class F>
auto withCoordinator(const CoordinatorSlot& slot, F&& body) {
    return [slot, body = std::forward<F>(body)](auto&&... args) {
        if (*slot) body(**slot, std::forward<decltype(args)>(args)...);
    };
}

} // namespace

platform::ViewNode ResignableTextField::render() const {
    platform::ViewNode node{.kind = platform::ViewKind::textField, .id = id};
    auto& a = node.attrs;
    a.value = text.get ? text.get() : std::string();
    a.placeholder = placeholder;
    a.tag = tag(style);
    a.font = font(style);
    a.foreground = foregroundColor;
    if (style == ResignableTextFieldStyle::search) {
        // The rounded bezel, with the field's own background, border and focus ring.
        a.cornerRadius = 6;
        a.borderWidth = 1;
    } else {
        a.background = "transparent";
        a.borderWidth = 0;
    }

    auto slot = std::make_shared<ResignableTextFieldCoordinator*>(nullptr);
    node.on.change = withCoordinator(slot, [](ResignableTextFieldCoordinator& c, const std::string& s) { c.textDidChange(s); });
    node.on.submit = withCoordinator(slot, [](ResignableTextFieldCoordinator& c) { c.insertNewline(); });
    node.on.cancel = withCoordinator(slot, [](ResignableTextFieldCoordinator& c) { c.cancelOperation(); });
    node.on.endEditing = withCoordinator(slot, [](ResignableTextFieldCoordinator& c) { c.textDidEndEditing(); });
    // Without a date the field keeps the desktop's own context menu.
    if (highlightedDateRange)
        node.on.secondaryTap = withCoordinator(slot, [](ResignableTextFieldCoordinator& c) { c.showContextMenu(); });

    auto recipe = std::make_shared<platform::Representable>();
    recipe->make = [field = *this] { return std::make_unique<ResignableTextFieldCoordinator>(field); };
    recipe->update = [slot, field = *this](platform::RepresentableController& controller) {
        auto& coordinator = static_cast<ResignableTextFieldCoordinator&>(controller);
        *slot = &coordinator;
        coordinator.update(field);
    };
    recipe->dismantle = [slot](platform::RepresentableController& controller) {
        *slot = nullptr;
        static_cast<ResignableTextFieldCoordinator&>(controller).dismantle();
    };
    node.representable = std::move(recipe);
    return node;
}

ResignableTextFieldCoordinator::~ResignableTextFieldCoordinator() { stopFocusTimer(); }

void ResignableTextFieldCoordinator::update(ResignableTextField parent) {
    parent_ = std::move(parent);
    if (parent_.shouldFocus.get && parent_.shouldFocus.get()) runFocusRequest();
}

void ResignableTextFieldCoordinator::dismantle() { stopFocusTimer(); }

void ResignableTextFieldCoordinator::runFocusRequest() {
    if (isFocusTimerRunning_ || !parent_.runLoop) return;
    auto window = parent_.window ? parent_.window() : nullptr;
    // Already being edited.
    if (window && window->firstResponder() == platform::Responder(parent_.id)) return;
    isFocusTimerRunning_ = true;
    focusTicks_ = 0;
    focusTimer_ = parent_.runLoop->repeating(ResignableTextField::focusRetryInterval, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        ++focusTicks_;
        auto shownIn = parent_.window ? parent_.window() : nullptr;
        if (!shownIn) {
            // A field that never reaches a window gives the request up after 5 s.
            if (focusTicks_ >= ResignableTextField::focusRetryLimit) {
                stopFocusTimer();
                if (parent_.shouldFocus.set) parent_.shouldFocus.set(false);
            }
            return;
        }
        shownIn->makeFirstResponder(parent_.id);
        stopFocusTimer();
        parent_.runLoop->post([this, alive] {
            if (!alive.expired() && parent_.shouldFocus.set) parent_.shouldFocus.set(false);
        });
    });
}

void ResignableTextFieldCoordinator::stopFocusTimer() {
    focusTimer_.invalidate();
    isFocusTimerRunning_ = false;
}

void ResignableTextFieldCoordinator::textDidChange(const std::string& text) {
    if (parent_.text.set) parent_.text.set(text);
}

void ResignableTextFieldCoordinator::textDidEndEditing() {
    if (resigning_) endedWhileResigning_ = true;
    if (parent_.onCommit) parent_.onCommit();
    if (parent_.shouldFocus.set) parent_.shouldFocus.set(false);
}

void ResignableTextFieldCoordinator::insertNewline() {
    if (!parent_.runLoop) return;
    // After the key's own handling: dropping the focus ends the editing, which commits.
    parent_.runLoop->post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        auto window = parent_.window ? parent_.window() : nullptr;
        if (!window) return;
        resigning_ = true;
        endedWhileResigning_ = false;
        window->makeFirstResponder(std::nullopt);
        resigning_ = false;
        // Where dropping the focus reports the end of the editing itself, it has committed already.
        if (!endedWhileResigning_) textDidEndEditing();
    });
}

void ResignableTextFieldCoordinator::cancelOperation() {
    if (parent_.onCancel) parent_.onCancel();
}

void ResignableTextFieldCoordinator::showContextMenu() {
    if (!parent_.highlightedDateRange || !parent_.menus) return;
    auto window = parent_.window ? parent_.window() : nullptr;
    if (!window) return;
    platform::Menu menu{.title = "Type text conversion"};
    platform::MenuItem item{.id = "useCurrentDate", .title = "Use current date"};
    item.onSelect = [this, alive = std::weak_ptr<bool>(alive_)](const platform::MenuItem&) {
        if (!alive.expired()) handleMenuItemSelect();
    };
    menu.items.push_back(std::move(item));
    parent_.menus->popUp(menu, std::nullopt, Point{0, 0}, platform::ViewRef{window->windowNumber(), parent_.id});
}

void ResignableTextFieldCoordinator::handleMenuItemSelect() {
    if (parent_.onConvertFormattableDate) parent_.onConvertFormattableDate();
}

} // namespace quillory
