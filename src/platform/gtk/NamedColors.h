#pragma once

#include "core/Subscription.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::gtk {

// The program's named colours as one CSS provider on the screen, with a light and a dark set. A widget takes a
// colour through the classes "qy-fg-<name>" (text), "qy-bg-<name>" (background) and "qy-bd-<name>" (border), so switching the set
// recolours every widget at once. Main thread only.
class NamedColors {
public:
    struct Entry {
        std::string_view name;
        std::string_view light;
        std::string_view dark;
    };
    static const std::vector<Entry>& table();

    // Installs the provider on the default screen and follows GtkSettings' gtk-application-prefer-dark-theme.
    NamedColors();
    ~NamedColors();
    NamedColors(const NamedColors&) = delete;
    NamedColors& operator=(const NamedColors&) = delete;

    // For the theme listener: the desktop's colour scheme changed.
    void setDark(bool dark);
    bool isDark() const { return dark_; }

    // The colour of the current set; a "#rrggbb" text or a CSS colour name when it is not one of ours; none
    // when nothing matches.
    std::optional<GdkRGBA> resolve(std::string_view name) const;
    // Told after every switch of the set (widgets whose colours are drawn as text attributes redraw them).
    Subscription onChange(std::function<void()> observer);

    static std::string foregroundClass(std::string_view name) { return "qy-fg-" + std::string(name); }
    static std::string backgroundClass(std::string_view name) { return "qy-bg-" + std::string(name); }
    static std::string borderClass(std::string_view name) { return "qy-bd-" + std::string(name); }
    // The style sheet of one set.
    static std::string css(bool dark);

private:
    static void preferDarkChanged(GObject* settings, GParamSpec*, gpointer self);

    GtkCssProvider* provider_ = nullptr;
    GtkSettings* settings_ = nullptr;
    gulong handler_ = 0;
    bool dark_ = false;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> observers_;
    std::uint64_t nextObserver_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::gtk
