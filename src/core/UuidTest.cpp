#include "core/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

using namespace quillory;

TEST(Uuid, randomIdsAreVersionFourAndDistinct) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        auto id = Uuid::random();
        auto text = id.string();
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, textIsUpperCaseAndParsingIgnoresCase) {
    auto id = Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8").value();
    EXPECT_EQ(id.string(), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(Uuid::parse(id.string()), id);
    EXPECT_EQ(Uuid().string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_FALSE(id.isNil());
}

TEST(Uuid, rejectsEverythingButTheCanonicalForm) {
    for (const char* text : {"", "6ba7b8109dad11d180b400c04fd430c8", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
                             "6ba7b810-9dad-11d1-80b4-00c04fd430c", "6ba7b810-9dad-11d1-80b4-00c04fd430c8a",
                             "6ba7b810-9dad-11d1-80b4_00c04fd430c8", "6ba7b810-9dad-11d1-80b4-00c04fd430cg",
                             " 6ba7b810-9dad-11d1-80b4-00c04fd430c"}) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, ordersByBytes) {
    auto low = Uuid::parse("00000000-0000-0000-0000-0000000000FF").value();
    auto high = Uuid::parse("01000000-0000-0000-0000-000000000000").value();
    EXPECT_LT(low, high);
    std::set<Uuid> sorted{high, low, Uuid()};
    EXPECT_EQ(*sorted.begin(), Uuid());
    EXPECT_EQ(*sorted.rbegin(), high);
}
