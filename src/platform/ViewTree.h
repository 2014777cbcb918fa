#pragma once

#include "core/Published.h"
#include "core/Queue.h"
#include "core/Subscription.h"
#include "platform/AppHost.h"
#include "platform/Menus.h"
#include "platform/UiTypes.h"

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::platform {

// What a node of a declarative view draws.
enum class ViewKind {
    vstack,
    hstack,
    zstack,
    scroll,
    text,
    image,
    button,
    toggle,
    textField,
    tokenField,
    list,
    spacer,
    divider,
    webView,
    video,
    pathControl,
    windowDragArea,
    tooltip,
    tapThrough,
    menuButton,
};

std::string_view name(ViewKind kind);

// A face as the views name it ("Helvetica Neue Medium") at a size in points.
struct FontSpec {
    std::string face;
    double size = 13;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    static EdgeInsets horizontal(double v) { return {0, v, 0, v}; }
    static EdgeInsets vertical(double v) { return {v, 0, v, 0}; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Where a stack places its children across its axis (and a z-stack in both directions).
enum class Alignment { center, leading, trailing, top, bottom, topLeading, topTrailing, bottomLeading, bottomTrailing };

// Sizes in points; an absent bound leaves the size to the content, `infinity` takes all that is offered.
struct Frame {
    static constexpr double infinity = 1e9;
    std::optional<double> width, height, minWidth, minHeight, maxWidth, maxHeight;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// A part of a text drawn apart from the rest (a search match): UTF-8 byte offsets; each colour a named colour or a
// CSS colour ("yellow"), empty for the text's own.
struct TextHighlight {
    std::size_t start = 0, length = 0;
    ColorName foreground;
    ColorName background;
    ColorName underline;
    friend bool operator==(const TextHighlight&, const TextHighlight&) = default;
};

enum class AnimationCurve { linear, easeIn, easeOut, easeInOut, spring };

struct Animation {
    AnimationCurve curve = AnimationCurve::easeInOut;
    double duration = 0.25;
    bool repeats = false;
    friend bool operator==(const Animation&, const Animation&) = default;
};

// How a node comes in and goes out when it appears in or leaves a render.
enum class Transition { none, opacity, moveFromTop, moveFromBottom, moveFromLeading, moveFromTrailing, slide };

enum class ButtonStyle { plain, bordered, borderless };
// How the lines of a text that wraps line up with each other.
enum class TextAlignment { leading, center, trailing };
enum class ToggleStyle { checkbox, switchToggle };

// A shadow cast by a node's rounded rectangle: a CSS colour at an opacity, blurred, offset (y downwards).
struct Shadow {
    ColorName color = "black";
    double opacity = 1, radius = 0, x = 0, y = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Everything a node may set about itself. Absent fields keep the toolkit's defaults; plain values compare cheaply,
// so a render can be diffed field by field.
struct Attributes {
    std::string text;       // a text's string, a button's or toggle's title, a menu button's label
    std::string value;      // a text field's contents, a path control's path, a video's or web view's source
    std::string placeholder;
    std::string image;      // a named image, or a file path for an image node
    std::string tooltip;
    std::optional<FontSpec> font;
    ColorName foreground;
    ColorName background;
    ColorName borderColor;
    double borderWidth = 0;
    double cornerRadius = 0;
    std::optional<Shadow> shadow;
    EdgeInsets padding;
    double spacing = 0;
    Alignment alignment = Alignment::center;
    Frame frame;
    double opacity = 1;
    bool hidden = false;
    bool enabled = true;
    bool focused = false;   // a text field asks for the keyboard focus while true
    // A click that ends the editing of the text field inside the node that has the keyboard focus, unless it
    // fell inside that field. Each click counts one more; where it was, on the screen, top-left.
    struct EndEditingClick {
        std::uint64_t count = 0;
        Point location;
        friend bool operator==(const EndEditingClick&, const EndEditingClick&) = default;
    } endEditingClick;
    bool on = false;        // a toggle's state
    bool bezeled = true;    // a text field drawn with its frame, background and focus ring; false: bare text
    ButtonStyle buttonStyle = ButtonStyle::plain;
    ToggleStyle toggleStyle = ToggleStyle::checkbox;
    int tag = 0;            // a text field's view tag
    int lineLimit = 0;      // 0: as many lines as the text needs
    TextAlignment textAlignment = TextAlignment::leading;
    bool reorderable = false;  // a list whose rows may be dragged to another place
    std::vector<TextHighlight> highlights;
    std::optional<Animation> animation;  // changes of this node animate
    Transition transition = Transition::none;
    friend bool operator==(const Attributes&, const Attributes&) = default;
};

enum class FieldKey { returnKey, escape, tab };

// A press as a tap handler sees it: where it was (on the screen, top-left, as a menu takes it), the modifier keys
// held (the input state's flags), how many clicks in a row, and the node pressed as a view, so whatever the handler
// opens is placed against the node in its window.
struct TapEvent {
    LocalEvent event;
    int clickCount = 1;
    ViewRef view;
};

// A tap's handler: one that takes the event, or one that needs none.
class TapHandler {
public:
    TapHandler() = default;
    TapHandler(std::nullptr_t) {}
    // A closure callable both ways (a generic one) is taken as one that needs no event.
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, TapHandler>) && (!std::invocable<F&>) && std::invocable<F&, const TapEvent&>
    TapHandler(F f) : call_(std::move(f)) {}
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, TapHandler>) && std::invocable<F&>
    TapHandler(F f) {
        // An empty std::function or a null function pointer stays an empty handler.
        if constexpr (std::is_pointer_v<F> || requires { f.target_type(); })
            if (!f) return;
        call_ = [g = std::move(f)](const TapEvent&) mutable { g(); };
    }
    explicit operator bool() const { return bool(call_); }
    void operator()(const TapEvent& event) const { call_(event); }
    // Called from code, not by a press: no place, no keys.
    void operator()() const { call_(TapEvent{}); }

private:
    std::function<void(const TapEvent&)> call_;
};

// What a node answers. Handlers are looked up by node id in the latest render, so a closure always sees the state
// of the render that made it.
struct Handlers {
    TapHandler tap;
    TapHandler secondaryTap;                   // a right click (a row's context menu)
    std::function<void(bool inside)> hover;
    std::function<void()> appear;
    std::function<void()> disappear;
    std::function<void(std::size_t from, std::size_t to)> move;  // a list's row dragged from one place to another
    std::function<void(bool on)> toggle;
    std::function<void(const std::string& text)> change;         // a text field's text as the user edits it
    std::function<void()> submit;                                // Return in a text field
    std::function<void()> cancel;                                // Escape in a text field
    std::function<void()> endEditing;                            // a text field lost the keyboard focus (Tab)
};

// Calls a node's handler through a copy: the handler may re-render at once, which replaces the node holding it.
template <class F, class... Args>
void callHandler(const F& handler, Args&&... args) {
    if (!handler) return;
    F copy = handler;
    copy(std::forward<Args>(args)...);
}

// The per-node object of a representable node (text field, token field, web view), kept by node id from the render
// that first shows the node until the render that drops it.
class RepresentableController {
public:
    virtual ~RepresentableController() = default;
};

// A representable node's recipe, given afresh with every render; the controller lives across renders.
struct Representable {
    std::function<std::unique_ptr<RepresentableController>()> make;
    std::function<void(RepresentableController&)> update;
    std::function<void(RepresentableController&)> dismantle;
};

// One item of a token field as it is drawn: a token (a chip) or literal text drawn as plain text.
struct TokenFieldItem {
    std::string text;
    bool isToken = false;
    friend bool operator==(const TokenFieldItem&, const TokenFieldItem&) = default;
};

// An item of a token field after the user edited it: an item of the content kept (its index), or literal text.
using TokenFieldEdit = std::variant<std::size_t, std::string>;

// What a token field shows and answers. The field holds no objects of its own: it draws the items and hands every
// change to the owner, which renders the field's new content.
struct TokenFieldContent {
    std::vector<TokenFieldItem> items;
    bool editable = true;
    // The field's items after the user typed, in order.
    std::function<void(const std::vector<TokenFieldEdit>&)> edited;
    // The menu of the item at that index; none for an item without one.
    std::function<std::optional<Menu>(std::size_t index)> menu;
    // The items at those indices as plain text, for the clipboard or a drag.
    std::function<std::string(const std::vector<std::size_t>&)> copy;
    // Plain text pasted or dropped before the item at that index (the item count: at the end); false when the
    // field took nothing from it.
    std::function<bool(std::size_t index, const std::string& text)> paste;
};

struct ViewNode;

// A list's rows given by place instead of as children, so that a list of any length costs only the rows in view: a
// row is rendered when it is wanted (scrolled into view, looked up) and keeps its widgets by its key. Every id inside
// a row is scoped under the row's key.
struct ListRows {
    std::size_t count = 0;
    std::function<std::string(std::size_t index)> key;  // the row's id, unique in the list
    std::function<double(std::size_t index)> height;     // in points, the row's whole height
    std::function<ViewNode(std::size_t index)> render;
    // A row kept in view: scrolled to whenever it becomes another row (the selection moved).
    std::optional<std::size_t> keptInView;
};

struct ViewNode {
    ViewKind kind = ViewKind::vstack;
    std::string id;   // given by the view; the host names the others after their place
    Attributes attrs;
    Handlers on;
    std::vector<ViewNode> children;
    std::shared_ptr<const Representable> representable;
    std::shared_ptr<const TokenFieldContent> tokenField;  // a token field's items and handlers
    std::shared_ptr<const ListRows> rows;                 // a list's rows by place; then it has no children
    // Its identity among its siblings, set by the host: the id the view gave, else its place ("@2"). A node that
    // keeps its key keeps its widget wherever it moves among them.
    std::string key;
};

// One animated change, as a render made it: the node, what happened to it and how it animated.
struct AnimationRecord {
    enum class Change { changed, inserted, removed };
    std::string nodeId;
    Change change = Change::changed;
    std::optional<Animation> animation;
    Transition transition = Transition::none;
    friend bool operator==(const AnimationRecord&, const AnimationRecord&) = default;
};

// Holds a view's latest render. It renders once when made (so a view that owns its host declares the host after
// the state it draws); changes of the observed objects re-render on the next turn of the main queue, several
// changes in one turn giving one render. Main-queue only.
class ViewHost {
public:
    ViewHost(Queue& mainQueue, std::function<ViewNode()> render);
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    const ViewNode& current() const { return current_; }
    void observe(ObservableObject& object);
    // Asks for a render on the next turn (a view's own state changed).
    void setNeedsRender();
    // Renders now, dropping a render asked for.
    void renderNow();
    std::uint64_t renderCount() const { return renderCount_; }
    // Keys the renders so far gave twice under one parent: a fault of the view (debug builds stop at it).
    std::size_t duplicateKeys() const { return duplicateKeys_; }

    // The node with that id in the latest render, a list's row by place among them (rendered when first looked up).
    const ViewNode* find(std::string_view id) const;
    // The first shown node with the text as its text, a list's rows by place included.
    const ViewNode* findWithText(std::string_view text) const;
    // The row of a list by place that holds the node with that id, rendered; null for a node outside such rows.
    const ViewNode* rowHolding(std::string_view id) const;
    // The controller of a representable node in the latest render.
    RepresentableController* controller(std::string_view id) const;
    // Every render, after it is current: the one before and this one.
    Subscription onRender(std::function<void(const ViewNode& previous, const ViewNode& current)> observer);
    // The animated changes of the renders so far, oldest first (the latest 512 to 1,024 of them).
    const std::vector<AnimationRecord>& animations() const { return animations_; }

private:
    void scheduleRender();
    void updateRepresentables(const std::unordered_map<std::string, const ViewNode*>& previousIndex);

    Queue& queue_;
    std::function<ViewNode()> render_;
    ViewNode current_;
    std::unordered_map<std::string, const ViewNode*> index_;
    // The lists whose rows come by place, and those rows as they were looked up since the latest render.
    std::vector<const ViewNode*> lazyLists_;
    mutable std::unordered_map<std::string, std::unique_ptr<ViewNode>> lazyRows_;
    mutable std::unordered_map<std::string, const ViewNode*> lazyIndex_;
    std::unordered_map<std::string, std::unique_ptr<RepresentableController>> controllers_;
    std::vector<Subscription> observed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::pair<std::uint64_t, std::function<void(const ViewNode&, const ViewNode&)>>> observers_;
    std::uint64_t nextObserver_ = 1;
    std::vector<AnimationRecord> animations_;
    std::uint64_t renderCount_ = 0;
    std::size_t duplicateKeys_ = 0;
    bool scheduled_ = false;
};

// Keys every node among its siblings (its id as given, else "@<index>") and names every node without an id after its
// parent and its place ("<parent>/<index>"), the root "root". An id given again elsewhere in the render is scoped to
// its parent ("<parent id>/<id>", the first keeping it as given), so every id of a render is unique and a row's
// nodes keep theirs while the rows around them come and go. Returns "<parent id>: <key>" for each key given twice
// under one parent, a fault of the view; the later ones are told apart by "#2", "#3"… after the key.
std::vector<std::string> assignNodeIds(ViewNode& root);

// Row `index` of a list whose rows come by place, with its ids: its key as its id, and every id inside scoped under it.
// Returns the keys given twice under one parent, as assignNodeIds does.
ViewNode renderListRow(const ListRows& rows, std::size_t index, std::vector<std::string>* duplicates = nullptr);

// Breadth first: the first node with the id, or the first shown node with the text as its text.
const ViewNode* findNode(const ViewNode& root, std::string_view id);
const ViewNode* findNodeWithText(const ViewNode& root, std::string_view text);

} // namespace quillory::platform
