#include "platform/sim/SimUi.h"

#include <algorithm>

namespace quillory::sim {

using platform::FieldKey;
using platform::ViewNode;

namespace {

// The node when a person could act on it: shown and enabled, and none of its containers hidden or disabled.
// Whether the node holds the one with that id, in its children or in the rows of a list under it.
bool holds(const ViewNode& at, std::string_view id) {
    if (at.id == id) return true;
    if (at.rows)
        for (std::size_t i = 0; i < at.rows->count; ++i) {
            const std::string key = at.rows->key(i);
            if (id == key || (id.starts_with(key) && id.size() > key.size() && id[key.size()] == '/')) return true;
        }
    for (const auto& child : at.children)
        if (holds(child, id)) return true;
    return false;
}

const ViewNode* reachable(const platform::ViewHost& host, const ViewNode& at, const std::string& id, bool blocked) {
    blocked = blocked || at.attrs.hidden || !at.attrs.enabled;
    if (at.id == id) return blocked ? nullptr : &at;
    for (const auto& child : at.children)
        if (holds(child, id)) return reachable(host, child, id, blocked);
    if (at.rows)
        if (const ViewNode* row = host.rowHolding(id)) return reachable(host, *row, id, blocked);
    return nullptr;
}

const ViewNode* actionable(const UiNode& handle) {
    if (!handle.host || !handle.node()) return nullptr;
    return reachable(*handle.host, handle.host->current(), handle.id, false);
}

std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

const platform::TokenFieldContent* tokenContent(const UiNode& handle) {
    const ViewNode* node = actionable(handle);
    if (!node || node->kind != platform::ViewKind::tokenField) return nullptr;
    return node->tokenField.get();
}

} // namespace

void SimUi::show(platform::ViewHost& host) {
    if (std::ranges::find(shown_, &host) == shown_.end()) shown_.push_back(&host);
}

void SimUi::hide(platform::ViewHost& host) { std::erase(shown_, &host); }

UiNode SimUi::find(platform::ViewHost& host, std::string_view id) const {
    return host.find(id) ? UiNode{&host, std::string(id)} : UiNode{};
}

UiNode SimUi::findText(platform::ViewHost& host, std::string_view text) const {
    const ViewNode* node = host.findWithText(text);
    return node ? UiNode{&host, node->id} : UiNode{};
}

UiNode SimUi::findText(std::string_view text) const {
    for (auto* host : shown_)
        if (auto node = findText(*host, text)) return node;
    return {};
}

bool SimUi::tap(const UiNode& handle) const {
    const ViewNode* node = actionable(handle);
    if (!node || !node->on.tap) return false;
    platform::callHandler(node->on.tap);
    return true;
}

bool SimUi::rightClick(const UiNode& handle) const {
    const ViewNode* node = actionable(handle);
    if (!node || !node->on.secondaryTap) return false;
    platform::callHandler(node->on.secondaryTap);
    return true;
}

bool SimUi::hover(const UiNode& handle, bool inside) const {
    // Leaving also reaches a node that became disabled meanwhile, as a pointer moving out does.
    const ViewNode* node = inside ? actionable(handle) : handle.node();
    if (!node || !node->on.hover) return false;
    platform::callHandler(node->on.hover, inside);
    return true;
}

bool SimUi::appear(const UiNode& handle) const {
    const ViewNode* node = handle.node();
    if (!node || !node->on.appear) return false;
    platform::callHandler(node->on.appear);
    return true;
}

bool SimUi::disappear(const UiNode& handle) const {
    const ViewNode* node = handle.node();
    if (!node || !node->on.disappear) return false;
    platform::callHandler(node->on.disappear);
    return true;
}

bool SimUi::toggle(const UiNode& handle) const {
    const ViewNode* node = actionable(handle);
    if (!node || node->kind != platform::ViewKind::toggle || !node->on.toggle) return false;
    platform::callHandler(node->on.toggle, !node->attrs.on);
    return true;
}

bool SimUi::move(const UiNode& list, std::size_t from, std::size_t to) const {
    const ViewNode* node = actionable(list);
    if (!node || node->kind != platform::ViewKind::list || !node->attrs.reorderable || !node->on.move) return false;
    const std::size_t rows = node->rows ? node->rows->count : node->children.size();
    if (from >= rows || to >= rows || from == to) return false;
    platform::callHandler(node->on.move, from, to);
    return true;
}

bool SimUi::type(const UiNode& field, std::string_view text) {
    const ViewNode* node = actionable(field);
    if (!node || node->kind != platform::ViewKind::textField) return false;
    FieldText& state = fields_[{field.host, field.id}];
    std::string contents = state.valueSeen == node->attrs.value ? state.contents : node->attrs.value;
    state.valueSeen = node->attrs.value;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        contents.append(text.substr(i, n));
        i += n;
        // A handler may re-render at once; look the node up again for every character.
        const ViewNode* now = field.node();
        if (!now) return false;
        state.contents = contents;
        if (now->on.change) platform::callHandler(now->on.change, contents);
    }
    return true;
}

bool SimUi::press(const UiNode& field, FieldKey key) const {
    const ViewNode* node = actionable(field);
    if (!node || node->kind != platform::ViewKind::textField) return false;
    const auto& handler = key == FieldKey::returnKey ? node->on.submit : key == FieldKey::escape ? node->on.cancel : node->on.endEditing;
    if (!handler) return false;
    platform::callHandler(handler);
    return true;
}

bool SimUi::typeTokens(const UiNode& field, std::size_t index, std::string_view text) const {
    const auto* content = tokenContent(field);
    if (!content || !content->editable || !content->edited || index > content->items.size() || text.empty()) return false;
    std::vector<platform::TokenFieldEdit> edits;
    for (std::size_t i = 0; i < content->items.size(); ++i) edits.emplace_back(i);
    // Typed after literal text the run grows; else before a literal, else it is a literal of its own.
    if (index > 0 && !content->items[index - 1].isToken)
        edits[index - 1] = content->items[index - 1].text + std::string(text);
    else if (index < content->items.size() && !content->items[index].isToken)
        edits[index] = std::string(text) + content->items[index].text;
    else
        edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(index), std::string(text));
    platform::callHandler(content->edited, edits);
    return true;
}

bool SimUi::pasteTokens(const UiNode& field, std::size_t index, const std::string& text) const {
    const auto* content = tokenContent(field);
    if (!content || !content->paste || index > content->items.size()) return false;
    auto paste = content->paste;
    return paste(index, text);
}

std::optional<std::string> SimUi::copyTokens(const UiNode& field, const std::vector<std::size_t>& indices) const {
    const auto* content = tokenContent(field);
    if (!content || !content->copy || indices.empty()) return std::nullopt;
    for (const auto i : indices)
        if (i >= content->items.size()) return std::nullopt;
    return content->copy(indices);
}

bool SimUi::dragToken(const UiNode& source, std::size_t from, const UiNode& target, std::size_t to) const {
    const auto text = copyTokens(source, {from});
    return text && pasteTokens(target, to, *text);
}

std::optional<platform::Menu> SimUi::tokenMenu(const UiNode& field, std::size_t index) const {
    const auto* content = tokenContent(field);
    if (!content || !content->menu || index >= content->items.size()) return std::nullopt;
    return content->menu(index);
}

} // namespace quillory::sim
