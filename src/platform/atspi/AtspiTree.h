#pragma once

#include "core/Queue.h"
#include "core/Subscription.h"
#include "platform/AccessibilityTree.h"
#include "platform/atspi/AtspiThread.h"
#include "platform/x11/X11Connection.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEventListener AtspiEventListener;

namespace quillory::atspi {

// Other applications' user interfaces as the accessibility bus publishes them, answered under the attribute,
// role and action names of the Parts. Every call into an application times out after 250 ms and then fails
// with `cannotComplete`; a window's frame is its client area, as the window list has it; an element that went away fails with `invalidUIElement`, so a walk over a tree that
// changes under it ends where the change is. Windows are moved, resized, raised and found at a point through
// the X server, on `connection` (main queue only, as the tree's calls other than the reads are).
class AtspiTree final : public platform::AccessibilityTree {
public:
    static constexpr int callTimeoutMs = 250;

    // None when the accessibility bus cannot be reached.
    static std::unique_ptr<AtspiTree> open(x11::X11Connection& connection, RunLoop& mainQueue, const char* displayName = nullptr);
    ~AtspiTree() override;

    bool isProcessTrusted(bool prompt = false) override;
    platform::AXElement systemWide() override;
    platform::AXElement application(platform::Pid pid) override;
    std::expected<platform::Pid, platform::AXError> pid(const platform::AXElement& element) override;
    std::expected<platform::AXValue, platform::AXError> attribute(const platform::AXElement& element, std::string_view name) override;
    std::expected<void, platform::AXError> setAttribute(const platform::AXElement& element, std::string_view name,
                                                        const platform::AXValue& value) override;
    std::expected<std::vector<std::string>, platform::AXError> actionNames(const platform::AXElement& element) override;
    std::expected<void, platform::AXError> performAction(const platform::AXElement& element, std::string_view action) override;
    std::expected<platform::AXElement, platform::AXError> elementAtPosition(const platform::AXElement& root, Point point) override;
    std::expected<platform::ObserverId, platform::AXError> createObserver(platform::Pid pid, platform::AXObserverCallback callback) override;
    std::expected<void, platform::AXError> addNotification(platform::ObserverId observer, const platform::AXElement& element,
                                                           std::string_view name) override;
    void removeObserver(platform::ObserverId observer) override;

    bool isSecureTextFocused() override { return secureTextFocused_; }

private:
    AtspiTree(x11::X11Connection& connection, RunLoop& mainQueue, std::unique_ptr<AtspiThread> thread,
              std::unique_ptr<x11::X11Connection> windowReader);

    // The rest runs on the libatspi thread.
    AtspiAccessible* object(const platform::AXElement& element) const;
    platform::AXElement handle(AtspiAccessible* object);
    std::expected<platform::AXValue, platform::AXError> read(AtspiAccessible* object, std::string_view name);
    std::vector<AtspiAccessible*> windowsOf(AtspiAccessible* app);
    AtspiAccessible* applicationOf(platform::Pid pid);
    std::optional<Rect> frameOf(AtspiAccessible* object);
    std::optional<Rect> clientArea(AtspiAccessible* window, const Rect& outerFrame);
    // The toolkit folds a submenu into the item that opens it; such an item stands for two elements, the item
    // and its menu, which has an identity of its own.
    platform::AXElement menuHandle(AtspiAccessible* owner);
    AtspiAccessible* menuOwner(const platform::AXElement& element) const;
    std::expected<platform::AXValue, platform::AXError> readMenu(AtspiAccessible* owner, std::string_view name);
    AtspiAccessible* menuBarIn(AtspiAccessible* window);
    // Where an item of a closed submenu would be: the place of the nearest opener above that is on the screen.
    std::optional<Rect> closedSubmenuItemFrame(AtspiAccessible* item);
    struct MenuHit;
    std::optional<platform::AXElement> openMenuElementAt(AtspiAccessible* app, Point point);
    void findInOpenMenus(AtspiAccessible* container, bool isBar, std::optional<platform::AXElement> menu, Point point, int depth,
                         MenuHit& best);
    void onEvent(AtspiAccessible* source, const std::string& type, int detail);

    // Main queue.
    ::Window clientWindowFor(const platform::AXElement& window);
    void watchWindowsOf(platform::Pid pid);
    void deliver(platform::Pid pid, const platform::AXElement& source, const std::string& notification);

    x11::X11Connection& connection_;
    RunLoop& mainQueue_;
    std::unique_ptr<AtspiThread> thread_;
    // The libatspi thread's own connection, for the client areas of windows.
    std::unique_ptr<x11::X11Connection> windowReader_;
    std::shared_ptr<bool> alive_;
    // The last answer to whether the bus answers, and when it was asked (main queue).
    static constexpr std::chrono::milliseconds trustKept{250};
    std::optional<std::chrono::steady_clock::time_point> trustAskedAt_;
    bool trusted_ = false;
    // Whether the last element to take the focus is a password text (set on the libatspi thread).
    std::atomic<bool> secureTextFocused_{false};

    // Element identities by the object's bus name and path; owned by the libatspi thread.
    std::unordered_map<std::string, std::uint64_t> ids_;
    std::unordered_map<std::uint64_t, AtspiAccessible*> objects_;
    std::unordered_map<std::uint64_t, std::uint64_t> menuOwners_, menusByOwner_;
    std::map<platform::Pid, std::uint64_t> missingApps_;
    std::map<platform::Pid, std::uint64_t> appsByPid_;
    std::uint64_t nextId_ = 2; // 1 is the system-wide element
    AtspiEventListener* listener_ = nullptr;

    struct Observer {
        platform::Pid pid;
        platform::AXObserverCallback callback;
        std::set<std::pair<std::uint64_t, std::string>> registrations;
    };
    std::map<platform::ObserverId, Observer> observers_;
    platform::ObserverId nextObserver_ = 1;
    std::map<::Window, platform::Pid> watchedWindows_;
    // The application of the last activation the observers heard, while its windows keep the X focus (main queue).
    platform::Pid lastActivatedPid_ = 0;
    // Each application's most recently activated window, its main window while it is in the background (libatspi
    // thread).
    std::map<platform::Pid, platform::AXElement> lastActiveWindows_;
    Subscription configureHandler_;
};

} // namespace quillory::atspi
