#pragma once

#include "core/Localizer.h"
#include "platform/Bundle.h"
#include "platform/ViewTree.h"
#include "platform/Workspace.h"

#include <functional>
#include <string>

namespace quillory {

// The About window's content: the icon, the name, "Version " with the short version, the copyright exactly as the
// bundle gives it, and three links. Everything is read from the bundle at each render.
struct AboutView {
    struct Link {
        std::string title;
        std::string address;
    };
    // An empty address is a page of the maker's web site, which this build has none of.
    struct Links {
        Link eula{"EULA", ""};
        Link privacyPolicy{"Privacy Policy", ""};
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
    // Pressing a link without an address; the window controller fills it in when none is given.
    std::function<void()> showMissingPage = {};

    platform::ViewNode render() const;
};

} // namespace quillory
