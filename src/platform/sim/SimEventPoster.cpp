#include "platform/sim/SimEventPoster.h"

#include "platform/sim/SimEventTaps.h"

namespace quillory::sim {

using platform::SynthType;

void SimEventPoster::post(const platform::SynthEvent& event) {
    std::optional<platform::Pid> front;
    if (model_.frontmost) front = model_.apps[*model_.frontmost]->pid;
    log_.push_back({event, model_.loop.elapsed(), front});

    auto type = platform::eventTypeNumber(event.type);
    bool mouse = platform::isMouseButtonEvent(type) || event.type == SynthType::mouseMoved;
    platform::RawEvent raw;
    {
        std::lock_guard lock(model_.mutex);
        if (mouse) model_.pointer = event.location;
        // Posting at the device level changes the system's modifier state, as real keys would.
        if (event.type == SynthType::flagsChanged) model_.heldFlags = event.flags;
        raw.type = type;
        raw.flags = event.flags;
        raw.location = mouse ? event.location : model_.pointer;
        raw.keyCode = event.keyCode;
        if (platform::isMouseButtonEvent(type)) {
            if (platform::isMouseDownEvent(type)) ++model_.mouseEventNumber;
            raw.eventNumber = model_.mouseEventNumber;
            raw.clickState = event.clickState;
            raw.buttonNumber = event.type == SynthType::leftDown || event.type == SynthType::leftUp     ? 0
                               : event.type == SynthType::rightDown || event.type == SynthType::rightUp ? 1
                                                                                                        : event.button;
        }
    }
    model_.loop.post([this, raw, unicode = event.unicode] {
        if (routeThroughTaps_)
            model_.taps->deliver(raw, unicode, true);
        else
            model_.deliverToApp(raw, unicode, true);
    });
}

} // namespace quillory::sim
