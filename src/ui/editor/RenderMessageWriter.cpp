#include "ui/editor/RenderMessageWriter.h"

#include "model/Action.h"
#include "model/CodableAction.h"
#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"

#include <charconv>

namespace quillory {

namespace {

std::string entryText(const std::optional<json::Object>& entry) {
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
    RenderActionsMessage::changeStampsOf(*step, stamps_);
    if (at >= kept_.size() || kept_[at].step != step) {
        if (positions_.empty())
            for (std::size_t i = 0; i < kept_.size(); ++i) positions_.emplace(kept_[i].step.get(), i);
        const auto found = positions_.find(step.get());
        at = found != positions_.end() ? found->second : kept_.size();
    }
    if (at < kept_.size() && kept_[at].step == step && kept_[at].stamps == stamps_) return std::move(kept_[at]);
    return written(step);
}

const RenderMessageWriter::Kept& RenderMessageWriter::refreshed(std::size_t at, const std::shared_ptr<Action>& step) {
    auto& kept = kept_[at];
    stamps_.clear();
    RenderActionsMessage::changeStampsOf(*step, stamps_);
    if (kept.step != step || kept.stamps != stamps_) kept = written(step);
    return kept;
}

RenderMessageWriter::Kept RenderMessageWriter::written(const std::shared_ptr<Action>& step) const {
    Kept kept{step, stamps_, RenderActionsMessage::revisionOf(stamps_), messageText(CodableAction(step).toJson()),
              {}, {}, {}, false};
    auto infos = RenderActionsMessage::stepOnlyInfos(step);
    kept.click = entryText(infos.click);
    kept.menuBarItem = entryText(infos.menuBarItem);
    kept.shortcut = entryText(infos.shortcut);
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
    std::string dates = "[", clicks = "[", menuBarItems = "[", macroRuns = "[", shortcuts = "[", revisions = "[";
    revisions.reserve(message.actions.size() * 17 + 2);
    // Usually the steps are the ones of the last write, in its order, but for the one an edit replaced: the kept
    // texts are then checked where they lie, and only a changed or replaced step's are written again.
    const auto& steps = message.actions;
    constexpr std::size_t mostStepsReplacedInPlace = 8;
    bool inPlace = kept_.size() == steps.size();
    for (std::size_t i = 0, replaced = 0; inPlace && i < steps.size(); ++i)
        if (kept_[i].step != steps[i]) inPlace = ++replaced <= mostStepsReplacedInPlace;
    std::vector<Kept> next;
    if (!inPlace) next.reserve(steps.size());
    positions_.clear();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        const Kept& kept = inPlace ? refreshed(i, step) : next.emplace_back(keptFor(step, next.size()));
        if (out.size() > stepsFrom) out += ',';
        out += kept.stored;
        if (revisions.size() > 1) revisions += ',';
        char digits[20];
        revisions.append(digits, std::to_chars(digits, digits + sizeof digits, kept.revision).ptr);
        appendItem(clicks, kept.click);
        appendItem(menuBarItems, kept.menuBarItem);
        appendItem(shortcuts, kept.shortcut);
        if (!kept.hasContextInfos) continue;
        RenderActionsMessage::StepInfos infos;
        RenderActionsMessage::addContextInfos(step, context, infos);
        appendItem(dates, entryText(infos.date));
        appendItem(macroRuns, entryText(infos.macroRun));
    }
    // What is no longer shown is let go.
    if (!inPlace) kept_ = std::move(next);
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
    field("actionRevisions", revisions);
    out += '}';
    lastSize_ = out.size();
    return out;
}

} // namespace quillory
