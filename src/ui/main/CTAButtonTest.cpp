#include "ui/main/CTAButton.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

platform::ViewNode label(std::string text) {
    platform::ViewNode node;
    node.kind = platform::ViewKind::text;
    node.attrs.text = std::move(text);
    return node;
}

TEST(CTAButton, HoverTurnsTheHoverLookOnAndOffAndATapActsOnce) {
    ManualRunLoop loop;
    int taps = 0;
    std::unique_ptr<platform::ViewHost> host;
    CTAButton button([&] { ++taps; }, false, label("Continue"), false, [&] { host->setNeedsRender(); });
    host = std::make_unique<platform::ViewHost>(loop, [&] { return button.render("cta"); });
    EXPECT_EQ(host->current().attrs.background, "brand");
    EXPECT_EQ(host->current().attrs.padding, (platform::EdgeInsets{6.5, 16, 6.5, 16}));
    ASSERT_EQ(host->current().children.size(), 1u);
    EXPECT_EQ(host->current().children[0].attrs.foreground, "white");
    platform::callHandler(host->current().on.hover, true);
    loop.runUntilIdle();
    EXPECT_EQ(host->current().attrs.background, "brandButtonHover");
    platform::callHandler(host->current().on.hover, false);
    loop.runUntilIdle();
    EXPECT_EQ(host->current().attrs.background, "brand");
    platform::callHandler(host->current().on.tap);
    EXPECT_EQ(taps, 1);

    const auto fat = FatCTAButton([] {}, true, label("Skip"));
    const auto node = fat.render("fat");
    EXPECT_EQ(node.attrs.padding, (platform::EdgeInsets{8, 24, 8, 24}));
    EXPECT_EQ(node.attrs.background, "secondaryButton");
    // A label given another colour still reads white on the fill.
    auto grey = label("Go back");
    grey.attrs.foreground = "secondaryText";
    EXPECT_EQ(FatCTAButton([] {}, true, grey).render("b").children[0].attrs.foreground, "white");
}

} // namespace
} // namespace quillory
