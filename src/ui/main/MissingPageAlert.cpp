#include "ui/main/MissingPageAlert.h"

namespace quillory {

platform::AlertSpec missingPageAlert(const Localizer& localizer, MissingPage page) {
    const bool gallery = page == MissingPage::exampleGallery;
    return {.messageText = gallery ? localizer.text("There is no example gallery in this build", "")
                                   : localizer.text("There is no such page in this build", ""),
            .informativeText = localizer.text("This build of Quillory comes without the maker's web site, so the link "
                                              "has no page to open.",
                                              ""),
            .buttons = {localizer.text("OK", "")},
            .style = platform::AlertStyle::informational};
}

} // namespace quillory
