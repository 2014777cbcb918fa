#include "ui/main/Tips.h"

#include "core/Localizer.h"
#include "model/Localized.h"
#include "store/UserSettings.h"
#include "ui/main/KeystrokePillView.h"

#include <limits>
#include <optional>

namespace quillory {

namespace {

std::optional<std::string> hotkeyText(const GlobalKeyboardShortcuts& table, const KeyboardShortcutAction& action) {
    const auto found = table.find(action);
    if (found == table.end()) return std::nullopt;
    return displayText(found->second);
}

TipBuilder fixed(std::string_view text) {
    return [text](const GlobalKeyboardShortcuts&, const std::string&) { return localized(text); };
}

} // namespace

const std::array<TipBuilder, tipCount>& tipList() {
    static const std::array<TipBuilder, tipCount> tips{
        [](const GlobalKeyboardShortcuts& table, const std::string&) {
            if (auto record = hotkeyText(table, command::StartRecordingToScratch{}))
                return Localizer::fill(localized("Start recording a macro from anywhere by pressing %@.\n(You can always "
                                                 "change the hotkey in Preferences.)"),
                                       *record);
            return localized("You can start recording a macro from anywhere with a global hotkey.\nYou can set up this "
                             "hotkey in Preferences.");
        },
        fixed("Made a mistake while recording?\nNo worries, you can always edit, delete, or add actions later."),
        fixed("Quillory is smart about waiting for webpages to load.\nTry making a macro that navigates through "
              "different webpages."),
        fixed("Need to stop a macro while it's running?\nDouble tap escape to cancel."),
        fixed("You can use the same hotkey globally and for a specific app or website.\nQuillory will use the more "
              "specific one when there's a conflict."),
        [](const GlobalKeyboardShortcuts&, const std::string&) {
            return Localizer::fill(localized("Missed a step while recording? No need to re-record, you can always\ninsert "
                                             "a new action later. Click the %@ button to see options."),
                                   localized("More"));
        },
        [](const GlobalKeyboardShortcuts& table, const std::string&) {
            if (auto launcher = hotkeyText(table, command::ActivateQuickLauncher{}))
                return Localizer::fill(localized("Not every macro needs a hotkey.\nUse the Quick Launcher to run a macro "
                                                 "by name.\nPress %@ from anywhere to pull it up."),
                                       *launcher);
            return localized("Not every macro needs a hotkey.\nUse the Quick Launcher to run a macro by name.\nSet a "
                             "global hotkey for the Quick Launcher in Preferences.");
        },
        fixed("You can create hotkeys that use both of a given\nmodifier's keys, like ⌘⌘S."),
        [](const GlobalKeyboardShortcuts& table, const std::string&) {
            const auto record = hotkeyText(table, command::StartRecordingToScratch{});
            const auto run = hotkeyText(table, command::RunLastRecordedMacro{});
            if (record && run)
                return Localizer::fill(localized("Quickly create and run a one-off macro by pressing %@\nto record and %@ "
                                                 "to run the last recorded macro."),
                                       *record, *run);
            return localized("You can set global hotkeys to quickly create and run one-off macros.\nSet them up in "
                             "Preferences.");
        },
        fixed("Include an emoji in the name of a macro to make it\neasier to spot in the quick launcher 😎"),
        [](const GlobalKeyboardShortcuts&, const std::string& guides) {
            return localized("Check out the list of guides at ") + guides +
                   localized(" to\nlearn about some advanced ways to use Quillory");
        },
    };
    return tips;
}

std::string nextTip(UserSettings& settings, const std::string& guidesAddress) {
    const auto count = static_cast<std::int64_t>(tipCount);
    for (;;) {
        const auto position = settings.nextTipIndex();
        // A stored position is outside data: at the very end it stays there instead of wrapping.
        const bool atEnd = position == std::numeric_limits<std::int64_t>::max();
        settings.setNextTipIndex(atEnd ? position : position + 1);
        const auto index = ((position % count) + count) % count;
        // The guides' tip names a page; with none it would point nowhere, so the next tip is drawn instead.
        if (index == count - 1 && guidesAddress.empty() && !atEnd) continue;
        return tipList()[static_cast<std::size_t>(index)](settings.globalKeyboardShortcuts(), guidesAddress);
    }
}

} // namespace quillory
