#pragma once

#include "platform/ViewTree.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::platform {

// One result of the search, opaque to the window: it hands the delegate back what the delegate gave it.
using QuickOpenItem = std::any;

// What the window asks of the program. Every call comes from the window's own event handling, on the main queue.
class QuickOpenDelegate {
public:
    virtual ~QuickOpenDelegate() = default;
    virtual std::vector<QuickOpenItem> matches(std::string_view query) = 0;
    // None for an item the window should leave out. Asked again for both rows whenever the selection moves:
    // `selected` rows lie on the selection colour.
    virtual std::optional<ViewNode> rowView(const QuickOpenItem& item, bool selected) = 0;
    // `modifierFlag`: the user chose with the window's own modifier held.
    virtual void itemChosen(const QuickOpenItem& item, bool modifierFlag) = 0;
    virtual void didClose() = 0;
};

struct QuickOpenOptions {
    std::string placeholder;
    EdgeInsets contentInsets;
    std::size_t resultCount = 5;
    double width = 500;
    double rowHeight = 56;
    double searchFieldHeight = 44;
};

// A search field over a list of results. Showing it lists the matches of the empty query; typing lists the
// matches of the field's text; the first row shown is selected, and the arrow keys move the selection; choosing a row (Return, a click) closes the window and then reports the item;
// Escape or the window losing the focus closes it.
class QuickOpenWindow {
public:
    virtual ~QuickOpenWindow() = default;
    virtual void show() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
};

class QuickOpenWindows {
public:
    virtual ~QuickOpenWindows() = default;
    // The delegate outlives the window.
    virtual std::shared_ptr<QuickOpenWindow> create(QuickOpenOptions options, QuickOpenDelegate& delegate) = 0;
};

} // namespace quillory::platform
