#pragma once

// Shared by the click kinds' tests.

#include "actions/ClickActionKinds.h"
#include "core/Json.h"
#include "model/CodableAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory::testing {

inline ActionRegistry clickRegistry() {
    ActionRegistry registry;
    registerClickActionKinds(registry);
    return registry;
}

inline std::vector<std::string> keysOf(const json::Object& object) {
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    return keys;
}

// The step written as a tagged step and read back through the registry.
inline std::shared_ptr<Action> roundTripped(const std::shared_ptr<Action>& step) {
    const auto text = json::serialize(json::Value(CodableAction(step).toJson()));
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.has_value());
    auto read = CodableAction::fromJson(*parsed, clickRegistry());
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message());
    return read ? read->action : nullptr;
}

inline json::Object parsedObject(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed && parsed->is_object()) << text;
    return parsed && parsed->is_object() ? parsed->get_object() : json::Object();
}

// One change to a stored record and what reading it should give.
template <class Kind> struct ReadCase {
    const char* name;
    std::function<void(json::Object&)> change;
    bool readable;
    std::function<void(const Kind&)> check = nullptr;
};

// Reads the changed record and checks the case.
template <class Kind, class Read> void expectRead(json::Object stored, const ReadCase<Kind>& c, Read&& read) {
    c.change(stored);
    auto result = read(stored);
    ASSERT_EQ(result.has_value(), c.readable) << (result ? "" : result.error().message());
    if (result && c.check) c.check(**result);
}

template <class Param> std::string caseName(const ::testing::TestParamInfo<Param>& info) { return info.param.name; }

} // namespace quillory::testing
