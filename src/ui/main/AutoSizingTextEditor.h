#pragma once

#include "core/Queue.h"
#include "platform/ViewTree.h"

#include <functional>
#include <memory>
#include <string>

namespace quillory {

// A multi-line text editor whose height follows its text: after each change, on the next turn of the main queue,
// it reports the height its lines take. Escape ends editing and goes no further. The text is read once, when the
// editor is made; afterwards the editor writes it.
class AutoSizingTextEditor {
public:
    struct Bindings {
        std::function<void(const std::string&)> setText;
        std::function<void(double)> setTextHeight;
        // Asks for the keyboard focus while true; the editor lowers it once it has the focus.
        std::function<bool()> shouldFocus;
        std::function<void(bool)> setShouldFocus;
        std::function<void()> onBecomeFirstResponder;
        std::function<void()> onResignFirstResponder;
    };

    AutoSizingTextEditor(Queue& mainQueue, std::string initialText, double lineHeight, Bindings bindings,
                         std::function<void()> setNeedsRender = {});
    ~AutoSizingTextEditor() { *alive_ = false; }
    AutoSizingTextEditor(const AutoSizingTextEditor&) = delete;
    AutoSizingTextEditor& operator=(const AutoSizingTextEditor&) = delete;

    const std::string& text() const { return text_; }
    bool isEditing() const { return editing_; }
    // The re-render of the declarative view: the height again, and the focus when asked for.
    void update();
    platform::ViewNode render(std::string id) const;

private:
    void updateHeight();
    void textChanged(const std::string& text);
    void beginEditing();
    void endEditing();

    Queue& queue_;
    std::string text_;
    double lineHeight_;
    Bindings bindings_;
    std::function<void()> setNeedsRender_;
    bool editing_ = false;
    bool focused_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
