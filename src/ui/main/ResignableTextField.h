#pragma once

#include "core/Queue.h"
#include "platform/ViewTree.h"
#include "ui/main/Binding.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

namespace platform {
class Menus;
class Window;
} // namespace platform

// The three kinds of one-line field of the main window; each fixes its font, frame and tag.
enum class ResignableTextFieldStyle { macroTitle, editableAction, search };

// 1, 2 or 3: the search field is recognised by its tag 3.
int tag(ResignableTextFieldStyle style);
// Nobody can give the field another font.
platform::FontSpec font(ResignableTextFieldStyle style);

// A character range of the field's text (location, length).
struct TextRange {
    std::size_t location = 0, length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The main window's one-line text field: its owner can move the keyboard focus into it by setting `shouldFocus`
// (the request waits, ticking every 0.1 s, while the field is not in a window yet, and gives up after 5 s); Return
// ends the editing and commits, Escape reports a cancel and keeps editing; while the owner marks a date in the
// text, a right-click offers "Use current date".
struct ResignableTextField {
    Binding<std::string> text;
    std::optional<TextRange> highlightedDateRange;
    std::function<void()> onConvertFormattableDate;
    std::string placeholder;
    ResignableTextFieldStyle style = ResignableTextFieldStyle::macroTitle;
    platform::ColorName foregroundColor;
    std::function<void()> onCommit;
    std::function<void()> onCancel;
    Binding<bool> shouldFocus;

    // Where the field lives: its node id, the main loop, the window that shows it (none while it is not in one)
    // and the menus for its context menu.
    std::string id;
    RunLoop* runLoop = nullptr;
    std::function<std::shared_ptr<platform::Window>()> window;
    platform::Menus* menus = nullptr;

    static constexpr Duration focusRetryInterval = std::chrono::milliseconds(100);
    static constexpr int focusRetryLimit = 50;

    platform::ViewNode render() const;
};

// The field's per-node object: the latest render's field, the focus request's timer, and the editing state.
class ResignableTextFieldCoordinator final : public platform::RepresentableController {
public:
    explicit ResignableTextFieldCoordinator(ResignableTextField parent) : parent_(std::move(parent)) {}
    ~ResignableTextFieldCoordinator() override;

    const ResignableTextField& parent() const { return parent_; }
    bool isFocusTimerRunning() const { return isFocusTimerRunning_; }

    // Each render: the field of this render, and the focus request while it asks for the focus.
    void update(ResignableTextField parent);
    void dismantle();

    void textDidChange(const std::string& text);
    void textDidEndEditing();
    void insertNewline();
    void cancelOperation();
    void showContextMenu();
    void handleMenuItemSelect();

private:
    void runFocusRequest();
    void stopFocusTimer();

    ResignableTextField parent_;
    bool isFocusTimerRunning_ = false;
    Timer focusTimer_;
    int focusTicks_ = 0;
    bool resigning_ = false, endedWhileResigning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
