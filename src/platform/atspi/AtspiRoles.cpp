#include "platform/atspi/AtspiRoles.h"


namespace quillory::atspi {

std::string_view axRole(Role role, bool multiLine) {
    switch (role) {
    case Role::pushButton:
    case Role::toggleButton:
    // A column header is a button with its title, as on the system the program was written for.
    case Role::columnHeader:
    case Role::rowHeader:
    case Role::tableColumnHeader:
    case Role::tableRowHeader: return "AXButton";
    case Role::checkBox: return "AXCheckBox";
    case Role::radioButton:
    case Role::pageTab: return "AXRadioButton";
    case Role::text: return multiLine ? "AXTextArea" : "AXTextField";
    case Role::entry:
    case Role::passwordText: return "AXTextField";
    case Role::label:
    case Role::staticText: return "AXStaticText";
    case Role::link: return "AXLink";
    case Role::comboBox: return "AXPopUpButton";
    case Role::menuBar: return "AXMenuBar";
    case Role::menu: return "AXMenu";
    case Role::menuItem:
    case Role::checkMenuItem:
    case Role::radioMenuItem: return "AXMenuItem";
    case Role::list:
    case Role::listBox: return "AXList";
    case Role::tree:
    case Role::treeTable: return "AXOutline";
    case Role::table: return "AXTable";
    case Role::listItem:
    case Role::tableRow: return "AXRow";
    case Role::tableCell: return "AXCell";
    case Role::toolBar: return "AXToolbar";
    case Role::frame:
    case Role::dialog:
    case Role::window: return "AXWindow";
    case Role::application: return "AXApplication";
    case Role::scrollPane: return "AXScrollArea";
    case Role::panel:
    case Role::filler:
    case Role::section: return "AXGroup";
    case Role::image:
    case Role::icon: return "AXImage";
    case Role::slider: return "AXSlider";
    case Role::pageTabList: return "AXTabGroup";
    case Role::documentWeb: return "AXWebArea";
    default: return "AXUnknown";
    }
}

bool isWindowRole(Role role) {
    switch (role) {
    case Role::frame:
    case Role::dialog:
    case Role::window:
    case Role::alert:
    case Role::fileChooser:
    case Role::colorChooser:
    case Role::fontChooser: return true;
    default: return false;
    }
}

TitleSource titleSource(std::string_view role) {
    if (role == "AXStaticText") return TitleSource::none;
    if (role == "AXTextField" || role == "AXTextArea") return TitleSource::labelledBy;
    return TitleSource::name;
}

} // namespace quillory::atspi
