/*
 * Checks where error boxes appear: with a full-screen layer up, the layer's own box from the
 * GfxLink hook shows them; otherwise they go to the desktop dialog, which the platform test
 * transcript records. Debug boxes stay hidden while the debug log is off, and running out of
 * memory shows a box, writes the report log and posts a close to the main window.
 */
#include "core/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gfx_link.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> g_layerBoxes;
bool Yes() { return true; }
bool No() { return false; }
// Records "caption:text" and returns 1, which the test expects ErrorBox to pass back.
int LayerBox(const char* text, const char* caption, uint32_t) {
    g_layerBoxes.push_back(std::string(caption) + ":" + text);
    return 1;
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::testing::ClearDialogTranscript();
        g_layerBoxes.clear();
        // Starts the debug log switched off, which the debug-box test relies on.
        InitDebugLog(false, "EC_Game.txt");
    }
    // Clears the hooks so the layer box does not carry into later tests.
    void TearDown() override { GfxLink() = GfxHooks{}; }
};

}  // namespace

TEST_F(MessageBoxTest, FullScreenLayerShowsItsOwnBoxElseTheDesktopOne) {
    GfxLink().mesBox = LayerBox;
    GfxLink().fullScreenUp = No;
    EXPECT_EQ(ErrorPrintf("%d 件", 3), plat::kIdOk);
    GfxLink().fullScreenUp = Yes;
    EXPECT_EQ(ErrorBox("over the game"), 1);
    auto desk = plat::testing::DialogTranscript();
    ASSERT_EQ(desk.size(), 1u);
    EXPECT_EQ(desk[0].caption, "エラー");
    EXPECT_EQ(desk[0].text, "3 件");
    EXPECT_EQ(g_layerBoxes, (std::vector<std::string>{"エラー:over the game"}));
}

TEST_F(MessageBoxTest, DebugBoxesStayHiddenWhileTheDebugLogIsOff) {
    EXPECT_EQ(DebugErrorPrintf("x"), 0);
    EXPECT_TRUE(plat::testing::DialogTranscript().empty());
}

TEST_F(MessageBoxTest, OutOfMemoryTellsTheUserThenEndsTheProgram) {
    orvtest::ScopedTempFolder folder;
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    plat::WindowHandle w = plat::CreateMessageWindow();
    g_hMainWnd = w;
    g_bFatalClose = 0;
    OutOfMemoryExit();
    g_hMainWnd = plat::kNoWindow;
    auto boxes = plat::testing::DialogTranscript();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "メモリが不足しています！");
    EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), "メモリが不足しています！\n");
    plat::Message m;
    // The close waits in the window's queue.
    ASSERT_TRUE(plat::PeekWindowMessage(w, m));
    EXPECT_EQ(m.id, plat::kWmClose);
    EXPECT_EQ(g_bFatalClose, 1) << "the close asks nothing";
    g_bFatalClose = 0;
    plat::DestroyMessageWindow(w);
}
