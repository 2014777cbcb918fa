#pragma once

#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "model/Macro.h"
#include "platform/AppHost.h"
#include "platform/InputState.h"
#include "platform/QuickOpenWindow.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class Store;

// The small search window that runs a macro by name from any application: what it lists for a query, how a
// result row looks, what choosing a result does and where the focus goes when it closes.
class QuickLauncher final : public platform::QuickOpenDelegate {
public:
    struct Services {
        Store& store;
        Subject<KeyboardShortcutAction>& commands;
        platform::AppHost& appHost;
        platform::Workspace& workspace;
        const platform::InputState& input;
        // Runs the selected macro this many times.
        std::function<void(std::int64_t count)> runSelectedMacro;
        // A recording or a run is under way: choosing then runs nothing.
        std::function<bool()> isBusy;
    };

    static constexpr std::size_t resultCount = 5;

    explicit QuickLauncher(Services services) : services_(std::move(services)) {}

    // The window's configuration; the placeholder comes localized from the caller.
    static platform::QuickOpenOptions options(std::string placeholder);

    // The application in front when the launcher opened; kept after it closes.
    void setActiveAppWhenOpened(std::optional<platform::RunningApp> app) { activeAppWhenOpened_ = std::move(app); }
    const std::optional<platform::RunningApp>& activeAppWhenOpened() const { return activeAppWhenOpened_; }

    // Every query word is a substring of one of the name's words (no words: true).
    static bool nameMatches(const Macro& macro, const std::vector<std::string>& queryWords);
    // `a` has a name word beginning with a query word and `b` has none.
    static bool prefixRanksFirst(const Macro& a, const Macro& b, const std::vector<std::string>& queryWords);
    // The macros listed for the query, at most five: with no characters the most recently run, else the names
    // that match, those with a word starting with a query word first, store order within each group.
    static std::vector<std::shared_ptr<Macro>> matchingMacros(const std::vector<std::shared_ptr<Macro>>& macros,
                                                              std::string_view query);
    // The hotkey text of a result row, none for a macro without hotkey.
    static std::optional<std::string> subtitle(const Macro& macro);

    // QuickOpenDelegate
    std::vector<platform::QuickOpenItem> matches(std::string_view query) override;
    std::optional<platform::ViewNode> rowView(const platform::QuickOpenItem& item, bool selected) override;
    void itemChosen(const platform::QuickOpenItem& item, bool modifierFlag) override;
    void didClose() override;

private:
    Services services_;
    std::optional<platform::RunningApp> activeAppWhenOpened_;
};

} // namespace quillory
