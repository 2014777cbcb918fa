#include "app/AboutViewWindowController.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::ViewKind;
using platform::ViewNode;

sim::SimBundleContents bundleWithCopyright(std::string copyright) {
    sim::SimBundleContents contents;
    contents.info = {{"CFBundleShortVersionString", std::string("2.4.1")},
                     {"CFBundleVersion", std::string("318")},
                     {"NSHumanReadableCopyright", std::move(copyright)}};
    contents.resources = {"AppIcon.svg"};
    return contents;
}

class AboutWindow : public ::testing::Test {
protected:
    AboutView view() { return AboutView{.bundle = bundle, .localizer = localizer, .workspace = desk.workspace()}; }

    sim::SimDesktop desk;
    sim::SimBundle bundle{bundleWithCopyright("Copyright © 2026 Quillory\nAll rights reserved.")};
    Localizer localizer;
    AboutViewWindowController controller{{desk.shell(), desk.loop()}, view()};
    sim::SimWindow& window() { return *desk.windows().window(controller.window()->windowNumber()); }
    const ViewNode& node(std::string_view id) {
        const ViewNode* found = controller.contentHost().find(id);
        EXPECT_NE(found, nullptr) << id;
        static const ViewNode none;
        return found ? *found : none;
    }
};

TEST_F(AboutWindow, showsNameShortVersionAndTheCopyrightVerbatimInTheirFontsAndColours) {
    struct Expected {
        const char* id;
        std::string text;
        double size;
        const char* colour;
    };
    for (const Expected& e : {Expected{"name", "Quillory", 32, "primaryText"},
                              Expected{"version", "Version 2.4.1", 18, "secondaryText"},
                              Expected{"copyright", "Copyright © 2026 Quillory\nAll rights reserved.", 12, "secondaryText"},
                              Expected{"eula", "EULA", 12, "brandText"},
                              Expected{"privacyPolicy", "Privacy Policy", 12, "brandText"},
                              Expected{"serverLicence", "Boost.Beast Licence", 12, "brandText"}}) {
        SCOPED_TRACE(e.id);
        const ViewNode& n = node(e.id);
        EXPECT_EQ(n.attrs.text, e.text);
        EXPECT_EQ(n.attrs.font, (platform::FontSpec{"Helvetica Neue", e.size}));
        EXPECT_EQ(n.attrs.foreground, e.colour);
    }
    // The copyright sits between the two spacers, the links below them.
    std::vector<ViewKind> kinds;
    for (const auto& child : node("details").children) kinds.push_back(child.kind);
    EXPECT_EQ(kinds, (std::vector{ViewKind::text, ViewKind::text, ViewKind::spacer, ViewKind::text, ViewKind::spacer,
                                  ViewKind::hstack, ViewKind::button}));
    EXPECT_EQ(node("details").attrs.alignment, platform::Alignment::leading);

    const ViewNode& icon = node("appIcon");
    EXPECT_EQ(icon.attrs.image, bundle.resourcesDir() / "AppIcon.svg");
    EXPECT_EQ(icon.attrs.frame.width, 118);
    EXPECT_EQ(icon.attrs.frame.height, 118);
    const ViewNode& dot = node("linkSeparator");
    EXPECT_EQ(dot.attrs.frame.width, 4);
    EXPECT_EQ(dot.attrs.background, "tertiaryText");
}

TEST_F(AboutWindow, theLicenceLinkOpensItsAddressAndTheMakersPagesSayThereIsNone) {
    desk.ui().show(controller.contentHost());
    for (const char* title : {"EULA", "Privacy Policy"}) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(desk.ui().tap(desk.ui().findText(controller.contentHost(), title)));
        const auto* sheet = desk.alerts().openSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->spec.messageText, "There is no such page in this build");
        EXPECT_EQ(sheet->spec.buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(sheet->sheetWindow, controller.window()->windowNumber());
        EXPECT_TRUE(desk.alerts().press("OK"));
        desk.loop().runUntilIdle();
    }
    EXPECT_TRUE(desk.ui().tap(desk.ui().findText(controller.contentHost(), "Boost.Beast Licence")));
    std::vector<std::string> opened;
    for (const auto& url : desk.workspace().openedUrls()) opened.push_back(url.url);
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.boost.org/LICENSE_1_0.txt"});
}

TEST_F(AboutWindow, aFixedUntitledWindowThatShowsAgainAsTheSameWindow) {
    EXPECT_FALSE(window().isVisible());
    const auto s = window().settings();
    EXPECT_EQ(s.contentRect.size, (Size{490, 200}));
    EXPECT_EQ(s.style, platform::style::titled | platform::style::closable | platform::style::fullSizeContentView);
    EXPECT_EQ(s.title, "");
    EXPECT_FALSE(s.titleVisible);
    EXPECT_TRUE(s.titlebarTransparent);
    EXPECT_TRUE(s.movableByBackground);

    const auto windowsBefore = desk.windows().all().size();
    for (int i = 0; i < 2; ++i) {
        controller.showWindow();
        controller.window()->center();
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(window().frame(), platform::centeredFrame(desk.screens().screens().front().visibleFrame, {490, 200}));
        controller.window()->close();
    }
    EXPECT_EQ(desk.windows().all().size(), windowsBefore);
}

} // namespace
} // namespace quillory
