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
        EXPECT_EQ(integer(d, "k"), expected) << ::testing::PrintToString(stored.value.index());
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

TEST(DefaultsReaders, everyReaderTellsAMissingKeyFromAValueOfAnotherKind) {
    MapDefaults d;
    d.set("other", PlistArray{});
    d.set("huge", 1e300);
    auto check = [](const auto& missing, const auto& wrong, const char* reader) {
        SCOPED_TRACE(reader);
        EXPECT_TRUE(missing.isAbsent());
        EXPECT_FALSE(missing.isWrongKind());
        EXPECT_FALSE(wrong.has_value());
        EXPECT_FALSE(wrong.isAbsent());
        EXPECT_TRUE(wrong.isWrongKind());
    };
    check(boolean(d, "missing"), boolean(d, "other"), "boolean");
    check(integer(d, "missing"), integer(d, "huge"), "integer");
    check(real(d, "missing"), real(d, "other"), "real");
    check(string(d, "missing"), string(d, "other"), "string");
    check(data(d, "missing"), data(d, "other"), "data");
    check(date(d, "missing"), date(d, "other"), "date");
    check(array(d, "missing"), array(d, "huge"), "array");
    check(dictionary(d, "missing"), dictionary(d, "other"), "dictionary");
    EXPECT_FALSE(array(d, "other").isWrongKind());
}

} // namespace
} // namespace quillory::platform
