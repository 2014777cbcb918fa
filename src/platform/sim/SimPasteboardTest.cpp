#include "platform/sim/SimPasteboard.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

TEST(SimPasteboard, onlyClearingStartsANewChange) {
    SimPasteboard board;
    board.clearContents();
    board.setString("a");
    board.writeItems({{{{"public.png", {1, 2}}}}});
    EXPECT_EQ(board.changeCount(), 1);
    EXPECT_EQ(board.itemTypes(), (std::vector<std::vector<std::string>>{{"public.utf8-plain-text"}, {"public.png"}}));
    board.copyAsUser("b");
    EXPECT_EQ(board.changeCount(), 2);
    EXPECT_EQ(board.string(), "b");
    EXPECT_EQ(board.itemTypes()->size(), 1u);
}

TEST(SimPasteboard, unreadableTypesAndTextFromOtherProcesses) {
    SimPasteboard board;
    board.writeItems({{{{"public.utf8-plain-text", {'o', 0xFF, 'k'}}, {"public.html", {'<'}}}}});
    EXPECT_EQ(board.string(), "o\xEF\xBF\xBDk"); // invalid UTF-8 arrives as U+FFFD
    board.plantUnreadableType(0, "public.html");
    EXPECT_EQ(board.data(0, "public.html"), std::nullopt);
    EXPECT_TRUE(board.data(0, "public.utf8-plain-text"));
    board.setUnreadable(true);
    EXPECT_EQ(board.itemTypes(), std::nullopt);
    board.setUnreadable(false);
    EXPECT_EQ(board.itemTypes()->at(0).size(), 2u); // absent is not the same as empty
}

} // namespace
} // namespace quillory::sim
