#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace quillory {

namespace detail {
// The readable name of a type, without its namespaces: "quillory::MacroAbortedError" gives "MacroAbortedError".
std::string readableTypeName(const std::type_info& type);

template <class E>
concept HasDescription = requires(const E& e) {
    { e.description() } -> std::convertible_to<std::string>;
};
} // namespace detail

// Why a promise was rejected: exactly one typed error value that receivers test for by type.
class Failure {
public:
    template <class E>
        requires std::copy_constructible<std::decay_t<E>> && (!std::same_as<std::decay_t<E>, Failure>)
    static Failure of(E&& error) {
        return Failure(std::make_shared<const Holder<std::decay_t<E>>>(std::forward<E>(error)));
    }

    template <class E>
    bool is() const {
        return holder_->type() == typeid(E);
    }
    // The error when it is of type E, else null.
    template <class E>
    const E* as() const {
        return is<E>() ? static_cast<const E*>(holder_->get()) : nullptr;
    }
    std::type_index type() const { return holder_->type(); }
    // The error's description() when it has one, else its type name.
    std::string describe() const { return holder_->describe(); }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
        virtual std::type_index type() const = 0;
        virtual const void* get() const = 0;
        virtual std::string describe() const = 0;
    };
    template <class E>
    struct Holder final : HolderBase {
        template <class A>
        explicit Holder(A&& a) : error(std::forward<A>(a)) {}
        std::type_index type() const override { return typeid(E); }
        const void* get() const override { return &error; }
        std::string describe() const override {
            if constexpr (detail::HasDescription<E>) {
                return std::string(error.description());
            } else {
                return detail::readableTypeName(typeid(E));
            }
        }
        E error;
    };

    explicit Failure(std::shared_ptr<const HolderBase> holder) : holder_(std::move(holder)) {}

    // Shared because errors never change after they are made.
    std::shared_ptr<const HolderBase> holder_;
};

} // namespace quillory
