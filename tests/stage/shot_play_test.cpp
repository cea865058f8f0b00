// Shots in play on a tiny stage: each one ends at a wall, falls through a
// pit, leaves at the screen's edge or stops at its range's end; a shot whose
// owner has gone flies on and hits by its faction; and no chara ever
// reaches a shot that was taken out of play.
#include <gtest/gtest.h>

#include <vector>

#include "flow/flow_run.h"
#include "objects/hero.h"
#include "objects/shot.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/scene_fixture.h"
#include "stage/stage_setup.h"

namespace {

class ShotPlay : public stagetest::SceneTest {
protected:
    // A stage of 30 x 20 tiles, the hero on tile (2, 10) above a floor along
    // row 11 with a pit in columns 8 and 9, and a wall in column 16.
    void Start() {
        MakeStage(30, 20, 2, 10);
        for (int x = 0; x < 30; ++x)
            if (x != 8 && x != 9) AddSolid(x, 11);
        for (int y = 0; y < 11; ++y) AddSolid(16, y);
    }
    static void AddSolid(int col, int row) {
        AddBlock(col, row, 1);
        g_Stage.m_vBlock.back().m_cHit = 1;
    }
    void SetUpStage() {
        g_Stage.SetHitLevel(1);
        g_StageSettings = g_Stage;
        g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
        scene.SetStage(0, 1);
        scene.m_nState = cGameScene::kStatePlay;
        cmd.m_cKind = kCmdKindShot;
        MakeEdShot(cmd.m_pShot);
        P().m_cFormation = 4;  // one shot from the shooter's centre
        P().m_cCount = 1;
        P().m_cMoveKind = 0;
        run.m_pCmd = &cmd;
    }
    cEdShot& P() { return *cmd.m_pShot; }
    // Fires the command's shots from `shooter` in direction `dir` at `speed`
    // tenths of a dot a frame; the last one fired.
    cShot* Fire(cChara& shooter, int dir, int speed) {
        shooter.UpdateScreenRect();
        P().m_cDirCode = static_cast<int8_t>(dir);
        P().m_sSpeed = static_cast<int16_t>(speed);
        FireShots(scene.m_lShots, shooter, run, P());
        return scene.m_lShots.empty() ? nullptr : &scene.m_lShots.back();
    }
    bool InPlay(int id) const {
        for (const cShot& s : scene.m_lShots)
            if (s.m_nId == id) return true;
        return false;
    }
    const cShot& Shot(int id) const {
        for (const cShot& s : scene.m_lShots)
            if (s.m_nId == id) return s;
        return scene.m_lShots.front();
    }
    // Frames until the shot is gone (at most `limit`); its place at the end
    // of each frame it was still there.
    std::vector<double> Track(int id, int limit, bool vertical = false) {
        std::vector<double> at;
        for (int i = 0; i < limit && InPlay(id) && scene.m_nState == cGameScene::kStatePlay; ++i) {
            scene.StatePlay();
            if (InPlay(id)) at.push_back(vertical ? Shot(id).m_dY : Shot(id).m_dX);
        }
        return at;
    }

    cFlowCmd cmd;
    cCmdRun run;
};

// Flying right at 6 dots a frame, a shot goes in the sub-step it enters
// the wall's cell, and not before.
TEST_F(ShotPlay, AShotEndsInTheWall) {
    Start();
    SetUpStage();
    cShot* shot = Fire(Hero(), kShotDirRight, 60);
    ASSERT_NE(shot, nullptr);
    const int id = shot->m_nId;
    const std::vector<double> xs = Track(id, 200);
    ASSERT_FALSE(xs.empty());
    EXPECT_FALSE(InPlay(id));
    const double wall = (16 + 10) * 32;
    EXPECT_LT(xs.back() + 15, wall);
    EXPECT_GE(xs.back() + 6 + 15, wall);
}

// Dropped by a flyer, a shot over the floor ends on it; one over the pit
// falls on through it.
TEST_F(ShotPlay, AFallingShotLandsOnTheFloorOrDropsThroughThePit) {
    Start();
    for (int col : {4, 8}) {
        AddChara(col, 8).m_cFlight = 1;
        g_Stage.m_vChara.back().m_cBlockClass = 1;
    }
    SetUpStage();
    ASSERT_EQ(g_Charas.size(), 2u);
    P().m_cMoveKind = 9;
    const double floor = (11 + 10) * 32;
    bool pit = false;
    for (cStageChara& flyer : g_Charas) {
        SCOPED_TRACE(pit);
        cShot* shot = Fire(flyer, kShotDirDown, 0);
        ASSERT_NE(shot, nullptr);
        const int id = shot->m_nId;
        const std::vector<double> ys = Track(id, 300, true);
        EXPECT_FALSE(InPlay(id));
        ASSERT_FALSE(ys.empty());
        if (pit)
            EXPECT_GT(ys.back(), floor);
        else
            EXPECT_LT(ys.back() + 15, floor);
        pit = true;
    }
}

// A hero's shot in the open leaves at the right edge of the view: it goes
// at the first sub-step of the frame that starts with it out of view.
TEST_F(ShotPlay, AShotLeavesAtTheScreensEdge) {
    Start();
    g_Stage.m_vBlock.erase(g_Stage.m_vBlock.begin() + 28, g_Stage.m_vBlock.end());  // no wall
    SetUpStage();
    cShot* shot = Fire(Hero(), kShotDirRight, 60);
    ASSERT_NE(shot, nullptr);
    const int id = shot->m_nId;
    const std::vector<double> xs = Track(id, 400);
    EXPECT_FALSE(InPlay(id));
    ASSERT_GE(xs.size(), 2u);
    const double edge = scene.m_ScrollX.m_dPos + 640;
    EXPECT_GE(xs.back(), edge);
    EXPECT_LT(xs[xs.size() - 2], edge);
}

// With a range of 4 half blocks, a shot 16 wide flies 48 dots in 8
// sub-steps and ends in the 9th.
TEST_F(ShotPlay, AShotEndsAtItsRange) {
    Start();
    SetUpStage();
    P().m_cRangeOn = 1;
    P().m_sRange = 4;
    cShot* shot = Fire(Hero(), kShotDirRight, 60);
    ASSERT_NE(shot, nullptr);
    const int id = shot->m_nId;
    const double start = shot->m_dX;
    const std::vector<double> xs = Track(id, 50);
    EXPECT_FALSE(InPlay(id));
    ASSERT_EQ(xs.size(), 8u);
    EXPECT_EQ(xs.back(), start + 48);
}

// A chara fires at the hero and is taken out of the stage: its shot flies
// on without an owner and hits the hero, its faction being the chara's.
// The hero's own shot that its target link names is taken out by the hit;
// neither chara reaches a shot afterwards (ASan would say so).
TEST_F(ShotPlay, AShotOutlivesItsOwnerAndLeavesNoLinkBehind) {
    Start();
    g_Stage.m_vChara.front().m_nMaxHP = 5;
    g_Stage.m_vChara.front().m_cBlockClass = 0;
    AddChara(6, 10).m_cBlockClass = 1;
    g_Stage.m_vChara.back().m_cFlight = 1;
    g_Stage.m_vChara.back().m_nMaxHP = 5;
    SetUpStage();
    ASSERT_EQ(g_Charas.size(), 1u);
    cStageChara& owner = g_Charas.front();
    owner.m_nKind = 1;
    owner.SetTarget(0, &Hero(), 1);
    P().m_nPower = 1;
    P().m_cMoveKind = 6;  // homes on its target: the hero links to it too
    P().m_sMoveParam[1] = 999;
    cShot* shot = Fire(owner, kShotDirLeft, 40);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->m_nFaction, 1);
    EXPECT_EQ(shot->m_pTarget, &Hero());
    ASSERT_EQ(Hero().m_ShotLinks.size(), 1u);
    const int hp = Hero().m_nHP;
    const int id = shot->m_nId;

    scene.RemoveChara(&owner);
    ASSERT_TRUE(InPlay(id));
    EXPECT_EQ(Shot(id).m_pOwner, nullptr);
    Track(id, 100);
    EXPECT_FALSE(InPlay(id));
    EXPECT_EQ(Hero().m_nHP, hp - 1);
    EXPECT_TRUE(Hero().m_ShotLinks.empty());

    // Shots that go with the list, as the scene's end takes them, leave
    // their charas nothing to reach either.
    g_Charas.emplace_back();
    cStageChara& again = g_Charas.back();
    cCharaDef d;
    d.m_nCarryItem = -1;
    again.Init(50, d, nullptr, 600, 300, 0, 0);
    again.m_nKind = 1;
    Fire(again, kShotDirRight, 10);
    Fire(again, kShotDirRight, 10);
    EXPECT_EQ(again.m_ShotLinks.size(), 2u);
    scene.m_lShots.clear();
    for (auto& group : scene.m_vShotGroups) group.clear();
    EXPECT_TRUE(again.m_ShotLinks.empty());
    scene.RemoveChara(&again);
}

}  // namespace
