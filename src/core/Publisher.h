#pragma once

#include "core/Clock.h"
#include "core/Queue.h"
#include "core/Subscription.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillory {

namespace detail {

template <class T>
using SignalValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
template <class V>
using SignalSink = std::function<void(const V&)>;

template <class T>
struct PublicSink {
    using type = std::function<void(const T&)>;
};
template <>
struct PublicSink<void> {
    using type = std::function<void()>;
};

// Every publisher, seen from inside: subscribing hands over a sink and gives back the registration.
template <class V>
class PublisherCore {
public:
    virtual ~PublisherCore() = default;
    virtual Subscription subscribe(SignalSink<V> sink) = 0;
};

inline Subscription chainSubscription(Subscription upstream, std::function<void()> onCancel) {
    auto held = std::make_shared<Subscription>(std::move(upstream));
    return Subscription([held, onCancel = std::move(onCancel)] {
        held->cancel();
        onCancel();
    });
}

// A per-subscription flag that stops work already queued from reaching a cancelled sink.
template <class V>
struct GuardedSink {
    explicit GuardedSink(SignalSink<V> s) : sink(std::move(s)) {}
    void operator()(const V& value) const {
        if (active) sink(value);
    }
    SignalSink<V> sink;
    std::atomic<bool> active{true};
};

template <class V>
class ReceiveOnCore final : public PublisherCore<V> {
public:
    ReceiveOnCore(std::shared_ptr<PublisherCore<V>> upstream, Queue& queue) : upstream_(std::move(upstream)), queue_(queue) {}
    Subscription subscribe(SignalSink<V> sink) override {
        auto guarded = std::make_shared<GuardedSink<V>>(std::move(sink));
        auto upstream = upstream_->subscribe(
            [guarded, q = &queue_](const V& value) { q->post([guarded, value] { (*guarded)(value); }); });
        return chainSubscription(std::move(upstream), [guarded] { guarded->active = false; });
    }

private:
    std::shared_ptr<PublisherCore<V>> upstream_;
    Queue& queue_;
};

template <class V>
class DelayCore final : public PublisherCore<V> {
public:
    DelayCore(std::shared_ptr<PublisherCore<V>> upstream, Duration delay, Queue& queue)
        : upstream_(std::move(upstream)), delay_(delay), queue_(queue) {}
    Subscription subscribe(SignalSink<V> sink) override {
        auto state = std::make_shared<State>(std::move(sink));
        auto upstream = upstream_->subscribe([state, delay = delay_, q = &queue_](const V& value) {
            std::lock_guard lock(state->mutex);
            if (!state->sink.active) return;
            // The id is known only after postAfter returns; the lock keeps the timer from erasing it first.
            auto id = std::make_shared<TimerId>(0);
            *id = q->postAfter(delay, [state, id, value] {
                {
                    std::lock_guard inner(state->mutex);
                    state->timers.erase(*id);
                }
                state->sink(value);
            });
            state->timers.insert(*id);
        });
        return chainSubscription(std::move(upstream), [state, q = &queue_] {
            std::lock_guard lock(state->mutex);
            state->sink.active = false;
            for (auto id : state->timers) q->cancel(id);
            state->timers.clear();
        });
    }

private:
    struct State {
        explicit State(SignalSink<V> s) : sink(std::move(s)) {}
        std::mutex mutex;
        GuardedSink<V> sink;
        std::set<TimerId> timers;
    };
    std::shared_ptr<PublisherCore<V>> upstream_;
    Duration delay_;
    Queue& queue_;
};

// The first value goes out at once and opens a window of `interval`; values inside the window are held (the latest,
// or the first when `latest` is false) and the held one goes out when the window ends, which opens the next window.
// A window that ends with nothing held just closes.
template <class V>
class ThrottleCore final : public PublisherCore<V> {
public:
    ThrottleCore(std::shared_ptr<PublisherCore<V>> upstream, Duration interval, Queue& queue, bool latest)
        : upstream_(std::move(upstream)), interval_(interval), queue_(queue), latest_(latest) {}
    Subscription subscribe(SignalSink<V> sink) override {
        auto state = std::make_shared<State>(std::move(sink), interval_, queue_, latest_);
        auto upstream = upstream_->subscribe([state](const V& value) { state->receive(value); });
        return chainSubscription(std::move(upstream), [state] { state->cancel(); });
    }

private:
    struct State : std::enable_shared_from_this<State> {
        State(SignalSink<V> s, Duration i, Queue& q, bool l) : sink(std::move(s)), interval(i), queue(q), latest(l) {}

        void receive(const V& value) {
            bool sendHere = false;
            {
                std::lock_guard lock(mutex);
                if (!sink.active) return;
                if (windowOpen) {
                    if (latest || !held) held = value;
                    return;
                }
                // Values go out on the throttle's queue; when the sender is already on it, at once. A posted value
                // is queued before the window's timer so that it cannot be overtaken.
                sendHere = queue.isCurrent();
                if (!sendHere) queue.post([self = this->shared_from_this(), value] { self->sink(value); });
                openWindow();
            }
            if (sendHere) sink(value);
        }
        void windowEnded() {
            std::optional<V> out;
            {
                std::lock_guard lock(mutex);
                timer = 0;
                windowOpen = false;
                if (!held || !sink.active) return;
                out = std::move(held);
                held.reset();
                openWindow();
            }
            sink(*out);
        }
        // Called with the lock held.
        void openWindow() {
            windowOpen = true;
            timer = queue.postAfter(interval, [weak = this->weak_from_this()] {
                if (auto self = weak.lock()) self->windowEnded();
            });
        }
        void cancel() {
            std::lock_guard lock(mutex);
            sink.active = false;
            held.reset();
            if (timer != 0) queue.cancel(timer);
            timer = 0;
        }

        std::mutex mutex;
        GuardedSink<V> sink;
        Duration interval;
        Queue& queue;
        bool latest;
        bool windowOpen = false;
        std::optional<V> held;
        TimerId timer = 0;
    };

    std::shared_ptr<PublisherCore<V>> upstream_;
    Duration interval_;
    Queue& queue_;
    bool latest_;
};

template <class In, class Out, class F>
class MapCore final : public PublisherCore<Out> {
public:
    MapCore(std::shared_ptr<PublisherCore<In>> upstream, F fn) : upstream_(std::move(upstream)), fn_(std::move(fn)) {}
    Subscription subscribe(SignalSink<Out> sink) override {
        return upstream_->subscribe([sink = std::move(sink), fn = fn_](const In& value) {
            if constexpr (std::is_same_v<In, std::monostate>) {
                sink(fn());
            } else {
                sink(fn(value));
            }
        });
    }

private:
    std::shared_ptr<PublisherCore<In>> upstream_;
    F fn_;
};

template <class V, class F>
class FilterCore final : public PublisherCore<V> {
public:
    FilterCore(std::shared_ptr<PublisherCore<V>> upstream, F fn) : upstream_(std::move(upstream)), fn_(std::move(fn)) {}
    Subscription subscribe(SignalSink<V> sink) override {
        return upstream_->subscribe([sink = std::move(sink), fn = fn_](const V& value) {
            if (fn(value)) sink(value);
        });
    }

private:
    std::shared_ptr<PublisherCore<V>> upstream_;
    F fn_;
};

} // namespace detail

// A stream of values of T (or bare signals for void). Operators give new publishers that share ownership of what
// they are built on, so a chain lives as long as a subscription to its end. Queues given to operators must outlive
// the subscriptions.
template <class T>
class Publisher {
public:
    using Value = detail::SignalValue<T>;
    using Sink = typename detail::PublicSink<T>::type;

    explicit Publisher(std::shared_ptr<detail::PublisherCore<Value>> core) : core_(std::move(core)) {}

    Subscription subscribe(Sink sink) const {
        if constexpr (std::is_void_v<T>) {
            return core_->subscribe([sink = std::move(sink)](const Value&) { sink(); });
        } else {
            return core_->subscribe(std::move(sink));
        }
    }

    // Each value is posted to the queue and reaches the sink there.
    Publisher receiveOn(Queue& queue) const {
        return Publisher(std::make_shared<detail::ReceiveOnCore<Value>>(core_, queue));
    }
    Publisher delay(Duration d, Queue& queue) const {
        return Publisher(std::make_shared<detail::DelayCore<Value>>(core_, d, queue));
    }
    Publisher throttle(Duration interval, Queue& queue, bool latest = true) const {
        return Publisher(std::make_shared<detail::ThrottleCore<Value>>(core_, interval, queue, latest));
    }
    template <class F>
    auto map(F fn) const {
        using U = std::conditional_t<std::is_void_v<T>, std::invoke_result<F&>, std::invoke_result<F&, const Value&>>;
        using Out = typename U::type;
        static_assert(!std::is_void_v<Out>, "map must give a value");
        return Publisher<Out>(std::make_shared<detail::MapCore<Value, Out, F>>(core_, std::move(fn)));
    }
    template <class F>
    Publisher filter(F predicate) const
        requires(!std::is_void_v<T>)
    {
        return Publisher(std::make_shared<detail::FilterCore<Value, F>>(core_, std::move(predicate)));
    }

protected:
    std::shared_ptr<detail::PublisherCore<Value>> core_;
};

} // namespace quillory
