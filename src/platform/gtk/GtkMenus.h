#pragma once

#include "core/Queue.h"
#include "platform/Menus.h"
#include "platform/Types.h"
#include "platform/gtk/NativeWindow.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory::gtk {

// A key equivalent as a GTK accelerator.
struct Accelerator {
    guint keyval = 0;
    GdkModifierType modifiers{};
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// The accelerator of a key equivalent: a character (line feed is Return, backspace and delete are BackSpace, an
// upper-case letter adds Shift) or a key's name ("return", "f5", "comma"); Command is Super, Option is Alt.
// None for no key equivalent or one GTK has no key for.
std::optional<Accelerator> acceleratorFor(const platform::KeyEquivalent& key, std::uint64_t modifierMask);

// One of the program's windows by its window number; null when it has none of that number.
using WindowLookup = std::function<NativeWindow*(std::int64_t windowNumber)>;

// Menus as GtkMenus. A pop-up runs a nested main loop until it closes, tracking on the run loop meanwhile; the
// chosen item's handler runs after that, before popUp returns. Key equivalents are accelerators of the menu's
// own GtkAccelGroup, shown beside the titles; the main menu's group is attached to every top-level window of
// the program. The status item is an AppIndicator whose GtkMenu the indicator exports over D-Bus; its image is
// an SVG of the resources folder. Main thread only.
class GtkMenus final : public platform::Menus {
public:
    // `applicationId` names the status item on the bus; `resourcesDir` holds its images.
    GtkMenus(RunLoop& mainLoop, WindowLookup windows, platform::Path resourcesDir, std::string applicationId);
    ~GtkMenus() override;
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;

    void popUp(const platform::Menu& menu, std::optional<std::string> positioningItemId, Point location,
               platform::ViewRef view) override;
    void popUpContextMenu(const platform::Menu& menu, const platform::LocalEvent& event, platform::ViewRef view) override;
    void setMainMenu(platform::Menu menu) override;
    std::shared_ptr<platform::StatusItem> createStatusItem() override;

    // The menu widget of the pop-up now open; null when none is (for tests that look at it).
    GtkMenu* openPopUp() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where a status item of GtkMenus exports its menu on the session bus (com.canonical.dbusmenu); empty before
// it has a menu, or for another kind of status item.
std::string statusMenuObjectPath(const platform::StatusItem& item);
// The GtkMenu a status item of GtkMenus exports; null before it has a menu, or for another kind of status item.
GtkMenu* statusMenuWidget(const platform::StatusItem& item);

} // namespace quillory::gtk
