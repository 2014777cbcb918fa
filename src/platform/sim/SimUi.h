#pragma once

#include "platform/ViewTree.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace quillory::sim {

// A node of a host's view, by id: it keeps referring to the same node across renders.
struct UiNode {
    platform::ViewHost* host = nullptr;
    std::string id;
    // The node in the host's latest render; null when that render no longer has it.
    const platform::ViewNode* node() const { return host ? host->find(id) : nullptr; }
    explicit operator bool() const { return node() != nullptr; }
};

// The simulated user acting on the program's views as nodes. An action reaches the handler of the node in the
// latest render and returns false when the node is gone, hidden, disabled or does not answer that action. Renders
// that follow happen on the loop's next turn, as on screen. Animations complete at once; each host logs them.
class SimUi {
public:
    // The hosts whose views are on screen, searched by findText without a host.
    void show(platform::ViewHost& host);
    void hide(platform::ViewHost& host);

    UiNode find(platform::ViewHost& host, std::string_view id) const;
    UiNode findText(platform::ViewHost& host, std::string_view text) const;
    UiNode findText(std::string_view text) const;

    bool tap(const UiNode& node) const;
    bool rightClick(const UiNode& node) const;
    bool hover(const UiNode& node, bool inside = true) const;
    bool appear(const UiNode& node) const;
    bool disappear(const UiNode& node) const;
    bool toggle(const UiNode& node) const;
    // Drags a list's row from one place to another.
    bool move(const UiNode& list, std::size_t from, std::size_t to) const;
    // Types into a text field, one character after another, each reported as the field's new text. Like a real
    // field it keeps what was typed until the view gives it another value.
    bool type(const UiNode& field, std::string_view text);
    bool press(const UiNode& field, platform::FieldKey key) const;

    // A token field. Types literal text before the item at `index` (the item count: at the end) as one edit; the
    // text joins literal text already there, as the field draws neighbouring literals as one run of text. False
    // for a field that cannot be edited.
    bool typeTokens(const UiNode& field, std::size_t index, std::string_view text) const;
    // Pastes or drops plain text before the item at `index`; false when the field took nothing.
    bool pasteTokens(const UiNode& field, std::size_t index, const std::string& text) const;
    // The selected items as the plain text a copy or a drag carries; none when the field gives none.
    std::optional<std::string> copyTokens(const UiNode& field, const std::vector<std::size_t>& indices) const;
    // Drags the item at `from` of one field and drops it before the item at `to` of another.
    bool dragToken(const UiNode& source, std::size_t from, const UiNode& target, std::size_t to) const;
    // The menu an item opens (a right click or its arrow); none when it has none.
    std::optional<platform::Menu> tokenMenu(const UiNode& field, std::size_t index) const;

    const std::vector<platform::AnimationRecord>& animations(const platform::ViewHost& host) const { return host.animations(); }

private:
    struct FieldText {
        std::string valueSeen;  // the view's value when the field was last typed into
        std::string contents;
    };
    std::vector<platform::ViewHost*> shown_;
    std::map<std::pair<const platform::ViewHost*, std::string>, FieldText> fields_;
};

} // namespace quillory::sim
