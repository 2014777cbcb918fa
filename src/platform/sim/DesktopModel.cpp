#include "platform/sim/DesktopModel.h"

#include "core/Text.h"
#include "platform/KeyboardLayout.h"
#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimKeyboardLayout.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimWindows.h"
#include "platform/sim/SimWorkspace.h"

#include <algorithm>

namespace quillory::sim {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
constexpr std::uint64_t commandFlag = 0x100000, controlFlag = 0x40000, alternateFlag = 0x80000;
constexpr std::uint64_t chordFlags = commandFlag | controlFlag | alternateFlag | platform::shiftModifierFlag;
} // namespace

DesktopModel::DesktopModel(ManualRunLoop& runLoop) : loop(runLoop) {}

SimAppState* DesktopModel::appByPid(platform::Pid pid) {
    auto index = appIndexByPid(pid);
    return index ? apps[*index].get() : nullptr;
}

std::optional<std::size_t> DesktopModel::appIndexByPid(platform::Pid pid) const {
    for (std::size_t i = 0; i < apps.size(); ++i)
        if (apps[i]->running && apps[i]->pid == pid) return i;
    return std::nullopt;
}

std::optional<std::size_t> DesktopModel::appIndexByBundleId(std::string_view bundleId) const {
    for (std::size_t i = 0; i < apps.size(); ++i)
        if (apps[i]->bundleId == bundleId) return i;
    return std::nullopt;
}

std::optional<std::size_t> DesktopModel::appIndexByPath(const platform::Path& path) const {
    for (std::size_t i = 0; i < apps.size(); ++i)
        if (apps[i]->bundlePath && apps[i]->bundlePath->lexically_normal() == path.lexically_normal()) return i;
    return std::nullopt;
}

platform::RunningApp DesktopModel::runningApp(std::size_t app) const {
    auto& a = *apps.at(app);
    platform::RunningApp out;
    out.pid = a.pid;
    if (!a.bundleId.empty()) out.bundleId = a.bundleId;
    if (!a.name.empty()) out.localizedName = a.name;
    out.bundlePath = a.bundlePath;
    out.policy = a.policy;
    out.isHidden = a.hidden;
    return out;
}

platform::Pid DesktopModel::allocatePid(platform::Pid preferred) {
    auto taken = [&](platform::Pid pid) { return appIndexByPid(pid).has_value(); };
    if (preferred > 0 && !taken(preferred)) return preferred;
    while (taken(nextPid)) ++nextPid;
    return nextPid++;
}

double DesktopModel::primaryHeight() const { return screens.empty() ? 0.0 : screens.front().frame.size.height; }

Rect DesktopModel::flipped(const Rect& r) const { return {{r.origin.x, primaryHeight() - r.origin.y - r.size.height}, r.size}; }

bool DesktopModel::isWindowVisible(const SimWindowState& window) const {
    auto& app = *apps.at(window.app);
    return !window.closed && !window.minimized && app.running && !app.hidden;
}

std::vector<std::int64_t> DesktopModel::windowsOf(std::size_t app) const {
    std::vector<std::int64_t> out;
    for (auto number : zOrder) {
        auto& w = windows.at(number);
        if (w.app == app && !w.closed) out.push_back(number);
    }
    return out;
}

std::optional<std::int64_t> DesktopModel::mainWindowOf(std::size_t app) const {
    for (auto number : windowsOf(app))
        if (!windows.at(number).minimized) return number;
    return std::nullopt;
}

std::optional<std::int64_t> DesktopModel::windowOfNode(std::uint64_t node) const {
    for (auto& [number, w] : windows)
        if (w.axNode == node) return number;
    return std::nullopt;
}

void DesktopModel::raise(const std::vector<std::int64_t>& numbers) {
    Lock lock(mutex);
    std::vector<std::int64_t> front;
    for (auto number : zOrder)
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) front.push_back(number);
    std::erase_if(zOrder, [&](std::int64_t n) { return std::find(front.begin(), front.end(), n) != front.end(); });
    zOrder.insert(zOrder.begin(), front.begin(), front.end());
}

std::optional<platform::Pid> DesktopModel::deliverToApp(const platform::RawEvent& event, const std::u16string& unicode, bool synthetic) {
    using namespace platform::EventType;
    if (event.type == keyDown || event.type == keyUp || event.type == flagsChanged) {
        if (!frontmost) return std::nullopt;
        auto& app = *apps[*frontmost];
        AppKeyEvent key{event.type, static_cast<std::uint16_t>(event.keyCode), event.flags, {}, synthetic};
        if (event.type != flagsChanged) {
            if (!unicode.empty())
                key.characters = text::toUtf8(unicode);
            else if (auto c = layout->character(key.keyCode, event.flags))
                key.characters = *c;
        }
        app.keys.push_back(key);
        if (ownWindows && ownWindows->isProgram(*frontmost))
            ownWindows->deliver({key.type, key.keyCode, key.flags, key.characters, event.location}, std::nullopt);
        if (event.type == keyDown) {
            const auto paste = layout->clipboardChords().paste;
            if ((event.flags & chordFlags) == paste.modifierFlags && layout->keyNameForCode(key.keyCode) == paste.keyName) {
                if (auto text = pasteboard->string()) app.pastedTexts.push_back(*text);
            } else if ((event.flags & (commandFlag | controlFlag)) == 0) {
                bool printable = !key.characters.empty() &&
                                 std::none_of(key.characters.begin(), key.characters.end(),
                                              [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
                if (printable) app.typedText += key.characters;
            }
        }
        return app.pid;
    }
    if (!platform::isMouseButtonEvent(event.type)) return std::nullopt;

    std::optional<std::size_t> owner;
    std::optional<std::int64_t> window;
    platform::AXElement element;
    {
        Lock lock(mutex);
        if (auto hit = ax->hitTest(event.location, std::nullopt)) {
            element = *hit;
            owner = ax->appOf(*hit);
        }
        for (auto number : zOrder) {
            auto& w = windows.at(number);
            if (isWindowVisible(w) && w.frame.contains(event.location)) {
                window = number;
                if (!owner) owner = w.app;
                break;
            }
        }
    }
    if (!owner) return std::nullopt;
    auto& app = *apps[*owner];
    app.clicks.push_back({event.type, event.location, element, event.buttonNumber, event.clickState, synthetic});
    if (platform::isMouseDownEvent(event.type)) {
        // A click on another app's window brings that app forward, and the window in front of its others.
        if (frontmost != owner && app.policy != platform::ActivationPolicy::prohibited) workspace->completeActivation(*owner);
        if (window && windows.at(*window).app == *owner) {
            auto before = mainWindowOf(*owner);
            raise({*window});
            ax->noteMainWindowMayHaveChanged(*owner, before);
        }
    } else if (element) {
        ax->fireReactions(element, "click");
    }
    if (ownWindows && window && ownWindows->isProgram(*owner))
        ownWindows->deliver({event.type, 0, event.flags, {}, event.location}, *window);
    return app.pid;
}

} // namespace quillory::sim
