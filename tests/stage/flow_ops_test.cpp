// The commands that act on flows and on the course of the play (flow
// operations, stage clear, game wait, messages, get item) and the modal
// waits they hold the game in, on a small stage set up for play.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/requests.h"
#include "core/thread.h"
#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "frontend/play_data.h"
#include "frontend/scene_mgr.h"
#include "objects/hero.h"
#include "objects/stage_chara.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/flow.h"
#include "project/item_def.h"
#include "project/system_data.h"
#include "project/world_map.h"
#include "stage/game_scene.h"
#include "stage/scene_fixture.h"
#include "stage/stage_setup.h"
#include "support/flows.h"
#include "support/headless_layer.h"

namespace {

namespace pt = plat::testing;

// Scripted presses of this key end the key waits in the tests below.
constexpr int kVkDecide = 'Z';  // button 1 on the keyboard

// Each test starts with a 20 by 15 stage holding two charas, the scene in its play state,
// g_bActive set and the window thread running, so that modal waits can begin and draw frames.
class FlowOps : public stagetest::SceneTest {
protected:
    // Scripted input and key state are cleared first, so no press left by an earlier test can end
    // a wait here. g_StageSettings and g_HeroDef are copied after both charas are added, so the
    // copies include them.
    void SetUp() override {
        SceneTest::SetUp();
        g_bActive = 1;
        RunWindowThread();
        pt::ClearInputScript();
        plat::ClearKeys();
        MakeStage(20, 15, 2, 2);
        AddChara(6, 2);
        AddChara(8, 2);
        g_StageSettings = g_Stage;
        g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
        scene.SetStage(0, 1);
        scene.m_nState = cGameScene::kStatePlay;
    }
    // Input is cleared again and g_bActive dropped before the base teardown runs.
    void TearDown() override {
        pt::ClearInputScript();
        plat::ClearKeys();
        g_bActive = 0;
        SceneTest::TearDown();
    }
    static cStageChara& Chara(int i) { return g_Charas.At(i); }
    // Flows of the given flow groups (ids), each of two long commands,
    // built into the chara and started.
    static void GiveFlows(cChara& chara, const std::vector<int>& ids) {
        // Each command is kind 1 with a time of 100, so a started flow stays on its command while
        // the test inspects it. Both the definition's flows and the runs are cleared first, so a
        // second call replaces the chara's flows instead of adding to them.
        cVector<cFlow> flows;
        for (int id : ids) {
            cFlow f;
            f.m_cId = static_cast<int8_t>(id);
            for (int i = 0; i < 2; ++i) {
                cFlowCmd c;
                c.m_cKind = 1;
                c.m_sTime = 100;
                c.Normalize();
                f.m_vCmd.push_back(c);
            }
            flows.push_back(f);
        }
        chara.m_Def.m_vFlow.clear();
        chara.m_FlowRuns.clear();
        chara.BuildFlows(flows, 1, -1);
        for (cFlowRun& run : chara.m_FlowRuns) run.Start(chara);
    }
    // Runs the flow operation as flow `current` of the chara.
    int Operate(cChara& chara, int current, std::vector<int> params) {
        // The flow-operation command is kind 16. The scene's current chara and flow run are set
        // before the handler is called, so the operation acts as flow `current` of that chara.
        cFlowCmd cmd = orvtest::FlowCmd(16, std::move(params));
        cCmdRun run;
        run.m_pCmd = &cmd;
        scene.m_pCurChara = &chara;
        scene.m_pCurFlowRun = &chara.m_FlowRuns.At(current);
        return CmdFlowOperation(chara, run);
    }
    // Frame counts in the tests below are read from the platform layer, and Sounds counts the
    // sound-effect requests sent with number n.
    static int64_t FramesBegun() { return plat::FramesBegun().frames; }
    static int Sounds(int n) { return orvtest::SentCount(WM_REQ_SE, static_cast<uintptr_t>(n)); }
};

// ---------------------------------------------------------------------------
// Flow operations

TEST_F(FlowOps, StartingThisFlowRestartsItAndBreaksItsSubStep) {
    cStageChara& c = Chara(0);
    GiveFlows(c, {1, 2});
    cFlowRun& f = c.m_FlowRuns.At(0);
    // After the step, m_nNext is set to 1 so the flow stands mid-way. Starting it again must bring
    // it back to 0, set m_bBreak on it and leave the other flow unbroken.
    f.Step();
    f.m_nNext = 1;
    Operate(c, 0, {0, 0, 0, 0});
    EXPECT_EQ(f.m_nNext, 0);
    EXPECT_EQ(f.m_bRunning, 1);
    EXPECT_EQ(f.m_bBreak, 1);
    EXPECT_EQ(c.m_FlowRuns.At(1).m_bBreak, 0);
}

TEST_F(FlowOps, SuspendingTheOtherFlowsAndResumingThemLeavesEachAtItsCommand) {
    cStageChara& c = Chara(0);
    GiveFlows(c, {1, 2, 3});
    // The third flow is moved to its second command, to show that resuming keeps it there.
    c.m_FlowRuns.At(2).m_nNext = 1;
    Operate(c, 0, {2, 1, 0, 0});
    EXPECT_EQ(c.m_FlowRuns.At(0).m_bSuspended, 0);
    EXPECT_EQ(c.m_FlowRuns.At(1).m_bSuspended, 1);
    EXPECT_EQ(c.m_FlowRuns.At(2).m_bSuspended, 1);
    Operate(c, 0, {3, 1, 0, 0});
    EXPECT_EQ(c.m_FlowRuns.At(1).m_bSuspended, 0);
    EXPECT_EQ(c.m_FlowRuns.At(2).m_bSuspended, 0);
    EXPECT_EQ(c.m_FlowRuns.At(2).m_nNext, 1);
}

TEST_F(FlowOps, RemovingAFlowGroupTakesEveryFlowOfItFromATargetAndMarksOwnFlows) {
    cStageChara& c = Chara(0);
    cStageChara& target = Chara(1);
    GiveFlows(c, {3, 1});
    GiveFlows(target, {1, 3, 3, 3, 2});
    c.m_Targets.At(1) = &target;
    // The target holds three flows of group 3 among five. All three are removed, and groups 1 and
    // 2 stay in their old order.
    Operate(c, 1, {4, 2, 3, 2});
    ASSERT_EQ(target.m_FlowRuns.Size(), 2);
    EXPECT_EQ(target.m_FlowRuns.At(0).m_pFlow->m_cId, 1);
    EXPECT_EQ(target.m_FlowRuns.At(1).m_pFlow->m_cId, 2);

    // Its own flows are being stepped: they are only marked.
    Operate(c, 1, {4, 2, 3, 0});
    // Both of its own flows are still there. Only the group 3 flow at index 0 is marked, and
    // m_bFlowRemoveReq records the request.
    EXPECT_EQ(c.m_FlowRuns.Size(), 2);
    EXPECT_EQ(c.m_FlowRuns.At(0).m_bRemove, 1);
    EXPECT_EQ(c.m_FlowRuns.At(1).m_bRemove, 0);
    EXPECT_EQ(c.m_bFlowRemoveReq, 1);
}

TEST_F(FlowOps, AnEmptyTargetSlotOrAFailingConditionListDoesNothing) {
    cStageChara& c = Chara(0);
    GiveFlows(c, {1});
    // The slot is tested first, whatever the scope.
    Operate(c, 0, {1, 0, 0, 3});
    EXPECT_EQ(c.m_FlowRuns.At(0).m_bRunning, 1);

    cFlowCmd cmd = orvtest::FlowCmd(16, {1, 0, 0, 0});
    cmd.m_pCond.reset(new cCondList);
    cmd.m_pCond->m_cEnabled = 1;
    cmd.m_pCond->m_cMode = 1;  // at least one of none: fails
    cCmdRun run;
    run.m_pCmd = &cmd;
    scene.m_pCurFlowRun = &c.m_FlowRuns.At(0);
    // The handler is called directly so the command can carry its own condition list.
    CmdFlowOperation(c, run);
    EXPECT_EQ(c.m_FlowRuns.At(0).m_bRunning, 1);

    // Ending it for good.
    Operate(c, 0, {5, 0, 0, 0});
    EXPECT_EQ(c.m_FlowRuns.At(0).m_bEnded, 1);
    EXPECT_EQ(c.m_FlowRuns.At(0).m_bBreak, 1);
}

// ---------------------------------------------------------------------------
// Stage clear

TEST_F(FlowOps, AStageClearSaysWhatComesNext) {
    struct Case {
        const char* name;
        std::vector<int> params;
        std::string text;
        int nextStage;
        std::string nextName;
    };
    // With series number 2, "next stage" gives 3. A path keeps the series number and stores the
    // path without its extension. A world clear gives 0. m_strNextStage is set to "old" before
    // each case to show that every kind of clear overwrites it.
    const Case cases[] = {
        {"next stage", {0}, "", 3, ""},
        {"by number", {1, 7}, "", 7, ""},
        {"by path", {2}, "stg4\\Cave-2.stg4", 2, "stg4\\Cave-2."},
        {"world clear", {3}, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_PlayData.m_nSeriesNo = 2;
        scene.m_strNextStage = "old";
        cFlowCmd cmd = orvtest::FlowCmd(17, c.params, c.text);
        EXPECT_EQ(CmdStageClear(Hero(), cmd), 1);
        EXPECT_EQ(scene.m_nNextStage, c.nextStage);
        EXPECT_EQ(scene.m_strNextStage, c.nextName);
        EXPECT_EQ(g_PlayData.m_bStartPos, 0);
    }
}

TEST_F(FlowOps, AStageClearSetsTheMapPlaceWithinTheMapAndTheStartAsTheHeroFaces) {
    g_WorldMap.SetSize(20, 15);
    Hero().m_bRight = 1;
    // The map x of 999 is clamped to 19, the last column of the 20-wide map set above. The start
    // place is taken as given. The direction 2, with the hero facing right, gives 1.
    cFlowCmd cmd = orvtest::FlowCmd(17, {0, 0, 1, 999, 3, 1, 4, 5, 2});
    CmdStageClear(Hero(), cmd);
    EXPECT_EQ(g_PlayData.m_nMapX, 19);
    EXPECT_EQ(g_PlayData.m_nMapY, 3);
    EXPECT_EQ(g_PlayData.m_bStartPos, 1);
    EXPECT_EQ(g_PlayData.m_nStartX, 4);
    EXPECT_EQ(g_PlayData.m_nStartY, 5);
    EXPECT_EQ(g_PlayData.m_nStartDir, 1);
}

TEST_F(FlowOps, AStageClearByAnEmptyPathSaysSoAndStillEndsTheStage) {
    pt::ClearDialogTranscript();
    // With no path, the stage number falls back to the series number 4. One dialog box is shown,
    // and its text runs over more than one line.
    g_PlayData.m_nSeriesNo = 4;
    cFlowCmd cmd = orvtest::FlowCmd(17, {2});
    EXPECT_EQ(CmdStageClear(Hero(), cmd), 1);
    EXPECT_EQ(scene.m_nNextStage, 4);
    EXPECT_EQ(scene.m_strNextStage, "");
    const auto boxes = pt::DialogTranscript();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Modal waits

TEST_F(FlowOps, TheWaitCountdownIsOnlyForAKeyMessageThatIsNotChained) {
    struct Case {
        int mode, key, time, noDelay, countdown;
    };
    // Only mode 1 with the key and noDelay 0 gets the countdown of 10. Every case copies the time
    // unchanged and resets m_nReserved.
    const Case cases[] = {{1, 1, 0, 0, 10}, {1, 1, 0, 1, 0}, {3, 1, 0, 0, 0}, {4, 0, 30, 0, 0}, {1, 0, 9, 0, 0}};
    for (const Case& c : cases) {
        cPauseWait w;
        w.m_nReserved = 5;
        w.Set(c.mode, c.key, c.time, c.noDelay);
        EXPECT_EQ(w.m_nCountdown, c.countdown);
        EXPECT_EQ(w.m_nTime, c.time);
        EXPECT_EQ(w.m_nReserved, 0);
    }
}

TEST_F(FlowOps, AGameWaitHoldsTheGameForItsFramesAndLeavesNoWindow) {
    const int64_t before = FramesBegun();
    // The parameter 15 holds the game for 90 frames, 1.5 seconds at 60 frames a second.
    cFlowCmd cmd = orvtest::FlowCmd(18, {15});
    CmdGameWait(Hero(), cmd);
    // 90 frames drawn; the wait ends as the 91st begins.
    EXPECT_EQ(FramesBegun() - before, 91);
    EXPECT_TRUE(scene.m_lMessages.empty());
}

TEST_F(FlowOps, AKeyWaitTakesOnlyAFreshPressAfterItsCountdown) {
    // Held from the start, let go, pressed within the countdown, let go,
    // pressed again: the last press ends it.
    pt::ScriptInput(0, kVkDecide, true);
    pt::ScriptInput(3, kVkDecide, false);
    pt::ScriptInput(5, kVkDecide, true);
    pt::ScriptInput(7, kVkDecide, false);
    pt::ScriptInput(12, kVkDecide, true);
    scene.m_PauseWait.Set(1, 1, 0, 0);
    EXPECT_EQ(scene.RunPauseWait(), 1);
    EXPECT_EQ(FramesBegun(), 13);
    EXPECT_EQ(Sounds(12), 1);
    EXPECT_EQ(scene.m_bButtonHold, 1);
}

TEST_F(FlowOps, NoWaitBeginsWhileTheWindowClosesAndClosingEndsARunningOne) {
    // With m_bQuit already set, the wait returns 0 without beginning a single frame.
    scene.m_bQuit = 1;
    scene.m_PauseWait.Set(1, 1, 0, 0);
    EXPECT_EQ(scene.RunPauseWait(), 0);
    EXPECT_EQ(FramesBegun(), 0);

    // The window's thread closes while a key wait runs that no key ends.
    scene.m_bQuit = 0;
    // The closer waits until the pause thread runs and more than 3 frames have begun. It then asks
    // the stage to quit and posts a quit message to that thread. `stop` lets the closer leave if
    // the wait returns before that happens.
    std::atomic<bool> stop = false;
    std::thread closer([&] {
        while (!stop && !(thPause.Running() && FramesBegun() > 3)) std::this_thread::yield();
        RequestStageQuit();
        plat::PostThreadMessage(thPause.ThreadId(), plat::kWmQuit);
    });
    EXPECT_EQ(scene.RunPauseWait(), 1);
    stop = true;
    closer.join();
    EXPECT_EQ(scene.m_bQuit, 1);
}

TEST_F(FlowOps, TheRankingTableTurnsToTheTypesThePlayModeShowsAndEndsOnDecide) {
    g_SceneMgr.m_nPlayMode = 0;
    g_SystemData.m_vPlayMode.resize(1);
    g_SystemData.m_vPlayMode[0].m_vRankFlag = cVector<uint8_t>{1, 0, 1, 0, 0};
    g_PlayData.m_nRankType = 1;
    std::vector<int> types;
    // Types 0 and 2 are the only ones flagged for play mode 0. Each press and release of V turns
    // the table once. The decide press at frame 6 ends the loop with 7 frames begun.
    pt::ScriptInput(2, 'V', true);
    pt::ScriptInput(3, 'V', false);
    pt::ScriptInput(4, 'V', true);
    pt::ScriptInput(5, 'V', false);
    pt::ScriptInput(6, kVkDecide, true);
    EXPECT_EQ(RankingLoop(&scene), 1u);
    EXPECT_EQ(FramesBegun(), 7);
    // 1 is not shown: 2 at once, then 0 and 2 again.
    EXPECT_EQ(g_PlayData.m_nRankType, 2);
    EXPECT_EQ(Sounds(6), 2);
    EXPECT_EQ(Sounds(1), 1);
}

// ---------------------------------------------------------------------------
// Effects and pictures that hold the game

TEST_F(FlowOps, AnEffectThatWaitsHoldsTheGameForItsLengthAndPlaysOutMeanwhile) {
    // Effect 1 has two frames of one tick each, so it plays out well inside its hold and the
    // effect list is empty afterwards.
    g_Database.m_vEffect.resize(2);
    g_Database.m_vEffect[1].m_vFrame.clear();
    g_Database.m_vEffect[1].m_vFrame.push_back(cIntPair(0, 1));
    g_Database.m_vEffect[1].m_vFrame.push_back(cIntPair(1, 1));
    BuildEffectPatterns(g_EffectPatterns);
    scene.LoadEffects();
    cFlowCmd cmd = orvtest::FlowCmd(29, {1, 0, 0, 0, 0, 0, 100, 1, 0});
    CmdRunEffect(Chara(0), cmd);
    // Two tenths of a second: twelve frames drawn, the hold ends as the
    // 13th begins; the effect ran to its end in them.
    EXPECT_EQ(FramesBegun(), 13);
    EXPECT_TRUE(scene.m_lEffects.empty());
}

TEST_F(FlowOps, AHeldPictureWaitsForTheKeyOrItsTimeAndIsGoneAfterwards) {
    // The headless layer is started so the bitmap written next can be loaded as picture 1.
    ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
    orvtest::WriteLayerBmp("p.bmp", 8, 8, [](int, int) { return 3; });
    g_Database.m_vPicture.resize(2);
    g_Database.m_vPicture[1].m_strFile = "p.bmp";
    // Another picture stays through it all.
    cFlowCmd other = orvtest::FlowCmd(32, {1, 0, 0, 0, 0, 0, 0, 100, 1});
    CmdShowPicture(Chara(0), other);
    // Until the key, or until the stage ends: both wait for the key.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        pt::ClearInputScript();
        // The key is released at frame 0, so only the press at frame 4 counts, and 5 frames begin.
        // Afterwards only the other picture is left in the scene and in both picture stores.
        pt::ScriptInput(0, kVkDecide, false);
        pt::ScriptInput(4, kVkDecide, true);
        cFlowCmd held = orvtest::FlowCmd(32, {1, 0, 0, 0, 0, 0, 0, 100, mode, 0, 1});
        CmdShowPicture(Chara(0), held);
        EXPECT_EQ(FramesBegun(), 5);
        EXPECT_EQ(scene.m_lPictures.size(), 1u);
        EXPECT_EQ(g_PictureSD.size(), 1u);
        EXPECT_EQ(g_PictureDef.size(), 1u);
    }
    pt::ClearInputScript();
    // In mode 2 with a time of 1, the picture is held for one tenth of a second: six frames drawn,
    // and the hold ends as the 7th begins.
    cFlowCmd timed = orvtest::FlowCmd(32, {1, 0, 0, 0, 0, 0, 0, 100, 2, 1, 1});
    CmdShowPicture(Chara(0), timed);
    EXPECT_EQ(FramesBegun(), 7);
    EXPECT_EQ(scene.m_lPictures.size(), 1u);
    EXPECT_EQ(g_PictureSD.size(), 1u);
    // Pictures and the layer are cleared so that later tests start without them.
    scene.ClearPictures();
    orvtest::StopHeadlessLayer();
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(FlowOps, AMessageHeldByTheKeyWaitsAndIsGoneAfterwards) {
    // The decide press at frame 12 lands past the countdown of 10, so 13 frames begin. Sound 11 is
    // requested once, as the message opens, and sound 12 once, as it ends.
    pt::ScriptInput(12, kVkDecide, true);
    cFlowCmd cmd = orvtest::FlowCmd(19, {0, 0, 0, 0, 0, 0, 0, 0, 1}, "Hello");
    CmdMessage(Chara(0), cmd, 0);
    EXPECT_EQ(FramesBegun(), 13);
    EXPECT_EQ(Sounds(11), 1);
    EXPECT_EQ(Sounds(12), 1);
    EXPECT_TRUE(scene.m_lMessages.empty());

    // Chained: no countdown and no opening sound.
    pt::ClearInputScript();
    // A chained message has no countdown, so the press at frame 2 ends it after 3 frames. Sound 11
    // is not requested again.
    pt::ScriptInput(0, kVkDecide, false);
    pt::ScriptInput(2, kVkDecide, true);
    CmdMessage(Chara(0), cmd, 1);
    EXPECT_EQ(FramesBegun(), 3);
    EXPECT_EQ(Sounds(11), 1);
}

TEST_F(FlowOps, AWaitDrawsTheWindowsTheGameThreadSetUpOnEachOfItsFrames) {
    // A framed message that opens, set up on this thread; the wait's own
    // thread draws it from its first frame to its last (ThreadSanitizer
    // checks the hand-over).
    ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
    // Parameter 14 makes the window frame open. The last of the nine leading parameters is 0, so
    // this message does not wait and stays in the scene for the game wait that follows.
    cFlowCmd cmd = orvtest::FlowCmd(19, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "Hello");
    cmd.m_vParam.At(14) = 1;
    CmdMessage(Chara(0), cmd, 0);
    ASSERT_EQ(scene.m_lMessages.size(), 1u);
    const cMessageWin& shown = scene.m_lMessages.front();
    ASSERT_EQ(shown.m_bOpening, 1);
    ASSERT_EQ(shown.m_dOpenFrames, 0);
    cFlowCmd wait = orvtest::FlowCmd(18, {5});
    // A wait of 5 tenths is 30 frames. The same window object advances m_dOpenFrames by one on
    // each frame, from 0 to 30.
    CmdGameWait(Chara(0), wait);
    // Thirty frames drawn, and the window in every one of them.
    EXPECT_EQ(FramesBegun(), 31);
    ASSERT_EQ(scene.m_lMessages.size(), 1u);
    EXPECT_EQ(&scene.m_lMessages.front(), &shown);
    EXPECT_EQ(shown.m_dOpenFrames, 30);
    EXPECT_EQ(shown.m_strText, "Hello");
    scene.m_lMessages.clear();
    scene.ClearMessageSurfaces();
    orvtest::StopHeadlessLayer();
}

TEST_F(FlowOps, MessagesWithAnIdUpdateReplaceOrCloseTheirWindow) {
    // Parameter 13 holds the window id (7 here, 8 in closeOther), and parameter 15 is the close
    // switch.
    auto withId = [](const char* text, int close = 0) {
        return orvtest::FlowCmd(19, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 7, 0, close}, text);
    };
    cFlowCmd other = orvtest::FlowCmd(19, {0, 0, 0, 0, 0, 0, 1}, "Other");
    cFlowCmd shortText = withId("Short");
    CmdMessage(Chara(0), shortText, 0);
    CmdMessage(Chara(0), other, 0);
    ASSERT_EQ(scene.m_lMessages.size(), 2u);
    const cMessageWin* first = &scene.m_lMessages.front();

    // New text of the same width updates the window in place, at the same address. The longer text
    // below replaces the window, yet it stays first in the list ahead of "Other".
    cFlowCmd same = withId("Tiny!");  // as wide as "Short"
    CmdMessage(Chara(0), same, 0);
    ASSERT_EQ(scene.m_lMessages.size(), 2u);
    EXPECT_EQ(&scene.m_lMessages.front(), first);
    EXPECT_EQ(scene.m_lMessages.front().m_strText, "Tiny!");

    cFlowCmd longer = withId("Much longer text");
    CmdMessage(Chara(0), longer, 0);
    ASSERT_EQ(scene.m_lMessages.size(), 2u);
    EXPECT_EQ(scene.m_lMessages.front().m_strText, "Much longer text");
    EXPECT_EQ(scene.m_lMessages.back().m_strText, "Other");

    cFlowCmd closeOther = orvtest::FlowCmd(19, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 8, 0, 1});
    // No window has id 8, so this close changes nothing.
    CmdMessage(Chara(0), closeOther, 0);
    EXPECT_EQ(scene.m_lMessages.size(), 2u);
    cFlowCmd close = withId("", 1);
    CmdMessage(Chara(0), close, 0);
    ASSERT_EQ(scene.m_lMessages.size(), 1u);
    EXPECT_EQ(scene.m_lMessages.front().m_strText, "Other");

    // The window is closing: no new message.
    scene.m_bQuit = 1;
    CmdMessage(Chara(0), other, 0);
    EXPECT_EQ(scene.m_lMessages.size(), 1u);
}

// ---------------------------------------------------------------------------
// Get item

TEST_F(FlowOps, AGivenItemRunsItsCommandsAndOnlyAnEndItAsksForStands) {
    // The clear item carries a world-clear command of category 1, kind 2, so running its commands
    // ends the stage.
    cPltItem clear;
    clear.m_vCmd.push_back(orvtest::FlowCmd(17, {3}));
    clear.m_vCmd.back().m_cCategory = 1;
    clear.m_vCmd.back().m_cKind = 2;
    cPltItem nothing;
    g_CommonPalette.m_vItem.clear();
    g_CommonPalette.m_vItem.push_back(nothing);
    // The stage palette and the stage's placed items hold the two in
    // opposite orders: the number names a palette entry.
    g_Stage.m_vPltItem.clear();
    g_Stage.m_vPltItem.push_back(nothing);
    g_Stage.m_vPltItem.push_back(clear);
    g_Stage.m_vItem.clear();
    g_Stage.m_vItem.push_back(clear);
    g_Stage.m_vItem.push_back(nothing);

    scene.m_nStageEnd = 2;
    // Common palette entry 0 is the empty item, so m_nStageEnd keeps the 2 set just before.
    cFlowCmd fromCommon = orvtest::FlowCmd(25, {0, 0});
    CmdGetItem(Chara(0), fromCommon);
    EXPECT_EQ(scene.m_nStageEnd, 2);

    scene.m_nStageEnd = 0;
    // Entry 1 of the stage palette is the clear item, while placed item 1 is the empty one, so the
    // stage end set here shows that the palette was read.
    cFlowCmd fromStage = orvtest::FlowCmd(25, {1, 1});
    CmdGetItem(Chara(0), fromStage);
    EXPECT_EQ(scene.m_nStageEnd, 1);
}

TEST_F(FlowOps, AnItemThatGivesItselfStopsNesting) {
    cPltItem self;
    // The item's only command gives stage palette item 0, which is the item itself. The nesting
    // stops at 16 levels, and the report says so.
    cFlowCmd give = orvtest::FlowCmd(25, {1, 0});
    give.m_cCategory = 1;
    give.m_cKind = 10;
    self.m_vCmd.push_back(give);
    g_Stage.m_vPltItem.clear();
    g_Stage.m_vPltItem.push_back(self);
    CmdGetItem(Chara(0), give);
    EXPECT_NE(Report().find("an item gives items 16 deep"), std::string::npos) << Report();
}

}  // namespace
