#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quillory {

// A two-way link to a value another view or object owns: read the current value, write a new one.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    // A value of its own, for previews and tests.
    static Binding constant(T initial) {
        auto value = std::make_shared<T>(std::move(initial));
        return {[value] { return *value; }, [value](T next) { *value = std::move(next); }};
    }
};

} // namespace quillory
