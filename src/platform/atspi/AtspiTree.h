#pragma once

#include "core/Queue.h"
#include "core/Subscription.h"
#include "platform/AccessibilityTree.h"
#include "platform/atspi/AtspiRoles.h"
#include "platform/atspi/AtspiThread.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/X11Connection.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>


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

    // Trusted: the bus answers and the session's switch for assistive technologies is on; prompting turns it on.
    bool isProcessTrusted(bool prompt = false) override;
    bool watchTrust(std::function<void()> changed) override;
    void stopWatchingTrust() override;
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

    // An answer a failed read left unsure counts as a password field and is read again, at most every
    // `unsureRereadInterval`, when asked (main queue).
    bool isSecureTextFocused() override;
    // From the active window's focused element (main queue).
    void readFocusedElement() override;
    bool isSecureTextAfterPress(Point point) override;

private:
    AtspiTree(x11::X11Connection& connection, RunLoop& mainQueue, std::unique_ptr<AtspiThread> thread,
              std::unique_ptr<x11::X11Connection> windowReader);
    const AtspiBus& bus() const { return thread_->bus(); }

    // What is known of an object for as long as it lives: its role, interfaces and place never change.
    // Where a menu object sits. The toolkit gives an item that opens a submenu the role menu and the submenu's
    // items as its children; a menu with no item above it is a pop-up of its own.
    enum class MenuPlace { none, barItem, opener, item, menu };
    struct Known {
        std::optional<Role> role;
        std::optional<unsigned> interfaces;
        std::optional<MenuPlace> place;
        std::optional<bool> topLevel;
        std::optional<ObjectRef> window; // the top-level window it lies in
    };
    Known known(const ObjectRef& object);
    void remember(const ObjectRef& object, const std::function<void(Known&)>& change);

    // Reads, from any thread; the tables below are shared under `tableMutex_`.
    std::optional<ObjectRef> object(const platform::AXElement& element) const;
    platform::AXElement handle(const ObjectRef& object);
    std::vector<platform::AXElement> handles(const std::vector<ObjectRef>& objects);
    std::expected<Role, platform::AXError> roleOf(const ObjectRef& object);
    std::vector<std::optional<Role>> rolesOf(const std::vector<ObjectRef>& objects);
    std::expected<unsigned, platform::AXError> interfacesOf(const ObjectRef& object);
    bool implements(const ObjectRef& object, unsigned interface);
    std::expected<std::vector<ObjectRef>, platform::AXError> childrenOf(const ObjectRef& object);
    std::expected<std::vector<std::uint32_t>, platform::AXError> statesOf(const ObjectRef& object);
    bool hasState(const ObjectRef& object, State state);
    std::vector<bool> haveState(const std::vector<ObjectRef>& objects, State state);
    // The children of all of them, in order, asked all at once; those that cannot be read give none.
    std::vector<ObjectRef> childrenOfEach(const std::vector<ObjectRef>& parents);
    std::string nameOf(const ObjectRef& object);
    std::optional<ObjectRef> parentOf(const ObjectRef& object);
    std::optional<std::string> labelledByName(const ObjectRef& object);
    std::expected<std::optional<Rect>, platform::AXError> frameOf(const ObjectRef& object);
    std::vector<std::optional<Rect>> framesOf(const std::vector<ObjectRef>& objects);
    std::optional<Rect> clientArea(const ObjectRef& window, const Rect& outerFrame);
    std::expected<platform::Pid, platform::AXError> pidOf(const ObjectRef& object);
    bool isGone(const ObjectRef& object);
    std::expected<platform::AXValue, platform::AXError> read(const ObjectRef& object, std::string_view name);
    // The readers `read` hands an attribute to, one per interface the answer comes through.
    struct ElementRead;
    using AttributeReader = std::expected<platform::AXValue, platform::AXError> (AtspiTree::*)(const ElementRead&,
                                                                                              std::string_view name);
    static const std::vector<std::pair<std::string_view, AttributeReader>>& attributeReaders();
    std::expected<platform::AXValue, platform::AXError> readState(const ObjectRef& object, State state);
    std::expected<platform::AXValue, platform::AXError> readNaming(const ElementRead& element, std::string_view name);
    std::expected<platform::AXValue, platform::AXError> readValue(const ElementRead& element, std::string_view name);
    std::expected<platform::AXValue, platform::AXError> readFrame(const ElementRead& element, std::string_view name);
    std::expected<platform::AXValue, platform::AXError> readStates(const ElementRead& element, std::string_view name);
    std::expected<platform::AXValue, platform::AXError> readHierarchy(const ElementRead& element, std::string_view name);
    std::expected<platform::AXValue, platform::AXError> readApplication(const ElementRead& element,
                                                                        std::string_view name);
    std::expected<platform::AXValue, platform::AXError> readRows(const ObjectRef& list, Role role);
    std::vector<ObjectRef> windowsOf(const ObjectRef& app);
    std::optional<ObjectRef> activeWindowOf(const ObjectRef& app);
    bool isTopLevelWindow(const ObjectRef& object, Role role);
    std::optional<ObjectRef> applicationOf(platform::Pid pid);
    // The toolkit folds a submenu into the item that opens it; such an item stands for two elements, the item
    // and its menu, which has an identity of its own.
    MenuPlace menuPlace(const ObjectRef& object, Role role);
    static bool opensMenuAt(MenuPlace place, Role role);
    bool opensMenu(const ObjectRef& object);
    platform::AXElement menuHandle(const ObjectRef& owner);
    std::optional<ObjectRef> menuOwner(const platform::AXElement& element) const;
    std::expected<platform::AXValue, platform::AXError> readMenu(const ObjectRef& owner, std::string_view name);
    // Breadth first from the window, bounded, not into lists or menus.
    std::optional<ObjectRef> descendantWithRole(const ObjectRef& window, Role role);
    // Where an item of a closed submenu would be: the place of the nearest opener above that is on the screen.
    std::optional<Rect> closedSubmenuItemFrame(const ObjectRef& item);
    struct MenuHit;
    std::optional<platform::AXElement> openMenuElementAt(const ObjectRef& app, Point point);
    void findInOpenMenus(const ObjectRef& container, bool isBar, std::optional<platform::AXElement> menu, Point point, int depth,
                         MenuHit& best);
    // The child of a long list that holds the point, by bisection over the children's extents.
    std::optional<ObjectRef> rowAt(const ObjectRef& list, Point point);
    // The grandchild that holds the point through a child that has no place on the screen (a viewport).
    std::optional<ObjectRef> childThroughPlacelessChild(const ObjectRef& object, Point point);
    // Between the toolkit's root coordinates and the program's, from any thread.
    std::optional<Rect> toGlobal(std::optional<Rect> root);
    Point toRoot(Point global);
    // GTK 4 gives every element's extents relative to its window, whatever coordinates are asked for. Such an
    // application is told by its own windows: at 0,0 while their X windows are elsewhere. The window's origin on
    // the screen then comes from its X window; none for a toolkit that gives screen extents.
    bool givesWindowExtents(const ObjectRef& object);
    std::optional<ObjectRef> topLevelWindowOf(const ObjectRef& object);
    std::optional<x11::ClientWindow> clientOfWindow(const ObjectRef& window, Size content);
    std::optional<Point> windowOrigin(const ObjectRef& window);
    // The child whose extents hold the point, for a toolkit whose own hit test does not descend.
    std::optional<ObjectRef> childAtPoint(const ObjectRef& object, Point point);
    std::optional<Rect> onScreen(std::optional<Rect> extents, std::optional<Point> windowOrigin);
    // On the bus's thread.
    void onEvent(const ObjectRef& source, const std::string& type, int detail);
    std::optional<platform::AXElement> lastActiveWindowOf(platform::Pid pid);
    // The element with the keyboard focus inside a window; none when nothing there has it.
    std::expected<std::optional<ObjectRef>, platform::AXError> focusedIn(const ObjectRef& window);
    // Whether the focus in `window` is a password text, true when that cannot be read; stored unless a focus
    // change was heard since `focusChangesBefore`.
    void readSecureFocusIn(const ObjectRef& window, unsigned focusChangesBefore);
    // Where the keys go as far as the tree knows. Unsure (a read failed or timed out) counts as a password field.
    enum class SecureFocus : std::uint8_t { plain, password, unsure };
    static SecureFocus secureFocusOfRole(const std::expected<Role, platform::AXError>& role);
    // Stores `focus` unless a focus change was heard since `focusChangesBefore`, with what a re-read of an
    // unsure answer asks again: the element that has the focus, or the point of the press that was not read.
    void setSecureUnlessChanged(SecureFocus focus, unsigned focusChangesBefore, std::optional<ObjectRef> focused = std::nullopt,
                                std::optional<Point> press = std::nullopt);
    // What a press at `point` makes of the focus; none where what lies there takes no focus.
    std::optional<SecureFocus> secureFocusAtPress(Point point);
    void rereadUnsureFocus();

    // Main queue.
    ::Window clientWindowFor(const platform::AXElement& window);
    void watchWindowsOf(platform::Pid pid);
    void deliver(platform::Pid pid, const platform::AXElement& source, const std::string& notification);

    x11::X11Connection& connection_;
    RunLoop& mainQueue_;
    std::unique_ptr<AtspiThread> thread_;
    // A connection of the tree's own, for the client areas of windows.
    std::unique_ptr<x11::X11Connection> windowReader_;
    std::mutex windowReaderMutex_;
    std::shared_ptr<bool> alive_;

    // Element identities by the object's bus name and path.
    mutable std::mutex tableMutex_;
    std::unordered_map<std::string, std::uint64_t> ids_;
    std::unordered_map<std::uint64_t, ObjectRef> objects_;
    std::unordered_map<std::string, Known> known_;
    std::unordered_map<std::string, platform::Pid> pids_;
    std::unordered_map<std::string, bool> windowExtentApps_; // by bus name, once told
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> windowExtentsAsked_;
    std::unordered_map<std::uint64_t, std::uint64_t> menuOwners_, menusByOwner_;
    std::map<platform::Pid, std::uint64_t> missingApps_;
    std::map<platform::Pid, std::uint64_t> appsByPid_;
    std::uint64_t nextId_ = 2; // 1 is the system-wide element
    std::vector<unsigned> subscriptions_; // on the bus's thread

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
    platform::AXElement lastActivatedWindow_; // that activation's window (main queue)
    // Each application's most recently activated window, its main window while it is in the background.
    std::mutex lastActiveMutex_;
    std::map<platform::Pid, platform::AXElement> lastActiveWindows_;
    // The last answer to whether the bus answers, and when it was asked. While the launcher's switch and the
    // registry are watched, the answer stands until one of them changes (`trustKnown_`), so a poll of it costs
    // no call; unwatched, it is kept for `trustKept`.
    static constexpr std::chrono::milliseconds trustKept{250};
    std::mutex trustMutex_;
    std::optional<std::chrono::steady_clock::time_point> trustAskedAt_;
    bool trusted_ = false;
    bool trustKnown_ = false;
    bool trustWatched_ = false;
    void forgetTrust();
    std::function<void()> trustWatcher_; // under trustMutex_
    std::vector<unsigned> sessionSubscriptions_; // on the bus's thread
    unsigned long closedSignal_ = 0;
    // Set from the bus's thread (focus changes) and the main queue (presses, reads); a store and the check of
    // `focusChanges_` before it are made under `secureMutex_`, so that an older read never overwrites a newer one.
    std::atomic<SecureFocus> secureFocus_{SecureFocus::plain};
    // Focus changes heard: a read begun before one is older than what it said.
    std::atomic<unsigned> focusChanges_{0};
    std::mutex secureMutex_;
    std::optional<ObjectRef> focusedElement_; // the last element known to take the focus (under secureMutex_)
    std::optional<Point> unsurePress_;        // a press whose read failed (under secureMutex_)
    static constexpr std::chrono::milliseconds unsureRereadInterval{100};
    std::optional<std::chrono::steady_clock::time_point> unsureRereadAt_; // main queue
    Subscription configureHandler_;
};

} // namespace quillory::atspi
