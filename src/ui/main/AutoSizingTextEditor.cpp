#include "ui/main/AutoSizingTextEditor.h"

#include <algorithm>

namespace quillory {

AutoSizingTextEditor::AutoSizingTextEditor(Queue& mainQueue, std::string initialText, double lineHeight,
                                           Bindings bindings, std::function<void()> setNeedsRender)
    : queue_(mainQueue), text_(std::move(initialText)), lineHeight_(lineHeight), bindings_(std::move(bindings)),
      setNeedsRender_(std::move(setNeedsRender)) {
    updateHeight();
}

void AutoSizingTextEditor::updateHeight() {
    // Laid out now, reported a turn later, as the declarative view cannot change a binding while it renders.
    const auto lines = 1 + std::ranges::count(text_, '\n');
    const double height = static_cast<double>(lines) * lineHeight_;
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive, height] {
        if (alive.expired() || !bindings_.setTextHeight) return;
        bindings_.setTextHeight(height);
    });
}

void AutoSizingTextEditor::update() {
    updateHeight();
    if (bindings_.shouldFocus && bindings_.shouldFocus()) {
        std::weak_ptr<bool> alive = alive_;
        queue_.post([this, alive] {
            if (alive.expired()) return;
            focused_ = true;
            beginEditing();
            if (bindings_.setShouldFocus) bindings_.setShouldFocus(false);
            if (setNeedsRender_) setNeedsRender_();
        });
    }
}

void AutoSizingTextEditor::textChanged(const std::string& text) {
    text_ = text;
    if (bindings_.setText) bindings_.setText(text_);
    updateHeight();
}

void AutoSizingTextEditor::beginEditing() {
    editing_ = true;
    if (bindings_.onBecomeFirstResponder) bindings_.onBecomeFirstResponder();
}

void AutoSizingTextEditor::endEditing() {
    if (!editing_) return;
    editing_ = false;
    focused_ = false;
    if (bindings_.onResignFirstResponder) bindings_.onResignFirstResponder();
    if (setNeedsRender_) setNeedsRender_();
}

platform::ViewNode AutoSizingTextEditor::render(std::string id) const {
    auto* self = const_cast<AutoSizingTextEditor*>(this);
    platform::ViewNode field;
    field.kind = platform::ViewKind::textField;
    field.id = std::move(id);
    field.attrs.value = text_;
    field.attrs.lineLimit = 0;
    field.attrs.focused = focused_;
    field.on.change = [self](const std::string& text) {
        if (!self->editing_) self->beginEditing();
        self->textChanged(text);
    };
    field.on.tap = [self] { self->beginEditing(); };
    // Escape ends editing and goes no further.
    field.on.cancel = [self] { self->endEditing(); };
    field.on.endEditing = [self] { self->endEditing(); };
    return field;
}

} // namespace quillory
