#pragma once

#include "core/Json.h"
#include "core/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class Action;
class Clock;
class LocaleSettings;
class Macro;

// The whole picture of one macro's steps for the editor page, with the texts only the program can work out.
// Nothing is kept: each write reads the steps, the clock and the stored macros afresh.
struct RenderActionsMessage {
    static constexpr std::string_view type = "renderActions";

    Uuid macroID;
    std::vector<std::shared_ptr<Action>> actions;
    bool isHUDViewMode = false;

    // What the extra texts are worked out from.
    struct Context {
        const Clock& clock;
        const LocaleSettings& locale;
        // In the store's list order; a run-another-macro step shows the name of the first with its id.
        const std::vector<std::shared_ptr<Macro>>& macros;
    };

    // "macroID", "type", "actions", "isHUDViewMode", the five info arrays and "actionRevisions", in that order. Only
    // top-level steps get info entries: nested steps travel inside their parent's stored form.
    json::Object toJson(const Context& context) const;

    // One step's entries in the info arrays (none where the step has no entry there).
    struct StepInfos {
        std::optional<json::Object> date, click, menuBarItem, macroRun, shortcut;
    };
    // The entries worked out from the step alone: they change only when the step does.
    static StepInfos stepOnlyInfos(const std::shared_ptr<Action>& step);
    // The entries that also read the clock, the locale or the other macros, for the steps that have them.
    static bool hasContextInfos(const std::shared_ptr<Action>& step);
    static void addContextInfos(const std::shared_ptr<Action>& step, const Context& context, StepInfos& infos);

    // The change stamps of a step and of the steps it holds, in that order.
    static void changeStampsOf(const Action& step, std::vector<std::uint64_t>& out);
    // A step's entry in "actionRevisions": it moves with any of the stamps, so a page that drew the step at this
    // revision need not compare its stored form again. Exact in a JavaScript number (below 2^53).
    static std::uint64_t revisionOf(const std::vector<std::uint64_t>& stamps);
};

} // namespace quillory
