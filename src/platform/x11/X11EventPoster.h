#pragma once

#include "core/Queue.h"
#include "platform/EventPoster.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace quillory::x11 {

// Posts through XTest, as if the events came from the devices. Text that no key of the layout types goes through
// a spare key code mapped to the character's key symbol for the moment; the spares are cleared again once
// posting has been quiet for a while, so that the receiving application has read the mapping it needed.
class X11EventPoster final : public platform::EventPoster {
public:
    X11EventPoster(X11Connection& connection, X11KeyboardLayout& layout, Queue& mainQueue);
    ~X11EventPoster() override;
    void post(const platform::SynthEvent& event) override;
    void post(const platform::SynthEvent& event, const std::function<bool()>& stopRequested) override;

    // Pixels per scroll line, the step of a wheel click.
    static constexpr int lineHeight = 40;
    // The wheel clicks of a scroll delta: lines as they are, pixels divided by the line height, rounded toward
    // zero, at least one click for any non-zero delta.
    static int wheelClicks(std::int32_t delta, bool pixelUnits);

private:
    void key(unsigned xKeyCode, bool down);
    void keyWithFlags(unsigned xKeyCode, bool down, std::uint64_t flags);
    void setHeldFlags(std::uint64_t flags);
    void typeCodePoint(char32_t codePoint);
    void button(unsigned number, bool down, Point location);
    void moveTo(Point location);
    unsigned spareFor(KeySym sym);
    void restoreSpares();

    X11Connection& connection_;
    X11KeyboardLayout& layout_;
    Queue& mainQueue_;
    std::uint64_t postedFlags_ = 0; // modifiers held down by flagsChanged events
    struct Spare {
        unsigned keyCode;
        KeySym sym = NoSymbol;
    };
    std::vector<Spare> spares_;
    std::size_t nextSpare_ = 0;
    TimerId restoreTimer_ = 0;
};

} // namespace quillory::x11
