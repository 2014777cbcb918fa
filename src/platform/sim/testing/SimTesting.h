#pragma once

// Helpers for the simulated desktop's own tests.

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory::sim::testing {

// A desktop from tests/fixtures; a broken fixture fails the test and gives the default desktop.
inline SimDesktop fixtureDesktop(const std::string& file) {
    auto desk = SimDesktop::fromFile(std::string(QUILLORY_FIXTURES_DIR) + "/" + file);
    if (!desk) {
        ADD_FAILURE() << file << ": " << desk.error().describe();
        return SimDesktop();
    }
    return std::move(*desk);
}

template <class T>
const T& as(const std::expected<platform::AXValue, platform::AXError>& value) {
    static const T none{};
    if (!value) {
        ADD_FAILURE() << "read failed: " << platform::name(value.error());
        return none;
    }
    auto* typed = std::get_if<T>(&*value);
    if (!typed) {
        ADD_FAILURE() << "value of another kind";
        return none;
    }
    return *typed;
}

} // namespace quillory::sim::testing
