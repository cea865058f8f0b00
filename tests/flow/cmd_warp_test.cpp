// The warp, target, state and vanish commands on charas of a small stage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "objects/shot.h"
#include "objects/stage_fixture.h"
#include "project/flow.h"
#include "project/move_shot.h"
#include "project/system_data.h"

namespace {

class CmdWarpTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        scene.m_ScrollX.m_dPos = 640;
        scene.m_ScrollY.m_dPos = 400;
    }
    // A chara of faction `faction` with its body's top-left corner at
    // (x, y), in its faction group.
    cStageChara& Make(double x, double y, int faction = 1, int fly = 0) {
        cCharaDef d;
        d.m_cFlight = static_cast<int8_t>(fly);
        d.m_cFixedFacing = 0;
        cStageChara& c = AddCharaAt(x, y, d);
        c.m_nFaction = faction;
        c.m_bActive = c.m_bInView = 1;
        scene.m_vCharaGroups[static_cast<size_t>(faction)].push_back(&c);
        return c;
    }
    static cFlowCmd Warp(int moveBy, int dir, int distance) {
        cFlowCmd cmd;
        cmd.m_cKind = 20;
        cEdMove& m = *cmd.m_pMove;
        m.m_cMoveBy = static_cast<int8_t>(moveBy);
        m.m_cDirCode = static_cast<int8_t>(dir);
        m.m_sDistance = static_cast<int16_t>(distance);
        return cmd;
    }
    static cFlowCmd Params(int kind, std::initializer_list<int> p) {
        cFlowCmd cmd;
        cmd.m_cKind = static_cast<int8_t>(kind);
        cmd.Normalize();
        size_t i = 0;
        for (int v : p) cmd.m_vParam[i++] = v;
        return cmd;
    }
    // A shot of `faction` owned by `owner`, in the scene's lists.
    cShot& AddShot(cChara& owner, int faction) {
        cShot& s = scene.m_lShots.emplace_back();
        s.m_nFaction = faction;
        s.m_bActive = s.m_bInView = 1;
        s.m_pOwner = &owner;
        owner.m_ShotLinks.push_back({&s, kShotOwnerLink});
        scene.m_vShotGroups[static_cast<size_t>(faction)].push_back(&s);
        return s;
    }
};

TEST_F(CmdWarpTest, WarpsByDirectionFromTheCharaOrItsTarget) {
    const double d = 64 / std::sqrt(2.0);
    struct Case {
        const char* name;
        int moveBy, dir, targetRight;
        double dx, dy;  // from the start, or from the target's place
    } cases[] = {
        {"left 4 half blocks", 0, 2, 0, -64, 0},
        {"front of a chara facing left", 0, 0, 0, -64, 0},
        {"down-right", 0, 11, 0, d, d},
        {"input direction without a key: the facing", 0, 12, 0, -64, 0},
        {"a code outside the directions: stays", 0, 13, 0, 0, 0},
        {"front of target 1, which faces right", 1, 0, 1, 64, 0},
        {"up from target 1", 1, 6, 0, 0, -64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Charas.clear();
        for (auto& g : scene.m_vCharaGroups) g.clear();
        cStageChara& self = Make(1000, 700, 1, 1);
        cStageChara& target = Make(800, 600, 1, 1);
        target.m_bRight = c.targetRight;
        self.SetTarget(0, &target, 1);
        cFlowCmd cmd = Warp(c.moveBy, c.dir, 4);
        CmdWarp(self, cmd, 0);
        const double fromX = c.moveBy ? target.m_dX : 1000, fromY = c.moveBy ? target.m_dY : 700;
        EXPECT_NEAR(self.m_dX, fromX + c.dx, 1e-9);
        EXPECT_NEAR(self.m_dY, fromY + c.dy, 1e-9);
    }
}

// Every direction code, from the chara and from its target, facing either
// way: each lands on its own side, so any one direction taken for another
// (up-right for down-right, a diagonal for its mirror) shows. Front, back
// and the two codes that turn up or down with the facing are the facing of
// the chara that the step starts from, which faces the other way here.
TEST_F(CmdWarpTest, EveryDirectionCodeWarpsToItsOwnSide) {
    const double s = 64, q = 64 / std::sqrt(2.0);
    struct Step {
        double dx, dy;
    };
    struct Case {
        int dir;
        const char* name;
        Step facingLeft, facingRight;
    } cases[] = {
        {0, "front", {-s, 0}, {s, 0}},
        {1, "back", {s, 0}, {-s, 0}},
        {2, "left", {-s, 0}, {-s, 0}},
        {3, "right", {s, 0}, {s, 0}},
        {4, "up facing left, down facing right", {0, -s}, {0, s}},
        {5, "down facing left, up facing right", {0, s}, {0, -s}},
        {6, "up", {0, -s}, {0, -s}},
        {7, "down", {0, s}, {0, s}},
        {8, "up-left", {-q, -q}, {-q, -q}},
        {9, "down-left", {-q, q}, {-q, q}},
        {10, "up-right", {q, -q}, {q, -q}},
        {11, "down-right", {q, q}, {q, q}},
        {12, "the input's, without a key: front", {-s, 0}, {s, 0}},
        {13, "no direction: stays where it is", {0, 0}, {0, 0}},
    };
    for (const int moveBy : {0, 1}) {
        for (const int right : {0, 1}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << (moveBy ? "from the target, " : "from itself, ") << c.name
                                                << (right ? ", facing right" : ", facing left"));
                g_Charas.clear();
                for (auto& g : scene.m_vCharaGroups) g.clear();
                cStageChara& self = Make(1000, 700, 1, 1);
                cStageChara& target = Make(800, 600, 1, 1);
                (moveBy ? target : self).m_bRight = right;
                (moveBy ? self : target).m_bRight = 1 - right;
                self.SetTarget(0, &target, 1);
                cFlowCmd cmd = Warp(moveBy, c.dir, 4);
                CmdWarp(self, cmd, 0);
                const Step& step = right ? c.facingRight : c.facingLeft;
                const bool fromTarget = moveBy && c.dir != 13;
                const double fromX = fromTarget ? target.m_dX : 1000, fromY = fromTarget ? target.m_dY : 700;
                EXPECT_NEAR(self.m_dX, fromX + step.dx, 1e-9);
                EXPECT_NEAR(self.m_dY, fromY + step.dy, 1e-9);
            }
        }
    }
}

TEST_F(CmdWarpTest, AWarpIntoAWallOrFromAnEmptySlotLeavesTheCharaAsItWas) {
    cStageChara& c = Make(1000, 700);
    c.SetTarget(0, nullptr, 1);
    for (int row = 0; row < 50; ++row) Cell(30, row).m_cHit = 1;  // the column left of the chara's
    const double x = c.m_dX, right = c.m_dRight;
    const int tileL = c.m_nTileL, screenL = c.m_nScreenL;
    cFlowCmd left = Warp(0, 2, 2);
    CmdWarp(c, left, 0);
    EXPECT_EQ(c.m_dX, x);
    EXPECT_EQ(c.m_dRight, right);
    EXPECT_EQ(c.m_nTileL, tileL);
    EXPECT_EQ(c.m_nScreenL, screenL);
    cFlowCmd fromTarget = Warp(1, 2, 2);
    CmdWarp(c, fromTarget, 0);
    EXPECT_EQ(c.m_dX, x);
}

TEST_F(CmdWarpTest, WarpsToPointsInEachCoordinateSystem) {
    cStageChara& c = Make(1000, 700);
    cFlowCmd cmd = Warp(5, 0, 0);
    cEdMove& m = *cmd.m_pMove;
    // Absolute, in blocks: the centre of tile (20, 10) of the stage.
    m.m_cCoordMode = 1;
    m.m_cDestUnit = 0;
    m.m_sDestXBl = 20, m.m_sDestYBl = 10;
    CmdWarp(c, cmd, 0);
    EXPECT_DOUBLE_EQ(c.m_dX + c.m_nWidth / 2, 320 + 20 * 32 + 16 + 0.5);
    EXPECT_DOUBLE_EQ(c.m_dY + c.m_nHeight / 2, 320 + 10 * 32 + 16 + 0.5);
    EXPECT_EQ(c.m_bFixedX, 0);
    // Relative, mirrored for a chara facing right.
    c.m_bRight = 1;
    m.m_cCoordMode = 0;
    m.m_cDestUnit = 1;
    m.m_sDestXBl = 0, m.m_sDestXDot = 40, m.m_cUseY = 0;
    const double before = c.m_dX;
    CmdWarp(c, cmd, 0);
    EXPECT_DOUBLE_EQ(c.m_dX, before - 40);
    // Screen coordinates hold the chara at its place on the screen.
    m.m_cCoordMode = 2;
    m.m_sDestXDot = 200;
    CmdWarp(c, cmd, 0);
    EXPECT_EQ(c.m_bFixedX, 1);
    EXPECT_EQ(c.m_nFixedX, c.m_nScreenL);
    EXPECT_EQ(c.ScreenCenterX(), 200);
}

TEST_F(CmdWarpTest, SetTargetPicksACharaOrKeepsTheOldOne) {
    cStageChara& self = Make(1000, 700, 0);
    cStageChara& far = Make(1200, 700, 2);
    cStageChara& near = Make(1100, 700, 3);
    cStageChara& tie = Make(900, 700, 4);  // as near as `near`, in a later list
    (void)far;
    // Nearest over every faction: the earlier list wins a tie.
    cFlowCmd nearest = Params(21, {1, 2, 0, 1, 1, 1});  // itself excluded
    CmdSetTarget(self, nearest);
    EXPECT_EQ(self.m_Targets[1], &near);
    ASSERT_EQ(near.m_BackRefs.size(), 1u);
    // Nothing found with "keep the target": kept with its back-reference.
    cFlowCmd none = Params(21, {1, 3, 0, 0, 1, 0, 0, 0, 0, 1, 77, 0, 0, 0, 0, 1});
    CmdSetTarget(self, none);
    EXPECT_EQ(self.m_Targets[1], &near);
    EXPECT_EQ(near.m_BackRefs.size(), 1u);
    // With "no target": emptied, and `near` forgets it.
    none.m_vParam[15] = 0;
    CmdSetTarget(self, none);
    EXPECT_EQ(self.m_Targets[1], nullptr);
    EXPECT_TRUE(near.m_BackRefs.empty());
    // The last summoned child, and the parent.
    tie.InitLinks(&self);
    near.InitLinks(&self);
    cFlowCmd child = Params(21, {2, 5});
    CmdSetTarget(self, child);
    EXPECT_EQ(self.m_Targets[2], &near);
    cFlowCmd parent = Params(21, {0, 4});
    CmdSetTarget(tie, parent);
    EXPECT_EQ(tie.m_Targets[0], &self);
}

TEST_F(CmdWarpTest, StateChangesSwitchFlagsScaleFlightAndTheAutoScroll) {
    cHero& hero = PlaceHero(g_Heroes.emplace_back(), 0, 800, 600);
    cStageChara& c = Make(1000, 700);
    c.SetTarget(0, &hero, 1);
    cFlowCmd transparent = Params(23, {0, 1, 1});
    CmdStatusOperation2(c, transparent);
    EXPECT_EQ(c.m_Def.m_cTransparent, 1);
    // Giant scale of the hero, there and back: the box overlays follow.
    for (int scale : {2, 1}) {
        cFlowCmd giant = Params(23, {1, 5, scale});
        CmdStatusOperation2(c, giant);
        EXPECT_EQ(hero.m_Def.m_cGiantScale, scale);
        EXPECT_EQ(hero.m_nWidth, hero.m_nBaseWidth * scale);
        EXPECT_EQ(hero.m_nTypeChangeWait, 2);
    }
    // Flight changes only the hero.
    cFlowCmd fly = Params(23, {0, 3, 2});
    CmdStatusOperation2(c, fly);
    EXPECT_EQ(c.m_bFly, 0);
    CmdStatusOperation2(hero, fly);
    EXPECT_EQ(hero.m_bFly, 1);
    // Vanishing: the computer's chara is asked to go, the hero loses HP.
    scene.m_bCheckHeroHP = 0;
    cFlowCmd vanish = Params(23, {1, 0});
    CmdStatusOperation2(c, vanish);
    EXPECT_EQ(hero.m_nHP, 0);
    EXPECT_EQ(scene.m_bCheckHeroHP, 1);
    cFlowCmd self = Params(23, {0, 0});
    CmdStatusOperation2(c, self);
    EXPECT_EQ(c.m_bRemoveReq, 1);
    // The system's auto-scroll.
    g_Stage.m_nScrollSpeedX = 15;
    cFlowCmd scroll = Params(23, {5, 0, 1});
    CmdStatusOperation2(c, scroll);
    EXPECT_EQ(g_Stage.m_nScrollModeX, 1);
    EXPECT_EQ(scene.m_ScrollX.m_bAuto, 1);
    // An empty target slot: nothing.
    cFlowCmd empty = Params(23, {3, 1, 1});
    CmdStatusOperation2(c, empty);
}

TEST_F(CmdWarpTest, VanishTakesCharasDescendantsAndShots) {
    cStageChara& self = Make(1000, 700, 1);
    cStageChara& child = Make(1050, 700, 1);
    cStageChara& grandchild = Make(1100, 700, 1);
    cStageChara& outOfView = Make(1150, 700, 2);
    cStageChara& inView = Make(1200, 700, 2);
    outOfView.m_bInView = 0;
    child.InitLinks(&self);
    grandchild.InitLinks(&child);
    cShot& childShot = AddShot(child, 1);
    AddShot(self, 1);

    // Descendants only: the chara itself and every shot stay.
    cFlowCmd descendants = Params(24, {2, 0, 0});
    CmdVanish(self, descendants);
    EXPECT_EQ(child.m_bRemoveReq, 1);
    EXPECT_EQ(grandchild.m_bRemoveReq, 1);
    EXPECT_EQ(self.m_bRemoveReq, 0);
    EXPECT_EQ(scene.m_lShots.size(), 2u);

    // Charas of a faction in view, then everywhere.
    cFlowCmd faction = Params(24, {0, 2, 0});
    CmdVanish(self, faction);
    EXPECT_EQ(inView.m_bRemoveReq, 1);
    EXPECT_EQ(outOfView.m_bRemoveReq, 0);
    faction.m_vParam[2] = 1;
    CmdVanish(self, faction);
    EXPECT_EQ(outOfView.m_bRemoveReq, 1);

    // Shots while the attacks are resolved are only marked.
    scene.m_bResolvingAttacks = 1;
    cFlowCmd shots = Params(24, {1, 1, 0});
    CmdVanish(self, shots);
    EXPECT_EQ(scene.m_lShots.size(), 2u);
    EXPECT_EQ(childShot.m_bRemove, 1);
    scene.m_bResolvingAttacks = 0;

    // Descendants' shots and the chara's own, out of every list.
    cFlowCmd all = Params(24, {4, 0, 0});
    CmdVanish(self, all);
    EXPECT_TRUE(scene.m_lShots.empty());
    EXPECT_TRUE(scene.m_vShotGroups[1].empty());
    EXPECT_TRUE(self.m_ShotLinks.empty());
    EXPECT_TRUE(child.m_ShotLinks.empty());
}

// A shot's flags are those of the last activity update: in view where the
// camera of that update saw it, though the camera has moved since, and a
// shot fired after the update keeps its own until the next one.
TEST_F(CmdWarpTest, VanishingShotsInViewSeesThemAsTheLastActivityUpdateDid) {
    cStageChara& self = Make(1000, 700, 1);
    auto place = [](cShot& s, int id, double x, double y) {
        s.m_nId = id;
        s.m_dX = x, s.m_dY = y, s.m_dRight = x + 15, s.m_dBottom = y + 15;
    };
    place(AddShot(self, 2), 1, 700, 450);    // in the view at (640, 400)
    place(AddShot(self, 2), 2, 3000, 2500);  // in the view at (2900, 2400)
    scene.UpdateActivity();
    scene.m_ScrollX.m_dPos = 2900;
    scene.m_ScrollY.m_dPos = 2400;
    cShot fresh;
    place(fresh, 3, 3000, 2500);
    fresh.m_nFaction = fresh.m_Param.m_cFaction = 2;
    ::AddShot(scene.m_lShots, fresh);
    cFlowCmd inView = Params(24, {1, 2, 0});
    CmdVanish(self, inView);
    std::vector<int> left;
    for (const cShot& s : scene.m_lShots) left.push_back(s.m_nId);
    EXPECT_EQ(left, (std::vector<int>{2, 3}));

    // The next update sees them with its own camera; the fresh shot too.
    scene.UpdateActivity();
    CmdVanish(self, inView);
    EXPECT_TRUE(scene.m_lShots.empty());
}

}  // namespace
