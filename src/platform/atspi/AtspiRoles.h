#pragma once

#include <cstdint>
#include <string_view>

namespace quillory::atspi {

// The numbers the AT-SPI protocol gives roles (Accessible.GetRole), the ones this tree tells apart.
enum class Role : std::uint32_t {
    invalid = 0,
    alert = 2,
    checkBox = 7,
    checkMenuItem = 8,
    colorChooser = 9,
    columnHeader = 10,
    comboBox = 11,
    dialog = 16,
    fileChooser = 19,
    filler = 20,
    fontChooser = 22,
    frame = 23,
    icon = 26,
    image = 27,
    label = 29,
    list = 31,
    listItem = 32,
    menu = 33,
    menuBar = 34,
    menuItem = 35,
    pageTab = 37,
    pageTabList = 38,
    panel = 39,
    passwordText = 40,
    progressBar = 42,
    pushButton = 43,
    radioButton = 44,
    radioMenuItem = 45,
    rowHeader = 47,
    scrollBar = 48,
    scrollPane = 49,
    slider = 51,
    spinButton = 52,
    table = 55,
    tableCell = 56,
    tableColumnHeader = 57,
    tableRowHeader = 58,
    tearoffMenuItem = 59,
    text = 61,
    toggleButton = 62,
    toolBar = 63,
    tree = 65,
    treeTable = 66,
    window = 69,
    application = 75,
    entry = 79,
    heading = 83,
    section = 85,
    tableRow = 90,
    treeItem = 91,
    link = 88,
    documentWeb = 95,
    listBox = 98,
    levelBar = 103,
    staticText = 116,
};

// State bits of Accessible.GetState (bit n of the set is word n / 32, bit n % 32).
enum class State : unsigned {
    active = 1,
    checked = 4,
    editable = 7,
    focusable = 11,
    focused = 12,
    iconified = 15,
    multiLine = 17,
    selected = 23,
    sensitive = 24,
    showing = 25,
};

// The role name the Parts know for an AT-SPI role; "AXUnknown" for roles with no counterpart. `multiLine`
// tells a text area from a text field.
std::string_view axRole(Role role, bool multiLine = false);

// Roles a toolkit gives its top-level windows: frames, dialogs, message boxes and the choosers.
bool isWindowRole(Role role);

// How a role answers "AXTitle": its accessible name, the name of the element it is labelled by, or nothing.
enum class TitleSource { name, labelledBy, none };
TitleSource titleSource(std::string_view axRole);

} // namespace quillory::atspi
