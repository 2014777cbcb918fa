#include "runner/MacroRunner.h"

#include "core/Text.h"
#include "model/Modifier.h"

#include <cctype>
#include <string>
#include <vector>

namespace quillory {

namespace {

// A prompt-less user-resolvable error that a step let through, as the sentence end of "Macro stopped".
std::optional<UnresolvableError> unpresentedAsUnresolvable(const Failure& error, const Localizer& localizer) {
    auto* resolvable = error.as<UserResolvableError>();
    if (!resolvable) return std::nullopt;
    if (auto* notRunning = std::get_if<resolvable::ApplicationNotRunning>(&resolvable->value))
        return UnresolvableError{Localizer::fill(localizer.text("%@ isn't open.", ""), notRunning->app.userVisibleName()),
                                 false};
    if (auto* notActivated = std::get_if<resolvable::ApplicationCouldntBeActivatedError>(&resolvable->value))
        return UnresolvableError{Localizer::fill(localizer.text("couldn't activate %@.", ""),
                                                 notActivated->application.localizedName.value_or("")),
                                 false};
    return std::nullopt;
}

std::string lowercasedFirstCharacter(std::string_view title) {
    auto first = text::firstCharacter(title);
    if (!first) return std::string(title);
    return text::lowercased(*first) + std::string(title.substr(first->size()));
}

// A message completes "…, but %@", so it reads as a sentence end: a capital that only began a sentence of its
// own goes to lower case ("We can't find Chrome." gives "…, but we can't find Chrome."), a name keeps its capital.
std::string asSentenceEnd(std::string_view message, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (name.empty() || !message.starts_with(name)) continue;
        const auto after = message.substr(name.size());
        // The whole first word, not the start of a longer one.
        if (after.empty() || !std::isalnum(static_cast<unsigned char>(after.front()))) return std::string(message);
    }
    return lowercasedFirstCharacter(message);
}

// Key names keep their capital inside a sentence: "…tried to Alt+click File".
const std::vector<std::string>& modifierKeyWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (Modifier modifier : modifierDisplayOrder) out.push_back(keyWord(modifier));
        return out;
    }();
    return words;
}

} // namespace

void MacroRunner::handleRunError(const Failure& failure, bool isNested) {
    // A wait that was under way at the abort may fail later; the user asked for the stop, so it is the abort.
    const Failure error = isAborted ? Failure::of(MacroAbortedError{}) : failure;
    const bool isAbort = error.is<MacroAbortedError>();
    auto unresolvable = error.as<UnresolvableError>() ? std::optional(*error.as<UnresolvableError>())
                                                      : unpresentedAsUnresolvable(error, services_.localizer);
    if (!isAbort && !unresolvable) services_.log.log("Unexpected error bubbled up: " + error.describe(), true);
    if (!isNested) moveCursorBack();
    if (unresolvable) {
        reportUnresolvableError(unresolvable->message, unresolvable->shouldReport);
    } else if (!isAbort) {
        if (auto* window = services_.mainWindow()) {
            services_.alerts.beginSheet(
                *window,
                {.messageText = localized("An unexpected error occurred"),
                 .informativeText =
                     localized("An unexpected error occurred while running this macro. Please reach out to ") +
                     services_.supportAddress,
                 .buttons = {localized("OK")}},
                nullptr);
        }
    }
    if (!isNested) {
        reset();
        runStopped.send(unresolvable ? unresolvable->message : isAbort ? std::string("the macro was aborted") : error.describe());
        endRun(runGeneration_);
    }
}

void MacroRunner::reportUnresolvableError(const std::string& message, bool shouldReport) {
    auto* window = services_.mainWindow();
    if (!window) return;
    std::string report = "Unresolvable error encountered: \"" + message + "\"";
    std::shared_ptr<Action> step = macro ? macro->actionAtIndexPath(currentActionIndexPath.get()) : nullptr;
    if (step) report += " while executing " + std::string(className(step->actionType()));
    if (shouldReport && defaultsFlag("isCrashReportingEnabled")) services_.crashReporter.captureMessage(report);
    logAnalyticsEvent("unresolvableErrorEncountered", {{"message", message}});
    if (services_.activateOwnApplication) services_.activateOwnApplication();
    std::vector<std::string> names{"Quillory", "Chrome", "Firefox"};
    if (auto app = step ? step->app() : std::nullopt) {
        names.push_back(app->localizedName);
        names.push_back(app->userVisibleName());
    }
    platform::AlertSpec alert{
        .messageText = localized("Macro stopped"),
        .informativeText = step ? Localizer::fill(localized("Quillory tried to %@, but %@"),
                                                  asSentenceEnd(step->title(), modifierKeyWords()), asSentenceEnd(message, names))
                                : localized("An error occurred while running the macro."),
        .buttons = {localized("OK")}};
    moveCursorBack();
    services_.alerts.beginSheet(*window, std::move(alert), nullptr);
}

} // namespace quillory
