#include "platform/atspi/AtspiRoles.h"

#include <gtest/gtest.h>

namespace quillory::atspi {

TEST(AtspiRoles, mapsTheToolkitRolesOntoTheRolesThePartsKnow) {
    struct Case {
        Role role;
        bool multiLine;
        std::string_view expected;
    };
    const Case cases[] = {
        {Role::toggleButton, false, "AXButton"},   {Role::pageTab, false, "AXRadioButton"},
        {Role::text, false, "AXTextField"},         {Role::text, true, "AXTextArea"},
        {Role::entry, true, "AXTextField"},         {Role::label, false, "AXStaticText"},
        {Role::listBox, false, "AXList"},          {Role::treeTable, false, "AXOutline"},
        {Role::table, false, "AXTable"},            {Role::listItem, false, "AXRow"},
        {Role::checkMenuItem, false, "AXMenuItem"}, {Role::dialog, false, "AXWindow"},
        {Role::filler, false, "AXGroup"},           {Role::documentWeb, false, "AXWebArea"},
        {Role::heading, false, "AXUnknown"},        {Role::invalid, false, "AXUnknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(axRole(c.role, c.multiLine), c.expected) << int(c.role);
}

TEST(AtspiRoles, textTakesItsTitleFromItsLabelAndStaticTextHasNone) {
    EXPECT_EQ(titleSource("AXTextField"), TitleSource::labelledBy);
    EXPECT_EQ(titleSource("AXStaticText"), TitleSource::none);
    EXPECT_EQ(titleSource("AXButton"), TitleSource::name);
}

} // namespace quillory::atspi
