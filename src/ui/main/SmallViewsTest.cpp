// The small shared views as the simulated user meets them: hover, appearing, overlays.

#include "core/ManualRunLoop.h"
#include "platform/sim/SimUi.h"
#include "ui/main/CheckedMenuItemContainerView.h"
#include "ui/main/DraggableTapHandler.h"
#include "ui/main/ThrobbingRecordIcon.h"
#include "ui/main/TooltipView.h"
#include "ui/main/WindowDragTransferringView.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

platform::ViewNode label(std::string text) {
    platform::ViewNode node{.kind = platform::ViewKind::text, .id = "label"};
    node.attrs.text = std::move(text);
    return node;
}

TEST(CheckedMenuItemContainerView, turnsItsCheckmarkWhiteWhileHoveredAndKeepsTheContentInPlaceUnchecked) {
    ManualRunLoop loop;
    sim::SimUi ui;
    bool checked = true;
    ViewState<bool> hovered(false);
    platform::ViewHost host(loop, [&] {
        return CheckedMenuItemContainerView{checked, [] { return label("in Notes"); }, hovered, "row"}.render();
    });
    hovered.onChange([&] { host.setNeedsRender(); });
    ui.show(host);

    EXPECT_EQ(ui.find(host, "row/checkmark").node()->attrs.foreground, "primaryText");
    EXPECT_EQ(ui.find(host, "row/checkmark").node()->attrs.padding.leading, -15);
    ASSERT_TRUE(ui.hover(ui.find(host, "row")));
    loop.runUntilIdle();
    EXPECT_EQ(ui.find(host, "row/checkmark").node()->attrs.foreground, "white");
    ASSERT_TRUE(ui.hover(ui.find(host, "row"), false));
    loop.runUntilIdle();
    EXPECT_EQ(ui.find(host, "row/checkmark").node()->attrs.foreground, "primaryText");

    checked = false;
    host.renderNow();
    EXPECT_FALSE(ui.find(host, "row/checkmark"));
    EXPECT_EQ(host.current().children.size(), 1u);
    EXPECT_EQ(host.current().children[0].attrs.text, "in Notes");
}

TEST(ThrobbingRecordIcon, growsAndFadesItsRingForeverOnceShownAndStartsAgainWhenShownAgain) {
    ManualRunLoop loop;
    sim::SimUi ui;
    ThrobbingRecordIcon icon;
    platform::ViewHost host(loop, [&] { return icon.render(); });
    icon.hasStartedAnimating.onChange([&] { host.setNeedsRender(); });
    ui.show(host);

    const auto* ring = ui.find(host, "throbbingRecordIcon/ring").node();
    EXPECT_EQ(ring->attrs.frame.width, 10);
    EXPECT_EQ(ring->attrs.opacity, 1);
    EXPECT_EQ(ring->attrs.background, "red");

    ASSERT_TRUE(ui.appear(ui.find(host, "throbbingRecordIcon")));
    loop.runUntilIdle();
    ring = ui.find(host, "throbbingRecordIcon/ring").node();
    EXPECT_EQ(ring->attrs.frame.width, 25);
    EXPECT_EQ(ring->attrs.opacity, 0);
    EXPECT_EQ(ring->attrs.animation, (platform::Animation{platform::AnimationCurve::easeInOut, 1.5, true}));
    EXPECT_EQ(ui.find(host, "throbbingRecordIcon/dot").node()->attrs.frame.width, 10) << "the dot stays still";

    ASSERT_TRUE(ui.disappear(ui.find(host, "throbbingRecordIcon")));
    loop.runUntilIdle();
    EXPECT_EQ(ui.find(host, "throbbingRecordIcon/ring").node()->attrs.opacity, 1);
}

TEST(SharedOverlays, wrapTheViewOrTakeTheRoomOfferedAndRunTheirActionOncePerClick) {
    ManualRunLoop loop;
    sim::SimUi ui;
    int taps = 0;
    platform::ViewHost host(loop, [&] {
        platform::ViewNode root{.kind = platform::ViewKind::zstack};
        root.children.push_back(withToolTip(label("New Macro"), "⌘N"));
        root.children.push_back(windowDragTransferringView("drag"));
        root.children.push_back(draggableTapHandler([&] { ++taps; }, "tap"));
        return root;
    });
    ui.show(host);

    const auto* tip = ui.find(host, "label/toolTip").node();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->kind, platform::ViewKind::tooltip);
    EXPECT_EQ(tip->attrs.tooltip, "⌘N");
    EXPECT_EQ(tip->children.at(0).attrs.text, "New Macro");
    EXPECT_EQ(ui.find(host, "drag").node()->kind, platform::ViewKind::windowDragArea);
    EXPECT_EQ(ui.find(host, "drag").node()->attrs.frame.maxHeight, platform::Frame::infinity);
    ASSERT_TRUE(ui.tap(ui.find(host, "tap")));
    EXPECT_EQ(taps, 1);
}

} // namespace
} // namespace quillory
