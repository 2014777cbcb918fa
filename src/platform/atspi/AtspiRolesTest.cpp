#include "platform/atspi/AtspiRoles.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

namespace quillory::atspi {

TEST(AtspiRoles, mapsTheToolkitRolesOntoTheRolesThePartsKnow) {
    struct Case {
        AtspiRole role;
        bool multiLine;
        std::string_view expected;
    };
    const Case cases[] = {
        {ATSPI_ROLE_TOGGLE_BUTTON, false, "AXButton"},   {ATSPI_ROLE_PAGE_TAB, false, "AXRadioButton"},
        {ATSPI_ROLE_TEXT, false, "AXTextField"},         {ATSPI_ROLE_TEXT, true, "AXTextArea"},
        {ATSPI_ROLE_ENTRY, true, "AXTextField"},         {ATSPI_ROLE_LABEL, false, "AXStaticText"},
        {ATSPI_ROLE_LIST_BOX, false, "AXList"},          {ATSPI_ROLE_TREE_TABLE, false, "AXOutline"},
        {ATSPI_ROLE_TABLE, false, "AXTable"},            {ATSPI_ROLE_LIST_ITEM, false, "AXRow"},
        {ATSPI_ROLE_CHECK_MENU_ITEM, false, "AXMenuItem"}, {ATSPI_ROLE_DIALOG, false, "AXWindow"},
        {ATSPI_ROLE_FILLER, false, "AXGroup"},           {ATSPI_ROLE_DOCUMENT_WEB, false, "AXWebArea"},
        {ATSPI_ROLE_HEADING, false, "AXUnknown"},        {ATSPI_ROLE_INVALID, false, "AXUnknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(axRole(c.role, c.multiLine), c.expected) << c.role;
}

TEST(AtspiRoles, textTakesItsTitleFromItsLabelAndStaticTextHasNone) {
    EXPECT_EQ(titleSource("AXTextField"), TitleSource::labelledBy);
    EXPECT_EQ(titleSource("AXStaticText"), TitleSource::none);
    EXPECT_EQ(titleSource("AXButton"), TitleSource::name);
}

} // namespace quillory::atspi
