#include "platform/x11/KeyCompose.h"

#include <cstdlib>

namespace quillory::x11 {

namespace {

const char* localeName() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "C";
}

} // namespace

std::unique_ptr<KeyCompose> KeyCompose::forLocale() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (!context) return nullptr;
    xkb_compose_table* table = xkb_compose_table_new_from_locale(context, localeName(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    // A locale without a table of its own ("POSIX", an unknown one) types as the C locale does.
    if (!table) table = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!table) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyCompose>(new KeyCompose(context, table));
}

std::unique_ptr<KeyCompose> KeyCompose::fromText(const std::string& text) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (!context) return nullptr;
    xkb_compose_table* table = xkb_compose_table_new_from_buffer(context, text.data(), text.size(), "C",
                                                                 XKB_COMPOSE_FORMAT_TEXT_V1, XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!table) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyCompose>(new KeyCompose(context, table));
}

KeyCompose::KeyCompose(xkb_context* context, xkb_compose_table* table)
    : context_(context), table_(table), state_(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS)) {}

KeyCompose::~KeyCompose() {
    xkb_compose_state_unref(state_);
    xkb_compose_table_unref(table_);
    xkb_context_unref(context_);
}

KeyCompose::Result KeyCompose::press(std::uint32_t keySym) {
    if (!state_ || xkb_compose_state_feed(state_, keySym) == XKB_COMPOSE_FEED_IGNORED) return {Outcome::plain, {}};
    switch (xkb_compose_state_get_status(state_)) {
    case XKB_COMPOSE_COMPOSING: sequence_.push_back(keySym); return {Outcome::composing, {}};
    case XKB_COMPOSE_COMPOSED: {
        char text[64] = {};
        xkb_compose_state_get_utf8(state_, text, sizeof text);
        reset();
        return {Outcome::composed, text};
    }
    case XKB_COMPOSE_CANCELLED: reset(); return {Outcome::cancelled, {}};
    case XKB_COMPOSE_NOTHING: break;
    }
    return {Outcome::plain, {}};
}

bool KeyCompose::eraseLast() {
    if (sequence_.empty()) return false;
    auto rest = std::move(sequence_);
    rest.pop_back();
    reset();
    for (auto sym : rest) press(sym);
    return composing();
}

void KeyCompose::reset() {
    sequence_.clear();
    if (state_) xkb_compose_state_reset(state_);
}

bool KeyCompose::composing() const {
    return state_ && xkb_compose_state_get_status(state_) == XKB_COMPOSE_COMPOSING;
}

} // namespace quillory::x11
