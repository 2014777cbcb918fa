#pragma once

#include "core/Publisher.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillory {

namespace detail {

// The subscriber list of a subject. Sends work on a snapshot, so sinks may subscribe or cancel during a send: a sink
// cancelled meanwhile is skipped, one added meanwhile first hears the next send.
template <class V>
class SubjectCore : public PublisherCore<V>, public std::enable_shared_from_this<SubjectCore<V>> {
public:
    Subscription subscribe(SignalSink<V> sink) override {
        auto slot = std::make_shared<Slot>(std::move(sink));
        {
            std::lock_guard lock(mutex_);
            slots_.push_back(slot);
        }
        std::weak_ptr<SubjectCore> weakSelf = this->shared_from_this();
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weakSelf, weakSlot] {
            auto self = weakSelf.lock();
            auto held = weakSlot.lock();
            if (held) held->active = false;
            if (self && held) self->remove(held);
        });
    }
    void send(const V& value) {
        const std::vector<std::shared_ptr<Slot>> snapshot = [&] {
            std::lock_guard lock(mutex_);
            return slots_;
        }();
        for (const auto& slot : snapshot) {
            if (slot->active) slot->sink(value);
        }
    }
    std::size_t subscriberCount() const {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

private:
    struct Slot {
        explicit Slot(SignalSink<V> s) : sink(std::move(s)) {}
        SignalSink<V> sink;
        std::atomic<bool> active{true};
    };
    void remove(const std::shared_ptr<Slot>& slot) {
        std::lock_guard lock(mutex_);
        std::erase(slots_, slot);
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> slots_;
};

// A subject that also remembers its latest value and hands it to every new subscriber first.
template <class V>
class CurrentValueCore final : public SubjectCore<V> {
public:
    explicit CurrentValueCore(V initial) : value_(std::move(initial)) {}
    Subscription subscribe(SignalSink<V> sink) override {
        auto first = sink;
        auto subscription = SubjectCore<V>::subscribe(std::move(sink));
        first(value());
        return subscription;
    }
    void set(V value) {
        {
            std::lock_guard lock(valueMutex_);
            value_ = value;
        }
        SubjectCore<V>::send(value);
    }
    V value() const {
        std::lock_guard lock(valueMutex_);
        return value_;
    }
    // For an owner that is the only writer and reads on the writing thread.
    const V& ownerValue() const { return value_; }
    V& ownerValue() { return value_; }

private:
    mutable std::mutex valueMutex_;
    V value_;
};

} // namespace detail

// Sends to its current subscribers; keeps no replay. Subjects are not thread-safe by contract: send on the queue
// that owns the subject and cross queues with receiveOn. A Subject converts to a Publisher that shares it.
template <class T>
class Subject : public Publisher<T> {
public:
    using Value = typename Publisher<T>::Value;

    Subject() : Subject(std::make_shared<detail::SubjectCore<Value>>()) {}
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    void send(const Value& value) const
        requires(!std::is_void_v<T>)
    {
        subject_->send(value);
    }
    void send() const
        requires std::is_void_v<T>
    {
        subject_->send(Value{});
    }
    std::size_t subscriberCount() const { return subject_->subscriberCount(); }
    Publisher<T> publisher() const { return *this; }

protected:
    explicit Subject(std::shared_ptr<detail::SubjectCore<Value>> core) : Publisher<T>(core), subject_(std::move(core)) {}

private:
    std::shared_ptr<detail::SubjectCore<Value>> subject_;
};

// A subject with a current value that every new subscriber receives first.
template <class T>
class CurrentValueSubject final : public Publisher<T> {
public:
    static_assert(!std::is_void_v<T>, "a current value needs a type");

    explicit CurrentValueSubject(T initial) : CurrentValueSubject(std::make_shared<detail::CurrentValueCore<T>>(std::move(initial))) {}
    CurrentValueSubject(const CurrentValueSubject&) = delete;
    CurrentValueSubject& operator=(const CurrentValueSubject&) = delete;

    void send(T value) const { current_->set(std::move(value)); }
    T value() const { return current_->value(); }
    Publisher<T> publisher() const { return *this; }

private:
    explicit CurrentValueSubject(std::shared_ptr<detail::CurrentValueCore<T>> core)
        : Publisher<T>(core), current_(std::move(core)) {}
    std::shared_ptr<detail::CurrentValueCore<T>> current_;
};

} // namespace quillory
