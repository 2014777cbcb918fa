#pragma once

#include "core/ChangeStamp.h"
#include "core/MainThread.h"
#include "core/Subject.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace quillory {

// An object whose published fields announce every change before it happens.
class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    Subject<void> objectWillChange;

    // Drawn afresh by every change of a published field, silent ones included, and by the object itself for
    // state it does not publish.
    std::uint64_t stateStamp() const { return stateStamp_; }
    void noteStateChange() { stateStamp_ = nextChangeStamp(); }

private:
    std::uint64_t stateStamp_ = nextChangeStamp();
};

// A field of an ObservableObject. Every assignment first sends the owner's objectWillChange, then stores the value,
// then sends it on the field's own publisher; silentSet changes the field without either. Each draws the owner a new
// change stamp. Main-queue only, except that silentSet may fill an object no other thread holds yet (the store's
// decoders build macros on the pool before handing them over).
template <class T>
class Published {
public:
    explicit Published(ObservableObject& owner, T initial = T{})
        : owner_(owner), core_(std::make_shared<detail::CurrentValueCore<T>>(std::move(initial))) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return core_->ownerValue(); }
    operator const T&() const { return get(); }
    const T* operator->() const { return &get(); }

    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    void set(T value) {
        QY_ASSERT_MAIN_THREAD();
        owner_.objectWillChange.send();
        owner_.noteStateChange();
        core_->ownerValue() = std::move(value);
        core_->send(core_->ownerValue());
    }
    // Changes the value in place, announced like an assignment.
    template <class F>
    void modify(F&& change) {
        QY_ASSERT_MAIN_THREAD();
        owner_.objectWillChange.send();
        owner_.noteStateChange();
        std::forward<F>(change)(core_->ownerValue());
        core_->send(core_->ownerValue());
    }
    void silentSet(T value) {
        owner_.noteStateChange();
        core_->ownerValue() = std::move(value);
    }

    // The current value on subscription, then every value assigned.
    Publisher<T> publisher() const { return Publisher<T>(core_); }

private:
    ObservableObject& owner_;
    std::shared_ptr<detail::CurrentValueCore<T>> core_;
};

} // namespace quillory
