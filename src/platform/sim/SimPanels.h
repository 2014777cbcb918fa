#pragma once

#include "core/Queue.h"
#include "platform/Panels.h"

#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace quillory::sim {

class SimUser;

struct ShownPanel {
    std::int64_t window = 0;                    // the number of the window it was a sheet on
    std::variant<platform::SavePanelSpec, platform::OpenPanelSpec> spec;
    bool isSave() const { return std::holds_alternative<platform::SavePanelSpec>(spec); }
};

class SimPopover final : public platform::Popover {
public:
    SimPopover(Queue& main, platform::PopoverSpec shownSpec, Rect rect, platform::ViewRef shownIn, platform::RectEdge from)
        : spec(std::move(shownSpec)), relativeTo(rect), view(std::move(shownIn)), edge(from), main_(main) {}
    void close() override;
    bool isShown() const override { return shown_; }
    Subscription onDidClose(std::function<void()> fn) override;

    const platform::PopoverSpec spec;
    const Rect relativeTo;
    const platform::ViewRef view;
    const platform::RectEdge edge;

private:
    Queue& main_;
    bool shown_ = true;
    std::shared_ptr<std::vector<std::function<void()>>> closed_ = std::make_shared<std::vector<std::function<void()>>>();
};

// Panels of the simulated desktop. A panel takes the answer the test queued for it when it is shown and
// delivers it in a main-queue task of its own; a panel shown with none queued ends the test program with a
// message. Popovers are recorded with their content; a click outside closes the transient ones.
class SimPanels final : public platform::Panels {
public:
    // With `user`, the user's clicks outside reach the popovers.
    explicit SimPanels(Queue& mainQueue, SimUser* user = nullptr);

    void beginSaveSheet(platform::Window& window, platform::SavePanelSpec spec,
                        std::function<void(std::optional<platform::Path>)> done) override;
    void beginOpenSheet(platform::Window& window, platform::OpenPanelSpec spec,
                        std::function<void(std::vector<platform::Path>)> done) override;
    std::shared_ptr<platform::Popover> showPopover(platform::PopoverSpec spec, Rect relativeTo, platform::ViewRef view,
                                                   platform::RectEdge edge) override;

    // The next panel's answer: one path (a save panel's file, an open panel's one item), several, or cancel.
    void willChoose(platform::Path path) { answers_.push_back(std::vector<platform::Path>{std::move(path)}); }
    void willChoose(std::vector<platform::Path> paths) { answers_.push_back(std::move(paths)); }
    void willCancel() { answers_.push_back(std::nullopt); }

    const std::vector<ShownPanel>& shown() const { return shown_; }
    const std::vector<std::shared_ptr<SimPopover>>& popovers() const { return popovers_; }
    // The user clicks somewhere outside every popover: the transient ones close.
    void clickOutside();

private:
    std::optional<std::vector<platform::Path>> takeAnswer(const char* kind);

    Queue& main_;
    std::deque<std::optional<std::vector<platform::Path>>> answers_;
    std::vector<ShownPanel> shown_;
    std::vector<std::shared_ptr<SimPopover>> popovers_;
    Subscription outsideClicks_;
};

} // namespace quillory::sim
