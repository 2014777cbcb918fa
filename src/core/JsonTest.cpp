#include "core/Json.h"

#include <boost/json/monotonic_resource.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

using namespace quillory;
using json::JsonError;

namespace {

json::Object object(std::string_view text) { return json::parse(text).value().as_object(); }

// Two levels of records, the shape of a macro holding tagged steps.
struct Step {
    std::int64_t waitTime = 0;
    std::optional<std::string> title;
    static json::Result<Step> fromJson(const json::Value& v) {
        json::ObjectReader r(v);
        auto waitTime = r.required<std::int64_t>("waitTime");
        auto title = r.lenient<std::string>("title");
        return r.finish([&] { return Step{waitTime, title}; });
    }
    json::Value toJson() const {
        return json::ObjectWriter().add("waitTime", waitTime).addIfPresent("title", title).value();
    }
};

struct TaggedStep {
    Step action;
    static json::Result<TaggedStep> fromJson(const json::Value& v) {
        json::ObjectReader r(v);
        auto action = r.required<Step>("action");
        return r.finish([&] { return TaggedStep{action}; });
    }
};

struct Document {
    std::vector<TaggedStep> actions;
    static json::Result<Document> fromJson(const json::Value& v) {
        json::ObjectReader r(v);
        auto actions = r.required<std::vector<TaggedStep>>("actions");
        return r.finish([&] { return Document{actions}; });
    }
};

} // namespace

TEST(JsonRead, eachModeTellsMissingNullAndWrongTypeApart) {
    enum Outcome { value, none, error };
    struct Case {
        const char* input;
        Outcome required, requiredNullable, ifPresent, lenient;
    };
    const Case cases[] = {
        {R"({"k": "text"})", value, value, value, value},
        {R"({})", error, error, none, none},
        {R"({"k": null})", error, none, none, none},
        {R"({"k": 3})", error, error, error, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto o = object(c.input);
        auto outcome = [](const auto& result) {
            if (!result) return error;
            if constexpr (requires { result->has_value(); })
                return result->has_value() ? value : none;
            else
                return value;
        };
        EXPECT_EQ(outcome(json::required<std::string>(o, "k")), c.required);
        EXPECT_EQ(outcome(json::requiredNullable<std::string>(o, "k")), c.requiredNullable);
        EXPECT_EQ(outcome(json::ifPresent<std::string>(o, "k")), c.ifPresent);
        auto lenient = json::lenient<std::string>(o, "k");
        EXPECT_EQ(lenient ? value : none, c.lenient);
    }
    auto o = object(R"({"k": 3})");
    EXPECT_EQ(json::required<std::string>(o, "k").error(), (JsonError{"k", "expected string, found integer"}));
    EXPECT_EQ(json::required<std::string>(o, "other").error().message(), "other: missing key");
}

TEST(JsonRead, nestedErrorsNameTheFullKeyPath) {
    const char* text = R"({"actions": [
        {"action": {"waitTime": 1}}, {"action": {"waitTime": 2}}, {"action": {"waitTime": 3}},
        {"action": {"title": "no wait"}}]})";
    auto doc = json::decode<Document>(json::parse(text).value());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().message(), "actions[3].action.waitTime: missing key");

    auto wrongElement = json::decode<Document>(json::parse(R"({"actions": [7]})").value());
    EXPECT_EQ(wrongElement.error().message(), "actions[0]: expected object, found integer");
    EXPECT_EQ(json::decode<Document>(json::parse("[]").value()).error().message(), "expected object, found array");
}

TEST(JsonRead, readerKeepsTheFirstFailureAndBuildsNothing) {
    auto v = json::parse(R"({"b": "x"})").value();
    json::ObjectReader r(v);
    r.required<std::int64_t>("a");
    r.required<std::int64_t>("b");
    bool built = false;
    auto result = r.finish([&] {
        built = true;
        return 0;
    });
    EXPECT_FALSE(built);
    EXPECT_EQ(result.error(), (JsonError{"a", "missing key"}));
}

TEST(JsonNumbers, integersAndDoublesStayApart) {
    auto v = [](const char* text) { return json::parse(text).value(); };
    EXPECT_EQ(json::decode<std::int64_t>(v("5")).value(), 5);
    EXPECT_EQ(json::decode<std::int64_t>(v("5.0")).error().reason, "expected integer, found double");
    EXPECT_EQ(json::decode<std::int64_t>(v("1e3")).error().reason, "expected integer, found double");
    EXPECT_EQ(json::decode<std::int64_t>(v("true")).error().reason, "expected integer, found Boolean");
    EXPECT_EQ(json::decode<double>(v("5")).value(), 5.0);
    EXPECT_EQ(json::decode<double>(v("-9223372036854775808")).value(), -9223372036854775808.0);
    EXPECT_EQ(json::decode<double>(v("2.5")).value(), 2.5);
    EXPECT_EQ(json::decode<bool>(v("1")).error().reason, "expected Boolean, found integer");
}

TEST(JsonNumbers, integersAreRangeChecked) {
    auto v = [](const char* text) { return json::parse(text).value(); };
    EXPECT_EQ(json::decode<std::uint8_t>(v("255")).value(), 255);
    EXPECT_EQ(json::decode<std::uint8_t>(v("256")).error().reason, "integer out of range");
    EXPECT_EQ(json::decode<std::int8_t>(v("-129")).error().reason, "integer out of range");
    EXPECT_EQ(json::decode<std::uint64_t>(v("-1")).error().reason, "integer out of range");
    EXPECT_EQ(json::decode<std::uint64_t>(v("18446744073709551615")).value(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(json::decode<std::int64_t>(v("9223372036854775808")).error().reason, "integer out of range");
    EXPECT_EQ(json::serialize(json::encode(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(JsonWrite, doublesUseTheShortestFormThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"}, {100.0, "100"}, {-2.5, "-2.5"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-07"},
        {0.1 + 0.2, "0.30000000000000004"}, {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::serialize(json::Value(c.value)), c.text);
        if (std::isfinite(c.value)) {
            EXPECT_EQ(json::decode<double>(json::parse(c.text).value()).value(), c.value);
        }
    }
}

TEST(JsonWrite, stringsAreEscapedAndInvalidUtf8BecomesReplacementCharacter) {
    json::Value v = json::ObjectWriter()
                        .add("q\"", "a\\b\n\t\x01")
                        .add("bad", std::string("ok\xC3(\xFF"))
                        .add("js", "\u2028\u2029")
                        .add("emoji", "\U0001F44D\U0001F3FD")
                        .value();
    auto text = json::serialize(v);
    EXPECT_EQ(text, "{\"q\\\"\":\"a\\\\b\\n\\t\\u0001\",\"bad\":\"ok\xEF\xBF\xBD(\xEF\xBF\xBD\","
                    "\"js\":\"\\u2028\\u2029\",\"emoji\":\"\U0001F44D\U0001F3FD\"}");
    // What was written reads back.
    auto back = json::parse(text).value().as_object();
    EXPECT_EQ(json::required<std::string>(back, "js").value(), "\u2028\u2029");
}

TEST(JsonWrite, keysKeepTheCallersOrderAndOptionalsAreNullOrLeftOut) {
    std::optional<std::string> absent;
    std::optional<std::int64_t> three = 3;
    auto v = json::ObjectWriter()
                 .add("z", 1)
                 .addOrNull("missing", absent)
                 .addIfPresent("omitted", absent)
                 .addIfPresent("present", three)
                 .add("a", true)
                 .value();
    EXPECT_EQ(json::serialize(v), R"({"z":1,"missing":null,"present":3,"a":true})");
}

// Plain ASCII takes a shortcut; whatever follows the first byte that needs care is still escaped and repaired.
TEST(JsonWrite, stringsNeedingCareAfterAPlainStartAreEscapedAndRepaired) {
    const std::string plain(70, 'p');
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"", R"("")"},
        {plain, "\"" + plain + "\""},
        {"a/b~\x7F", "\"a/b~\x7F\""},
        {plain + "\"", "\"" + plain + "\\\"\""},
        {plain + "\u00E9\n", "\"" + plain + "\u00E9\\n\""},
        {plain + "\u2028x", "\"" + plain + "\\u2028x\""},
        {plain + "\xFF\t", "\"" + plain + "\xEF\xBF\xBD\\t\""},
        {"\u00E9" + plain + "\xC3", "\"\u00E9" + plain + "\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json::serialize(json::encode(c.text)), c.written) << c.text;
}

TEST(JsonWrite, aKeyAddedAgainKeepsItsPlaceAndTakesTheLastValue) {
    json::ObjectWriter writer;
    writer.add("first", 1).add("again", 2).add("last", 3).add("again", 4);
    EXPECT_EQ(json::serialize(writer.value()), R"({"first":1,"again":4,"last":3})");

    // More keys than the writer holds inline.
    auto object = json::ObjectWriter()
                      .add("k0", 0).add("k1", 1).add("k2", 2).add("k3", 3).add("k4", 4).add("k5", 5).add("k6", 6)
                      .add("k7", 7).add("k8", 8).add("k9", 9).add("k10", 10).add("k11", 11).add("k12", 12)
                      .add("k13", 13).add("k14", 14).add("k15", 15).add("k16", 16).add("k17", 17).add("k18", 18)
                      .add("k19", 19)
                      .take();
    ASSERT_EQ(object.size(), 20u);
    EXPECT_EQ(object.begin()->key(), "k0");
    EXPECT_EQ(std::prev(object.end())->key(), "k19");
    EXPECT_EQ(object.at("k17").as_int64(), 17);
}

TEST(JsonParse, rejectsBadTextRepairsBytesAndAllowsDeepNesting) {
    EXPECT_FALSE(json::parse("{\"a\":"));
    EXPECT_FALSE(json::parse(""));
    auto repaired = json::parse("[\"x\xFFy\"]").value();
    EXPECT_EQ(repaired.as_array()[0].as_string(), "x\xEF\xBF\xBDy");
    // A bad byte far into the text, past the first blocks of plain ASCII.
    const std::string padding(150, ' ');
    auto late = json::parse("[" + padding + "\"\xC3\"" + padding + "]").value();
    EXPECT_EQ(late.as_array()[0].as_string(), "\xEF\xBF\xBD");
    // Stored steps nest deeper than Boost's default limit of 32.
    std::string deep = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(json::parse(deep));
}

// A surrogate escape without its other half is a character that cannot be, read as U+FFFD like a bad byte; a
// whole pair, an escaped backslash before "u" and other escapes are read as ever.
TEST(JsonParse, loneSurrogateEscapesReadAsTheReplacementCharacter) {
    struct Case {
        std::string text, read;
    };
    const std::vector<Case> cases{
        {R"(["a\ud800b"])", "a\xEF\xBF\xBD" "b"},
        {R"(["\uDC00"])", "\xEF\xBF\xBD"},
        {R"(["\ud800\ud800"])", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"(["\ud800\u0041"])", "\xEF\xBF\xBD" "A"},
        {R"(["x\ud83d\ude00"])", "x\xF0\x9F\x98\x80"},
        {R"(["\\ud800"])", "\\ud800"},
        {R"(["\"\ud800\n"])", "\"\xEF\xBF\xBD\n"},
        {"[\"\xFF\\ud800\"]", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        auto parsed = json::parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->as_array()[0].as_string(), c.read) << c.text;
    }
}

TEST(JsonUuid, writtenUpperCaseAndReadInEitherCase) {
    auto id = Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8").value();
    EXPECT_EQ(json::serialize(json::encode(id)), "\"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\"");
    EXPECT_EQ(json::decode<Uuid>(json::Value("6BA7B810-9dad-11D1-80b4-00c04fd430c8")).value(), id);
    EXPECT_EQ(json::decode<Uuid>(json::Value("6ba7b8109dad11d180b400c04fd430c8")).error().reason, "invalid UUID");
    EXPECT_EQ(json::decode<Uuid>(json::Value(5)).error().reason, "expected UUID string, found integer");
}

TEST(JsonGeometry, pointsSizesAndRectsAreNestedPairs) {
    Rect r{{10, 20.5}, {300, 40}};
    EXPECT_EQ(json::serialize(json::encode(r)), "[[10,20.5],[300,40]]");
    EXPECT_EQ(json::decode<Rect>(json::parse("[[10, 20.5], [300.0, 40]]").value()).value(), r);
    EXPECT_EQ(json::decode<Point>(json::parse("[1, 2]").value()).value(), (Point{1, 2}));
    EXPECT_EQ(json::serialize(json::encode(Size{3, 4})), "[3,4]");

    EXPECT_EQ(json::decode<Point>(json::parse("[1]").value()).error().reason, "expected [x, y], found array");
    EXPECT_EQ(json::decode<Point>(json::parse("{\"x\": 1}").value()).error().reason, "expected [x, y], found object");
    EXPECT_EQ(json::decode<Rect>(json::parse("[[1, 2], [3, \"4\"]]").value()).error().message(),
              "[1][1]: expected number, found string");
}

TEST(JsonDates, secondsSinceTwoThousandOneRoundTrip) {
    using namespace std::chrono;
    auto reference = sys_days{year{2001} / January / 1};
    EXPECT_EQ(json::serialize(json::encode(SystemTime(reference))), "0");
    // 2024-03-05 00:00:00 UTC
    SystemTime march = sys_days{year{2024} / March / 5};
    EXPECT_EQ(json::serialize(json::encode(march)), "731289600");
    SystemTime beforeReference = reference - milliseconds(1500);
    EXPECT_EQ(json::serialize(json::encode(beforeReference)), "-1.5");

    for (SystemTime t : {march + microseconds(123456), beforeReference, march + milliseconds(999)}) {
        auto back = json::decode<SystemTime>(json::parse(json::serialize(json::encode(t))).value());
        EXPECT_EQ(back.value(), t);
    }
    EXPECT_EQ(json::decode<SystemTime>(json::Value(1e300)).error().reason, "date out of range");
    EXPECT_EQ(json::decode<SystemTime>(json::Value("2024-03-05")).error().reason, "expected date, found string");
}

TEST(JsonMaps, nonTextKeysAlternateWithTheirValues) {
    auto a = Uuid::parse("00000000-0000-0000-0000-00000000000A").value();
    auto b = Uuid::parse("00000000-0000-0000-0000-00000000000B").value();
    std::vector<std::pair<Uuid, std::int64_t>> map{{a, 1}, {b, 2}};
    auto text = json::serialize(json::encodeAlternating(map));
    EXPECT_EQ(text, R"(["00000000-0000-0000-0000-00000000000A",1,"00000000-0000-0000-0000-00000000000B",2])");
    EXPECT_EQ((json::decodeAlternating<Uuid, std::int64_t>(json::parse(text).value()).value()), map);

    auto odd = json::parse(R"(["00000000-0000-0000-0000-00000000000A", 1, "x"])").value();
    EXPECT_EQ((json::decodeAlternating<Uuid, std::int64_t>(odd).error().reason), "expected keys and values in pairs");
    auto badValue = json::parse(R"(["00000000-0000-0000-0000-00000000000A", 1.5])").value();
    EXPECT_EQ((json::decodeAlternating<Uuid, std::int64_t>(badValue).error().message()),
              "[1]: expected integer, found double");
}

TEST(JsonRecords, typesWithFromJsonAndToJsonRoundTrip) {
    Step step{250, "Click"};
    auto back = json::decode<Step>(json::parse(json::serialize(json::encode(step))).value()).value();
    EXPECT_EQ(back.waitTime, 250);
    EXPECT_EQ(back.title, "Click");
    auto steps = json::decode<std::vector<std::optional<Step>>>(json::parse(R"([null, {"waitTime": 1}])").value());
    ASSERT_TRUE(steps);
    EXPECT_FALSE((*steps)[0]);
    EXPECT_EQ((*steps)[1]->waitTime, 1);
}

TEST(JsonEnums, caseNamesReadAndWriteAndUnknownNamesFail) {
    enum class Browser { chrome, firefox };
    static constexpr std::array<std::pair<Browser, std::string_view>, 2> names{
        {{Browser::chrome, "chrome"}, {Browser::firefox, "firefox"}}};
    EXPECT_EQ(json::decodeNamed(json::Value("firefox"), names).value(), Browser::firefox);
    EXPECT_EQ(json::serialize(json::encodeNamed(Browser::chrome, names)), "\"chrome\"");
    EXPECT_EQ(json::decodeNamed(json::Value("Chrome"), names).error().reason, "unknown value \"Chrome\"");
    EXPECT_EQ(json::decodeNamed(json::Value(0), names).error().reason, "expected string, found integer");
    auto o = object(R"({"browser": "safari"})");
    auto read = json::required(o, "browser", [](const json::Value& v) { return json::decodeNamed(v, names); });
    EXPECT_EQ(read.error().message(), "browser: unknown value \"safari\"");
}

namespace {

json::Value mixedTree() {
    const std::vector<Step> steps{{1, "a title longer than the short-string buffer"}, {2, std::nullopt}};
    const std::vector<std::pair<Uuid, std::int64_t>> map{{Uuid::random(), 7}};
    return json::ObjectWriter()
        .add("id", Uuid::random())
        .add("steps", steps)
        .add("frame", Rect{{1, 2}, {3, 4}})
        .addValue("map", json::encodeAlternating(map))
        .value();
}

} // namespace

TEST(JsonStorage, writersBuildInTheOpenScopesStorageAndTheTreeOutlivesIt) {
    auto storage = boost::json::make_shared_resource<boost::json::monotonic_resource>();
    std::optional<json::Value> tree;
    {
        json::StorageScope scope(storage);
        tree.emplace(mixedTree());
    }
    EXPECT_EQ(tree->storage().get(), storage.get());
    storage = {};
    EXPECT_NE(json::serialize(*tree).find("short-string buffer"), std::string::npos) << "the tree holds its storage";
    EXPECT_EQ(mixedTree().storage().get(), boost::json::storage_ptr().get()) << "the default storage is back";
}

TEST(JsonStorage, scopesNestAndTheOuterStorageComesBack) {
    auto outer = boost::json::make_shared_resource<boost::json::monotonic_resource>();
    auto inner = boost::json::make_shared_resource<boost::json::monotonic_resource>();
    json::StorageScope outerScope(outer);
    {
        json::StorageScope innerScope(inner);
        EXPECT_EQ(json::currentStorage().get(), inner.get());
    }
    EXPECT_EQ(json::currentStorage().get(), outer.get());
}
