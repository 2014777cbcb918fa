#include "ui/editor/IncomingMacroDetailWebViewMessage.h"

#include "actions/ActionKinds.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::string_view id = "0A000000-0000-4000-8000-000000000002";
constexpr std::string_view lowerID = "0a000000-0000-4000-8000-00000000000b";

std::string typedText(std::string_view actionType = "typedText") {
    return R"({"actionType":")" + std::string(actionType) +
           R"(","action":{"id":"0A000000-0000-4000-8000-000000000002","keyStrings":["hi"],"waitTime":0,"app":null,)"
           R"("previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false}})";
}

struct Envelope : ::testing::Test {
    ActionRegistry registry;
    void SetUp() override { registerAllActionKinds(registry); }
    std::optional<TypedIncomingMacroDetailWebViewMessage> decode(const std::string& text) {
        return TypedIncomingMacroDetailWebViewMessage::decode(text, registry);
    }
};

// Every kind by its name, with the smallest body it takes.
TEST_F(Envelope, eachKindDecodesToItsRecord) {
    const std::string i = "\"" + std::string(id) + "\"";
    const std::vector<std::pair<std::string, std::string>> kinds{
        {"appLoaded", "{}"},
        {"updateAction", "{\"codableAction\":" + typedText() + "}"},
        {"fetchAppScopeIconImage", R"({"scopeType":"app","identifier":"com.apple.Notes"})"},
        {"selectPreviousMacro", "{}"},
        {"selectNextMacro", "{}"},
        {"showActionContextMenu", "{\"actionID\":" + i + ",\"point\":[1,2]}"},
        {"showGroupContextMenu", "{\"actionIDs\":[" + i + "],\"point\":[1,2]}"},
        {"showAppScopePickerContextMenu", "{\"actionIDs\":[],\"point\":[1,2]}"},
        {"showActionSpecificContextMenu", "{\"actionID\":" + i + ",\"point\":[1,2]}"},
        {"beginMonitoringKeystrokes", "{\"actionID\":" + i + "}"},
        {"convertTypedTextActionToKeystroke", "{\"actionID\":" + i + "}"},
        {"showInsertDateActionPopover", "{\"actionID\":" + i + ",\"point\":[1,2]}"},
        {"compileAppleScriptAction", "{\"actionID\":" + i + "}"},
    };
    ASSERT_EQ(kinds.size(), std::variant_size_v<IncomingMacroDetailWebViewMessage>);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto& [type, body] = kinds[k];
        SCOPED_TRACE(type);
        auto message = decode(R"({"type":")" + type + R"(","body":)" + body + "}");
        ASSERT_TRUE(message && message->body);
        EXPECT_EQ(message->body->index(), k);
        EXPECT_EQ(messageTypeName(*message->body), type);
        // Without its body every kind is dropped.
        EXPECT_FALSE(decode(R"({"type":")" + type + R"("})"));
    }
}

TEST_F(Envelope, illFormedMessagesAreDropped) {
    const std::string i = "\"" + std::string(id) + "\"";
    const std::vector<std::pair<const char*, std::string>> dropped{
        {"not JSON", "{\"type\":"},
        {"top level not an object", "[\"appLoaded\"]"},
        {"type missing", R"({"body":{}})"},
        {"type not a string", R"({"type":1,"body":{}})"},
        {"body not an object", R"({"type":"beginMonitoringKeystrokes","body":[]})"},
        {"required key missing", R"({"type":"beginMonitoringKeystrokes","body":{}})"},
        {"required key null", R"({"type":"beginMonitoringKeystrokes","body":{"actionID":null}})"},
        {"UUID too short", R"({"type":"beginMonitoringKeystrokes","body":{"actionID":"0A000000-0000-4000-8000"}})"},
        {"UUID without hyphens", R"({"type":"compileAppleScriptAction","body":{"actionID":"0A00000000004000800000000000000B"}})"},
        {"UUID not hexadecimal", R"({"type":"compileAppleScriptAction","body":{"actionID":"0G000000-0000-4000-8000-000000000002"}})"},
        {"bad UUID among ids", "{\"type\":\"showGroupContextMenu\",\"body\":{\"actionIDs\":[" + i + ",\"x\"],\"point\":[0,0]}}"},
        {"point as object", "{\"type\":\"showActionContextMenu\",\"body\":{\"actionID\":" + i + ",\"point\":{\"x\":1,\"y\":2}}}"},
        {"point of three", "{\"type\":\"showActionContextMenu\",\"body\":{\"actionID\":" + i + ",\"point\":[1,2,3]}}"},
        {"point of text", "{\"type\":\"showActionContextMenu\",\"body\":{\"actionID\":" + i + ",\"point\":[\"1\",2]}}"},
        {"undo name not a string", "{\"type\":\"updateAction\",\"body\":{\"codableAction\":" + typedText() + ",\"undoActionName\":5}}"},
        {"unknown actionType", "{\"type\":\"updateAction\",\"body\":{\"codableAction\":" + typedText("typedTex") + "}}"},
        {"step keys ill-formed", R"({"type":"updateAction","body":{"codableAction":{"actionType":"typedText","action":{"id":"x"}}}})"},
        {"scopeType missing", R"({"type":"fetchAppScopeIconImage","body":{"identifier":"a"}})"},
    };
    for (const auto& [why, text] : dropped) EXPECT_FALSE(decode(text)) << why;
}

TEST_F(Envelope, anUnknownOrMiscasedTypeDecodesWithoutABody) {
    for (std::string type : {"AppLoaded", "apploaded", "renderActions", "somethingElse"}) {
        auto message = decode(R"({"type":")" + type + R"(","body":{}})");
        ASSERT_TRUE(message) << type;
        EXPECT_EQ(message->type, type);
        EXPECT_FALSE(message->body) << type;
    }
}

TEST_F(Envelope, fieldsReadAsTheRecordsSay) {
    // Unknown keys are ignored; integers and fractions both make a point.
    auto menu = decode("{\"type\":\"showActionContextMenu\",\"extra\":1,\"body\":{\"actionID\":\"" + std::string(lowerID) +
                       "\",\"point\":[10,20.5],\"more\":true}}");
    ASSERT_TRUE(menu && menu->body);
    auto& shown = std::get<ShowActionContextMenuMessage>(*menu->body);
    EXPECT_EQ(shown.actionID.string(), "0A000000-0000-4000-8000-00000000000B");
    EXPECT_EQ(shown.point, (Point{10, 20.5}));

    auto group = decode(R"({"type":"showGroupContextMenu","body":{"actionIDs":[],"point":[0,0]}})");
    ASSERT_TRUE(group && group->body);
    EXPECT_TRUE(std::get<ShowGroupContextMenuMessage>(*group->body).actionIDs.empty());

    for (std::string extra : {"", ",\"undoActionName\":null,\"undoGroupID\":null"}) {
        auto update = decode("{\"type\":\"updateAction\",\"body\":{\"codableAction\":" + typedText() + extra + "}}");
        ASSERT_TRUE(update && update->body);
        auto& u = std::get<UpdateActionMessage>(*update->body);
        EXPECT_FALSE(u.undoActionName);
        EXPECT_FALSE(u.undoGroupID);
        EXPECT_EQ(u.codableAction.actionType, ActionType::typedText);
    }
    auto named = decode("{\"type\":\"updateAction\",\"body\":{\"codableAction\":" + typedText() +
                        ",\"undoActionName\":\"Edit Text\",\"undoGroupID\":\"g1\"}}");
    ASSERT_TRUE(named && named->body);
    EXPECT_EQ(std::get<UpdateActionMessage>(*named->body).undoActionName, "Edit Text");
    EXPECT_EQ(std::get<UpdateActionMessage>(*named->body).undoGroupID, "g1");

    // Any scope type decodes; only the dispatch tells them apart.
    auto icon = decode(R"({"type":"fetchAppScopeIconImage","body":{"scopeType":"folder","identifier":"x"}})");
    ASSERT_TRUE(icon && icon->body);
    EXPECT_EQ(std::get<FetchAppScopeIconImageMessage>(*icon->body).scopeType, "folder");
}

} // namespace
} // namespace quillory
