#pragma once

#include "ui/editor/RenderActionsMessage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillory {

// Writes a render message's text, byte for byte `messageText(message.toJson(context))`, keeping each step's
// written stored form and the info entries worked out from the step alone from one write to the next. A step's
// kept text stands while its change stamps and those of its nested steps are the ones it was written with, as the
// store keeps a macro's saved text; the clock's, the locale's and the other macros' entries are written afresh.
class RenderMessageWriter {
public:
    std::string text(const RenderActionsMessage& message, const RenderActionsMessage::Context& context);

private:
    struct Kept {
        std::shared_ptr<Action> step; // held so that its address is not another step's while kept
        std::vector<std::uint64_t> stamps;
        std::uint64_t revision = 0;
        std::string stored, click, menuBarItem, shortcut;
        bool hasContextInfos = false;
    };
    // The kept texts of the step, from the last write's position `at` when the step is still there.
    Kept keptFor(const std::shared_ptr<Action>& step, std::size_t at);
    // The kept texts at `at` for `step`, written again if another step was there or the step changed since.
    const Kept& refreshed(std::size_t at, const std::shared_ptr<Action>& step);
    // The step's texts, for the stamps in `stamps_`.
    Kept written(const std::shared_ptr<Action>& step) const;

    // In the order of the last write.
    std::vector<Kept> kept_;
    // Where each step of `kept_` is, made only when a step is not where it was.
    std::unordered_map<const Action*, std::size_t> positions_;
    std::vector<std::uint64_t> stamps_;
    std::size_t lastSize_ = 0;
};

} // namespace quillory
