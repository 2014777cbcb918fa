#pragma once

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Queue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillory {

template <class T>
class Promise;
template <class T>
class Resolver;

namespace detail {

template <class T>
using PromiseValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// One promise's result and the waiters to call once it is known. The result never changes after settling, so
// a waiter, called after the settling thread released the lock or after it saw the result under the lock, may
// read it without locking.
template <class V>
class PromiseState : public std::enable_shared_from_this<PromiseState<V>> {
public:
    // A waiter gets the state rather than capturing it, so a promise that never settles does not keep itself alive.
    using Waiter = std::function<void(const std::shared_ptr<PromiseState>&)>;

    void fulfill(V value) {
        settleWith([&] { value_.emplace(std::move(value)); });
    }
    void reject(Failure failure) {
        settleWith([&] { failure_.emplace(std::move(failure)); });
    }
    void settleFrom(const PromiseState& settledOther) {
        if (settledOther.failure_) {
            reject(*settledOther.failure_);
        } else {
            fulfill(*settledOther.value_);
        }
    }
    void onSettled(Waiter waiter) {
        {
            std::lock_guard lock(mutex_);
            if (!settled_) {
                waiters_.push_back(std::move(waiter));
                return;
            }
        }
        waiter(this->shared_from_this());
    }
    bool isSettled() const {
        std::lock_guard lock(mutex_);
        return settled_;
    }
    std::optional<V> value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    std::optional<Failure> failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    // Only from a waiter.
    const std::optional<V>& settledValue() const { return value_; }
    const std::optional<Failure>& settledFailure() const { return failure_; }

private:
    template <class Assign>
    void settleWith(Assign assign) {
        std::vector<Waiter> waiters;
        {
            std::lock_guard lock(mutex_);
            if (settled_) return;
            assign();
            settled_ = true;
            waiters.swap(waiters_);
        }
        if (waiters.empty()) return;
        const auto self = this->shared_from_this();
        for (auto& waiter : waiters) waiter(self);
    }

    mutable std::mutex mutex_;
    bool settled_ = false;
    std::optional<V> value_;
    std::optional<Failure> failure_;
    std::vector<Waiter> waiters_;
};

template <class T, class F>
struct ResultOf {
    using type = std::invoke_result_t<F&, const T&>;
};
template <class F>
struct ResultOf<void, F> {
    using type = std::invoke_result_t<F&>;
};

template <class R>
struct Unwrap {
    using type = R;
    static constexpr bool isPromise = false;
};
template <class U>
struct Unwrap<Promise<U>> {
    using type = U;
    static constexpr bool isPromise = true;
};

struct PromiseAccess {
    template <class T>
    static const auto& state(const Promise<T>& promise) {
        return promise.state_;
    }
    template <class T, class S>
    static Promise<T> make(S state) {
        return Promise<T>(std::move(state));
    }
};

template <class T, class F, class V>
decltype(auto) callWithValue(F& fn, const V& value) {
    if constexpr (std::is_void_v<T>) {
        return fn();
    } else {
        return fn(value);
    }
}

// Settles `out` with what `call` gives: a value, nothing, or a promise whose result is handed on. A promise's result
// is handed on through the queue too, so that promises that adopt one another any number of times deep settle
// with a flat stack.
template <class R, class V, class Call>
void produce(Queue& queue, const std::shared_ptr<PromiseState<V>>& out, Call&& call) {
    if constexpr (Unwrap<R>::isPromise) {
        PromiseAccess::state(call())->onSettled([out, q = &queue](const auto& inner) {
            q->post([inner, out] { out->settleFrom(*inner); });
        });
    } else if constexpr (std::is_void_v<R>) {
        call();
        out->fulfill(V{});
    } else {
        out->fulfill(V(call()));
    }
}

} // namespace detail

// Settles its promise once, from any thread; later calls are ignored.
template <class T>
class Resolver {
public:
    using Value = detail::PromiseValue<T>;

    void fulfill(Value value) const
        requires(!std::is_void_v<T>)
    {
        state_->fulfill(std::move(value));
    }
    void fulfill() const
        requires std::is_void_v<T>
    {
        state_->fulfill(Value{});
    }
    void reject(Failure failure) const { state_->reject(std::move(failure)); }
    bool isPending() const { return !state_->isSettled(); }

private:
    friend class Promise<T>;
    explicit Resolver(std::shared_ptr<detail::PromiseState<Value>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::PromiseState<Value>> state_;
};

// A result that arrives later: fulfilled with a T or rejected with a Failure, exactly once, or never. Every
// continuation is posted to the queue it names, never run inline, so long chains keep a flat stack. Each queue
// given to a continuation must outlive it.
template <class T>
class Promise {
public:
    using Value = detail::PromiseValue<T>;
    using State = detail::PromiseState<Value>;

    // A promise nobody can settle: it stays pending.
    Promise() : state_(std::make_shared<State>()) {}

    static std::pair<Promise, Resolver<T>> pending() {
        auto state = std::make_shared<State>();
        return {Promise(state), Resolver<T>(state)};
    }
    static Promise fulfilled(Value value)
        requires(!std::is_void_v<T>)
    {
        auto state = std::make_shared<State>();
        state->fulfill(std::move(value));
        return Promise(std::move(state));
    }
    static Promise fulfilled()
        requires std::is_void_v<T>
    {
        auto state = std::make_shared<State>();
        state->fulfill(Value{});
        return Promise(std::move(state));
    }
    static Promise rejected(Failure failure) {
        auto state = std::make_shared<State>();
        state->reject(std::move(failure));
        return Promise(std::move(state));
    }

    // fn gets the value (nothing for a Promise<void>) and returns a value, nothing, or a promise to wait for.
    // A rejection skips fn and is handed on unchanged.
    template <class F>
    auto then(Queue& queue, F fn) const {
        using R = typename detail::ResultOf<T, F>::type;
        using U = typename detail::Unwrap<R>::type;
        using OutState = detail::PromiseState<detail::PromiseValue<U>>;
        auto out = std::make_shared<OutState>();
        whenSettled(queue, [out, q = &queue, fn = std::move(fn)](const State& source) mutable {
            if (source.settledFailure()) {
                out->reject(*source.settledFailure());
                return;
            }
            detail::produce<R>(*q, out, [&]() -> R { return detail::callWithValue<T>(fn, *source.settledValue()); });
        });
        return detail::PromiseAccess::make<U>(std::move(out));
    }

    // Our catch: fn gets the failure and returns a value (nothing for a Promise<void>) to recover, or a promise,
    // which may be a rejected one to hand a failure on. A fulfilment skips fn.
    template <class F>
    Promise recover(Queue& queue, F fn) const {
        using R = std::invoke_result_t<F&, const Failure&>;
        static_assert(detail::Unwrap<R>::isPromise ? std::is_same_v<typename detail::Unwrap<R>::type, T>
                                                   : (std::is_void_v<T> ? std::is_void_v<R>
                                                                        : std::is_convertible_v<R, Value>),
                      "recover must give this promise's value type or a promise of it");
        auto out = std::make_shared<State>();
        whenSettled(queue, [out, q = &queue, fn = std::move(fn)](const State& source) mutable {
            if (!source.settledFailure()) {
                out->settleFrom(source);
                return;
            }
            detail::produce<R>(*q, out, [&]() -> R { return fn(*source.settledFailure()); });
        });
        return Promise(std::move(out));
    }

    // Our finally: fn runs after either outcome, and the result is then handed on unchanged.
    template <class F>
    Promise ensure(Queue& queue, F fn) const {
        auto out = std::make_shared<State>();
        whenSettled(queue, [out, fn = std::move(fn)](const State& source) mutable {
            fn();
            out->settleFrom(source);
        });
        return Promise(std::move(out));
    }

    // The end of a chain: fn gets the value and returns nothing.
    template <class F>
    Promise<void> done(Queue& queue, F fn) const {
        static_assert(std::is_void_v<typename detail::ResultOf<T, F>::type>, "done's function returns nothing");
        return then(queue, std::move(fn));
    }

    // This promise's result if it comes within d, else a rejection with `failure`.
    Promise timeout(Queue& queue, Duration d, Failure failure) const {
        auto out = std::make_shared<State>();
        const TimerId timer = queue.postAfter(d, [out, failure] { out->reject(failure); });
        // Handed on at once rather than through the queue, so a result that comes exactly at the limit, from work
        // scheduled before the timer, still wins. The out promise's own continuations are posted as usual.
        state_->onSettled([out, q = &queue, timer](const std::shared_ptr<State>& source) {
            q->cancel(timer);
            out->settleFrom(*source);
        });
        return Promise(std::move(out));
    }

    bool isPending() const { return !state_->isSettled(); }
    bool isFulfilled() const { return state_->isSettled() && !state_->failure(); }
    bool isRejected() const { return state_->isSettled() && state_->failure().has_value(); }
    std::optional<T> value() const
        requires(!std::is_void_v<T>)
    {
        return state_->value();
    }
    std::optional<Failure> failure() const { return state_->failure(); }

private:
    friend struct detail::PromiseAccess;
    explicit Promise(std::shared_ptr<State> state) : state_(std::move(state)) {}

    template <class Handler>
    void whenSettled(Queue& queue, Handler handler) const {
        auto shared = std::make_shared<Handler>(std::move(handler));
        state_->onSettled([shared, q = &queue](const std::shared_ptr<State>& source) {
            q->post([source, shared] { (*shared)(*source); });
        });
    }

    std::shared_ptr<State> state_;
};

// Fulfils after d on the queue.
inline Promise<void> after(Queue& queue, Duration d) {
    auto [promise, resolver] = Promise<void>::pending();
    queue.postAfter(d, [resolver] { resolver.fulfill(); });
    return promise;
}

namespace detail {
template <class T>
using AllValue = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
}

// Fulfils with every value in order once all are fulfilled; rejects with the first rejection.
template <class T>
Promise<detail::AllValue<T>> all(Queue& queue, std::vector<Promise<T>> promises) {
    using Out = detail::AllValue<T>;
    auto [out, resolver] = Promise<Out>::pending();
    auto finish = [resolver = resolver](auto& values) {
        if constexpr (std::is_void_v<T>) {
            (void)values;
            resolver.fulfill();
        } else {
            std::vector<T> result;
            result.reserve(values.size());
            for (auto& value : values) result.push_back(std::move(*value));
            resolver.fulfill(std::move(result));
        }
    };
    struct Gather {
        std::mutex mutex;
        std::vector<std::optional<detail::PromiseValue<T>>> values;
        std::size_t remaining = 0;
    };
    auto gather = std::make_shared<Gather>();
    gather->values.resize(promises.size());
    gather->remaining = promises.size();
    if (promises.empty()) {
        finish(gather->values);
        return out;
    }
    for (std::size_t i = 0; i < promises.size(); ++i) {
        detail::PromiseAccess::state(promises[i])->onSettled([gather, resolver = resolver, finish, i,
                                                              q = &queue](const auto& state) {
            q->post([state, gather, resolver, finish, i] {
                if (state->settledFailure()) {
                    resolver.reject(*state->settledFailure());
                    return;
                }
                std::unique_lock lock(gather->mutex);
                gather->values[i] = *state->settledValue();
                if (--gather->remaining == 0) {
                    lock.unlock();
                    finish(gather->values);
                }
            });
        });
    }
    return out;
}

// Settles like the first of the promises to settle. With no promises it stays pending.
template <class T>
Promise<T> race(Queue& queue, std::vector<Promise<T>> promises) {
    using State = detail::PromiseState<detail::PromiseValue<T>>;
    auto out = std::make_shared<State>();
    for (auto& promise : promises) {
        detail::PromiseAccess::state(promise)->onSettled(
            [out, q = &queue](const auto& state) { q->post([state, out] { out->settleFrom(*state); }); });
    }
    return detail::PromiseAccess::make<T>(std::move(out));
}

} // namespace quillory
