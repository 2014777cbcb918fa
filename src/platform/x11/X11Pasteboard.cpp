#include "platform/x11/X11Pasteboard.h"

#include "core/Text.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>

namespace quillory::x11 {

using platform::Bytes;
using platform::plainTextType;

namespace {

constexpr const char* textTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8"};
// Targets of the protocol itself, or older spellings of text, that are no types of the pasteboard's.
constexpr const char* protocolTargets[] = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "STRING", "TEXT", "COMPOUND_TEXT",
                                           "text/plain", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY"};

} // namespace

X11Pasteboard::X11Pasteboard(X11Connection& connection)
    : connection_(connection), clipboard_(connection.atom("CLIPBOARD")), property_(connection.atom("_QUILLORY_CLIPBOARD")) {
    Display* display = connection_.display();
    window_ = XCreateSimpleWindow(display, connection_.root(), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, window_, PropertyChangeMask);
    int errorBase = 0;
    if (XFixesQueryExtension(display, &fixesEventBase_, &errorBase))
        XFixesSelectSelectionInput(display, window_, clipboard_,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    else
        fixesEventBase_ = -1;
    handler_ = connection_.addHandler([this](XEvent& event) { handle(event); });
    XFlush(display);
}

X11Pasteboard::~X11Pasteboard() {
    handler_.cancel();
    XDestroyWindow(connection_.display(), window_);
    XFlush(connection_.display());
}

void X11Pasteboard::handle(XEvent& event) {
    if (fixesEventBase_ >= 0 && event.type == fixesEventBase_ + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.window != window_ || notify.selection != clipboard_) return;
        // Our own taking of the selection was counted when it happened.
        if (notify.owner == window_ && notify.selection_timestamp == ownedSince_) return;
        ++changeCount_;
        return;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
        serve(event.xselectionrequest);
    } else if (event.type == SelectionClear && event.xselectionclear.window == window_ && event.xselectionclear.selection == clipboard_) {
        owned_ = false;
        items_.clear();
    }
}

void X11Pasteboard::countOwnerChanges() const {
    if (fixesEventBase_ < 0) return;
    // Only the owner changes, so that reading the count runs no other handler.
    XSync(connection_.display(), False);
    XEvent event;
    while (XCheckTypedWindowEvent(connection_.display(), window_, fixesEventBase_ + XFixesSelectionNotify, &event))
        const_cast<X11Pasteboard*>(this)->handle(event);
}

std::int64_t X11Pasteboard::changeCount() const {
    countOwnerChanges();
    return changeCount_;
}

void X11Pasteboard::own() {
    if (owned_ && XGetSelectionOwner(connection_.display(), clipboard_) == window_) return;
    countOwnerChanges();
    ownedSince_ = connection_.serverTime(window_);
    XSetSelectionOwner(connection_.display(), clipboard_, window_, ownedSince_);
    owned_ = XGetSelectionOwner(connection_.display(), clipboard_) == window_;
    if (owned_) ++changeCount_;
}

void X11Pasteboard::clearContents() {
    items_.clear();
    // Taking the selection anew is what empties it for everyone, and what counts as a change.
    owned_ = false;
    own();
}

void X11Pasteboard::setString(std::string_view text) {
    own();
    if (items_.empty()) items_.emplace_back();
    auto& data = items_.front().data;
    Bytes bytes(text.begin(), text.end());
    for (auto& [type, existing] : data)
        if (type == plainTextType) {
            existing = std::move(bytes);
            return;
        }
    data.emplace_back(std::string(plainTextType), std::move(bytes));
}

void X11Pasteboard::writeItems(std::vector<platform::PasteboardItem> items) {
    own();
    for (auto& item : items) items_.push_back(std::move(item));
}

bool X11Pasteboard::concealed() const {
    for (const auto& item : items_)
        for (const auto& [type, bytes] : item.data)
            if (type == concealedType || type == transientType) return true;
    return false;
}

std::vector<Atom> X11Pasteboard::targets() const {
    std::vector<Atom> out{connection_.atom("TARGETS"), connection_.atom("TIMESTAMP")};
    if (items_.empty()) return out;
    for (const auto& [type, bytes] : items_.front().data) {
        if (type == plainTextType)
            for (auto* name : textTargets) out.push_back(connection_.atom(name));
        else
            out.push_back(connection_.atom(type.c_str()));
    }
    if (concealed()) out.push_back(connection_.atom(passwordManagerHint));
    return out;
}

std::optional<Bytes> X11Pasteboard::bytesFor(Atom target) const {
    if (items_.empty()) return std::nullopt;
    if (target == connection_.atom(passwordManagerHint) && concealed()) return Bytes{'s', 'e', 'c', 'r', 'e', 't'};
    std::string type = connection_.atomName(target);
    for (auto* name : textTargets)
        if (type == name) type = plainTextType;
    for (const auto& [t, bytes] : items_.front().data)
        if (t == type) return bytes;
    return std::nullopt;
}

void X11Pasteboard::serve(const XSelectionRequestEvent& request) {
    Display* display = connection_.display();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients name no property; the target stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    X11Connection::ErrorTrap trap(connection_);
    if (owned_ && request.selection == clipboard_) {
        if (request.target == connection_.atom("TARGETS")) {
            auto list = targets();
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.property = property;
        } else if (request.target == connection_.atom("TIMESTAMP")) {
            long time = static_cast<long>(ownedSince_);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&time), 1);
            reply.property = property;
        } else if (auto bytes = bytesFor(request.target)) {
            // Contents beyond one request would need the incremental protocol; they are refused, not cut short.
            const auto limit = static_cast<std::size_t>(std::max(XExtendedMaxRequestSize(display), XMaxRequestSize(display))) * 4 - 256;
            if (bytes->size() <= limit) {
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace, bytes->data(),
                                static_cast<int>(bytes->size()));
                reply.property = property;
            }
        }
    }
    if (trap.failed()) reply.property = None;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

std::optional<Bytes> X11Pasteboard::convert(Atom target) {
    Display* display = connection_.display();
    XDeleteProperty(display, window_, property_);
    XConvertSelection(display, clipboard_, target, property_, window_, CurrentTime);
    auto notify = connection_.waitFor(
        [this](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window_; }, answerLimit);
    if (!notify || notify->xselection.property == None) return std::nullopt;
    Atom type = None;
    auto bytes = connection_.bytes(window_, property_, &type);
    XDeleteProperty(display, window_, property_);
    if (!bytes) return std::nullopt;
    if (type != connection_.atom("INCR")) return bytes;
    // Incremental: each chunk arrives as a new value of the property, until an empty one.
    Bytes whole;
    for (;;) {
        auto chunk = connection_.waitFor(
            [this](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
                       e.xproperty.state == PropertyNewValue;
            },
            answerLimit);
        if (!chunk) return std::nullopt;
        auto part = connection_.bytes(window_, property_);
        XDeleteProperty(display, window_, property_);
        XFlush(display);
        if (!part || part->empty()) return whole;
        whole.insert(whole.end(), part->begin(), part->end());
    }
}

std::optional<std::vector<std::vector<std::string>>> X11Pasteboard::itemTypes() {
    if (owned_) {
        std::vector<std::vector<std::string>> out;
        for (const auto& item : items_) {
            auto& types = out.emplace_back();
            for (const auto& [type, bytes] : item.data) types.push_back(type);
        }
        return out;
    }
    if (XGetSelectionOwner(connection_.display(), clipboard_) == None) return std::vector<std::vector<std::string>>{};
    auto list = convert(connection_.atom("TARGETS"));
    if (!list) return std::nullopt;
    std::vector<std::string> types;
    auto add = [&types](std::string type) {
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(std::move(type));
    };
    const auto* atoms = reinterpret_cast<const unsigned long*>(list->data());
    for (std::size_t i = 0; i < list->size() / sizeof(long); ++i) {
        const std::string name = connection_.atomName(static_cast<Atom>(atoms[i]));
        if (std::find(std::begin(textTargets), std::end(textTargets), name) != std::end(textTargets))
            add(std::string(plainTextType));
        else if (name == passwordManagerHint)
            add(std::string(concealedType));
        else if (!name.empty() && std::find(std::begin(protocolTargets), std::end(protocolTargets), name) == std::end(protocolTargets))
            add(name);
    }
    return std::vector<std::vector<std::string>>{types};
}

std::optional<Bytes> X11Pasteboard::data(std::size_t item, std::string_view type) {
    if (owned_) {
        if (item >= items_.size()) return std::nullopt;
        for (const auto& [t, bytes] : items_[item].data)
            if (t == type) return bytes;
        return std::nullopt;
    }
    if (item != 0 || XGetSelectionOwner(connection_.display(), clipboard_) == None) return std::nullopt;
    // Only what the owner offers: some owners answer any target with their text.
    auto offered = itemTypes();
    if (!offered || offered->empty() || std::find(offered->front().begin(), offered->front().end(), type) == offered->front().end())
        return std::nullopt;
    if (type == plainTextType) {
        for (auto* name : textTargets)
            if (auto bytes = convert(connection_.atom(name))) return bytes;
        // Latin-1, from clients older than UTF-8 text.
        auto latin1 = convert(XA_STRING);
        if (!latin1) return std::nullopt;
        const auto utf8 = latin1ToUtf8(*latin1);
        return Bytes(utf8.begin(), utf8.end());
    }
    if (type == concealedType) return convert(connection_.atom(passwordManagerHint));
    return convert(connection_.atom(std::string(type).c_str()));
}

std::optional<std::string> X11Pasteboard::string() {
    auto bytes = data(0, plainTextType);
    if (!bytes) return std::nullopt;
    return text::repairUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace quillory::x11
