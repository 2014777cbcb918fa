#pragma once

// Small step kinds for the model's own tests, registered under tags whose real kinds live elsewhere.

#include "core/Published.h"
#include "model/Action.h"
#include "model/ActionBase.h"
#include "model/CodableAction.h"

namespace quillory::testkinds {

// A step with one text, stored under the typed-text tag.
class NoteAction final : public ActionBase, public ObservableObject {
public:
    NoteAction(std::string text, std::uint64_t waitTime, std::optional<AccessibilityApp> app = std::nullopt)
        : ActionBase(waitTime), note(*this, std::move(text)), app_(std::move(app)) {}

    Published<std::string> note;

    ActionType actionType() const override { return ActionType::typedText; }
    std::string description() const override { return "<NoteAction note=" + note.get() + ">"; }
    std::string title() const override { return "Note " + note.get(); }
    std::optional<AccessibilityApp> app() const override { return app_; }
    AppScope scope() const override { return appRuleScope(app_); }
    ObservableObject* observable() override { return this; }
    std::shared_ptr<Action> copy() const override {
        auto copy = std::make_shared<NoteAction>(note.get(), waitTime_, app_);
        copy->setPreviouslySelectedApp(previouslySelectedApp_);
        return copy;
    }
    json::Object toJson() const override {
        return json::ObjectWriter()
            .add("id", id_)
            .add("note", note.get())
            .add("waitTime", waitTime_)
            .addOrNull("app", app_)
            .addOrNull("previouslySelectedApp", previouslySelectedApp_)
            .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp_)
            .take();
    }
    static json::Result<std::shared_ptr<Action>> read(const json::Object& object, const ActionRegistry&) {
        json::ObjectReader r(object);
        auto id = r.required<Uuid>("id");
        auto text = r.required<std::string>("note");
        auto wait = r.required<std::uint64_t>("waitTime");
        auto app = r.lenient<AccessibilityApp>("app");
        auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
        auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
        return r.finish([&]() -> std::shared_ptr<Action> {
            auto step = std::make_shared<NoteAction>(text, wait, app);
            step->restoreId(id);
            step->setPreviouslySelectedApp(previous);
            step->setShouldAutomaticallyLaunchApp(launch);
            return step;
        });
    }

private:
    std::optional<AccessibilityApp> app_;
};

// A list step holding nested steps, stored under the system-click tag.
class ListAction final : public ActionBase, public IterableAction {
public:
    explicit ListAction(std::uint64_t waitTime) : ActionBase(waitTime) {}

    ActionType actionType() const override { return ActionType::systemClick; }
    std::string description() const override { return "<ListAction>"; }
    std::string title() const override { return "List"; }
    std::optional<AccessibilityApp> app() const override { return std::nullopt; }
    AppScope scope() const override { return AppScope::global(); }
    // As the real list click: a copy drops the nested steps and the skip counts.
    std::shared_ptr<Action> copy() const override { return std::make_shared<ListAction>(waitTime_); }
    json::Object toJson() const override {
        json::Value nested(nullptr);
        if (nested_) nested = encodeTaggedActions(*nested_);
        return json::ObjectWriter()
            .add("id", id_)
            .add("waitTime", waitTime_)
            .addValue("nestedActions", std::move(nested))
            .add("numPrefixItemsToSkip", prefix_)
            .add("numSuffixItemsToSkip", suffix_)
            .take();
    }
    static json::Result<std::shared_ptr<Action>> read(const json::Object& object, const ActionRegistry& registry) {
        json::ObjectReader r(object);
        auto id = r.required<Uuid>("id");
        auto wait = r.required<std::uint64_t>("waitTime");
        auto nested = r.requiredNullable("nestedActions",
                                         [&](const json::Value& list) { return decodeTaggedActions(list, registry); });
        auto prefix = r.required<std::int64_t>("numPrefixItemsToSkip");
        auto suffix = r.required<std::int64_t>("numSuffixItemsToSkip");
        return r.finish([&]() -> std::shared_ptr<Action> {
            auto step = std::make_shared<ListAction>(wait);
            step->restoreId(id);
            step->nested_ = nested;
            step->prefix_ = prefix;
            step->suffix_ = suffix;
            return step;
        });
    }

    std::optional<std::vector<std::string>> siblingValues() const override { return std::nullopt; }
    std::optional<std::vector<std::shared_ptr<Action>>> nestedActions() const override { return nested_; }
    const std::vector<std::shared_ptr<Action>>* nestedSteps() const override { return nested_ ? &*nested_ : nullptr; }
    void setNestedActions(std::optional<std::vector<std::shared_ptr<Action>>> actions) override {
        noteChange();
        nested_ = std::move(actions);
    }
    std::int64_t numPrefixItemsToSkip() const override { return prefix_; }
    void setNumPrefixItemsToSkip(std::int64_t count) override {
        noteChange();
        prefix_ = count;
    }
    std::int64_t numSuffixItemsToSkip() const override { return suffix_; }
    void setNumSuffixItemsToSkip(std::int64_t count) override {
        noteChange();
        suffix_ = count;
    }

private:
    std::optional<std::vector<std::shared_ptr<Action>>> nested_;
    std::int64_t prefix_ = 0, suffix_ = 0;
};

inline ActionRegistry testRegistry() {
    ActionRegistry registry;
    registry.registerReader(ActionType::typedText, &NoteAction::read);
    registry.registerReader(ActionType::systemClick, &ListAction::read);
    return registry;
}

} // namespace quillory::testkinds
