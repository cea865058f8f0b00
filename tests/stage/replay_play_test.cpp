// Replays in stage play: every attempt records the input of its frames and
// pushes the one before to the previous replay; a replay loaded plays its
// own input with its own seed and, when the input runs out, starts again
// from its file; a play that begins forgets both attempts.
#include <gtest/gtest.h>

#include <string>

#include "app/input_state.h"
#include "app/requests.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/testing.h"
#include "project/database.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/scene_fixture.h"
#include "stage/stage_setup.h"
#include "support/sent_messages.h"

namespace {

class ReplayPlayTest : public stagetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        plat::testing::UseVirtualTime(5000);
        MakeStage(30, 15, 2, 10);
        for (int x = 0; x < 30; ++x) AddBlock(x, 11, 1);
        for (cPltBlock& b : g_Stage.m_vBlock) b.m_cHit = 1;
        g_StageSettings.MakeSettingsCopyOf(g_Stage);
        g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
        g_SceneMgr.m_nTitleCmd = 3;
        g_SceneMgr.m_nPlayMode = kModeSingle;
    }
    void TearDown() override {
        plat::testing::UseRealTime();
        SceneTest::TearDown();
    }
    // One frame of play with these words on player 0's input.
    void Frame(int16_t dir, int16_t button) {
        cInputState& input = g_InputStates.At(0);
        input.m_sDir = dir;
        input.m_sButton = button;
        scene.StatePlay();
    }
    void Start(int loadStage) {
        scene.SetStage(loadStage, 1);
        scene.m_nState = cGameScene::kStatePlay;
    }
    // An attempt of `frames` frames walking right, saved and loaded as the
    // replay to play.
    void LoadReplayOf(int frames) {
        Start(0);
        for (int i = 0; i < frames; ++i) Frame(kDirRight, 0);
        ASSERT_EQ(SaveChosenReplay(0, "short.rpl4_901"), 1);
        g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
        g_SceneMgr.m_nPlayMode = kModeReplay;
        ASSERT_EQ(LoadChosenReplay("short.rpl4_901"), 1);
    }
    // A frame of the program, with Space opening the pause menu as in the
    // bundled game: the keys polled, then the scene's state. With
    // `space`, Space was pressed and let go since the frame before.
    void ProgramFrame(bool space = false) {
        g_SystemData.Set(kSysPauseKeyAllowed, 1);
        if (space) {
            plat::SetKeyDown(plat::kVkSpace, true);
            plat::SetKeyDown(plat::kVkSpace, false);
        }
        plat::BeginInputFrame();
        scene.Frame();
    }
    // A frame of the open pause menu deciding on the row it stands on.
    void DecideInMenu() {
        cInputState& input = g_InputStates.At(0);
        input.m_nButtonLatch = 0;
        input.m_sDir = 0;
        input.m_sButton = kButtonDecide;
        ProgramFrame();
    }
    struct KeysUp {
        ~KeysUp() {
            plat::ClearKeys();
            plat::BeginInputFrame();
        }
    };
};

}  // namespace

TEST_F(ReplayPlayTest, EachAttemptRecordsItsFramesAndTheOneBeforeBecomesThePrevious) {
    Start(0);
    const int firstSeed = scene.m_nSeed;
    EXPECT_EQ(firstSeed, 5000);
    EXPECT_EQ(g_ReplayInput.m_nSeed, firstSeed);
    Frame(kDirRight, 0);
    Frame(kDirRight, 0);
    Frame(0, 1);
    EXPECT_EQ(g_ReplayInput.m_vDirValue, (cVector<int16_t>{kDirRight, 0}));
    EXPECT_EQ(g_ReplayInput.m_vDirCount, (cVector<int32_t>{2, 1}));
    EXPECT_EQ(g_ReplayInput.m_vButtonCount, (cVector<int32_t>{2, 1}));

    // A retry: the attempt and the play record it began with move back one.
    g_PlayData.m_nTotalScore = 70;
    plat::testing::AdvanceTime(30);
    Start(1);
    EXPECT_EQ(scene.m_nSeed, 5030);
    EXPECT_EQ(g_ReplayInputPrev.m_nSeed, firstSeed);
    EXPECT_EQ(g_ReplayInputPrev.m_vDirCount, (cVector<int32_t>{2, 1}));
    EXPECT_TRUE(g_ReplayInput.Empty());
    EXPECT_EQ(g_ReplayInput.m_nSeed, 5030);
    EXPECT_EQ(g_PlayDataStart.m_nTotalScore, 70);
    EXPECT_EQ(g_PlayDataPrev.m_nTotalScore, 0);

    // A project that records no replays leaves both alone.
    g_SystemData.Set(kSysReplayRecording, 0);
    Frame(kDirLeft, 0);
    Start(1);
    EXPECT_TRUE(g_ReplayInput.Empty());
    EXPECT_EQ(g_ReplayInputPrev.m_nSeed, firstSeed);

    // A play that begins has no attempt to save yet.
    g_SystemData.Set(kSysReplayRecording, 1);
    g_ReplayInput.Record(1, 1);
    scene.ResetStageCounters();
    EXPECT_TRUE(g_ReplayInput.Empty());
    EXPECT_TRUE(g_ReplayInputPrev.Empty());
}

TEST_F(ReplayPlayTest, AReplayPlaysItsOwnInputAndSeedAndStartsAgainFromItsFileWhenItEnds) {
    Start(0);
    const int recordedSeed = scene.m_nSeed;
    const int recordedRandom = plat::Rand();
    Frame(kDirRight, 0);
    Frame(kDirRight, 2);
    Frame(kDirLeft, 2);
    const double recordedX = g_Heroes.At(0).m_dX;
    ASSERT_EQ(SaveChosenReplay(0, "attempt.rpl4_901"), 1);

    plat::testing::AdvanceTime(500);
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    g_SceneMgr.m_nPlayMode = kModeReplay;
    ASSERT_EQ(LoadChosenReplay("attempt.rpl4_901"), 1);
    g_ReplayInputPrev.Record(3, 3);
    scene.ResetStageCounters();  // a replay keeps what it plays
    EXPECT_FALSE(g_ReplayInput.Empty());
    EXPECT_FALSE(g_ReplayInputPrev.Empty());
    Start(0);
    EXPECT_EQ(scene.m_nSeed, recordedSeed);
    EXPECT_EQ(g_ReplayInputPrev.m_vDirValue, (cVector<int16_t>{3}));  // nothing moves back
    EXPECT_EQ(plat::Rand(), recordedRandom);  // the random sequence of the recorded attempt

    // The keyboard is not heard; the recorded words are.
    Frame(0, 0);
    EXPECT_EQ(g_InputStates.At(0).m_sDir, kDirRight);
    Frame(0, 0);
    EXPECT_EQ(g_InputStates.At(0).m_sButton, 2);
    Frame(0, 0);
    EXPECT_EQ(g_InputStates.At(0).m_sDir, kDirLeft);
    EXPECT_EQ(g_Heroes.At(0).m_dX, recordedX);
    EXPECT_EQ(g_ReplayInput.m_vDirCount, (cVector<int32_t>{2, 1}));  // playing records nothing

    // Past its input the replay starts again: the stage as the file holds
    // it, the input from its first frame.
    g_Stage.m_nTimeLimit = 1;
    g_StageSettings.m_nTimeLimit = 1;
    Frame(kDirLeft, 0);
    EXPECT_EQ(scene.m_nState, cGameScene::kStateStart);
    EXPECT_NE(g_Stage.m_nTimeLimit, 1);
    EXPECT_EQ(g_ReplayInput.m_nDirIndex, 0);
    EXPECT_EQ(scene.m_nSeed, recordedSeed);
    scene.m_nState = cGameScene::kStatePlay;
    Frame(0, 0);
    EXPECT_EQ(g_InputStates.At(0).m_sDir, kDirRight);
}

// A replay plays its attempt with the lives the attempt began with, from
// its first pass as on each after it: a story's third attempt, with no
// life left beside the one in play, shows 0, not the two a new play of
// three lives would have.
TEST_F(ReplayPlayTest, AReplayPlaysWithTheLivesItsAttemptBeganWith) {
    g_SceneMgr.m_nTitleCmd = 0;
    g_SceneMgr.m_nPlayMode = kModeStory;
    g_PlayData.m_nStartLives = 3;
    g_PlayData.m_nLives = 0;
    Start(1);
    Frame(kDirRight, 0);
    ASSERT_EQ(SaveChosenReplay(0, "attempt.rpl4_901"), 1);
    ASSERT_EQ(g_PlayDataStart.m_nLives, 0);

    // Chosen on the title and begun as the stage scene begins a play.
    g_PlayData.m_nLives = 5;
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    g_SceneMgr.m_nPlayMode = kModeReplay;
    ASSERT_EQ(LoadChosenReplay("attempt.rpl4_901"), 1);
    scene.ResetStageCounters();
    scene.UseLife(g_PlayData);
    Start(0);
    EXPECT_EQ(g_PlayData.m_nLives, 0);
    Frame(0, 0);
    Frame(0, 0);  // past its input: the next pass
    ASSERT_EQ(scene.m_nState, cGameScene::kStateStart);
    EXPECT_EQ(g_PlayData.m_nLives, 0);
}

// A replay's record names the music that played before its attempt: the
// stage's own on a retry. Played from the title, where no stage music
// plays, the replay still asks for it.
TEST_F(ReplayPlayTest, AReplayAsksForItsStagesMusicWhateverItsRecordNames) {
    g_Database.m_vBgm.resize(4);
    g_Stage.m_nBgm = 3;
    g_Stage.m_bKeepBgm = 1;
    g_StageSettings.MakeSettingsCopyOf(g_Stage);
    g_PlayData.m_nStageBgm = 3;
    Start(0);
    Frame(kDirRight, 0);
    ASSERT_EQ(SaveChosenReplay(0, "attempt.rpl4_901"), 1);
    ASSERT_EQ(g_PlayDataStart.m_nStageBgm, 3);

    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    g_SceneMgr.m_nPlayMode = kModeReplay;
    ASSERT_EQ(LoadChosenReplay("attempt.rpl4_901"), 1);
    g_PlayData.m_nStageBgm = 0;  // the new stage scene's
    orvtest::g_Sent.clear();
    Start(1);
    EXPECT_EQ(orvtest::SentParams(WM_REQ_BGM), std::vector<uintptr_t>{4});
}

// A replay of a frame or three starts again every few frames and holds its
// first picture for most of them: Space tapped at any moment of it, the
// hold included, opens the pause menu in that frame. つづける goes back to
// the moment it came from, and しゅうりょう leaves for the title.
TEST_F(ReplayPlayTest, SpaceAtEveryMomentOfAShortReplayOpensThePauseMenu) {
    KeysUp keysUp;
    for (int frames : {1, 3}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        g_SceneMgr.m_nTitleCmd = 3;
        g_SceneMgr.m_nPlayMode = kModeSingle;
        LoadReplayOf(frames);
        Start(1);
        scene.m_nState = cGameScene::kStateStart;
        int holds = 0, plays = 0, restarts = 0;
        // More moments than a pass has frames: the hold of the next pass
        // and the restart between them are among them.
        for (int moment = 0; moment < 120; ++moment) {
            const int state = scene.m_nState;
            const int banner = scene.m_nBanner;
            ProgramFrame(true);
            ASSERT_EQ(scene.m_nState, cGameScene::kStatePause) << "moment " << moment << " in state " << state;
            EXPECT_EQ(scene.m_nBanner, banner) << "the hold waits while the menu is open";
            (state == cGameScene::kStateStart ? holds : plays)++;
            DecideInMenu();  // つづける, where the cursor starts
            ASSERT_EQ(scene.m_nState, state);
            // The press was taken once: the next frame plays on.
            ProgramFrame();
            ASSERT_NE(scene.m_nState, cGameScene::kStatePause) << "moment " << moment;
            if (state == cGameScene::kStatePlay && scene.m_nState == cGameScene::kStateStart) ++restarts;
        }
        EXPECT_GE(holds, 80);
        EXPECT_GE(plays, frames + 1);
        EXPECT_GE(restarts, 1);

        ProgramFrame(true);
        ASSERT_EQ(scene.m_nState, cGameScene::kStatePause);
        ProgramFrame();  // the menu shown, the cursor on つづける
        g_CursorStack.Current().row = 0;  // しゅうりょう: replay shows no world map row
        DecideInMenu();
        EXPECT_EQ(scene.m_nState, cGameScene::kStateLeave);
        EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneTitle);
    }
}

// Where a replay's state cannot open the menu (the clear that goes on by
// itself), Space is kept for the hold of the next pass; Space in the open
// menu is kept for nothing.
TEST_F(ReplayPlayTest, SpaceInAReplayIsKeptUntilAMenuCanOpenAndNoLonger) {
    KeysUp keysUp;
    LoadReplayOf(2);
    Start(1);
    g_Stage.m_bAutoEnd = 1;
    scene.m_nState = cGameScene::kStateStageEnd;
    ProgramFrame(true);
    EXPECT_EQ(scene.m_nState, cGameScene::kStateStageEnd);
    scene.m_nState = cGameScene::kStateStart;  // the next pass
    ProgramFrame();
    ASSERT_EQ(scene.m_nState, cGameScene::kStatePause);

    ProgramFrame(true);
    EXPECT_EQ(scene.m_nState, cGameScene::kStatePause);
    DecideInMenu();
    ASSERT_EQ(scene.m_nState, cGameScene::kStateStart);
    ProgramFrame();
    EXPECT_EQ(scene.m_nState, cGameScene::kStateStart);

    // Outside a replay the start banner holds the pause key off, as ever,
    // and keeps no press for later.
    g_SceneMgr.m_nTitleCmd = 3;
    g_SceneMgr.m_nPlayMode = kModeSingle;
    g_Stage.m_bBannerA = 1;
    g_Stage.m_bBannerB = 0;
    scene.m_nBanner = 77;
    ProgramFrame(true);
    EXPECT_EQ(scene.m_nState, cGameScene::kStateStart);
    ProgramFrame();
    ProgramFrame();
    EXPECT_EQ(scene.m_nState, cGameScene::kStatePlay);
    ProgramFrame();
    EXPECT_EQ(scene.m_nState, cGameScene::kStatePlay);
}
