/*
 * Tests how the game scene spends lives, builds and answers its pause menu, behaves after a failed
 * enter, and resets its counters for a new play. Every test steers the scene through globals: the
 * start-stage-file flag, the scene manager, play data, system data and input states. Teardown
 * clears that flag and resets the program objects, so one test's settings never reach the next.
 */
#include <gtest/gtest.h>

#include "app/input_state.h"
#include "app/requests.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/scene_mgr.h"
#include "platform/messages.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "support/headless_layer.h"
#include "support/logged_test.h"

namespace {

class SceneTest : public orvtest::LoggedTest {
protected:
    void TearDown() override {
        g_bStartStageFile = 0;
        LoggedTest::TearDown();
        ResetProgramObjects();
    }
    // Drains every pending window message and counts only the close requests, so each call sees
    // just the closes posted since the previous one.
    int ClosesPosted() {
        int n = 0;
        plat::Message m;
        while (plat::PeekWindowMessage(window, m)) n += m.id == plat::kWmClose ? 1 : 0;
        return n;
    }
};

// A replay plays with the lives its record holds: it takes none.
TEST_F(SceneTest, UseLifeTakesALifeUnlessInfiniteAStartStageFileOrAReplay) {
    // Each case gives lives before, the two flags, the expected return and lives after: 3 lives
    // returns 1 and leaves 2, 0 or -2 returns 0 untouched, and 999999 returns 1 but stays as it
    // is.
    struct Case {
        int lives, startStageFile, titleCmd, result, after;
    } cases[] = {
        {3, 0, 0, 1, 2},           {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0},
        {-2, 0, 0, 0, -2},         {999999, 0, 0, 1, 999999},
        {3, 1, 0, 1, 3},           {3, 0, kTitleCmdReplay, 1, 3},
        {0, 0, kTitleCmdReplay, 1, 0},
    };
    // One scene serves all cases, so only the globals and the fresh play data differ between them.
    cGameScene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " " << c.startStageFile << " " << c.titleCmd);
        g_bStartStageFile = c.startStageFile;
        g_SceneMgr.m_nTitleCmd = c.titleCmd;
        cPlayData play;
        play.m_nLives = c.lives;
        EXPECT_EQ(scene.UseLife(play), c.result);
        EXPECT_EQ(play.m_nLives, c.after);
    }
}

// One frame of the pause menu with the cancel button: the entries are
// built, then the menu closes back into the saved state.
cVector<cCmd> PauseEntries(cGameScene& scene) {
    // The saved pair 2 and 5 differs from the current state, so the checks below prove the cancel
    // press restored exactly the saved state.
    scene.m_nState = 3;
    scene.m_nSubState = 0;
    scene.m_nSavedState = 2;
    scene.m_nSavedSubState = 5;
    cInputState& input = g_InputStates.At(0);
    input.m_nButtonLatch = 0;
    input.m_sButton = kButtonCancel;
    scene.StatePause();
    EXPECT_EQ(scene.m_nState, 2);
    EXPECT_EQ(scene.m_nSubState, 5);
    EXPECT_EQ(scene.m_bButtonHold, 1);
    return scene.m_vPauseMenu;
}

TEST_F(SceneTest, PauseMenuEntriesFollowThePlayMode) {
    struct Case {
        int mode, retrySwitch, mapSwitch, challengeSwitch, progress, cleared;
        int enabled[4];
    } cases[] = {
        {0, 1, 1, 0, 1, 0, {1, 1, 1, 1}},  // story, stage reached
        {0, 1, 1, 0, 0, 0, {1, 1, 0, 0}},  // story, stage not reached yet
        {0, 0, 1, 0, 1, 0, {1, 1, 0, 1}},  // story without the retry entry
        {1, 0, 0, 1, 0, 1, {1, 1, 1, 0}},  // challenge, cleared before
        {1, 0, 0, 1, 0, 0, {1, 1, 0, 0}},  // challenge, not cleared
        {2, 1, 1, 1, 1, 1, {1, 1, 1, 0}},  // stage file
        {3, 1, 1, 1, 1, 1, {1, 1, 1, 0}},  // replay: never the world map
    };
    for (const Case& c : cases) {
        // A reset per case keeps the previous case's switches and progress from leaking into this
        // menu.
        ResetProgramObjects();
        g_SceneMgr.m_nPlayMode = c.mode;
        g_SystemData.Set(kSysPauseEntryRule1, c.retrySwitch);
        g_SystemData.Set(kSysPauseEntryRule2, c.mapSwitch);
        g_SystemData.Set(kSysPauseEntryRule3, c.challengeSwitch);
        g_PlayData.m_nStageNo = 2;
        g_PlayData.m_vProgress[2] = c.progress;
        // Only result slot 1 gets the cleared value; in the challenge cases it alone decides the
        // third entry.
        g_PlayData.m_vResult.assign(4, cIntPair());
        g_PlayData.m_vResult[1].m_nFirst = c.cleared;
        cGameScene scene;
        const cVector<cCmd> menu = PauseEntries(scene);
        // The size is asserted before indexing, so a short menu stops the case instead of reading
        // past its end.
        ASSERT_EQ(menu.Size(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(menu[i].m_nEnabled, c.enabled[i]) << "mode " << c.mode << " entry " << i;
        // In every mode the second entry's text is system text 20.
        EXPECT_EQ(menu[1].m_strText, g_SystemData.m_vText.At(20));
    }
}

TEST_F(SceneTest, PauseMenuDecisions) {
    g_SceneMgr.m_nPlayMode = 0;
    g_SystemData.Set(kSysPauseEntryRule1, 0);
    g_SystemData.Set(kSysPauseEntryRule2, 1);
    g_PlayData.m_nStageNo = 0;
    cGameScene scene;
    cInputState& input = g_InputStates.At(0);
    // Each call puts the menu on a row, clears the direction so the cursor stays there, presses
    // decide once and runs a single pause frame.
    auto decide = [&](int row) {
        scene.m_nState = 3;
        scene.m_nSubState = 1;
        scene.m_nSavedState = 2;
        g_CursorStack.Current().row = row;
        input.m_nButtonLatch = 0;
        input.m_sDir = 0;
        input.m_sButton = kButtonDecide;
        scene.StatePause();
    };
    // Retry is hidden, so the third row is the world map.
    decide(2);
    EXPECT_EQ(scene.m_nState, 7);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneWorldMap);
    EXPECT_EQ(g_PlayData.m_bRetreat, 1);
    decide(1);
    EXPECT_EQ(scene.m_nState, 2);
    decide(0);
    EXPECT_EQ(scene.m_nState, 7);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneTitle);
    // In normal play the title entry only switches scenes and posts no close.
    EXPECT_EQ(ClosesPosted(), 0);
    // While a start stage file plays, the title entry closes the program.
    g_bStartStageFile = 1;
    // The next scene is preset so the check below shows the title entry leaves it unchanged while
    // it posts the close.
    g_SceneMgr.m_nNextScene = kSceneStage;
    decide(0);
    EXPECT_EQ(scene.m_nState, 7);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneStage);
    EXPECT_EQ(ClosesPosted(), 1);
}

// Runs once with no display and once with a headless layer; in both, entering fails on the first
// frame and posts one close.
TEST_F(SceneTest, AFailedEnterRunsNoStateAndLeavesTheScreenBlank) {
    for (bool display : {false, true}) {
        SCOPED_TRACE(display);
        // No display, or no picture files: the stage's pictures cannot be made.
        if (display) {
            ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
        }
        cGameScene scene;
        scene.Frame();
        EXPECT_EQ(scene.m_bEnterFailed, 1);
        EXPECT_EQ(scene.m_nState, 0);
        EXPECT_EQ(ClosesPosted(), 1);
        for (int i = 0; i < 3; ++i) {
            // The back buffer is filled with 5 before each frame, so the pixel check proves the
            // failed scene still paints over it rather than leaving the fill.
            if (display) DDFillSurface(&g_BackBufferSD, 5);
            scene.Frame();
        }
        EXPECT_EQ(scene.m_nState, 0);
        EXPECT_TRUE(g_Heroes.empty());
        if (display) {
            // Only the low 24 bits are compared, so the top byte of the read value does not
            // matter.
            EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, 320, 240) & 0xFFFFFFu, orvtest::LayerRgb(16));
            orvtest::StopHeadlessLayer();
        }
    }
}

// Even with a start stage file playing, the reset puts lives back to the start lives, zeroes the
// total score and start position, sets series 1, and clears scroll, banner and messages.
TEST_F(SceneTest, StageCountersStartAPlay) {
    g_PlayData.m_nStartLives = 4;
    g_PlayData.m_nLives = 1;
    g_PlayData.m_nTotalScore = 50;
    g_PlayData.m_bStartPos = 1;
    g_bStartStageFile = 1;
    cGameScene scene;
    scene.m_ScrollX.m_dPos = 100;
    scene.m_nBanner = 9;
    scene.m_lMessages.emplace_back(MessageParams{});
    scene.ResetStageCounters();
    EXPECT_EQ(g_PlayData.m_nLives, 4);
    EXPECT_EQ(g_PlayData.m_nTotalScore, 0);
    EXPECT_EQ(g_PlayData.m_bStartPos, 0);
    EXPECT_EQ(g_PlayData.m_nSeriesNo, 1);
    EXPECT_EQ(scene.m_ScrollX.m_dPos, 0);
    EXPECT_EQ(scene.m_nBanner, 0);
    EXPECT_TRUE(scene.m_lMessages.empty());
}

}  // namespace
