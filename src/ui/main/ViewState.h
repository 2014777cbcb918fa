#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quillory {

// A view's own state (a hover flag, an animation flag): views are values made anew on every render, so the state
// is kept by whoever keeps the view's place in the tree. Copies share one value; a change tells the observer (the
// host's setNeedsRender) so that the view is drawn again. Main queue only.
template <class T>
class ViewState {
public:
    explicit ViewState(T initial = T{}) : box_(std::make_shared<Box>(Box{std::move(initial), {}})) {}

    const T& get() const { return box_->value; }
    void set(T value) const {
        box_->value = std::move(value);
        if (box_->changed) box_->changed();
    }
    void onChange(std::function<void()> observer) const { box_->changed = std::move(observer); }

private:
    struct Box {
        T value;
        std::function<void()> changed;
    };
    std::shared_ptr<Box> box_;
};

} // namespace quillory
