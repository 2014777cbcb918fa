#include "ui/main/MacroDetailHeaderMoreButton.h"

#include "model/Keystroke.h"
#include "model/Localized.h"

namespace quillory {

namespace {

using Button = MacroDetailHeaderMoreButton;

platform::MenuItem separator() {
    platform::MenuItem item;
    item.separator = true;
    return item;
}

std::uint64_t flags(const ModifierSet& modifiers) { return eventFlagsWithoutDeviceBits(modifiers); }

} // namespace

platform::Menu Button::makeMenu() const {
    // The items hold a copy of the button, so a choice works even after the header drew a new one.
    const Button copy = *this;
    const auto entry = [&copy](std::string id, std::string title, MenuItemAction action) {
        platform::MenuItem item;
        item.id = std::move(id);
        item.title = std::move(title);
        item.representedObject = action;
        item.onSelect = [copy](const platform::MenuItem& chosen) { copy.handleMenuItem(chosen); };
        return item;
    };

    platform::Menu menu;
    menu.title = localized("More");
    auto repeat = entry("repeatMacro", localized("Repeat Macro..."), RepeatMacro{});
    repeat.key = "\n";
    repeat.modifierMask = flags({Modifier::alt, Modifier::command});
    menu.items.push_back(std::move(repeat));
    menu.items.push_back(separator());

    const auto addMenu = macroHeaderAddActionMenu(shortcutsToolInstalled && shortcutsToolInstalled());
    platform::MenuItem add;
    add.id = "addAction";
    add.title = localized(addMenu.entryTitle);
    add.submenuTitle = localized(addMenu.submenuTitle);
    for (const auto& kind : addMenu.items) {
        if (kind.separatorBefore) add.submenu.push_back(separator());
        add.submenu.push_back(entry("add-" + std::to_string(static_cast<int>(kind.type)), localized(kind.title), kind.type));
    }
    menu.items.push_back(std::move(add));

    platform::MenuItem options;
    options.id = "options";
    options.title = localized("Options");
    options.submenuTitle = localized("Options");
    options.submenuAutoenablesItems = false;
    auto resize = entry("resizeWindows", localized("Restores Original Window Size Before Coordinate Clicks"),
                        ToggleShouldResizeWindows{});
    resize.state = shouldResizeWindowsBeforeActions ? platform::CheckState::on : platform::CheckState::off;
    resize.enabled = static_cast<bool>(onChangeShouldResizeWindows);
    options.submenu.push_back(std::move(resize));
    auto convert = entry("convertAllClicks", localized("Uses Only Coordinate Clicks"),
                         ToggleShouldConvertAllClicksToCoordinate{});
    convert.state = shouldConvertAllClicksToCoordinate ? platform::CheckState::on : platform::CheckState::off;
    options.submenu.push_back(std::move(convert));
    menu.items.push_back(std::move(options));
    menu.items.push_back(separator());

    auto exportItem = entry("export", localized("Export Macro..."), Export{});
    exportItem.key = "e";
    exportItem.modifierMask = flags({Modifier::shift, Modifier::command});
    menu.items.push_back(std::move(exportItem));
    menu.items.push_back(entry("copyMacroURL", localized("Copy Macro URL"), CopyMacroURL{}));
    auto duplicate = entry("duplicateMacro", localized("Duplicate Macro"), DuplicateMacro{});
    duplicate.key = "d";
    duplicate.modifierMask = flags({Modifier::command});
    menu.items.push_back(std::move(duplicate));
    auto remove = entry("deleteMacro", localized("Delete Macro"), Delete{});
    remove.key = "\b";
    remove.modifierMask = flags({Modifier::shift, Modifier::command});
    menu.items.push_back(std::move(remove));
    return menu;
}

void Button::handleMenuItem(const platform::MenuItem& item) const {
    const auto* action = std::any_cast<MenuItemAction>(&item.representedObject);
    if (!action) return;
    const auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    // An option's new value: on exactly when its item shows no check mark.
    const bool newValue = item.state != platform::CheckState::on;
    std::visit(
        [&](const auto& chosen) {
            using T = std::decay_t<decltype(chosen)>;
            if constexpr (std::is_same_v<T, NewActionType>) {
                if (onAddAction) onAddAction(chosen);
            } else if constexpr (std::is_same_v<T, ToggleShouldResizeWindows>) {
                if (onChangeShouldResizeWindows) onChangeShouldResizeWindows(newValue);
            } else if constexpr (std::is_same_v<T, ToggleShouldConvertAllClicksToCoordinate>) {
                if (onChangeShouldConvertAllClicksToCoordinate) onChangeShouldConvertAllClicksToCoordinate(newValue);
            } else if constexpr (std::is_same_v<T, RepeatMacro>) {
                call(onRepeatMacro);
            } else if constexpr (std::is_same_v<T, Export>) {
                call(onExportMacro);
            } else if constexpr (std::is_same_v<T, CopyMacroURL>) {
                call(onCopyMacroURL);
            } else if constexpr (std::is_same_v<T, DuplicateMacro>) {
                call(onDuplicateMacro);
            } else {
                call(onDelete);
            }
        },
        *action);
}

void Button::showMenu(const ModifierSet& held, const platform::LocalEvent& event) const {
    if (!menus) return;
    if (held == ModifierSet{Modifier::control}) {
        menus->popUpContextMenu(makeMenu(), event, view);
    } else if (held.empty()) {
        menus->popUp(makeMenu(), std::nullopt, Point{0, height + 8}, view);
    }
}

void Button::showContextMenu(const platform::LocalEvent& event) const {
    if (menus) menus->popUpContextMenu(makeMenu(), event, view);
}

platform::ViewNode Button::render(bool isHovered) const {
    platform::ViewNode icon;
    icon.kind = platform::ViewKind::image;
    icon.id = "moreButtonIcon";
    icon.attrs.image = isHovered ? "MacroDetailHeaderMoreButtonIcon-hover" : "MacroDetailHeaderMoreButtonIcon";
    icon.attrs.padding.leading = 6;  // the icon sits 3 points right of the centre
    platform::ViewNode label;
    label.kind = platform::ViewKind::text;
    label.id = "moreButtonLabel";
    label.attrs.text = localized("More");
    label.attrs.font = platform::FontSpec{"Helvetica Neue", 12};
    label.attrs.foreground = isHovered ? "primaryText" : "secondaryText";

    platform::ViewNode button;
    button.kind = platform::ViewKind::button;
    button.id = "moreButton";
    button.attrs.buttonStyle = platform::ButtonStyle::plain;
    button.children.push_back(platform::ViewNode{platform::ViewKind::vstack, "", {}, {}, {std::move(icon), std::move(label)}, {}});
    const Button copy = *this;
    // A menu opens against the button pressed, a context menu where the pointer was.
    button.on.tap = [copy](const platform::TapEvent& at) {
        Button pressed = copy;
        if (at.view.nodeId) pressed.view = at.view;
        pressed.showMenu(pressed.input ? currentModifiers(*pressed.input) : ModifierSet{}, at.event);
    };
    button.on.secondaryTap = [copy](const platform::TapEvent& at) {
        Button pressed = copy;
        if (at.view.nodeId) pressed.view = at.view;
        pressed.showContextMenu(at.event);
    };
    button.on.hover = onHover;
    return button;
}

} // namespace quillory
