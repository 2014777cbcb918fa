#pragma once

// The one saver tests give their macros: it counts the saves and, where a test wants the store to write,
// passes each one on.

#include "model/MacroSaver.h"

#include <functional>
#include <utility>

namespace quillory::testing {

class CountingSaver final : public MacroSaver {
public:
    CountingSaver() = default;
    explicit CountingSaver(std::function<void()> onSave) : onSave_(std::move(onSave)) {}

    void save() override {
        ++saves;
        if (onSave_) onSave_();
    }

    int saves = 0;

private:
    std::function<void()> onSave_;
};

} // namespace quillory::testing
