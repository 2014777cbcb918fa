#pragma once

#include "core/Localizer.h"
#include "platform/Alerts.h"

namespace quillory {

// Pages that live on the maker's web service, which this build has none of.
enum class MissingPage { makersPage, exampleGallery };

// The one small alert every link to such a page shows, so that none is silent and none opens a made-up address.
platform::AlertSpec missingPageAlert(const Localizer& localizer, MissingPage page = MissingPage::makersPage);

} // namespace quillory
