#include "app/AboutView.h"

#include "platform/Images.h"

#include <boost/url/parse.hpp>

namespace quillory {

namespace {

using platform::ViewKind;
using platform::ViewNode;

ViewNode text(std::string id, std::string value, double size, platform::ColorName colour) {
    ViewNode node{.kind = ViewKind::text, .id = std::move(id)};
    node.attrs.text = std::move(value);
    node.attrs.font = platform::FontSpec{AboutView::face, size};
    node.attrs.foreground = std::move(colour);
    return node;
}

ViewNode spacer() { return {.kind = ViewKind::spacer}; }

} // namespace

platform::ViewNode AboutView::render() const {
    auto link = [this](std::string id, const Link& target) {
        ViewNode button{.kind = ViewKind::button, .id = std::move(id)};
        button.attrs.text = target.title;
        button.attrs.buttonStyle = platform::ButtonStyle::plain;
        button.attrs.font = platform::FontSpec{face, smallSize};
        button.attrs.foreground = "brandText";
        button.on.tap = [&workspace = workspace, address = target.address, missing = showMissingPage] {
            if (auto url = boost::urls::parse_uri(address))
                workspace.openUrl(platform::Url(*url));
            else if (missing)
                missing();
        };
        return button;
    };

    ViewNode icon{.kind = ViewKind::image, .id = "appIcon"};
    // The file when the bundle has one, so every toolkit finds it; the asset name otherwise.
    icon.attrs.image = platform::namedImageFile(bundle, "AppIcon").value_or("AppIcon");
    icon.attrs.frame.width = iconSide;
    icon.attrs.frame.height = iconSide;

    ViewNode dot{.kind = ViewKind::zstack, .id = "linkSeparator"};
    dot.attrs.frame.width = 4;
    dot.attrs.frame.height = 4;
    dot.attrs.cornerRadius = 2;
    dot.attrs.background = "tertiaryText";

    ViewNode linkRow{.kind = ViewKind::hstack, .id = "links"};
    linkRow.attrs.spacing = 8;
    linkRow.children = {link("eula", links.eula), std::move(dot), link("privacyPolicy", links.privacyPolicy)};

    ViewNode details{.kind = ViewKind::vstack, .id = "details"};
    details.attrs.alignment = platform::Alignment::leading;
    // The spacers share what is left of the window's 200 points; the rows themselves sit close.
    details.attrs.padding = platform::EdgeInsets::all(12);
    details.children = {
        text("name", localizer.text("Quillory", "The application's name in the About window"), nameSize, "primaryText"),
        text("version",
             localizer.text("Version ", "Before the version number in the About window") +
                 bundle.infoString("CFBundleShortVersionString").value_or(""),
             versionSize, "secondaryText"),
        spacer(),
        text("copyright", bundle.infoString("NSHumanReadableCopyright").value_or(""), smallSize, "secondaryText"),
        spacer(),
        std::move(linkRow),
        link("serverLicence", links.serverLicence),
    };

    ViewNode root{.kind = ViewKind::hstack, .id = "about"};
    root.attrs.spacing = 8;
    root.attrs.frame.maxWidth = platform::Frame::infinity;
    root.attrs.frame.maxHeight = platform::Frame::infinity;
    root.children = {std::move(icon), std::move(details)};
    return root;
}

} // namespace quillory
