#include "store/ConcurrentMacroReader.h"

#include "core/AsioDispatcher.h"
#include "store/StoreFile.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace quillory {
namespace {

// The macros of the store of every step kind, repeated under names of their own, with `broken` (by index) made
// unreadable.
std::string storeOfManyMacros(std::size_t count, const std::vector<std::size_t>& broken = {}) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/saved-store-every-step-kind.json", std::ios::binary);
    const auto saved = json::parse(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    auto document = saved->as_object();
    const auto kinds = document.at("macros").as_array();
    json::Array macros;
    for (std::size_t i = 0; i < count; ++i) {
        json::Object macro = kinds[i % kinds.size()].as_object();
        macro["name"] = fmt::format("Macro {}", i);
        if (std::ranges::find(broken, i) != broken.end()) macro["actions"] = "not a list";
        macros.push_back(std::move(macro));
    }
    document["macros"] = std::move(macros);
    return json::serialize(document);
}

std::vector<std::string> serialized(const std::vector<std::shared_ptr<Macro>>& macros) {
    std::vector<std::string> out;
    for (const auto& macro : macros) out.push_back(json::serialize(macro->toJson()));
    return out;
}

struct Read {
    json::Result<json::Value> rest;
    std::vector<std::shared_ptr<Macro>> macros;
};

// Without a dispatcher, and on the test's own loop, every task runs in turn on this thread; on the pool they run
// at once.
TEST(ConcurrentMacroReader, givesEveryMacroInTheStoredOrderAsTheReadingInOrderDoes) {
    ManualRunLoop loop;
    AsioDispatcher pool(4);
    ActionRegistry registry;
    registerAllActionKinds(registry);
    testing::CountingSaver noSave;
    UndoManager undo{loop};
    const MacroContext context{loop, noSave, undo};
    for (Dispatcher* dispatcher : std::initializer_list<Dispatcher*>{nullptr, &loop, &pool}) {
        for (const std::size_t count : {0u, 1u, 5u, 301u}) {
            const std::string text = storeOfManyMacros(count);
            Read read;
            read.rest = ConcurrentMacroReader(registry, context, dispatcher).read(text, [&](std::shared_ptr<Macro> m) {
                read.macros.push_back(std::move(m));
            });
            ASSERT_TRUE(read.rest) << read.rest.error().message();
            EXPECT_TRUE(read.rest->at("macros").as_array().empty());
            EXPECT_TRUE(read.rest->as_object().contains("actionIDToLastFixtureIDMap"));
            const auto inOrder = decodeCurrentStoreLayoutAsOneTree(text, registry, context);
            ASSERT_TRUE(inOrder);
            if (count > 0) {
                EXPECT_EQ(serialized(read.macros), serialized(inOrder->macros)) << count;
            }
        }
        // One unreadable macro, or several, fails the read, as the parse's own failure does.
        for (const auto& broken : std::vector<std::vector<std::size_t>>{{0}, {137}, {3, 150, 300}}) {
            const std::string text = storeOfManyMacros(301, broken);
            const auto rest = ConcurrentMacroReader(registry, context, dispatcher).read(text, [](std::shared_ptr<Macro>) {});
            ASSERT_FALSE(rest) << broken.front();
            EXPECT_TRUE(rest.error().message().starts_with("macros[")) << rest.error().message();
        }
        EXPECT_FALSE(ConcurrentMacroReader(registry, context, dispatcher)
                         .read(storeOfManyMacros(40).substr(0, 5000), [](std::shared_ptr<Macro>) {}));
    }
}

} // namespace
} // namespace quillory
