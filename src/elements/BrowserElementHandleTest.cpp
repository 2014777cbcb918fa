#include "elements/BrowserElementHandle.h"
#include "elements/NeighboringBrowserElement.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Fields = BrowserElementHandle::Fields;

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

Fields fields(std::string nodeName, std::string text = "") {
    Fields f;
    f.nodeName = std::move(nodeName);
    f.textContent = std::move(text);
    return f;
}

std::string repeated(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

constexpr const char* minimalHandle =
    R"({"nodeName":"A","textContent":"x","placeholder":null,"type":null,"href":null,"value":null,"name":null,)"
    R"("pageAreaPortion":0,"uniqueClasses":[]})";

TEST(BrowserElementHandle, StoresAtMost250CharactersButKeepsAndSendsTheWholeText) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
    const std::string text = repeated(family, 300);
    const auto handle = BrowserElementHandle::make(fields("P", text));
    const auto stored = handle->toJson();
    EXPECT_EQ(stored.at("textContent").as_string(), repeated(family, 250));
    EXPECT_EQ(handle->textContent(), text);
    EXPECT_EQ(handle->dictionaryRepresentation().at("textContent").as_string(), text);
    const auto readBack = BrowserElementHandle::fromJson(json::Value(stored));
    ASSERT_TRUE(readBack);
    EXPECT_EQ((*readBack)->textContent(), repeated(family, 250));
}

TEST(BrowserElementHandle, RequiredNullableAndLenientKeys) {
    const auto bare = BrowserElementHandle::fromJson(
        parsed(R"({"nodeName":"A","textContent":"x","pageAreaPortion":0,"uniqueClasses":[]})"));
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().path, "placeholder");

    const auto minimal = BrowserElementHandle::fromJson(parsed(minimalHandle));
    ASSERT_TRUE(minimal);
    const auto& f = (*minimal)->fields();
    EXPECT_FALSE(f.placeholder || f.type || f.href || f.value || f.name || f.ariaLabel || f.userVisibleTextContent ||
                 f.identifyingNodeType || f.parentStructure || f.nodeAdditionTriggeringActionID || f.uniqueRole);

    json::Object o = parsed(minimalHandle).as_object();
    o["userVisibleTextContent"] = 5;
    o["ariaLabel"] = json::Array{};
    o["nodeAdditionTriggeringActionID"] = "not a uuid";
    o["parentStructure"] = "tree";
    o["identifyingNodeHandle"] = parsed(minimalHandle);  // ignored without a type string
    const auto lenient = BrowserElementHandle::fromJson(json::Value(o));
    ASSERT_TRUE(lenient);
    EXPECT_FALSE((*lenient)->userVisibleTextContent() || (*lenient)->ariaLabel() ||
                 (*lenient)->nodeAdditionTriggeringActionID() || (*lenient)->parentStructure() ||
                 (*lenient)->identifyingNodeType());

    for (const auto& [key, value] : {std::pair<const char*, json::Value>{"placeholder", 5}, {"pageAreaPortion", "big"},
                                     {"uniqueClasses", json::Array{1}}, {"textContent", nullptr}}) {
        json::Object wrong = parsed(minimalHandle).as_object();
        wrong[key] = value;
        EXPECT_FALSE(BrowserElementHandle::fromJson(json::Value(wrong))) << key;
    }
}

TEST(BrowserElementHandle, IdentifyingNodeTypeKeys) {
    auto f = fields("INPUT");
    const auto none = BrowserElementHandle::make(f)->toJson();
    EXPECT_FALSE(none.contains("identifyingNodeTypeString") || none.contains("identifyingNodeHandle"));

    f.identifyingNodeType = IdentifyingNodeType::make("parentStructure", nullptr);
    const auto structure = BrowserElementHandle::make(f)->toJson();
    EXPECT_EQ(structure.at("identifyingNodeTypeString").as_string(), "parentStructure");
    EXPECT_FALSE(structure.contains("identifyingNodeHandle"));

    f.identifyingNodeType = IdentifyingNodeType::make("inputIdentifiedByLabel", BrowserElementHandle::make(fields("LABEL", "Email")));
    const auto labelled = BrowserElementHandle::make(f)->toJson();
    EXPECT_EQ(labelled.at("identifyingNodeHandle").at("nodeName").as_string(), "LABEL");
    const auto readBack = BrowserElementHandle::fromJson(json::Value(labelled));
    ASSERT_TRUE(readBack && (*readBack)->identifyingNodeType());
    EXPECT_EQ((*readBack)->identifyingNodeType()->payloadHandle()->textContent(), "Email");

    json::Object unknown = labelled;
    unknown["identifyingNodeTypeString"] = "siblingStructure";
    EXPECT_EQ(BrowserElementHandle::fromJson(json::Value(unknown)).error().reason,
              "Unrecognized identifying node type: siblingStructure");
    json::Object noHandle = labelled;
    noHandle.erase("identifyingNodeHandle");
    EXPECT_FALSE(BrowserElementHandle::fromJson(json::Value(noHandle)));
    EXPECT_FALSE(IdentifyingNodeType::make("labelIdentifiedByRadioInput", nullptr));
}

TEST(BrowserElementHandle, PasswordValueIsNeverKept) {
    auto f = fields("input");
    f.type = "Password";
    f.value = "pw";
    const auto handle = BrowserElementHandle::make(f);
    EXPECT_FALSE(handle->value());
    EXPECT_EQ(handle->dictionaryRepresentation().at("value").as_string(), "");

    const auto read = BrowserElementHandle::fromJson(parsed(
        R"({"nodeName":"INPUT","type":"password","value":"pw","textContent":"","placeholder":null,"href":null,)"
        R"("name":null,"pageAreaPortion":0,"uniqueClasses":[]})"));
    ASSERT_TRUE(read);
    EXPECT_FALSE((*read)->value());
    EXPECT_TRUE((*read)->toJson().at("value").is_null());

    f.type = "text";
    EXPECT_EQ(BrowserElementHandle::make(f)->value(), "pw");
}

TEST(BrowserElementHandle, DictionarySendsSixteenKeysWithEmptyTextsForAbsentValues) {
    auto f = fields("LI", "Row");
    f.userVisibleTextContent = "Row (visible)";
    f.identifyingNodeType = IdentifyingNodeType::make("grandparentStructure", nullptr);
    f.parentStructure = std::make_shared<const BrowserElementNeighborStructure>(
        "UL", std::nullopt, false, std::nullopt,
        std::vector<BrowserElementNeighborStructurePtr>{std::make_shared<const BrowserElementNeighborStructure>(
            "LI", "Row", true, "row", std::vector<BrowserElementNeighborStructurePtr>{})});
    f.nodeAdditionTriggeringActionID = Uuid::parse("0a1b2c3d-0000-4000-8000-00000000000f");
    f.pageAreaPortion = 0.25;
    f.uniqueClasses = {"item"};
    const auto dictionary = BrowserElementHandle::make(f)->dictionaryRepresentation();
    EXPECT_EQ(json::serialize(dictionary),
              R"({"nodeName":"LI","textContent":"Row","placeholder":"","type":"","href":"","value":"","name":"",)"
              R"("ariaLabel":"","identifyingNodeTypeString":"grandparentStructure","identifyingNodeHandle":"",)"
              R"("parentStructure":{"nodeName":"UL","textContent":"","isTarget":false,"ariaLabel":"","children":[)"
              R"({"nodeName":"LI","textContent":"Row","isTarget":true,"ariaLabel":"row","children":[]}]},)"
              R"("grandparentStructure":"","nodeAdditionTriggeringActionID":"0A1B2C3D-0000-4000-8000-00000000000F",)"
              R"("pageAreaPortion":0.25,"uniqueRole":"","uniqueClasses":["item"]})");

    EXPECT_EQ(json::serialize(f.parentStructure->toJson()),
              R"({"nodeName":"UL","isTarget":false,"children":[{"nodeName":"LI","textContent":"Row","isTarget":true,)"
              R"("ariaLabel":"row","children":[]}]})");
    EXPECT_FALSE(BrowserElementNeighborStructure::fromJson(parsed(R"({"nodeName":"UL","isTarget":false,"textContent":1})")));
}

TEST(BrowserElementHandle, CopySharesStructuresButNotIdentity) {
    auto f = fields("BUTTON", "Go");
    f.parentStructure = std::make_shared<const BrowserElementNeighborStructure>("DIV", std::nullopt, false,
                                                                                std::nullopt, std::nullopt);
    const auto original = BrowserElementHandle::make(f);
    const auto copy = original->copy();
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->parentStructure(), original->parentStructure());
    copy->setIdentifyingNodeType(IdentifyingNodeType::make("nodeAdditionObservation", nullptr));
    EXPECT_FALSE(original->identifyingNodeType());
}

struct DescriptionCase {
    const char* name;
    Fields fields;
    std::string quoted;
    std::string firstLineUnquoted;
};

Fields with(Fields f, auto&& change) {
    change(f);
    return f;
}

TEST(BrowserElementHandle, ElementDescriptions) {
    const auto label = [](std::string text) {
        return IdentifyingNodeType::make("inputIdentifiedByLabel", BrowserElementHandle::make(fields("LABEL", std::move(text))));
    };
    const DescriptionCase cases[] = {
        {"link with text", fields("A", "Home"), R"("Home")", "Home"},
        {"link without text", fields("A"), "the link", "the link"},
        {"background", with(fields("DIV", "Hi"), [](Fields& f) { f.pageAreaPortion = 0.6; }), "the background of the page",
         "the background of the page"},
        {"half the page", with(fields("DIV", "Hi"), [](Fields& f) { f.pageAreaPortion = 0.5; }), R"("Hi")", "Hi"},
        {"email with placeholder", with(fields("INPUT"), [](Fields& f) { f.type = "email"; f.placeholder = "you@x"; }),
         R"(the "you@x" field)", "the you@x field"},
        {"email bare", with(fields("INPUT"), [](Fields& f) { f.type = "email"; }), "the field", "the field"},
        {"input without type", fields("INPUT"), "the input", "the input"},
        {"unknown type", with(fields("INPUT"), [](Fields& f) { f.type = "range"; }), "the input", "the input"},
        {"submit", with(fields("INPUT"), [](Fields& f) { f.type = "submit"; }), "the Submit button", "the Submit button"},
        {"div", fields("DIV"), "the div", "the div"},
        {"labelled email", with(fields("INPUT"), [&](Fields& f) { f.type = "email"; f.identifyingNodeType = label(" Email\n"); }),
         R"(the "Email" field)", "the Email field"},
        {"label empty, placeholder",
         with(fields("INPUT"), [&](Fields& f) { f.type = "text"; f.placeholder = "Name"; f.identifyingNodeType = label(""); }),
         R"(the "Name" field)", "the Name field"},
        {"label and placeholder empty", with(fields("INPUT"), [&](Fields& f) { f.type = "text"; f.identifyingNodeType = label(""); }),
         "the field", "the field"},
        {"labelled textarea", with(fields("TEXTAREA"), [&](Fields& f) { f.identifyingNodeType = label(""); }), "the text area",
         "the text area"},
        {"two lines", fields("P", "One\nTwo"), "\"One\u23CETwo\"", "One"},
        {"aria label wins", with(fields("BUTTON", "x"), [](Fields& f) { f.ariaLabel = "Close\ndialog"; }),
         "\"Close\u23CEdialog\"", "Close\u23CEdialog"},
        {"visible text first", with(fields("SPAN", "hidden"), [](Fields& f) { f.userVisibleTextContent = "shown"; }),
         R"("shown")", "shown"},
        {"spaces collapse", fields("P", "a  b\tc"), R"("a b c")", "a b c"},
        {"50 characters", fields("P", repeated("é", 50)), "\"" + repeated("é", 49) + "…\"", repeated("é", 49) + "…"},
        {"49 characters", fields("P", repeated("é", 49)), "\"" + repeated("é", 49) + "\"", repeated("é", 49)},
        {"long first line", fields("P", "Short\n" + repeated("x", 60)), "\"Short\u23CE" + repeated("x", 43) + "…\"",
         "Short"},
        {"empty aria on textarea", with(fields("TEXTAREA"), [](Fields& f) { f.ariaLabel = ""; }), R"(the "" text area)",
         "the text area"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto handle = BrowserElementHandle::make(c.fields);
        EXPECT_EQ(handle->elementDescription(true, false), c.quoted);
        EXPECT_EQ(handle->elementDescription(false, true), c.firstLineUnquoted);
    }
}

TEST(BrowserElementHandle, ToggleableWordDescription) {
    EXPECT_EQ(BrowserElementHandle::make(fields("BUTTON", "Mute all\n "))->toggleableWordDescription(), "Mute/Unmute all");
    auto emptyAria = fields("BUTTON", "Mute");
    emptyAria.ariaLabel = "";
    EXPECT_FALSE(BrowserElementHandle::make(emptyAria)->toggleableWordDescription());
    auto identified = fields("BUTTON", "Mute");
    identified.identifyingNodeType = IdentifyingNodeType::make("parentStructure", nullptr);
    EXPECT_FALSE(BrowserElementHandle::make(identified)->toggleableWordDescription());
}

TEST(NeighboringBrowserElement, DescriptionsAndForms) {
    auto background = fields("DIV", "Footer");
    background.pageAreaPortion = 0.7;
    const NeighboringBrowserElement below{Edge::bottom, BrowserElementHandle::make(background), {1, 2}};
    EXPECT_EQ(below.relativePositionDescription(), "above the background of the page");
    const NeighboringBrowserElement beside{Edge::trailing, BrowserElementHandle::make(fields("BUTTON", "Save\nnow")), {0, 0}};
    EXPECT_EQ(beside.relativePositionDescription(), "left of \"Save\u23CEnow\"");

    const auto dictionary = beside.dictionaryRepresentation();
    EXPECT_EQ(dictionary.at("handle").as_object().size(), 16u);
    EXPECT_FALSE(dictionary.at("handle").as_object().contains("userVisibleTextContent"));
    const auto read = NeighboringBrowserElement::fromJson(json::Value(beside.toJson()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->handle->textContent(), "Save\nnow");

    json::Object noHandle = beside.toJson();
    noHandle.erase("handle");
    EXPECT_FALSE(NeighboringBrowserElement::fromJson(json::Value(noHandle)));
    json::Object badEdge = beside.toJson();
    badEdge["edge"] = -1;
    EXPECT_FALSE(NeighboringBrowserElement::fromJson(json::Value(badEdge)));
}

} // namespace
} // namespace quillory
