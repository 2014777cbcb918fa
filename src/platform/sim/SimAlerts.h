#pragma once

#include "core/Queue.h"
#include "platform/Alerts.h"
#include "platform/sim/SimWindows.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory::sim {

struct ShownAlert {
    platform::AlertSpec spec;
    std::optional<std::int64_t> sheetWindow; // the window's number for a sheet; none for a modal alert
    bool answered = false;
    bool ended = false; // closed by the program without an answer
};

// Alerts of the simulated desktop. Every alert is logged; a sheet stays open until the test answers it, and its
// answer arrives in a main-queue task of its own, as from a real sheet.
class SimAlerts final : public platform::Alerts {
public:
    explicit SimAlerts(Queue& mainQueue) : main_(mainQueue) {}

    void beginSheet(platform::Window& window, platform::AlertSpec spec,
                    std::function<void(platform::AlertAnswer)> done) override;
    void endSheet(platform::Window& window) override;
    // Takes the next queued answer; with none queued the test program ends with a message.
    platform::AlertAnswer runModal(platform::AlertSpec spec) override;

    // Every alert shown, oldest first.
    const std::vector<ShownAlert>& shown() const { return shown_; }
    // The oldest sheet still waiting for its answer.
    const ShownAlert* openSheet() const;
    std::size_t openSheetCount() const { return open_.size(); }
    // Answers the oldest open sheet with its button at `buttonIndex` (response 1000 + index); false when none is open.
    bool answer(std::size_t buttonIndex, platform::CheckState checkbox = platform::CheckState::off,
                int popUpIndex = -1);
    // Answers the oldest open sheet with the button of that title; false when there is none.
    bool press(std::string_view buttonTitle, int popUpIndex = -1);
    bool press(std::string_view buttonTitle, platform::CheckState checkbox, int popUpIndex = -1);
    // The user presses Escape on the oldest open sheet: it answers with its "Cancel" button; without one it
    // stays open and this is false.
    bool pressEscape() { return press("Cancel"); }
    void queueModalAnswer(platform::AlertAnswer answer) { modalAnswers_.push_back(answer); }

private:
    struct Open {
        std::size_t shownIndex;
        std::function<void(platform::AlertAnswer)> done;
    };
    Queue& main_;
    std::vector<ShownAlert> shown_;
    std::deque<Open> open_;
    std::deque<platform::AlertAnswer> modalAnswers_;
};

} // namespace quillory::sim
