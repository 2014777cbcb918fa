#include "ui/editor/RenderActionsMessage.h"

#include "actions/BrowserClickAction.h"
#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/InsertDateAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "actions/SystemClickAction.h"
#include "core/Text.h"
#include "model/CodableAction.h"
#include "model/Macro.h"

namespace quillory {

namespace {

template <class T>
const T* as(const std::shared_ptr<Action>& step) {
    return dynamic_cast<const T*>(step.get());
}

json::Object info(const Uuid& id) {
    return json::ObjectWriter().add("actionID", id).take();
}

json::Object info(const Uuid& id, std::string_view key, const std::string& text) {
    json::Object object = info(id);
    object.emplace(key, text);
    return object;
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

RenderActionsMessage::StepInfos RenderActionsMessage::stepOnlyInfos(const std::shared_ptr<Action>& step) {
    StepInfos infos;
    const Uuid& id = step->id();
    if (auto* click = as<SystemClickAction>(step))
        infos.click = info(id, "userVisibleClickTargetDescription",
                           std::string(text::trimmed(click->userVisibleClickTargetDescription())));
    else if (auto* browserClick = as<BrowserClickAction>(step))
        infos.click = info(id, "userVisibleClickTargetDescription", browserClick->userVisibleClickTargetDescription());
    if (auto* item = as<MenuBarItemSelectAction>(step)) {
        auto text = nonEmpty(item->toggleableWordLastMenuItemPathElement());
        infos.menuBarItem = text ? info(id, "toggleableWordLastMenuItemPathElement", *text) : info(id);
    }
    if (auto* shortcut = as<ExecuteAppleShortcutAction>(step))
        infos.shortcut = shortcut->shortcutName() ? info(id, "selectedShortcutName", *shortcut->shortcutName()) : info(id);
    return infos;
}

bool RenderActionsMessage::hasContextInfos(const std::shared_ptr<Action>& step) {
    return as<InsertDateAction>(step) != nullptr || as<ExecuteQuilloryMacroAction>(step) != nullptr;
}

void RenderActionsMessage::addContextInfos(const std::shared_ptr<Action>& step, const Context& context, StepInfos& infos) {
    const Uuid& id = step->id();
    if (auto* date = as<InsertDateAction>(step))
        infos.date = info(id, "formattedCurrentDate", date->formattedCurrentDate(context.clock, context.locale));
    if (auto* run = as<ExecuteQuilloryMacroAction>(step)) {
        std::optional<std::string> name;
        if (run->macroID())
            for (const auto& macro : context.macros)
                if (macro->id() == *run->macroID()) {
                    name = macro->name.get();
                    break;
                }
        infos.macroRun = name ? info(id, "selectedMacroName", *name) : info(id);
    }
}

void RenderActionsMessage::changeStampsOf(const Action& step, std::vector<std::uint64_t>& out) {
    out.push_back(step.changeStamp());
    if (const auto* nested = step.nestedSteps()) appendChangeStamps(*nested, out);
}

std::uint64_t RenderActionsMessage::revisionOf(const std::vector<std::uint64_t>& stamps) {
    constexpr std::uint64_t exact = (std::uint64_t{1} << 53) - 1;
    // A step without nested steps, nearly every one, is its stamp; stamps are drawn from one counter.
    if (stamps.size() == 1) return stamps.front() & exact;
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (auto stamp : stamps)
        for (int byte = 0; byte < 8; ++byte) hash = (hash ^ ((stamp >> (8 * byte)) & 0xffu)) * 0x100000001b3u;
    return hash & exact;
}

json::Object RenderActionsMessage::toJson(const Context& context) const {
    json::Array steps, dates, clicks, menuBarItems, macroRuns, shortcuts, revisions;
    std::vector<std::uint64_t> stamps;
    const auto add = [](json::Array& list, std::optional<json::Object>& entry) {
        if (entry) list.emplace_back(std::move(*entry));
    };
    for (const auto& step : actions) {
        steps.emplace_back(CodableAction(step).toJson());
        stamps.clear();
        changeStampsOf(*step, stamps);
        revisions.emplace_back(revisionOf(stamps));
        auto infos = stepOnlyInfos(step);
        addContextInfos(step, context, infos);
        add(dates, infos.date);
        add(clicks, infos.click);
        add(menuBarItems, infos.menuBarItem);
        add(macroRuns, infos.macroRun);
        add(shortcuts, infos.shortcut);
    }
    return json::ObjectWriter()
        .add("macroID", macroID)
        .add("type", std::string(type))
        .addValue("actions", json::Value(std::move(steps)))
        .add("isHUDViewMode", isHUDViewMode)
        .addValue("extraInsertDateActionInfos", json::Value(std::move(dates)))
        .addValue("extraClickActionInfos", json::Value(std::move(clicks)))
        .addValue("extraMenuBarItemSelectActionInfos", json::Value(std::move(menuBarItems)))
        .addValue("extraExecuteQuilloryMacroActionInfos", json::Value(std::move(macroRuns)))
        .addValue("extraExecuteAppleShortcutActionInfos", json::Value(std::move(shortcuts)))
        .addValue("actionRevisions", json::Value(std::move(revisions)))
        .take();
}

} // namespace quillory
