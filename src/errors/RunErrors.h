#pragma once

// The runner's error values. They sit in a library of their own, below the input layer, because the
// Accessibility helpers (window identification, activation) raise them as well as the step executors.

#include "core/Failure.h"
#include "errors/UserResolvableError.h"

#include <string>
#include <utility>

namespace quillory {

// The run was aborted; never shown or logged.
struct MacroAbortedError {
    std::string description() const { return "MacroAbortedError"; }
};

// A problem the user cannot resolve from a prompt. `message` completes "…, but %@": lower case, own full stop.
struct UnresolvableError {
    std::string message;
    bool shouldReport = false;

    std::string description() const { return "UnresolvableError: " + message; }
};

inline Failure unresolvable(std::string message, bool shouldReport = true) {
    return Failure::of(UnresolvableError{std::move(message), shouldReport});
}

// Something that should not happen, such as a step kind the runner does not know or an answer a prompt never
// gives. It ends the run as an unexpected error; `message` is what the log shows.
struct UnexpectedRunError {
    std::string message;

    std::string description() const { return message; }
};

enum class PageLoadWaitStatus { success, pageDidntStartLoading, pageDidntFinishLoading };

} // namespace quillory
