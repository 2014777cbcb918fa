#pragma once

#include "core/Queue.h"
#include "platform/Menus.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

// The program's tray icon on the simulated desktop: its image, its menu and where its button sits.
class SimStatusItem final : public platform::StatusItem, public std::enable_shared_from_this<SimStatusItem> {
public:
    void setImage(std::string name) override { image_ = std::move(name); }
    void setMenu(platform::Menu menu) override { menu_ = std::move(menu); }
    const platform::Menu& menu() const override { return menu_; }
    bool updateItem(std::string_view id, const std::function<void(platform::MenuItem&)>& change) override;
    std::optional<Rect> buttonFrame() const override { return frame_; }
    Subscription onMenuWillOpen(std::function<void()> fn) override;

    const std::string& image() const { return image_; }
    void setButtonFrame(std::optional<Rect> frame) { frame_ = frame; }

private:
    friend class SimMenus;
    void willOpen();
    std::string image_;
    platform::Menu menu_;
    std::optional<Rect> frame_;
    std::map<std::uint64_t, std::function<void()>> willOpen_;
    std::uint64_t nextObserver_ = 1;
};

} // namespace quillory::sim
