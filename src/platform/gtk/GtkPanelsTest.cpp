#include "platform/gtk/GtkPanels.h"

#include <gtest/gtest.h>

namespace quillory::gtk {
namespace {

TEST(GtkPanels, aSavedNameGetsTheFirstAllowedTypeUnlessItHasOneOfThem) {
    struct Case {
        const char* chosen;
        std::vector<std::string> types;
        const char* path;
    };
    const Case cases[] = {
        {"/d/Report", {"quillory"}, "/d/Report.quillory"},
        {"/d/Report.quillory", {"quillory"}, "/d/Report.quillory"},
        {"/d/Report.txt", {"quillory"}, "/d/Report.txt.quillory"},
        {"/d/Report.zip", {"quillory", "zip"}, "/d/Report.zip"},
        {"/d/v1.2 notes", {"md"}, "/d/v1.2 notes.md"},
        {"/d/Report", {}, "/d/Report"},
    };
    for (const auto& c : cases) EXPECT_EQ(GtkPanels::withAllowedExtension(c.chosen, c.types), c.path) << c.chosen;
}

} // namespace
} // namespace quillory::gtk
