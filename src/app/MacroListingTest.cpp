#include "app/MacroListing.h"

#include "core/ManualRunLoop.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using quillory::testing::CountingSaver;

TEST(MacroListing, namesEachMacroWithItsWholeHotkeyThenItsSteps) {
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    const MacroContext context{loop, saver, undo};
    auto withKey = Macro::make(context, "Sign", {}, 1);
    withKey->keyboardShortcut = Keystroke{KeyboardKey::k, {Modifier::alt, Modifier::control}};
    auto withSpace = Macro::make(context, "Open", {}, 1);
    withSpace->keyboardShortcut = Keystroke{KeyboardKey::space, {Modifier::command}};
    auto plain = Macro::make(context, "Plain", {}, 1);

    EXPECT_EQ(macroListing({withKey, withSpace, plain}),
              "Sign (0 steps)  \u2303\u2325K\nOpen (0 steps)  \u2318Space\nPlain (0 steps)\n");
}

} // namespace
} // namespace quillory
