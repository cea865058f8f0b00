#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "app/input_state.h"
#include "frontend/menu.h"
#include "frontend/scene_mgr.h"
#include "platform/input.h"
#include "platform/testing.h"

namespace {

cVector<cCmd> Menu(std::initializer_list<int> enabled) {
    cVector<cCmd> menu;
    int i = 0;
    for (int e : enabled) menu.push_back(cCmd(e, std::string(static_cast<size_t>(++i), 'a')));
    return menu;
}

TEST(Menu, EnabledEntriesCountAndMapToTheirCommands) {
    const cVector<cCmd> menu = Menu({1, 0, 1, 0, 1});
    EXPECT_EQ(GetCmdCount(menu), 3);
    EXPECT_EQ(GetCmdNum(0, menu), 0u);
    EXPECT_EQ(GetCmdNum(1, menu), 2u);
    EXPECT_EQ(GetCmdNum(2, menu), 4u);
    EXPECT_EQ(GetCmdNum(3, menu), 0u);  // past the enabled entries
    EXPECT_EQ(GetCmdNum(-1, menu), 0u);
    // The widest enabled text has 5 characters: the window is 96 wide.
    EXPECT_EQ(CenterCmdWindowX(320, menu), 320 - 48);
    EXPECT_EQ(CenterCmdWindowX(320, Menu({0, 0})), 320);
}

TEST(Menu, GridCursorWrapsAtTheEdges) {
    cCursorStack stack;
    cInputState input;
    auto move = [&](int16_t dir) {
        input.m_sDir = dir;
        stack.MoveGrid(input, 100, 200, 10, 16, 1, 5);
        return stack.Current().row;
    };
    EXPECT_EQ(move(kDirUp), 4);
    EXPECT_EQ(stack.Current().y, 200 + 4 * 16);
    EXPECT_EQ(move(kDirDown), 0);
    EXPECT_EQ(move(kDirUp | kDirDown), 4);  // up wins
    EXPECT_EQ(move(kDirLeft), 4);           // one column: left stays at 0
    EXPECT_EQ(stack.Current().column, 0);
    EXPECT_EQ(stack.Current().x, 100);
}

TEST(Menu, ListCursorScrollsPagesAndStopsAtTheEnds) {
    // 99 entries, 10 shown, paging on; rows 16 pixels apart from y 160.
    cCursorStack stack;
    cInputState input;
    int top = 0;
    auto move = [&](int16_t dir) {
        input.m_sDir = dir;
        stack.MoveList(input, 1, top, 160, 16, 40, 10, 99, 1);
        return std::pair<int, int>(stack.Current().row, top);
    };
    using P = std::pair<int, int>;
    stack.Current().row = -1;
    EXPECT_EQ(move(0), P(0, 0));  // a row before the list is brought onto it
    EXPECT_EQ(move(kDirUp), P(0, 0));
    for (int i = 0; i < 9; ++i) move(kDirDown);
    EXPECT_EQ(move(0), P(9, 0));
    EXPECT_EQ(move(kDirDown), P(10, 1));
    EXPECT_EQ(stack.Current().y, 160 + 9 * 16);
    EXPECT_EQ(stack.Current().x, 40);
    const P pages[] = {{19, 10}, {28, 19}, {37, 28}, {46, 37}, {55, 46}, {64, 55}, {73, 64}, {82, 73}, {91, 82},
                       {98, 89}, {98, 89}};
    for (const P& page : pages) EXPECT_EQ(move(kDirRight), page);
    EXPECT_EQ(move(kDirDown), P(98, 89));  // the last entry stays the last
    EXPECT_EQ(move(kDirLeft), P(89, 80));
    top = 0;
    EXPECT_EQ(move(kDirLeft), P(0, 0));  // from the first page: the first entry
    // Column mode runs along x; a list shorter than its window never scrolls.
    stack.Reset();
    top = 0;
    input.m_sDir = kDirDown;
    for (int i = 0; i < 5; ++i) stack.MoveList(input, 0, top, 100, 32, 7, 10, 3, 0);
    EXPECT_EQ(stack.Current().column, 2);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(stack.Current().x, 100 + 2 * 32);
    EXPECT_EQ(stack.Current().y, 7);
}

// A menu read as the frame reads it: the keys polled, then the menu filter.
TEST(Menu, ATapMovesTheCursorOnceAndAHeldKeyRepeats) {
    unsetenv("ORV_INPUT_SCRIPT");
    plat::testing::ClearInputScript();
    plat::ClearKeys();
    cCursorStack stack;
    cVector<cInputState> inputs(1);
    inputs[0].SetRepeat(18, 6);
    cSceneMgr manager;
    auto frame = [&] {
        manager.PollInput(inputs);
        inputs[0].ApplyDirRepeat();
        stack.MoveGrid(inputs[0], 0, 0, 0, 16, 1, 100);
        return stack.Current().row;
    };
    frame();
    // Down and up between two frames, as a quick tap in a busy window.
    plat::SetKeyDown(plat::kVkDown, true);
    plat::SetKeyDown(plat::kVkDown, false);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 1);
    // Held for 40 frames: at once, then after 18 frames every 6.
    plat::SetKeyDown(plat::kVkDown, true);
    std::vector<int> moved;
    int row = 1;
    for (int f = 0; f < 40; ++f) {
        const int now = frame();
        if (now != row) moved.push_back(f);
        row = now;
    }
    plat::SetKeyDown(plat::kVkDown, false);
    EXPECT_EQ(moved, (std::vector<int>{0, 18, 24, 30, 36}));
}

TEST(Menu, CursorStackPushesAndPops) {
    cCursorStack stack;
    stack.Current().row = 3;
    stack.Pop(0);  // one cursor: nothing happens
    EXPECT_EQ(stack.Depth(), 1);
    EXPECT_EQ(stack.Current().row, 3);
    stack.Push(1);
    EXPECT_EQ(stack.Current().row, 3);
    stack.Current().row = 7;
    stack.Pop(1);
    EXPECT_EQ(stack.Current().row, 3);
    stack.Push(0);
    stack.Current().row = 7;
    stack.Pop(2);
    EXPECT_EQ(stack.Current().row, 7);
    stack.Push(0);
    stack.Pop(0);
    EXPECT_EQ(stack.Current().row, 0);
    stack.Push(0);
    stack.Reset();
    EXPECT_EQ(stack.Depth(), 1);
}

}  // namespace
