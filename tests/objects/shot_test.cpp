// Shots and swords as objects: the six formations with their truncations,
// the aim angle, the set-up of range, lifetime and acceleration, each
// movement kind over a few sub-steps, the block test of wide shots, a
// sword's swing beside its wielder, and the drawing of both.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "flow/flow_run.h"
#include "gfx/system_bitmaps.h"
#include "objects/draw_fixture.h"
#include "objects/movement.h"
#include "objects/shot.h"
#include "objects/stage_fixture.h"
#include "project/database.h"
#include "project/flow.h"
#include "project/system_data.h"
#include "stage/stage_resources.h"
#include "support/test_support.h"

namespace {

const double K = kInvSqrt2;

double Cos(double degrees) { return std::cos(degrees * kDegToRadCmd); }
double Sin(double degrees) { return std::sin(degrees * kDegToRadCmd); }

class ShotTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // One sub-step a frame, as fast as 60 dots: a shot's base velocity
        // is its slot velocity.
        g_Stage.SetHitLevel(11);
        scene.m_ScrollX.m_dPos = 640.5;
        scene.m_ScrollY.m_dPos = 400.25;
        cmd.m_cKind = kCmdKindShot;
        MakeEdShot(cmd.m_pShot);
        run.m_pCmd = &cmd;
        shooter = &Chara(1, 0);
        // Its screen rectangle: (100, 200) to (131, 231), a 32-dot sprite.
        Screen(*shooter, 100, 200, 32);
    }

    // A chara of the chara list of `faction`, facing left, its
    // target slots empty.
    cStageChara& Chara(int faction, int right) {
        g_Charas.emplace_back();
        cStageChara& c = g_Charas.back();
        cCharaDef d;
        d.m_nCarryItem = -1;
        d.m_cFlight = 1;
        d.m_cBlockClass = static_cast<int8_t>(faction);
        c.Init(static_cast<int>(g_Charas.size()), d, nullptr, 800, 600, 0, 0);
        c.m_bRight = right;
        c.m_nKind = 1;
        return c;
    }
    static void Screen(cChara& c, int l, int t, int size) {
        c.m_nScreenL = l, c.m_nScreenT = t;
        c.m_nSpriteW = c.m_nSpriteH = size;
        c.m_nScreenR = l + size - 1, c.m_nScreenB = t + size - 1;
    }
    cEdShot& P() { return *cmd.m_pShot; }
    // A slot of 16-dot objects at 6 dots a frame in direction `dir`.
    static SPAWNSLOT Slot(int dir, int angle = 0) {
        SPAWNSLOT s;
        s.objW = s.objH = 16;
        s.speed = 6;
        s.dir = dir;
        s.angle = angle;
        return s;
    }
    std::vector<const cShot*> Shots() const {
        std::vector<const cShot*> v;
        for (const cShot& s : scene.m_lShots) v.push_back(&s);
        return v;
    }
    // A shot made from the slot, as the formations make them.
    cShot& Fire(SPAWNSLOT s) {
        SpawnObject(scene.m_lShots, s, *shooter, run, P());
        return scene.m_lShots.back();
    }
    // One sub-step of a shot as the play step moves it.
    static void Step(cShot& shot) {
        shot.Move();
        shot.AddGravity();
        shot.MoveY();
        shot.MoveX();
    }
    void Clear() {
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }

    cFlowCmd cmd;
    cCmdRun run;
    cStageChara* shooter = nullptr;
};

struct Placed {
    int x, y;
    double vx, vy;
};

// Each formation from a shooter whose screen rectangle is (100, 200) to
// (131, 231), the camera at (640.5, 400.25): every position as the
// formation truncates it, every velocity as its angle gives it.
TEST_F(ShotTest, FormationsPlaceEveryObjectWithTheirTruncations) {
    struct Case {
        const char* what;
        int form, dir, count, spacing;
        int columns, columnSpacing, rotate, angle;
        std::vector<Placed> placed;
    };
    const double d = 6 * K;
    const Case cases[] = {
        // A row of 3 facing right, 16 + 16 dots apart around the centre 616.
        {"straight A right", 0, 3, 3, 1, 0, 0, 0, 0, {{772, 576, 6, 0}, {772, 608, 6, 0}, {772, 640, 6, 0}}},
        {"straight A up", 0, 6, 2, 2, 0, 0, 0, 0, {{724, 584, 0, -6}, {772, 584, 0, -6}}},
        // Xl = trunc(748 - 23K) = 731, Yu = trunc(608 - 24K) = 591, moved by
        // trunc(16K) = 11 and stepping trunc(32K) = 22.
        {"straight A up-left", 0, 8, 2, 1, 0, 0, 0, 0, {{720, 602, -d, -d}, {742, 580, -d, -d}}},
        {"straight A down-right", 0, 11, 1, 0, 0, 0, 0, 0, {{764, 624, d, d}}},
        // Turned to 90 degrees: the row stands across, above the shooter.
        {"straight A turned up", 0, 2, 3, 1, 0, 0, 1, 90,
         {{716, 584, -6 * Cos(90), -6}, {748, 584, -6 * Cos(90), -6}, {780, 584, -6 * Cos(90), -6}}},
        // A column on the shooter's feet, growing upwards.
        {"straight B right", 1, 3, 3, 0, 0, 0, 0, 0, {{772, 616, 6, 0}, {772, 600, 6, 0}, {772, 584, 6, 0}}},
        {"straight B up, facing left", 1, 6, 1, 0, 0, 0, 0, 0, {{725, 616, 0, -6}}},
        {"spread of 3 by 15", 2, 2, 3, 15, 0, 0, 0, 0,
         {{725, 608, -6 * Cos(-15), -6 * Sin(-15)}, {725, 608, -6, 0}, {725, 608, -6 * Cos(15), -6 * Sin(15)}}},
        {"spread of 4 by 15", 2, 2, 4, 15, 0, 0, 0, 0,
         {{725, 608, -6 * Cos(-22.5), -6 * Sin(-22.5)},
          {725, 608, -6 * Cos(-7.5), -6 * Sin(-7.5)},
          {725, 608, -6 * Cos(7.5), -6 * Sin(7.5)},
          {725, 608, -6 * Cos(22.5), -6 * Sin(22.5)}}},
        // Lightning around the shooter (chara choice 2): two rows of three
        // from the left edge of the view, 16 + 16 dots apart.
        {"lightning 2 rows of 3", 3, 3, 2, 1, 3, 1, 0, 0,
         {{640, 592, 6, 0}, {640, 608, 6, 0}, {640, 624, 6, 0}, {672, 592, 6, 0}, {672, 608, 6, 0}, {672, 624, 6, 0}}},
        {"lightning of 2 columns straddles", 3, 3, 1, 0, 2, 1, 0, 0, {{640, 600, 6, 0}, {640, 616, 6, 0}}},
        {"lightning of 1 column ignores its spacing", 3, 3, 1, 0, 1, 5, 0, 0, {{640, 608, 6, 0}}},
        {"lightning from the upper left", 3, 11, 2, 1, 1, 0, 0, 0, {{640, 500, d, d}, {662, 522, d, d}}},
        {"explosion of 8", 4, 2, 8, 0, 0, 0, 0, 0,
         {{748, 608, -6, 0},
          {748, 608, -6 * Cos(45), -6 * Sin(45)},
          {748, 608, -6 * Cos(90), -6},
          {748, 608, -6 * Cos(135), -6 * Sin(135)},
          {748, 608, 6, -6 * Sin(180)},
          {748, 608, -6 * Cos(225), -6 * Sin(225)},
          {748, 608, -6 * Cos(270), 6},
          {748, 608, -6 * Cos(315), -6 * Sin(315)}}},
        // 360 / 7 as a real number, not 51.
        {"explosion of 7", 4, 2, 7, 0, 0, 0, 0, 0,
         {{748, 608, -6, 0},
          {748, 608, -6 * Cos(360.0 / 7), -6 * Sin(360.0 / 7)},
          {748, 608, -6 * Cos(720.0 / 7), -6 * Sin(720.0 / 7)},
          {748, 608, -6 * Cos(1080.0 / 7), -6 * Sin(1080.0 / 7)},
          {748, 608, -6 * Cos(1440.0 / 7), -6 * Sin(1440.0 / 7)},
          {748, 608, -6 * Cos(1800.0 / 7), -6 * Sin(1800.0 / 7)},
          {748, 608, -6 * Cos(2160.0 / 7), -6 * Sin(2160.0 / 7)}}},
        // On a circle of 32 around the shooter, each flying to its centre;
        // trunc(-32 + 0.5) is -31.
        {"encircle of 4", 5, 2, 4, 2, 0, 0, 0, 0,
         {{780, 608, -6, 0}, {748, 640, -6 * Cos(90), -6}, {717, 608, 6, -6 * Sin(180)}, {748, 577, -6 * Cos(270), 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P().m_cCount = static_cast<int8_t>(c.count);
        P().m_cFormation = static_cast<int8_t>(c.form);
        P().m_sFormParam[0] = static_cast<int16_t>(c.spacing);
        P().m_sFormParam[1] = static_cast<int16_t>(c.columns);
        P().m_sFormParam[2] = static_cast<int16_t>(c.columnSpacing);
        P().m_cFormCentre = 2;
        P().m_cPlaceByAngle = static_cast<int8_t>(c.rotate);
        SPAWNSLOT s = Slot(c.dir, c.angle);
        g_ShotFormFuncs[c.form](scene.m_lShots, *shooter, run, P(), s);
        const std::vector<const cShot*> shots = Shots();
        ASSERT_EQ(shots.size(), c.placed.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shots[i]->m_dX, c.placed[i].x);
            EXPECT_EQ(shots[i]->m_dY, c.placed[i].y);
            EXPECT_NEAR(shots[i]->m_dBaseVX, c.placed[i].vx, 1e-12);
            EXPECT_NEAR(shots[i]->m_dBaseVY, c.placed[i].vy, 1e-12);
        }
        Clear();
    }
}

// Counts of 0 or less fire nothing, in every formation; a volley count of
// 0 is one volley.
TEST_F(ShotTest, CountsOfZeroOrLessFireNothing) {
    P().m_cFormCentre = 2;
    P().m_sFormParam[1] = 1;
    for (int form = 0; form < kShotForms; ++form) {
        for (int count : {0, -1, -128}) {
            SCOPED_TRACE(testing::Message() << "formation " << form << " count " << count);
            P().m_cFormation = static_cast<int8_t>(form);
            P().m_cCount = static_cast<int8_t>(count);
            FireShots(scene.m_lShots, *shooter, run, P());
            EXPECT_TRUE(scene.m_lShots.empty());
        }
    }
    P().m_cFormation = 4;
    P().m_cCount = 1;
    P().m_cClonesPerShot = 0;
    FireShots(scene.m_lShots, *shooter, run, P());
    EXPECT_EQ(scene.m_lShots.size(), 1u);
}

// A file's formation is bounded: a lightning lays out at most the 50
// columns the editor allows, and no shot is made while 16384 are in play.
TEST_F(ShotTest, HugeFormationsAreBounded) {
    P().m_cFormation = 3;
    P().m_cFormCentre = 2;
    P().m_cCount = 3;
    P().m_sFormParam[1] = 32767;
    SPAWNSLOT s = Slot(3);
    FormLightning(scene.m_lShots, *shooter, run, P(), s);
    EXPECT_EQ(scene.m_lShots.size(), 150u);
    Clear();

    scene.m_lShots.resize(16384);
    P().m_cFormation = 4;
    P().m_cCount = 8;
    FireShots(scene.m_lShots, *shooter, run, P());
    EXPECT_EQ(scene.m_lShots.size(), 16384u);
    const std::string report = orvtest::ReadHostFile("Report_Game.txt");
    EXPECT_NE(report.find("16384 shots are in play: no more are fired"), std::string::npos) << report;
    scene.m_lShots.clear();
}

// Each volley of a command: its offsets per clone, mirrored for a shooter
// facing right, its speed and angle stepping on; angles sums of extreme
// stored values give finite velocities.
TEST_F(ShotTest, VolleysStepTheirSpeedAngleAndOffsets) {
    P().m_cFormation = 4;  // one object at the shooter's centre
    P().m_cCount = 1;
    P().m_cDirCode = 2;
    P().m_cClonesPerShot = 2;
    P().m_sSpeed = 20;
    P().m_sSpeedInc = 10;
    P().m_sAngle = 10;
    P().m_sAngleInc = 30;
    P().m_sOffsetX = 4;
    P().m_sOffsetXInc = 8;
    P().m_sOffsetY = -2;
    // Operated by the player, the shooter keeps the screen rectangle it has.
    shooter->m_nKind = 0;
    for (int right : {0, 1}) {
        SCOPED_TRACE(right);
        shooter->m_bRight = right;
        FireShots(scene.m_lShots, *shooter, run, P());
        const std::vector<const cShot*> shots = Shots();
        ASSERT_EQ(shots.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const int dx = 4 + 8 * i;
            const double angle = right ? 360 - (10 + 30 * i) : 10 + 30 * i;
            EXPECT_EQ(shots[static_cast<size_t>(i)]->m_dX, 748 + (right ? -dx : dx));
            EXPECT_EQ(shots[static_cast<size_t>(i)]->m_dY, 606);
            EXPECT_EQ(shots[static_cast<size_t>(i)]->m_sSpawnIndex, i);
            EXPECT_NEAR(shots[static_cast<size_t>(i)]->m_dBaseVX, -(2 + i) * Cos(angle), 1e-12);
            EXPECT_NEAR(shots[static_cast<size_t>(i)]->m_dBaseVY, -(2 + i) * Sin(angle), 1e-12);
        }
        Clear();
    }
    shooter->m_bRight = 0;
    P().m_cClonesPerShot = 127;
    P().m_sAngle = P().m_sAngleInc = 32767;
    P().m_sSpread = -32768;
    FireShots(scene.m_lShots, *shooter, run, P());
    EXPECT_EQ(scene.m_lShots.size(), 128u);
    for (const cShot& s : scene.m_lShots) {
        EXPECT_TRUE(std::isfinite(s.m_dBaseVX));
        EXPECT_TRUE(std::isfinite(s.m_dBaseVY));
    }
}

// The aim: from a point to the centre of the chara in the formation's
// target slot, rounded; with the slot empty, the way the shooter faces.
TEST_F(ShotTest, TheAimAngleRoundsTheWayToTheTargetsCentre) {
    SPAWNSLOT s = Slot(2);
    EXPECT_EQ(CalcAimAngle(0, 0, *shooter, P(), s), 0);
    shooter->m_bRight = 1;
    EXPECT_EQ(CalcAimAngle(0, 0, *shooter, P(), s), 180);
    cStageChara& target = Chara(0, 0);
    Screen(target, 300, 200, 32);
    shooter->SetTarget(0, &target, 1);
    // The target's centre is at (956, 616) of the map.
    struct Case {
        int dx, dy, angle;
    };
    const Case cases[] = {{100, 0, 180}, {-50, -50, 45}, {0, 100, 270}, {3, 1, 198}, {-100, 1, 359}, {-100, 0, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(CalcAimAngle(956 - c.dx, 616 - c.dy, *shooter, P(), s), c.angle);
    }
    EXPECT_EQ(s.speed, 6);
}

// The range in sub-steps: dots to travel over the way of a sub-step; a
// range shorter than a frame's travel is covered in one frame, and a shot
// given no velocity stays still instead of dividing 0 by 0.
TEST_F(ShotTest, RangesBecomeSubStepsWithoutDividingByZero) {
    struct Case {
        int subSteps, range;
        double speed, vx, vy;
        int steps;
        double baseX, baseY;
    };
    const Case cases[] = {
        {1, 8, 8, 8, 0, 14, 8, 0},     // (128 - 16) / 8
        {2, 8, 8, 0, 8, 28, 0, 4},
        {1, 2, 48, 48, 0, 1, 16, 0},   // 16 dots left, less than a frame: 16 a sub-step
        {4, 2, 48, -36, 12, 4, -3, 1}, // the same split over 4 sub-steps along (-3, 1)
        {1, 1, 8, 8, 0, 1, 8, 0},      // no way left: one frame's steps
        {1, 0, 20, 20, 0, 1, 0, 0},    // faster than its own width: it stands its one step
        {1, 2, 48, 0, 0, 1, 0, 0},     // no velocity: no 0 / 0
        {4, 2, 48, 0, 0, 4, 0, 0},
        {1, 8, 0, 0, 0, 1, 0, 0},
    };
    P().m_cRangeOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subSteps << " " << c.range << " " << c.speed << " " << c.vx);
        g_Stage.SetHitLevel(c.subSteps);
        SPAWNSLOT s = Slot(2);
        s.X = 800, s.Y = 600;
        s.range = c.range;
        s.speed = c.speed, s.vX = c.vx, s.vY = c.vy;
        cShot& shot = Fire(s);
        EXPECT_EQ(shot.m_nRangeSteps, c.steps);
        EXPECT_DOUBLE_EQ(shot.m_dBaseVX, c.baseX);
        EXPECT_DOUBLE_EQ(shot.m_dBaseVY, c.baseY);
        Clear();
    }
}

// 48 dots a frame against a range of 2 half blocks: the shot moves once
// and ends in the next sub-step; one that stops at its range's end stands
// there for good. A lifetime of 0.1 s at 2 sub-steps ends on the 13th.
TEST_F(ShotTest, ShotsEndAtTheirRangeOrLifetimeOrStopThere) {
    P().m_cRangeOn = 1;
    SPAWNSLOT s = Slot(3);
    s.X = 800, s.Y = 600, s.range = 2, s.speed = 48, s.vX = 48;
    for (int stop : {0, 1}) {
        SCOPED_TRACE(stop);
        P().m_cStopAtRangeEnd = static_cast<int8_t>(stop);
        cShot& shot = Fire(s);
        EXPECT_EQ(shot.Move(), 0);
        shot.MoveX();
        EXPECT_EQ(shot.m_dX, 816);
        EXPECT_EQ(shot.Move(), stop ? 0 : 1);
        if (stop) {
            for (int i = 0; i < 5; ++i) Step(shot);
            EXPECT_EQ(shot.m_dX, 816);
            EXPECT_EQ(shot.m_Param.m_cMoveKind, 0);
        }
        Clear();
    }
    P().m_cRangeOn = 0;
    P().m_cLifetimeOn = 1;
    g_Stage.SetHitLevel(2);
    s.lifetime = 1;
    cShot& shot = Fire(s);
    EXPECT_EQ(shot.m_nLifeSteps, 12);
    for (int i = 1; i <= 12; ++i) ASSERT_EQ(shot.Move(), 0) << i;
    EXPECT_EQ(shot.Move(), 1);
}

// The play step moves a shot on its own straight course on both axes at
// once where it can: every field it writes is what Move, MoveY and MoveX
// write one after the other, inside the map, held at each edge, for a body
// the margin does not hold, far outside any map, not a number, and at the
// end of a range where the shot stops.
TEST_F(ShotTest, TheStepOfAStraightShotWritesWhatTheMovesAxisByAxisWrite) {
    P().m_cPassBlocks = 1;
    P().m_cLifetimeOn = 1;
    const double rx = scene.m_ScrollX.m_nRange, ry = scene.m_ScrollY.m_nRange;
    const double nan = std::nan("");
    struct Case {
        double x, y, vx, vy;
        int width;     // 0: the shot's own
        int rangeEnd;  // at the end of a range it stops at
    };
    const Case cases[] = {
        {800, 600, 3.25, -2.5, 0, 0},
        {2, 600, -5, 1.5, 0, 0},
        {800, 3, 2, -7, 0, 0},
        {rx - 18, ry - 17, 4, 3, 0, 0},
        {10, 600, -40, 2, 400, 0},
        {1e12, -1e12, 5, 5, 400, 0},
        {nan, 600, 1, 1, 0, 0},
        {800, 600, 1e300, -1e300, 0, 0},
        {800, 600, 2, 2, 0, 1},
    };
    auto same = [](double a, double b) { return a == b || (a != a && b != b); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.vx << " " << c.vy);
        SPAWNSLOT s = Slot(3);
        s.X = 800, s.Y = 600, s.vX = c.vx, s.vY = c.vy, s.lifetime = 5;
        cShot& shot = Fire(s);
        shot.m_dX = c.x, shot.m_dY = c.y;
        if (c.width) shot.m_nWidth = c.width;
        if (c.rangeEnd) shot.m_Param.m_cRangeOn = shot.m_Param.m_cStopAtRangeEnd = 1, shot.m_nRangeSteps = 0;
        cShot byAxis = shot;
        EXPECT_EQ(shot.Step(SHOTSTEPENV::Now(), false), 0);
        Step(byAxis);
        using Doubles = std::initializer_list<double cShot::*>;
        using Ints = std::initializer_list<int32_t cShot::*>;
        for (double cShot::*f : Doubles{&cShot::m_dX, &cShot::m_dY, &cShot::m_dRight, &cShot::m_dBottom,
                                        &cShot::m_dSpeedX, &cShot::m_dSpeedY, &cShot::m_dBaseVX, &cShot::m_dBaseVY})
            EXPECT_TRUE(same(shot.*f, byAxis.*f)) << shot.*f << " " << byAxis.*f;
        for (double HITBOX::*f : {&HITBOX::left, &HITBOX::top, &HITBOX::right, &HITBOX::bottom})
            EXPECT_TRUE(same(shot.m_Box.*f, byAxis.m_Box.*f)) << shot.m_Box.*f << " " << byAxis.m_Box.*f;
        for (int32_t cShot::*f : Ints{&cShot::m_nTileL, &cShot::m_nTileT, &cShot::m_nTileR, &cShot::m_nTileB,
                                      &cShot::m_bRight, &cShot::m_nLifeSteps, &cShot::m_nRangeSteps})
            EXPECT_EQ(shot.*f, byAxis.*f);
        Clear();
    }
}

// Acceleration adds along the flight both to the base velocity in Move and
// to the speed in MoveX: two sub-steps of a shot fired right.
TEST_F(ShotTest, AccelerationGrowsTheSpeedAlongTheFlight) {
    P().m_cAccelOn = 1;
    P().m_sAccel = 600;  // 60 tenths a second per frame: 1/60 a sub-step at n = 1
    SPAWNSLOT s = Slot(3);
    s.X = 800, s.Y = 600, s.vX = 6;
    cShot& shot = Fire(s);
    const double a = PerSubStep(60.0);
    EXPECT_DOUBLE_EQ(shot.m_dInertiaX, a);
    EXPECT_EQ(shot.m_dInertiaY, 0);
    Step(shot);
    EXPECT_DOUBLE_EQ(shot.m_dX, 800 + (6 + a) + a);
    Step(shot);
    EXPECT_DOUBLE_EQ(shot.m_dBaseVX, 6 + 2 * a);
}

// Each movement kind over a few sub-steps of a shot fired right at 8 dots a
// sub-step from (100, 100), the camera at the map's corner: its base
// velocity afterwards and whether it still flies.
TEST_F(ShotTest, MovementKindsSteerTheBaseVelocity) {
    scene.m_ScrollX.m_dPos = scene.m_ScrollY.m_dPos = 0;
    cStageChara& below = Chara(0, 0);
    g_Heroes.resize(1);
    cHero& hero = g_Heroes[0];
    hero.m_Targets.assign(kTargetSlots, nullptr);
    // The hero's centre lies (94, 40) from the shot's start and (30, 40)
    // from where it is after 8 sub-steps: (202, 148).
    Screen(hero, 186, 132, 32);
    // The nearest chara of faction 0, also the shooter's target, lies
    // straight below the shot's start.
    Screen(below, 92, 292, 32);
    below.m_bActive = below.m_bInView = 1;
    scene.m_vCharaGroups[0].push_back(&below);
    shooter->SetTarget(2, &below, 1);
    const double far = std::hypot(94.0, 40.0);
    struct Case {
        const char* what;
        int kind, p1, p2, p3, steps;
        double vx, vy;
        int flies, done;
    };
    const Case cases[] = {
        {"straight", 0, 0, 0, 0, 5, 8, 0, 1, 0},
        {"aims at the hero after 4 half blocks", 1, 4, 0, 0, 8, 8, 0, 1, 0},
        {"aims at the hero after 4 half blocks", 1, 4, 0, 0, 9, 4.8, 6.4, 1, 1},
        {"aims at once", 1, 0, 0, 0, 1, 8 * 94 / far, 8 * 40 / far, 1, 1},
        {"aims at the nearest of faction 0", 2, 0, 0, 0, 1, 0, 8, 1, 1},
        {"aims at its target", 3, 0, 0, 0, 1, 0, 8, 1, 1},
        {"homing that ends at 0 never homes", 4, 0, 0, 0, 3, 8, 0, 1, 1},
        {"homes on the hero", 4, 0, 999, 0, 1, 8 * 94 / far, 8 * 40 / far, 1, 0},
        {"homes on the nearest", 5, 0, 999, 0, 1, 0, 8, 1, 0},
        {"homes on its target", 6, 0, 999, 0, 1, 0, 8, 1, 0},
        {"falls after 2 half blocks", 9, 2, 0, 0, 4, 8, 0, 1, 0},
        {"falls after 2 half blocks", 9, 2, 0, 0, 5, 8, 0, 0, 1},
    };
    P().m_sSpeed = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.steps << " sub-steps");
        P().m_cMoveKind = static_cast<int8_t>(c.kind);
        P().m_sMoveParam[0] = static_cast<int16_t>(c.p1);
        P().m_sMoveParam[1] = static_cast<int16_t>(c.p2);
        P().m_sMoveParam[2] = static_cast<int16_t>(c.p3);
        P().m_cShotTarget = 2;
        SPAWNSLOT s = Slot(3);
        s.X = s.Y = 100, s.vX = 8;
        cShot& shot = Fire(s);
        for (int i = 0; i < c.steps; ++i) Step(shot);
        EXPECT_NEAR(shot.m_dBaseVX, c.vx, 1e-12);
        EXPECT_NEAR(shot.m_dBaseVY, c.vy, 1e-12);
        EXPECT_EQ(shot.m_bFly, c.flies);
        EXPECT_EQ(shot.m_bCourseDone, c.done);
        Clear();
    }
    g_Heroes.clear();
}

// The wave swings across the flight: its first sub-step pushes by the
// circle's X step, later ones by its Y step, and a component never turns
// over. A wave of speed 0 and a steering speed of 0 stay finite.
TEST_F(ShotTest, TheWaveSwingsAcrossTheFlightAndSpeedsOfZeroStayFinite) {
    P().m_cMoveKind = 8;
    P().m_sMoveParam[0] = 2;   // 32 dots
    P().m_sMoveParam[1] = 10;  // degrees a frame
    SPAWNSLOT s = Slot(6);
    s.X = s.Y = 800, s.vY = -8;  // up: the wave swings across, at 180 degrees
    cShot& shot = Fire(s);
    shot.m_bRight = 1;
    double angle = 0;
    const double first = CircleStepX(32, 10, angle, 1, 0);
    shot.Move();
    EXPECT_NEAR(shot.m_dWaveCos, -1, 1e-12);
    EXPECT_NEAR(shot.m_dWaveSin, 0, 1e-12);
    EXPECT_NEAR(shot.m_dBaseVX, -first, 1e-12);
    const double second = CircleStepY(32, 10, angle, 1, 0);
    shot.Move();
    EXPECT_NEAR(shot.m_dBaseVX, -first - second, 1e-12);
    EXPECT_NEAR(shot.m_dBaseVY, -8, 1e-12);
    // A push that would turn a component over leaves it at 0.
    shot.m_dBaseVX = -0.01;
    shot.Move();
    EXPECT_EQ(shot.m_dBaseVX, 0);
    Clear();

    struct Case {
        int kind, speed, p1, p2;
    };
    const Case cases[] = {{8, 80, 2, 0}, {1, 0, 4, 0}, {4, 0, 4, 10}, {5, 0, 0, 10}, {9, 0, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        P().m_cMoveKind = static_cast<int8_t>(c.kind);
        P().m_sSpeed = static_cast<int16_t>(c.speed);
        P().m_sMoveParam[0] = static_cast<int16_t>(c.p1);
        P().m_sMoveParam[1] = static_cast<int16_t>(c.p2);
        cShot& still = Fire(s);
        for (int i = 0; i < 20; ++i) Step(still);
        EXPECT_TRUE(std::isfinite(still.m_dX) && std::isfinite(still.m_dY));
        EXPECT_TRUE(std::isfinite(still.m_dBaseVX) && std::isfinite(still.m_dBaseVY));
        Clear();
    }
}

// A shot 48 dots wide and 16 high tests points 32 dots apart and at its
// far edges: every cell under its body. One that passes blocks meets none;
// one as wide as the margin may stand out of the map, and its points
// outside the map's grid meet nothing.
TEST_F(ShotTest, WideShotsTestEveryCellUnderTheirBody) {
    SPAWNSLOT s = Slot(2);
    s.X = 25 * 32 + 20, s.Y = 20 * 32 + 20;
    cShot& shot = Fire(s);
    shot.m_nWidth = 48, shot.m_nHeight = 16;
    shot.ClampX();
    shot.ClampPosY(2);
    struct Case {
        int col, row;
        bool hit;
    };
    const Case cases[] = {{25, 20, true},  {26, 20, true},  {27, 20, true},  {25, 21, true}, {26, 21, true},
                          {27, 21, true},  {24, 20, false}, {28, 20, false}, {25, 19, false}, {25, 22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << ", " << c.row);
        Cell(c.col, c.row).m_cHit = 1;
        EXPECT_EQ(shot.HitsBlock(), c.hit);
        Cell(c.col, c.row).m_cHit = 0;
    }
    P().m_cPassBlocks = 1;
    cShot& passing = Fire(s);
    Cell(25, 20).m_cHit = 1;
    EXPECT_FALSE(passing.HitsBlock());
    Cell(25, 20).m_cHit = 0;

    P().m_cPassBlocks = 0;
    P().m_cGiantScale = 21;
    s.X = -100, s.Y = 1500;
    cShot& huge = Fire(s);
    EXPECT_EQ(huge.m_dX, -100);
    EXPECT_EQ(huge.m_dY, 1500);
    EXPECT_FALSE(huge.HitsBlock());
    Cell(0, 1599 / 32).m_cHit = 1;
    EXPECT_TRUE(huge.HitsBlock());
}

// A shot's step remembers the tiles where it found no block and answers
// from them while the map keeps its stamp. A block summoned into its tile,
// a narrower play range that clamps its corners onto a block, and a block
// whose conditions come to hold (a cell with conditions is never
// remembered) each give the full test's answer at the next step.
TEST_F(ShotTest, AFreePlaceServesOnlyWhileTheMapStaysAsItWas) {
    struct Case {
        const char* what;
        void (*setUp)(cGameScene&);
        void (*change)(cGameScene&);
        bool remembered, hit;
    };
    const Case cases[] = {
        {"nothing changes", [](cGameScene&) {}, [](cGameScene&) {}, true, false},
        {"a block summoned into its tile", [](cGameScene&) {},
         [](cGameScene& sc) { ASSERT_EQ(SummonSolidBlock(sc, 25, 20), 1); }, true, true},
        {"the play range narrows onto a block", [](cGameScene&) { Cell(19, 20).m_cHit = 1; },
         [](cGameScene& sc) { sc.m_ScrollX.m_nRange = 20 * 32; }, true, true},
        {"the conditions of its block come to hold",
         [](cGameScene& sc) {
             cCondition cond;
             cond.m_cKind = 2, cond.m_sVarIndex = 1, cond.m_nValue = 1, cond.m_cOperator = 0;  // stage variable 1 is 1
             Cell(25, 20).m_cHit = 1;
             Cell(25, 20).m_vCond = {cond};
             sc.m_vStageVars.assign(8, 0);
         },
         [](cGameScene& sc) { sc.m_vStageVars.At(1) = 1; }, false, true},
    };
    P().m_cPassBlocks = 0;
    const int range = scene.m_ScrollX.m_nRange;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp(scene);
        // Standing still in tile (25, 20).
        SPAWNSLOT s = Slot(3);
        s.X = 25 * 32 + 8, s.Y = 20 * 32 + 8, s.vX = 0, s.vY = 0;
        cShot& shot = Fire(s);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(shot.Step(SHOTSTEPENV::ForSweep(), false), 0);
        EXPECT_EQ(shot.m_nFreeStamp != 0, c.remembered);
        c.change(scene);
        EXPECT_EQ(shot.HitsBlock(), c.hit);
        EXPECT_EQ(shot.Step(SHOTSTEPENV::ForSweep(), false), c.hit ? 1 : 0);
        for (cMapCell& cell : g_Map) cell.m_cHit = 0, cell.m_vCond.clear();
        scene.m_ScrollX.m_nRange = range;
        Clear();
    }
}

class SwordTest : public ShotTest {
protected:
    void SetUp() override {
        ShotTest::SetUp();
        scene.m_ScrollX.m_dPos = 640;
        scene.m_ScrollY.m_dPos = 400;
        cSwordTypeData type;
        cSwordPartData front, above;
        front.m_nWidth = 20, front.m_nHeight = 10;
        front.m_nOffsetX = 4, front.m_nOffsetY = 2, front.m_nMirrorX = 1, front.m_nMirrorY = 0;
        front.m_nSide = kSwordFront, front.m_nTime = 1;
        above = front;
        above.m_nSide = kSwordAbove, above.m_nOffsetX = above.m_nOffsetY = 0;
        type.m_vPart = {front, above};
        g_Database.m_vSwordType.assign(1, type);
        cmd.m_cKind = kCmdKindSword;
        shooter->m_dX = 740, shooter->m_dY = 600;
        shooter->CheckBoundsX();
        shooter->CheckBoundsY();
    }
    cShot& Swing() {
        SPAWNSLOT s;
        cShot sword;
        sword.Init(0, *shooter, kCmdKindSword, P(), s);
        cShot& added = AddShot(scene.m_lShots, sword);
        LinkShot(*shooter, added, kShotOwnerLink);
        return added;
    }
};

// The sword stands in front of its wielder, its offsets mirrored for a
// wielder facing right, then moves on to its next part after the part's
// time; it ends after its last part, or at once when its wielder is gone.
TEST_F(SwordTest, ASwordFollowsItsWielderThroughItsParts) {
    for (int right : {0, 1}) {
        SCOPED_TRACE(right);
        shooter->m_bRight = right;
        cShot& sword = Swing();
        EXPECT_EQ(sword.m_bIsShot, 0);
        ASSERT_EQ(sword.Move(), 0);
        const cStageChara& w = *shooter;
        const int x = right ? 640 + w.m_nScreenR + 1 - 4 : 640 + w.m_nScreenL - 20 + 4;
        EXPECT_EQ(sword.m_dX, x);
        EXPECT_EQ(sword.m_dY, w.m_nScreenT + w.m_nSpriteH / 2 + 400 - 5 + 2);
        EXPECT_EQ(sword.m_bRight, right);
        EXPECT_EQ(sword.m_Box.width, 20);
        // A part of 0.1 s lasts 7 sub-steps at one a frame.
        for (int i = 0; i < 6; ++i) ASSERT_EQ(sword.Move(), 0) << i;
        EXPECT_EQ(sword.m_nPart, 1);
        ASSERT_EQ(sword.Move(), 0);
        EXPECT_EQ(sword.m_dY, w.m_nScreenT + 400 - 10);
        EXPECT_EQ(sword.m_dX, w.m_nScreenL + w.m_nSpriteW / 2 + 640 - 10);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(sword.Move(), 0) << i;
        EXPECT_EQ(sword.Move(), 1);
        Clear();
    }
    cShot& sword = Swing();
    shooter->m_nId = 999;
    EXPECT_EQ(sword.Move(), 1);
}

// Shots are cut from the shot sheet of their facing, two frames side by
// side, a column pair for every 30 graphics: graphic 31 from (32, 16).
// A sword from its type's picture of its facing, at the part's place.
TEST_F(ShotTest, ShotsAndSwordsDrawFromTheirSheets) {
    drawtest::DrawLayer layer;
    layer.Start();
    DDFillSurface(&g_BackBufferSD, 4);
    for (int facing : {0, 1}) {
        DDSURFACEDATA* sheet = layer.Sheet(kSysBmpShot + facing, 128, 480);
        DDFillRect(sheet, 32, 16, 16, 16, 10 + facing);
        DDFillRect(sheet, 48, 16, 16, 16, 20 + facing);
    }
    P().m_sGraphic = 31;
    SPAWNSLOT s = Slot(2);
    s.X = 700, s.Y = 500;
    cShot& shot = Fire(s);
    for (int facing : {0, 1}) {
        shot.m_bRight = facing;
        shot.m_nScreenL = 50, shot.m_nScreenT = 60;
        shot.Draw(&g_BackBufferSD, 1);
        EXPECT_TRUE(layer.Is(50, 60, 10 + facing));
        EXPECT_TRUE(layer.Is(65, 75, 10 + facing));
        EXPECT_TRUE(layer.Is(66, 76, 4));
    }
    shot.m_Param.m_cHidden = 1;
    shot.m_nScreenL = 200;
    shot.Draw(&g_BackBufferSD, 1);
    EXPECT_TRUE(layer.Is(200, 60, 4));

    cSwordTypeData type;
    cSwordPartData part;
    part.m_nWidth = part.m_nHeight = 8;
    part.m_nSrcX = 4;
    type.m_vPart = {part};
    g_Database.m_vSwordType.assign(1, type);
    g_SwordSurfaces.resize(4);
    for (int i = 0; i < 4; ++i) {
        DDSURFACEDATA* sd = &g_SwordSurfaces[static_cast<size_t>(i)];
        ASSERT_TRUE(DDCreateSurface(sd, 16, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0));
        DDFillSurface(sd, 0);
        DDFillRect(sd, 4, 0, 8, 8, 30 + i);
    }
    cShot sword;
    sword.Init(0, *shooter, kCmdKindSword, P(), SPAWNSLOT());
    sword.m_nSpriteW = sword.m_nSpriteH = 8;
    sword.m_nScreenL = 300, sword.m_nScreenT = 100;
    sword.m_bRight = 1;
    sword.Draw(&g_BackBufferSD, 0);
    EXPECT_TRUE(layer.Is(300, 100, 31));
    EXPECT_TRUE(layer.Is(307, 107, 31));
    DDReleaseSurfaces(g_SwordSurfaces);
    g_SwordSurfaces.clear();
    layer.Stop();
}

}  // namespace
