// Duplicating, exporting and importing from the main window, on the simulated desktop.

#include "runner/testing/RunnerHarnessTesting.h"
#include "ui/main/testing/ContentViewTesting.h"

#include "model/Macro.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::ContentViewHarness;

struct ExportImport : ::testing::Test, ContentViewHarness {
    ExportImport() {
        view->setUp();
        loop.runUntilIdle();
        shared = addMacro("Shared", {running().typed("s")});
        first = addMacro("First", {runs(shared)});
        second = addMacro("Second", {runs(shared)});
    }
    static std::shared_ptr<Action> runs(const std::shared_ptr<Macro>& macro) {
        return std::make_shared<ExecuteQuilloryMacroAction>(0, macro->id());
    }
    // Exports through the save sheet into `file`; the names the file holds, in order.
    std::vector<std::string> exported(std::vector<Uuid> ids, const platform::Path& file = "/sim/home/user/Desktop/out.quillory") {
        desk.panels().willChoose(file);
        send(command::ExportMacros{std::move(ids)});
        std::vector<std::string> written;
        auto bytes = storeHarness.files.read(file);
        if (!bytes) return {"<nothing written>"};
        auto macros = importerExporter.importMacros(*bytes);
        if (!macros) return {"<unreadable>"};
        for (const auto& macro : *macros) written.push_back(macro->name.get());
        return written;
    }
    std::string proposedName() const {
        return std::get<platform::SavePanelSpec>(desk.panels().shown().back().spec).nameFieldStringValue;
    }
    std::shared_ptr<Macro> imported(const std::string& name, std::vector<std::shared_ptr<Action>> actions) {
        return Macro::make(MacroContext{loop, *store, storeHarness.undo}, name, std::move(actions), 1);
    }
    std::shared_ptr<Macro> shared, first, second;
};

TEST_F(ExportImport, anExportHoldsTheChosenMacrosEachFollowedByTheMacrosItRuns) {
    EXPECT_EQ(exported({first->id()}), (std::vector<std::string>{"First", "Shared"}));
    EXPECT_EQ(proposedName(), "First.quillory");
    const auto& spec = std::get<platform::SavePanelSpec>(desk.panels().shown().back().spec);
    EXPECT_EQ(spec.allowedFileTypes, std::vector<std::string>{"quillory"});
    EXPECT_FALSE(spec.extensionHidden);
    EXPECT_EQ(spec.directory, desk.files().knownFolder(platform::KnownFolder::desktop));
    EXPECT_EQ(desk.panels().shown().back().window, 7);

    // A macro both run, or one chosen and also run, is written once.
    EXPECT_EQ(exported({first->id(), second->id()}), (std::vector<std::string>{"First", "Shared", "Second"}));
    EXPECT_EQ(exported({shared->id(), first->id()}), (std::vector<std::string>{"Shared", "First"}));
    EXPECT_EQ(proposedName(), "Untitled.quillory");
    EXPECT_EQ(exported({Uuid::random()}), std::vector<std::string>{});
    EXPECT_EQ(proposedName(), "Untitled.quillory");
}

TEST_F(ExportImport, aCancelledSheetWritesNothingAndWithoutAWindowNoSheetOpens) {
    desk.panels().willCancel();
    send(command::ExportMacros{{first->id()}});
    EXPECT_FALSE(storeHarness.files.exists("/sim/home/user/Desktop/out.quillory"));
    EXPECT_FALSE(log.hasLineStartingWith("Error trying to export macros"));

    // A write that fails is logged and shown.
    EXPECT_EQ(exported({first->id()}, "/nowhere/out.quillory"), std::vector<std::string>{"<nothing written>"});
    EXPECT_TRUE(log.hasLineStartingWith("Error trying to export macros"));
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Couldn't export macros");
    EXPECT_EQ(sheet()->spec.informativeText, "The file could not be written. Choose another location and try again.");
    EXPECT_EQ(sheet()->spec.buttons, std::vector<std::string>{"OK"});
    alerts.press("OK");

    controller.hasWindow = false;
    const auto sheets = desk.panels().shown().size();
    send(command::ExportMacros{{first->id()}});
    EXPECT_EQ(desk.panels().shown().size(), sheets);
}

TEST_F(ExportImport, aCleanImportAddsTheMacrosAndSaysNothing) {
    const auto count = store->macros->size();
    send(command::ImportMacros{{imported("New", {running().typed("n")})}});
    EXPECT_EQ(store->macros->size(), count + 1);
    EXPECT_EQ(selectedName(), "New");
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(log.hasLineStartingWith("Importing macros: [<Macro name=New"));
    EXPECT_EQ(cachedIcons, std::vector<std::string>{"com.example.notes"});

    send(command::ImportMacros{{}});
    EXPECT_EQ(log.lines.back(), "Importing macros: []");
    EXPECT_EQ(store->macros->size(), count + 1);
    EXPECT_FALSE(sheet());
}

TEST_F(ExportImport, theImportSummaryNamesHotkeyConflictsAndEachMissingApplicationOnce) {
    const Keystroke hotkey{KeyboardKey::j, {Modifier::command, Modifier::shift}};
    first->keyboardShortcut = hotkey;
    const AccessibilityApp missing{"Nowhere", "com.example.nowhere"};
    auto clash = imported("Clash", {running().typed("a", missing)});
    clash->keyboardShortcut = hotkey;
    // Not installed in any of them, but listed once.
    store->isRecording = true;
    send(command::ImportMacros{{clash, imported("Two", {running().typed("b", missing)}),
                                imported("Three", {running().typed("c", missing)})}});
    EXPECT_TRUE(macroNamed("Clash"));
    EXPECT_EQ(macroNamed("Clash")->keyboardShortcut.get(), hotkey);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "There were some issues during import");
    EXPECT_EQ(sheet()->spec.informativeText,
              "Clash has a hotkey conflict\n\nThe imported macros requires Nowhere, which you don't have installed\n\n");
    EXPECT_EQ(sheet()->spec.buttons, std::vector<std::string>{"OK"});
}

} // namespace
} // namespace quillory
