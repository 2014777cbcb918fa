#pragma once

#include "core/Subject.h"
#include "platform/Windows.h"
#include "platform/sim/DesktopModel.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory::sim {

class SimWindows;

// One of the program's windows. A window made by `SimWindows` is a window of the program's own sim app, so the
// window list, the accessibility tree and hit-testing see it while it is shown; one made on its own belongs to no
// desktop and only keeps its state (for services that just attach to a window, such as sheets).
class SimWindow final : public platform::Window {
public:
    explicit SimWindow(std::int64_t number = 1, platform::WindowSpec spec = {});
    ~SimWindow() override;
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    std::int64_t windowNumber() const override { return number_; }
    Rect frame() const override;
    void setFrame(Rect frame, bool animate = false) override;
    void setContentMinSize(Size size) override { minSize_ = size; }
    void center() override;
    void setLevel(int level) override;
    void setStyle(platform::StyleMask style) override { spec_.style = style; }
    void setCollectionBehavior(platform::CollectionBehavior behavior) override { spec_.behavior = behavior; }
    void setMovableByBackground(bool movable) override { spec_.movableByBackground = movable; }
    void setOpaque(bool opaque) override { spec_.opaque = opaque; }
    void setBackground(platform::ColorName color) override { spec_.background = std::move(color); }
    void setTitle(std::string title) override;
    void setTitlebarTransparent(bool transparent) override { spec_.titlebarTransparent = transparent; }
    void setTitleVisible(bool visible) override { spec_.titleVisible = visible; }
    void setCanBecomeKey(bool canBecomeKey) override { canBecomeKey_ = canBecomeKey; }
    void setContent(std::shared_ptr<platform::ViewHost> content) override { content_ = std::move(content); }
    std::shared_ptr<platform::ViewHost> content() const override { return content_; }
    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    void orderBack() override;
    void close() override;
    bool isVisible() const override;
    bool isKey() const override;
    platform::Responder firstResponder() const override { return responder_; }
    void makeFirstResponder(platform::Responder responder) override { responder_ = std::move(responder); }
    std::optional<Rect> frameOfNode(std::string_view nodeId) const override;
    Subscription onWillClose(std::function<void()> fn) override { return willClose_.subscribe(std::move(fn)); }
    Subscription onDidResignKey(std::function<void()> fn) override { return didResignKey_.subscribe(std::move(fn)); }
    Subscription addEventFilter(std::function<bool(const platform::LocalEvent&)> filter) override;
    Subscription onEventDispatched(std::function<void(const platform::LocalEvent&)> fn) override;
    Subscription onBackgroundMouseDown(std::function<void(const platform::LocalEvent&)> fn) override;

    // What tests read: the settings as they are now (the content rectangle is the frame), the minimum content size,
    // whether the window may take the keyboard, and every animated frame change, oldest first (each ends at once).
    platform::WindowSpec settings() const;
    Size contentMinSize() const { return minSize_; }
    bool canBecomeKey() const;
    struct FrameAnimation {
        Rect from, to;
        friend bool operator==(const FrameAnimation&, const FrameAnimation&) = default;
    };
    const std::vector<FrameAnimation>& animations() const { return animations_; }
    // Lays a node of the content out, top-left inside the window, as a real view tree would place it. A mouse
    // press inside a laid-out node is taken by that node's view; elsewhere it reaches the window's background.
    void layOutNode(std::string nodeId, Rect frameInWindow) { nodeFrames_[std::move(nodeId)] = frameInWindow; }
    // Runs an event through the window's event path; false when a filter kept it from the window.
    bool deliver(const platform::LocalEvent& event);

private:
    friend class SimWindows;
    SimWindow(SimWindows& owner, std::int64_t number, platform::WindowSpec spec);
    void show(bool makeKey);
    void resignKey();
    // Top-left global; where the window is, shown or not.
    Rect topLeftFrame() const;

    SimWindows* owner_ = nullptr;
    std::shared_ptr<bool> ownerAlive_;
    std::int64_t number_;
    platform::WindowSpec spec_;
    Rect frame_;    // bottom-left; kept here only by a window on no desktop
    bool shown_ = false, key_ = false;
    std::optional<bool> canBecomeKey_;
    Size minSize_;
    std::shared_ptr<platform::ViewHost> content_;
    platform::Responder responder_;
    std::map<std::string, Rect> nodeFrames_;
    std::vector<FrameAnimation> animations_;
    Subject<void> willClose_, didResignKey_;
    std::uint64_t nextHook_ = 1;
    std::vector<std::pair<std::uint64_t, std::function<bool(const platform::LocalEvent&)>>> filters_;
    Subject<platform::LocalEvent> dispatched_, backgroundMouseDown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::sim
