#include "platform/gtk/CanberraSounds.h"

#include <canberra.h>

#include <string>

namespace quillory::gtk {

CanberraSounds::CanberraSounds() {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Quillory", CA_PROP_APPLICATION_ID, "com.quillory.Quillory",
                            nullptr);
}

CanberraSounds::~CanberraSounds() {
    if (context_) ca_context_destroy(context_);
}

std::optional<std::string_view> CanberraSounds::eventId(std::string_view name) {
    if (name == "Bottle") return "complete";
    return std::nullopt;
}

bool CanberraSounds::play(std::string_view name) {
    auto id = eventId(name);
    if (!id) return false;
    std::lock_guard lock(mutex_);
    if (!context_) return false;
    // The first play connects to the sound server; with none it fails here and again on each later play.
    const std::string event(*id);
    return ca_context_play(context_, 0, CA_PROP_EVENT_ID, event.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr) ==
           CA_SUCCESS;
}

} // namespace quillory::gtk
