#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <map>

namespace quillory::platform {
namespace {

class MapDefaults final : public UserDefaults {
public:
    std::optional<PlistValue> object(std::string_view key) const override {
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, PlistValue value) override { values[std::string(key)] = std::move(value); }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    std::map<std::string, PlistValue> values;
};

TEST(DefaultsReaders, integerAcceptsNumbersAndNumericText) {
    struct Case {
        PlistValue stored;
        std::optional<std::int64_t> expected;
    };
    for (const auto& [stored, expected] : std::vector<Case>{
             {PlistValue(42), 42},
             {PlistValue(-7.9), -7},
             {PlistValue(true), 1},
             {PlistValue(" 12 "), 12},
             {PlistValue("+3"), 3},
             {PlistValue("3.7"), 3},
             {PlistValue("12abc"), std::nullopt},
             {PlistValue(""), std::nullopt},
             {PlistValue(1e300), std::nullopt},
             {PlistValue(Bytes{1}), std::nullopt},
             {PlistValue(PlistArray{}), std::nullopt},
         }) {
        MapDefaults d;
        d.set("k", stored);
        EXPECT_EQ(integer(d, "k"), expected) << testing::PrintToString(stored.value.index());
    }
    EXPECT_EQ(integer(MapDefaults{}, "k"), std::nullopt);
}

TEST(DefaultsReaders, booleanAcceptsNumbersAndTheUsualTexts) {
    struct Case {
        PlistValue stored;
        std::optional<bool> expected;
    };
    for (const auto& [stored, expected] : std::vector<Case>{
             {PlistValue(true), true},
             {PlistValue(0), false},
             {PlistValue(2), true},
             {PlistValue(0.0), false},
             {PlistValue("YES"), true},
             {PlistValue("false"), false},
             {PlistValue("1"), true},
             {PlistValue("0"), false},
             {PlistValue("maybe"), std::nullopt},
             {PlistValue(PlistDate{}), std::nullopt},
         }) {
        MapDefaults d;
        d.set("k", stored);
        EXPECT_EQ(boolean(d, "k"), expected);
    }
}

TEST(DefaultsReaders, strictReadersTreatAnotherKindAsAbsent) {
    MapDefaults d;
    d.set("text", "12");
    d.set("number", 12);
    d.set("when", PlistDate{SystemTime(std::chrono::seconds(100))});
    d.set("blob", Bytes{1, 2});

    EXPECT_EQ(string(d, "text"), "12");
    EXPECT_EQ(string(d, "number"), std::nullopt);
    EXPECT_EQ(data(d, "text"), std::nullopt);
    EXPECT_EQ(data(d, "blob"), (Bytes{1, 2}));
    EXPECT_EQ(date(d, "when"), SystemTime(std::chrono::seconds(100)));
    EXPECT_EQ(date(d, "number"), std::nullopt);
    EXPECT_EQ(real(d, "number"), 12.0);
    EXPECT_EQ(real(d, "text"), std::nullopt);
    EXPECT_EQ(array(d, "blob"), std::nullopt);
    EXPECT_EQ(dictionary(d, "missing"), std::nullopt);
}

} // namespace
} // namespace quillory::platform
