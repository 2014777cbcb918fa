#include "store/PersistedData.h"

#include "core/AsioDispatcher.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quillory {
namespace {

// A store as a save writes it, its two macros repeated to fill several slices, one of them short.
std::string savedStoreOf(int copies) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/saved-store-every-step-kind.json", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto open = saved.find("[{") + 1, close = saved.rfind("}],") + 1;
    const std::string macros = saved.substr(open, close - open);
    std::string text = saved.substr(0, open);
    for (int i = 0; i < copies; ++i) text += (i ? "," : "") + macros;
    return text + saved.substr(close);
}

TEST(PersistedData, serialisedInSlicesOnManyThreadsIsTheStoredText) {
    testing::StoreHarness h;
    testing::CountingSaver noSave;
    AsioDispatcher pool(4);
    for (const int copies : {0, 1, 8, 21}) {
        const std::string text = savedStoreOf(copies);
        auto parsed = json::parse(text);
        ASSERT_TRUE(parsed);
        auto document = PersistedData::fromJson(*parsed, h.registry, MacroContext{h.loop, noSave, h.undo});
        ASSERT_TRUE(document) << document.error().message();
        ASSERT_EQ(document->macros.size(), 2u * copies);
        EXPECT_EQ(document->serialized(pool), text) << copies;
        EXPECT_EQ(document->serialized(h.loop), json::serialize(document->toJson())) << copies;
    }
}

} // namespace
} // namespace quillory
