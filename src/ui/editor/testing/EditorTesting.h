#pragma once

// Test support: an editor controller over the simulated desktop, with the page double, a real store and the
// fixture macro that holds every kind of step.

#include "core/LocaleSettings.h"
#include "input/SystemEventListener.h"
#include "model/CodableAction.h"
#include "model/Macro.h"
#include "platform/sim/SimAppleScriptRunner.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimWebView.h"
#include "store/testing/StoreTesting.h"
#include "ui/editor/MacroDetailWebViewViewController.h"
#include "model/testing/RecordingLogTesting.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillory::editortest {

inline std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline constexpr std::string_view typedTextID = "0A000000-0000-4000-8000-000000000002";
inline constexpr std::string_view keystrokeID = "0A000000-0000-4000-8000-000000000001";
inline constexpr std::string_view appleScriptID = "0A000000-0000-4000-8000-00000000000B";
inline constexpr std::string_view insertDateID = "0A000000-0000-4000-8000-00000000000E";
inline constexpr std::string_view systemClickID = "0B000000-0000-4000-8000-000000000001";
inline constexpr std::string_view runMacroTargetID = "7B2E3F40-5A6B-4C7D-8E9F-A0B1C2D3E4F5";

inline Uuid id(std::string_view text) { return *Uuid::parse(text); }

struct EditorHarness {
    explicit EditorHarness(bool withPage = true)
        : bundle(pageBundle(withPage)) {
        auto stored = boost::json::parse(fixtureText("all-action-kinds.json"));
        macro = readMacro(stored);
        // The macro the run-another-macro step names.
        stored.as_object()["id"] = std::string(runMacroTargetID);
        stored.as_object()["name"] = "Helper";
        stored.as_object()["actions"] = boost::json::array();
        helper = readMacro(stored);
        store->addMacros({macro, helper});
        store->setSelectedMacroIndex(0);
        h.loop.runUntilIdle();
        controller = MacroDetailWebViewViewController::make(services(), macro, false, callbacks());
    }

    static sim::SimBundle pageBundle(bool withPage) {
        auto contents = testing::bundleWithSealingKey(testing::testSealingKey);
        if (withPage) contents.resources.insert("macro-detail-web-view/dist/index.html");
        return sim::SimBundle(contents);
    }

    std::shared_ptr<Macro> readMacro(const boost::json::value& stored) {
        auto read = Macro::fromJson(stored, h.registry, MacroContext{h.loop, *store, h.undo});
        EXPECT_TRUE(read) << read.error().message();
        return read ? *read : nullptr;
    }

    MacroDetailWebViewServices services(platform::AppleScriptRunner* appleScripts = nullptr) {
        MacroDetailWebViewServices s{desk.webViews(), desk.panels(), bundle, h.loop, h.loop, locale, h.registry,
                                     h.undo, *store, log, h.commands, systemEvents,
                                     appleScripts ? *appleScripts : scripts};
        s.cachedAppIconPNG = [this](const std::string& bundleID) -> std::optional<platform::Bytes> {
            appIconsAskedFor.push_back(bundleID);
            if (bundleID == "com.apple.Notes") return platform::Bytes{'P', 'N', 'G', 1};
            return std::nullopt;
        };
        s.cachedFaviconPNG = [](const std::string&) -> std::optional<platform::Bytes> { return std::nullopt; };
        s.logEvent = [this](std::string name, platform::PropertyMap properties) {
            events.emplace_back(std::move(name), std::move(properties));
        };
        s.menus.showActionContextMenu = [this](MacroDetailWebViewViewController&,
                                               std::vector<std::shared_ptr<Action>> steps, bool isGroup, Point p) {
            menusShown.push_back({isGroup ? "group" : "step", {}, p});
            for (auto& step : steps) menusShown.back().ids.push_back(step->id());
        };
        s.menus.showAppScopePickerMenu = [this](MacroDetailWebViewViewController&, const std::vector<Uuid>& ids, Point p) {
            menusShown.push_back({"scope", ids, p});
        };
        s.menus.showActionSpecificMenu = [this](MacroDetailWebViewViewController&,
                                                const ShowActionSpecificContextMenuMessage& m) {
            menusShown.push_back({"specific", {m.actionID}, m.point});
        };
        s.menus.makeDateFormatEditor = [this](DateFormat format, std::function<void(DateFormat)> onChange) {
            auto editor = std::make_shared<FakeDateFormatEditor>();
            editor->shown = std::move(format);
            editor->onChange = std::move(onChange);
            dateEditors.push_back(editor);
            return editor;
        };
        return s;
    }

    MacroDetailWebViewCallbacks callbacks() {
        MacroDetailWebViewCallbacks c;
        c.onConvertTypedTextActionToKeystroke = [this](const Uuid& actionID) { converted.push_back(actionID); };
        return c;
    }

    struct FakeDateFormatEditor final : DateFormatTokensEditor {
        DateFormat shown;
        std::function<void(DateFormat)> onChange;
        void setDateFormat(DateFormat format) override { shown = std::move(format); }
        std::shared_ptr<platform::ViewHost> content() override { return nullptr; }
    };

    struct ShownMenu {
        std::string kind;
        std::vector<Uuid> ids;
        Point point;
    };

    // The controller's page, loaded.
    sim::SimWebView& page() {
        auto& view = dynamic_cast<sim::SimWebView&>(*controller->webView());
        if (!view.isLoaded()) view.load();
        return view;
    }
    bool post(std::string_view json) { return page().post("messageHandler", std::string(json)); }
    const std::vector<boost::json::value>& received() { return page().messagesFromApp(); }
    std::vector<std::string> receivedTypes() {
        std::vector<std::string> types;
        for (auto& m : received()) types.emplace_back(m.as_object().at("type").as_string());
        return types;
    }
    const boost::json::object& lastReceived() { return received().back().as_object(); }

    // The step's stored form, tagged, with `change` applied to its own keys.
    template <class F>
    std::string updateRequest(std::string_view stepID, F change, std::string extraKeys = "") {
        auto step = controller->findAction(id(stepID));
        auto stored = CodableAction(step).toJson();
        change(stored["action"].as_object());
        return R"({"type":"updateAction","body":{"codableAction":)" + boost::json::serialize(stored) + extraKeys + "}}";
    }

    std::string storedText() {
        h.loop.runUntilIdle();
        return h.openedText(h.storePath());
    }

    testing::StoreHarness h;
    std::unique_ptr<Store> store = (h.files.createDirectories(h.defaultFolder()), h.makeStore());
    sim::SimDesktop desk;
    sim::SimBundle bundle;
    LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    testing::RecordingLog log;
    SystemEventListener systemEvents{desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                     [](const platform::RawEvent&) { return nullptr; }};
    sim::SimAppleScriptRunner scripts;
    std::vector<std::string> appIconsAskedFor;
    std::vector<std::pair<std::string, platform::PropertyMap>> events;
    std::vector<ShownMenu> menusShown;
    std::vector<std::shared_ptr<FakeDateFormatEditor>> dateEditors;
    std::vector<Uuid> converted;
    std::shared_ptr<Macro> macro, helper;
    std::shared_ptr<MacroDetailWebViewViewController> controller;
};

} // namespace quillory::editortest
