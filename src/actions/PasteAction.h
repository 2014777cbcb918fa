#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"
#include "model/EnumNames.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

enum class PasteStrategy : std::uint8_t { pasteCurrentClipboard, pasteText };

std::string_view rawValue(PasteStrategy strategy);
std::optional<PasteStrategy> pasteStrategyFromRawValue(std::string_view raw);

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::PasteStrategy> : quillory::RawValueCodec<quillory::PasteStrategy, &quillory::pasteStrategyFromRawValue> {};
} // namespace quillory::json

namespace quillory {

// Pastes into an application: either what the pasteboard holds when the step runs, or the step's own text.
class PasteAction final : public StepKindBase<PasteAction, StepPlace::recordedApp> {
public:
    PasteAction(std::optional<AccessibilityApp> app, std::uint64_t waitTime, std::string pastedText,
                PasteStrategy pasteStrategy);

    static std::expected<std::shared_ptr<PasteAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::paste; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    void setApp(std::optional<AccessibilityApp> application) {

        noteChange();

        app_ = std::move(application);

    }
    const std::string& pastedText() const { return pastedText_; }
    void setPastedText(std::string text) {
        noteChange();
        pastedText_ = std::move(text);
    }
    PasteStrategy pasteStrategy() const { return pasteStrategy_; }
    void setPasteStrategy(PasteStrategy strategy) {
        noteChange();
        pasteStrategy_ = strategy;
    }

private:
    friend StepKindBase;
    Published<std::optional<AccessibilityApp>> app_;
    Published<std::string> pastedText_;
    Published<PasteStrategy> pasteStrategy_;
};

} // namespace quillory
