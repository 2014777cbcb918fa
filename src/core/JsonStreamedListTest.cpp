#include "core/JsonStreamedList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::json {
namespace {

struct Streamed {
    Result<Value> rest;
    std::vector<std::string> elements;
};

Streamed stream(std::string_view text, std::string_view key = "macros") {
    Streamed out;
    out.rest = parseStreamingList(text, key, [&](const Value& element) -> Result<void> {
        out.elements.push_back(serialize(element));
        return {};
    });
    return out;
}

TEST(JsonStreamedList, handsOutEachElementAndReturnsTheRestWithAnEmptyList) {
    // Elements of every kind, nested lists and objects, and a key of the same name deeper down, which stays.
    const auto streamed = stream(R"({"a":1,"macros":[{"x":[1,{"y":"s"}],"z":{}},2,-3,4.5,"six",null,true,[[]],{}],)"
                                 R"("b":{"macros":[5]},"c":"\u00e9"})");
    ASSERT_TRUE(streamed.rest) << streamed.rest.error().message();
    EXPECT_EQ(streamed.elements, (std::vector<std::string>{R"({"x":[1,{"y":"s"}],"z":{}})", "2", "-3", "4.5", R"("six")",
                                                           "null", "true", "[[]]", "{}"}));
    EXPECT_EQ(*streamed.rest, *parse(R"({"a":1,"macros":[],"b":{"macros":[5]},"c":"é"})"));
}

TEST(JsonStreamedList, documentsWithoutAListComeBackWhole) {
    for (const std::string_view text : {R"([{"macros":[1]}])", R"({"macros":{"a":[1]}})", R"({"macros":"x"})",
                                        R"({"other":[1,2]})", R"("macros")", "12"}) {
        const auto streamed = stream(text);
        ASSERT_TRUE(streamed.rest) << text;
        EXPECT_EQ(*streamed.rest, *parse(text)) << text;
        EXPECT_TRUE(streamed.elements.empty()) << text;
    }
}

TEST(JsonStreamedList, readsWhatParseReads) {
    // Invalid UTF-8 is repaired as parse repairs it; an element larger than the first block of its storage is whole.
    const std::string broken = "{\"macros\":[\"a\xff\"]}";
    const std::string large = R"({"macros":[{"text":")" + std::string(200'000, 'x') + R"("},1]})";
    for (const std::string& text : {broken, large}) {
        const auto streamed = stream(text);
        ASSERT_TRUE(streamed.rest);
        const auto whole = parse(text);
        std::vector<std::string> expected;
        for (const auto& element : whole->at("macros").as_array()) expected.push_back(serialize(element));
        EXPECT_EQ(streamed.elements, expected);
    }
}

TEST(JsonStreamedList, failures) {
    struct Case {
        std::string_view text;
        std::string message;
    };
    for (const auto& [text, message] : std::vector<Case>{
             {R"({"macros":[1,{"bad":true},3]})", "macros[1]: rejected"},
             {R"({"macros":[1,)", parse(R"({"macros":[1,)").error().message()},
             {R"({"macros":[1]} x)", parse(R"({"macros":[1]} x)").error().message()},
             {R"({"macros":[1],"macros":[2]})", "macros: duplicate key"},
         }) {
        std::vector<std::string> seen;
        const auto rest = parseStreamingList(text, "macros", [&](const Value& element) -> Result<void> {
            seen.push_back(serialize(element));
            if (element.is_object()) return std::unexpected(invalid("rejected"));
            return {};
        });
        ASSERT_FALSE(rest) << text;
        EXPECT_EQ(rest.error().message(), message) << text;
        if (text.find("bad") != std::string_view::npos) {
            EXPECT_EQ(seen.size(), 2u) << "stops at the failing element";
        }
    }
}

TEST(JsonStreamedList, ownedElementsOutliveTheParse) {
    // Each element keeps its own storage: all of them are read after the parse, the large one past its first block.
    const std::string text = R"({"macros":[{"x":[1,{"y":"s"}]},{"text":")" + std::string(100'000, 'x') +
                             R"("},"six",[[]]],"b":2})";
    std::vector<OwnedElement> kept;
    const auto rest = parseStreamingList(text, "macros", [&](OwnedElement element) -> Result<void> {
        kept.push_back(std::move(element));
        return {};
    });
    ASSERT_TRUE(rest) << rest.error().message();
    EXPECT_EQ(*rest, *parse(R"({"macros":[],"b":2})"));
    const auto whole = parse(text);
    ASSERT_EQ(kept.size(), 4u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].value, whole->at("macros").as_array()[i]) << i;
        EXPECT_EQ(kept[i].value.storage().get(), &kept[i].storage->resource()) << i;
    }
}

} // namespace
} // namespace quillory::json
