#include "ui/editor/RenderMessageWriter.h"

#include "model/Action.h"
#include "model/CodableAction.h"
#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"

namespace quillory {

namespace {

std::string written(const std::optional<json::Object>& entry) {
    return entry ? messageText(*entry) : std::string();
}

// Appends `item` to a JSON array being written, a comma before all but the first.
void appendItem(std::string& list, const std::string& item) {
    if (item.empty()) return;
    if (list.size() > 1) list += ',';
    list += item;
}

} // namespace

RenderMessageWriter::Kept RenderMessageWriter::keptFor(const std::shared_ptr<Action>& step, std::size_t at) {
    stamps_.clear();
    stamps_.push_back(step->changeStamp());
    if (const auto* nested = step->nestedSteps()) appendChangeStamps(*nested, stamps_);
    if (at >= kept_.size() || kept_[at].step != step) {
        if (positions_.empty())
            for (std::size_t i = 0; i < kept_.size(); ++i) positions_.emplace(kept_[i].step.get(), i);
        const auto found = positions_.find(step.get());
        at = found != positions_.end() ? found->second : kept_.size();
    }
    if (at < kept_.size() && kept_[at].step == step && kept_[at].stamps == stamps_) return std::move(kept_[at]);
    Kept kept{step, stamps_, messageText(CodableAction(step).toJson()), {}, {}, {}, false};
    auto infos = RenderActionsMessage::stepOnlyInfos(step);
    kept.click = written(infos.click);
    kept.menuBarItem = written(infos.menuBarItem);
    kept.shortcut = written(infos.shortcut);
    kept.hasContextInfos = RenderActionsMessage::hasContextInfos(step);
    return kept;
}

std::string RenderMessageWriter::text(const RenderActionsMessage& message, const RenderActionsMessage::Context& context) {
    std::string out;
    out.reserve(lastSize_);
    out += "{\"macroID\":";
    json::serializeInto(out, json::encode(message.macroID));
    out += ",\"type\":";
    json::serializeInto(out, json::Value(std::string(RenderActionsMessage::type)));
    out += ",\"actions\":[";
    const std::size_t stepsFrom = out.size();
    std::string dates = "[", clicks = "[", menuBarItems = "[", macroRuns = "[", shortcuts = "[";
    std::vector<Kept> next;
    next.reserve(message.actions.size());
    positions_.clear();
    for (const auto& step : message.actions) {
        const Kept& kept = next.emplace_back(keptFor(step, next.size()));
        if (out.size() > stepsFrom) out += ',';
        out += kept.stored;
        appendItem(clicks, kept.click);
        appendItem(menuBarItems, kept.menuBarItem);
        appendItem(shortcuts, kept.shortcut);
        if (!kept.hasContextInfos) continue;
        RenderActionsMessage::StepInfos infos;
        RenderActionsMessage::addContextInfos(step, context, infos);
        appendItem(dates, written(infos.date));
        appendItem(macroRuns, written(infos.macroRun));
    }
    // What is no longer shown is let go.
    kept_ = std::move(next);
    positions_.clear();

    out += message.isHUDViewMode ? "],\"isHUDViewMode\":true" : "],\"isHUDViewMode\":false";
    const auto field = [&out](std::string_view key, const std::string& list) {
        out += ",\"";
        out += key;
        out += "\":";
        out += list;
        out += ']';
    };
    field("extraInsertDateActionInfos", dates);
    field("extraClickActionInfos", clicks);
    field("extraMenuBarItemSelectActionInfos", menuBarItems);
    field("extraExecuteQuilloryMacroActionInfos", macroRuns);
    field("extraExecuteAppleShortcutActionInfos", shortcuts);
    out += '}';
    lastSize_ = out.size();
    return out;
}

} // namespace quillory
