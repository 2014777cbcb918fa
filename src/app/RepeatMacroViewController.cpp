#include "app/RepeatMacroViewController.h"

#include "model/Keystroke.h"
#include "model/Macro.h"
#include "platform/EventTapHost.h"
#include "store/Store.h"

#include <charconv>

namespace quillory {
namespace {

constexpr std::size_t maximumCountLength = 6;
constexpr double widthPerCharacter = 22;

std::optional<std::int64_t> integerText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Steps stay within the field's six characters' worth of count, and never below one going down.
std::int64_t stepped(std::int64_t count, std::int64_t by) {
    constexpr std::int64_t largest = 999'999;
    if (by > 0) return count > largest - by ? std::max(count, largest) : count + by;
    return std::max<std::int64_t>(count < 1 - by ? 1 : count + by, 1);
}

platform::FontSpec font(std::string face, double size) { return {std::move(face), size}; }

} // namespace

RepeatMacroViewController::RepeatMacroViewController(Services services) : services_(services) {}

bool RepeatMacroViewController::isPartialStringValid(std::string_view text) {
    if (text.empty()) return true;
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return false;
    return integerText(text).has_value();
}

void RepeatMacroViewController::setUpViews() {
    if (const auto* macro = std::get_if<RepeatMacroLabelMacro>(&labelType); macro && macro->macro)
        subject_ = macro->macro->name.get();
    else
        subject_ = "last recorded macro";
    const auto stored = platform::integer(services_.defaults, lastUsedRepeatMacroCountKey).value_or(0);
    text_ = stored == 0 ? "1" : std::to_string(stored);
    focusField_ = true;
    updateForText();
}

void RepeatMacroViewController::updateForText() {
    if (text_.size() > maximumCountLength) text_.resize(maximumCountLength);
    numberFieldWidth_ = widthPerCharacter * static_cast<double>(text_.size());
    timesText_ = integerText(text_) == 1 ? "time" : "times";
    changed();
}

void RepeatMacroViewController::edit(const std::string& proposed) {
    if (isPartialStringValid(proposed)) text_ = proposed;
    updateForText();
}

void RepeatMacroViewController::replaceText(std::string text) {
    text_ = std::move(text);
    updateForText();
}

std::optional<platform::LocalEvent> RepeatMacroViewController::handleKeyDown(const platform::LocalEvent& event) {
    if (!isShown()) return event;
    const auto count = integerText(text_).value_or(0);
    // The key press's own modifiers: asking what is held now misreads a quick chord once the keys are released.
    const auto held = currentModifiersFromFlags(event.flags);
    const ModifierSet shift{Modifier::shift}, control{Modifier::control}, controlShift{Modifier::control, Modifier::shift};
    const auto key = services_.layout.keyNameForCode(event.keyCode).value_or("");
    const auto step = [&](std::int64_t by) {
        replaceText(std::to_string(stepped(count, by)));
        return std::optional<platform::LocalEvent>();
    };

    if (key == "return") {
        const auto typed = integerText(text_);
        // A count below one runs nothing: the key is swallowed and the prompt stays, as with an empty field.
        if (!typed || *typed < 1) return std::nullopt;
        services_.defaults.set(lastUsedRepeatMacroCountKey, *typed);
        std::shared_ptr<Macro> target;
        if (const auto* macro = std::get_if<RepeatMacroLabelMacro>(&labelType))
            target = macro->macro;
        else
            target = services_.store.lastRecordedMacro();
        if (!target) {
            services_.appHost.beep();
            close();
            return event;
        }
        services_.commands.send(command::RepeatMacro{target->id(), *typed});
        close();
        return std::nullopt;
    }
    if (key == "escape") {
        close();
        return std::nullopt;
    }
    if (key == "upArrow") return step(held == shift ? 10 : 1);
    if (key == "downArrow") return step(held == shift ? -10 : -1);
    if (key == "p" && held == control) return step(1);
    if (key == "p" && held == controlShift) return step(10);
    if (key == "n" && held == control) return step(-1);
    if (key == "n" && held == controlShift) return step(-10);
    return event;
}

platform::ViewNode RepeatMacroViewController::render() {
    using platform::ViewKind;
    platform::ViewNode repeat{.kind = ViewKind::text, .id = "repeatLabel"};
    repeat.attrs.text = "Repeat ";
    repeat.attrs.font = font("Helvetica Neue", 14);
    platform::ViewNode subject{.kind = ViewKind::text, .id = "repeatSubject"};
    subject.attrs.text = subject_;
    subject.attrs.font = font("Helvetica Neue Bold", 14);
    subject.attrs.foreground = "green2";
    subject.attrs.lineLimit = 1;
    platform::ViewNode label{.kind = ViewKind::hstack, .id = "labelRow", .children = {std::move(repeat), std::move(subject)}};
    label.attrs.padding.leading = 16;
    label.attrs.alignment = platform::Alignment::leading;

    platform::ViewNode field{.kind = ViewKind::textField, .id = "repeatCount"};
    field.attrs.value = text_;
    field.attrs.font = font("Helvetica Neue Bold", 36);
    field.attrs.frame.width = numberFieldWidth_;
    field.attrs.bezeled = false;
    field.attrs.focused = focusField_;
    field.on.change = [this](const std::string& proposed) { edit(proposed); };
    platform::ViewNode times{.kind = ViewKind::text, .id = "repeatTimes"};
    times.attrs.text = timesText_;
    times.attrs.font = font("Helvetica Neue Bold", 36);
    times.attrs.foreground = "tertiaryText";
    platform::ViewNode number{.kind = ViewKind::hstack, .id = "numberRow", .children = {std::move(field), std::move(times)}};
    number.attrs.spacing = 6;
    number.attrs.padding = {0, 16, 16, 0};
    number.attrs.alignment = platform::Alignment::bottom;

    platform::ViewNode body{.kind = ViewKind::vstack, .id = "repeatPrompt", .children = {std::move(label), std::move(number)}};
    body.attrs.padding = {10, 0, 10, 0};
    body.attrs.alignment = platform::Alignment::leading;
    body.attrs.frame.width = 268;
    body.attrs.frame.height = 88;
    body.attrs.background = "background";
    body.attrs.cornerRadius = 7;
    return body;
}

} // namespace quillory
