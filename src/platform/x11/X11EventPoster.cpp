#include "platform/x11/X11EventPoster.h"

#include "core/Text.h"
#include "platform/x11/KeyCodes.h"

#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>

namespace quillory::x11 {

using platform::SynthType;

namespace {

constexpr std::uint64_t heldFlags[] = {platform::shiftModifierFlag, controlModifierFlag, optionModifierFlag, commandModifierFlag};

} // namespace

X11EventPoster::X11EventPoster(X11Connection& connection, X11KeyboardLayout& layout, Queue& mainQueue)
    : connection_(connection), layout_(layout), mainQueue_(mainQueue) {
    Display* display = connection_.display();
    int minCode = 8, maxCode = 255, perCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    // Spare keys: codes the layout leaves empty and no key of the program's sits on, highest first.
    for (int code = maxCode; code >= minCode && spares_.size() < 10; --code) {
        if (keyCodeForXKeyCode(static_cast<unsigned>(code))) continue;
        bool empty = true;
        for (int level = 0; level < perCode; ++level)
            if (map[(code - minCode) * perCode + level] != NoSymbol) empty = false;
        if (empty) spares_.push_back({static_cast<unsigned>(code)});
    }
    if (map) XFree(map);
}

X11EventPoster::~X11EventPoster() {
    if (restoreTimer_) mainQueue_.cancel(restoreTimer_);
    restoreSpares();
}

int X11EventPoster::wheelClicks(std::int32_t delta, bool pixelUnits) {
    if (!pixelUnits || delta == 0) return std::abs(delta);
    return std::max(1, std::abs(delta) / lineHeight);
}

void X11EventPoster::key(unsigned xKeyCode, bool down) { XTestFakeKeyEvent(connection_.display(), xKeyCode, down, CurrentTime); }

void X11EventPoster::keyWithFlags(unsigned xKeyCode, bool down, std::uint64_t flags) {
    std::vector<unsigned> pressed;
    for (auto flag : heldFlags) {
        if (!(flags & flag) || (postedFlags_ & flag)) continue;
        if (auto x = xKeyCodeForKeyCode(*modifierKeyCodeForFlag(flag))) {
            key(*x, true);
            pressed.push_back(*x);
        }
    }
    key(xKeyCode, down);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) key(*it, false);
}

void X11EventPoster::setHeldFlags(std::uint64_t flags) {
    for (auto flag : heldFlags) {
        const bool want = flags & flag, held = postedFlags_ & flag;
        if (want == held) continue;
        if (auto x = xKeyCodeForKeyCode(*modifierKeyCodeForFlag(flag))) key(*x, want);
    }
    postedFlags_ = flags & (platform::shiftModifierFlag | controlModifierFlag | optionModifierFlag | commandModifierFlag);
}

unsigned X11EventPoster::spareFor(KeySym sym) {
    for (auto& spare : spares_)
        if (spare.sym == sym) return spare.keyCode;
    auto& spare = spares_[nextSpare_];
    nextSpare_ = (nextSpare_ + 1) % spares_.size();
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(connection_.display(), static_cast<int>(spare.keyCode), 2, both, 1);
    // The mapping must be in place before the key that uses it.
    XSync(connection_.display(), False);
    spare.sym = sym;
    return spare.keyCode;
}

void X11EventPoster::restoreSpares() {
    restoreTimer_ = 0;
    for (auto& spare : spares_) {
        if (spare.sym == NoSymbol) continue;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(connection_.display(), static_cast<int>(spare.keyCode), 2, none, 1);
        spare.sym = NoSymbol;
    }
    XFlush(connection_.display());
}

void X11EventPoster::typeCodePoint(char32_t cp) {
    if (cp == U'\n' || cp == U'\r' || cp == U'\t') {
        auto x = xKeyCodeForKeyCode(cp == U'\t' ? 0x30 : 0x24);
        key(*x, true);
        key(*x, false);
        return;
    }
    if (auto stroke = layout_.strokeForCodePoint(cp)) {
        keyWithFlags(stroke->xKeyCode, true, stroke->shift ? platform::shiftModifierFlag : 0);
        keyWithFlags(stroke->xKeyCode, false, stroke->shift ? platform::shiftModifierFlag : 0);
        return;
    }
    const KeySym sym = xkb_utf32_to_keysym(cp);
    if (sym == NoSymbol || spares_.empty()) return;
    const unsigned code = spareFor(sym);
    key(code, true);
    key(code, false);
    if (restoreTimer_) mainQueue_.cancel(restoreTimer_);
    restoreTimer_ = mainQueue_.postAfter(std::chrono::seconds(2), [this] { restoreSpares(); });
}

void X11EventPoster::moveTo(Point location) {
    const Point root = connection_.toRoot(location);
    XTestFakeMotionEvent(connection_.display(), -1, static_cast<int>(root.x), static_cast<int>(root.y), CurrentTime);
}

void X11EventPoster::button(unsigned number, bool down, Point location) {
    // A motion reaches the application even onto the spot the pointer is on: a pop-up menu the press opened under
    // the pointer then takes the release as the choice of the item there, and closes.
    const Point root = connection_.toRoot(location);
    ::Window rootWindow = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    const bool there = XQueryPointer(connection_.display(), connection_.root(), &rootWindow, &child, &x, &y, &winX, &winY, &mask) &&
                       x == static_cast<int>(root.x) && y == static_cast<int>(root.y);
    if (!there) moveTo(location);
    XTestFakeButtonEvent(connection_.display(), number, down, CurrentTime);
}

void X11EventPoster::post(const platform::SynthEvent& event) { post(event, {}); }

void X11EventPoster::post(const platform::SynthEvent& event, const std::function<bool()>& stopRequested) {
    // X buttons: 1 left, 2 middle, 3 right, 8 and 9 the side buttons (the program's buttons 3 and 4).
    auto otherButton = [&] { return event.button == 2 ? 2u : event.button >= 3 ? static_cast<unsigned>(event.button + 5) : 2u; };
    switch (event.type) {
    case SynthType::keyDown:
    case SynthType::keyUp: {
        const bool down = event.type == SynthType::keyDown;
        if (!event.unicode.empty()) {
            // The text is what the key types; the key-up of such a press types nothing.
            // Each code point is a press of its own, some with a round trip to the server, so a stop is seen
            // between them.
            if (down)
                for (char32_t cp : text::codePoints(event.unicode)) {
                    if (stopRequested && stopRequested()) break;
                    typeCodePoint(cp);
                }
            break;
        }
        if (auto x = xKeyCodeForKeyCode(event.keyCode)) keyWithFlags(*x, down, event.flags);
        break;
    }
    case SynthType::flagsChanged: setHeldFlags(event.flags); break;
    case SynthType::leftDown: button(1, true, event.location); break;
    case SynthType::leftUp: button(1, false, event.location); break;
    case SynthType::rightDown: button(3, true, event.location); break;
    case SynthType::rightUp: button(3, false, event.location); break;
    case SynthType::otherDown: button(otherButton(), true, event.location); break;
    case SynthType::otherUp: button(otherButton(), false, event.location); break;
    case SynthType::mouseMoved: moveTo(event.location); break;
    case SynthType::scrollWheel: {
        // Positive deltas scroll up and left, as the wheel's own events report them.
        auto clicks = [&](std::int32_t delta, unsigned positive, unsigned negative) {
            const unsigned number = delta > 0 ? positive : negative;
            for (int i = wheelClicks(delta, event.pixelUnits); i > 0; --i) {
                XTestFakeButtonEvent(connection_.display(), number, True, CurrentTime);
                XTestFakeButtonEvent(connection_.display(), number, False, CurrentTime);
            }
        };
        clicks(event.wheel1, 4, 5);
        clicks(event.wheel2, 6, 7);
        break;
    }
    }
    XFlush(connection_.display());
}

} // namespace quillory::x11
