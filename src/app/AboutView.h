#pragma once

#include "core/Localizer.h"
#include "platform/Bundle.h"
#include "platform/ViewTree.h"
#include "platform/Workspace.h"

#include <string>

namespace quillory {

// The About window's content: the icon, the name, "Version " with the short version, the copyright exactly as the
// bundle gives it, and three links. Everything is read from the bundle at each render.
struct AboutView {
    struct Link {
        std::string title;
        std::string address;
    };
    struct Links {
        Link eula{"EULA", "https://quillory.com/eula"};
        Link privacyPolicy{"Privacy Policy", "https://quillory.com/privacy"};
        // The licence of the HTTP server library the browser endpoint is built on.
        Link serverLicence{"Boost.Beast Licence", "https://www.boost.org/LICENSE_1_0.txt"};
    };

    static constexpr double iconSide = 118;
    static constexpr const char* face = "Helvetica Neue";
    static constexpr double nameSize = 32, versionSize = 18, smallSize = 12;

    const platform::Bundle& bundle;
    const Localizer& localizer;
    platform::Workspace& workspace;
    Links links = {};

    platform::ViewNode render() const;
};

} // namespace quillory
