// The assignment operators, the status condition and the status
// operation, each as a table.
#include <gtest/gtest.h>

#include <climits>

#include "flow/cmd_handlers.h"
#include "flow/status.h"
#include "frontend/play_data.h"
#include "objects/stage_fixture.h"
#include "project/condition.h"
#include "project/flow.h"
#include "project/system_data.h"

namespace {

// Each case runs AssignOpValue(v, a, op, min, max) and expects the result limited to [min, max].
// The operator indexes used here are 0 set, 1 add, 2 subtract, 3 multiply, 4 divide, 5 remainder
// and 6 percent, and any other index keeps v. For example, add 90 + 20 gives 110, which is limited
// to 99, and percent 7 * 50 / 100 = 3.5 rounds to 4.
TEST(AssignOpTest, OperatorsAreComputedWideThenLimited) {
    // v is the current value, a the operand, op the operator index, and min and max the inclusive
    // limits; want is the expected result.
    struct Case {
        const char* name;
        int64_t v, a;
        int op;
        int64_t min, max, want;
    } cases[] = {
        {"set", 5, 9, 0, -99, 99, 9},
        {"add beyond the range", 90, 20, 1, -99, 99, 99},
        {"add past an int does not wrap", INT_MAX, 1, 1, INT_MIN, INT_MAX, INT_MAX},
        {"subtract", 5, 9, 2, -99, 99, -4},
        {"same signs, product beyond: maximum", 65536, 65536, 3, -999999, 999999, 999999},
        {"negative factors: maximum", -70000, -70000, 3, -999999, 999999, 999999},
        {"signs differ: minimum", -999999, 999999, 3, -999999, 999999, -999999},
        {"divide truncates", -7, 2, 4, -99, 99, -3},
        {"divide by 0 keeps the value, limited", 500, 0, 4, -99, 99, 99},
        {"INT_MIN / -1 is INT_MIN", INT_MIN, -1, 4, INT_MIN, INT_MAX, INT_MIN},
        {"remainder has the sign of v", -7, 3, 5, -99, 99, -1},
        {"remainder by 0 keeps the value", 7, 0, 5, -99, 99, 7},
        {"INT_MIN % -1 is 0", INT_MIN, -1, 5, INT_MIN, INT_MAX, 0},
        {"percent rounds half away from zero", 7, 50, 6, -99, 99, 4},
        {"negative percent", -7, 50, 6, -99, 99, -4},
        {"percent of a large value in 64 bits", 999999, 3000, 6, 0, INT_MAX, 29999970},
        {"unknown operator keeps the value", 120, 3, 9, -99, 99, 99},
    };
    // The case name is streamed into a failure, so a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(AssignOpValue(c.v, c.a, c.op, c.min, c.max), c.want) << c.name;

    // A narrow field: the operand is not cut to the width first.
    int8_t id = 0;
    // Setting 150 into an int8_t field limited to 0..99 gives 99 because the operand stays wide;
    // cut to 8 bits first, 150 would turn negative and be limited to 0.
    ApplyAssignOp8(&id, 150, 0, 0, 99);
    EXPECT_EQ(id, 99);
    int8_t z = 7;
    // 7 + 250 = 257 is limited to 7; had 250 been cut to 8 bits first, it would be negative and
    // the sum would fall below 7.
    ApplyAssignOp8(&z, 250, 1, 0, 7);
    EXPECT_EQ(z, 7);
    int16_t stop = 10;
    // 65536 cut to 16 bits would be 0 and the divide-by-zero rule would keep 10; the wide divide
    // 10 / 65536 truncates to 0 instead.
    ApplyAssignOp16(&stop, 65536, 4, 0, 200);
    EXPECT_EQ(stop, 0);
    // 30 % of 200 is exactly 60, while 10 % of 95 is 9.5, which rounds half away from zero to 10.
    EXPECT_EQ(PercentOf(200, 30), 60);
    EXPECT_EQ(PercentOf(95, 10), 10);
}

// Gives each status test a stage with a hero and two charas, and puts the second chara in the
// first one's target slot 1.
class StatusTest : public objtest::StageTest {
protected:
    // The hero sits at (800, 600), self at (1000, 600) and other at (1100, 600). The ten stage
    // variables make indexes 2 and 3 valid for later cases, and lives 3 and score 0 give known
    // starting values.
    void SetUp() override {
        StageTest::SetUp();
        scene.m_ScrollX.m_dPos = 640;
        scene.m_ScrollY.m_dPos = 400;
        PlaceHero(g_Heroes.emplace_back(), 0, 800, 600);
        self = &Make(1000, 600);
        other = &Make(1100, 600);
        self->SetTarget(0, other, 1);  // target 1
        scene.m_vStageVars.assign(10, 0);
        g_PlayData.m_nLives = 3;
        g_PlayData.m_nScore = 0;
    }
    // Every chara made here has maximum HP 200 and maximum SP 40, which the percent cases use as
    // their base, so 30 % of maximum HP is 60.
    cStageChara& Make(double x, double y) {
        cCharaDef d;
        d.m_nMaxHP = 200;
        d.m_nMaxSP = 40;
        return AddCharaAt(x, y, d);
    }
    cStageChara* self = nullptr;
    cStageChara* other = nullptr;
};

// A condition: left side an item of a subject (or a variable with
// leftSource 1), the operand a constant unless set otherwise.
cCondition Cond(int subject, int item, int op, int value, int percent = 0) {
    // Kind 4 with a constant operand; the integer arguments are narrowed to int8_t, so subject,
    // item, operator and percent must fit in -128..127.
    cCondition c;
    c.m_cKind = 4;
    c.m_cSubject = static_cast<int8_t>(subject);
    c.m_cLeftItem = static_cast<int8_t>(item);
    c.m_cOperator = static_cast<int8_t>(op);
    c.m_nValue = value;
    c.m_cPercent = static_cast<int8_t>(percent);
    return c;
}

// Each case is evaluated with self as the chara asking, so subject 0 reads self and subject 1
// reads target slot 1, which holds other.
TEST_F(StatusTest, ConditionsCompareStatusesVariablesAndSystemValues) {
    self->m_nHP = 60;
    self->m_Def.m_nBodyPower = 50;
    self->m_Def.m_cLayer = 7;
    other->m_nHP = 61;
    g_PlayData.m_vVar[4] = -9;
    g_PlayData.m_nScore = 120;
    scene.m_vStageVars[2] = 33;

    // Left source 1 reads common variable m_sVarIndex (4, holding -9) instead of a chara item;
    // operator 6 passes when -9 is divisible by the operand 3.
    cCondition var = Cond(0, 0, 6, 3);
    var.m_cLeftSource = 1;
    var.m_sVarIndex = 4;
    // Copied from var, then left area 1 switches to stage variable 2 (33), compared for equality
    // with 33.
    cCondition stageVar = var;
    stageVar.m_cLeftArea = 1;
    stageVar.m_sVarIndex = 2;
    stageVar.m_cOperator = 0;
    stageVar.m_nValue = 33;
    cCondition byStatus = Cond(1, 1, 4, 0);  // target 1's HP above my HP
    // Right source 2 takes the operand from subject 0's item 1, which is self's HP of 60, so
    // other's 61 passes operator 4.
    byStatus.m_cRightSource = 2;
    byStatus.m_cRightSubject = 0;
    byStatus.m_cRightItem = 1;
    cCondition byVariable = Cond(5, 3, 0, 0);  // score equals common variable 5
    // Right source 3 takes the operand from common variable m_sRightIndex; 120 is set into it just
    // below, matching the score of 120.
    byVariable.m_cRightSource = 3;
    byVariable.m_sRightIndex = 5;
    g_PlayData.m_vVar[5] = 120;
    // The operand comes from self's item 10; the case expects operator 2 to fail against it.
    cCondition sightOfComputer = Cond(0, 1, 2, 0);
    sightOfComputer.m_cRightSource = 2;
    sightOfComputer.m_cRightItem = 10;

    // Each case gives a name, the condition to evaluate and the expected truth.
    struct Case {
        const char* name;
        cCondition cond;
        bool want;
    } cases[] = {
        {"HP at most 30 % of 200: 60 passes", Cond(0, 1, 3, 30, 1), true},
        {"target's HP 61 fails", Cond(1, 1, 3, 30, 1), false},
        {"percent of an item without base compares with 0", Cond(0, 11, 0, 50, 1), false},
        {"an 8-bit item compared with 263 compares with 7", Cond(0, 8, 0, 263), true},
        {"-9 divisible by 3", var, true},
        {"-9 divisible by -3", [&] { cCondition c = var; c.m_nValue = -3; return c; }(), true},
        {"divisible by 0", [&] { cCondition c = var; c.m_nValue = 0; return c; }(), true},
        {"not divisible by 0", [&] { cCondition c = var; c.m_nValue = 0, c.m_cOperator = 7; return c; }(), false},
        {"stage variable", stageVar, true},
        {"empty target slot", Cond(2, 1, 2, 0), false},
        {"item outside the list holds", Cond(0, 40, 0, 12345), true},
        {"operand from a status", byStatus, true},
        {"operand from a variable", byVariable, true},
        {"sight of a computer-operated chara as operand", sightOfComputer, false},
        {"system item outside the list", Cond(5, 9, 0, 0), false},
        {"unknown left source", [] { cCondition c = Cond(0, 1, 2, 0); c.m_cLeftSource = 4; return c; }(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(EvalStatusCondition(c.cond, self), c.want) << c.name;

    // Infinite lives read as 100, or make the left side false under the
    // older rule.
    g_PlayData.m_nLives = kInfiniteLives;
    EXPECT_TRUE(EvalStatusCondition(Cond(5, 4, 0, 100), self));
    // With the system switch set, both equality (0) and operator 1 against 100 fail while lives
    // are infinite, so the left side itself reads as false rather than as some other number.
    g_SystemData.m_nValue[kSysSwitch819] = 1;
    EXPECT_FALSE(EvalStatusCondition(Cond(5, 4, 0, 100), self));
    EXPECT_FALSE(EvalStatusCondition(Cond(5, 4, 1, 100), self));
}

// A status-operation command: p[i] = value for each pair.
cFlowCmd Op(std::initializer_list<std::pair<int, int>> set) {
    // Kind 22 with 22 parameters all starting at 0, so any index not listed in `set` reads 0;
    // indexes must stay below 22.
    cFlowCmd cmd;
    cmd.m_cKind = 22;
    cmd.m_vParam.assign(22, 0);
    for (const auto& [i, v] : set) cmd.m_vParam[static_cast<size_t>(i)] = v;
    return cmd;
}

// Each case runs one status operation on self and compares the value that read returns before and
// after it.
TEST_F(StatusTest, OperationsChangeStatusesWithinTheirRanges) {
    // The read function picks the value under test from self, other or the globals; prepare, when
    // not null, sets up the value checked against before.
    struct Case {
        const char* name;
        cFlowCmd cmd;
        int (*read)(const cChara& self, const cChara& other);
        int before, want;
        void (*prepare)(cChara& self, cChara& other);
    } cases[] = {
        {"score + 10 %", Op({{0, 0}, {3, 5}, {4, 3}, {5, 1}, {7, 10}, {14, 1}}),
         [](const cChara&, const cChara&) { return g_PlayData.m_nScore; }, 95, 105,
         [](cChara&, cChara&) { g_PlayData.m_nScore = 95; }},
        {"score below 0 stops at 0", Op({{3, 5}, {4, 3}, {5, 2}, {7, 500}}),
         [](const cChara&, const cChara&) { return g_PlayData.m_nScore; }, 95, 0,
         [](cChara&, cChara&) { g_PlayData.m_nScore = 95; }},
        {"lives - 1 while infinite", Op({{3, 5}, {4, 4}, {5, 2}, {7, 1}}),
         [](const cChara&, const cChara&) { return g_PlayData.m_nLives; }, kInfiniteLives, kInfiniteLives,
         [](cChara&, cChara&) { g_PlayData.m_nLives = kInfiniteLives; }},
        {"lives + 200 stop at 99", Op({{3, 5}, {4, 4}, {5, 1}, {7, 200}}),
         [](const cChara&, const cChara&) { return g_PlayData.m_nLives; }, 3, 99,
         [](cChara&, cChara&) { g_PlayData.m_nLives = 3; }},
        {"common variable = random 4..4", Op({{0, 1}, {2, 7}, {6, 1}, {8, 4}, {9, 4}}),
         [](const cChara&, const cChara&) { return g_PlayData.m_vVar[7]; }, 0, 4,
         [](cChara&, cChara&) { g_PlayData.m_vVar[7] = 0; }},
        {"stage variable = target's HP", Op({{0, 1}, {1, 1}, {2, 3}, {6, 2}, {12, 1}, {13, 1}}),
         [](const cChara&, const cChara&) { return g_pGameScene->m_vStageVars[3]; }, 0, 77,
         [](cChara&, cChara& o) { o.m_nHP = 77; }},
        {"chara variable 2 * 3", Op({{2, 2}, {4, 0}, {5, 3}, {7, 3}}),
         [](const cChara& s, const cChara&) { return s.m_Vars[2]; }, 5, 15, [](cChara& s, cChara&) { s.m_Vars[2] = 5; }},
        {"HP - 50 % of the maximum", Op({{4, 1}, {5, 2}, {7, 50}, {15, 1}}),
         [](const cChara& s, const cChara&) { return s.m_nHP; }, 150, 50, [](cChara& s, cChara&) { s.m_nHP = 150; }},
        {"HP loss of an invincible definition", Op({{4, 1}, {5, 2}, {7, 30}}),
         [](const cChara& s, const cChara&) { return s.m_nHP; }, 150, 120,
         [](cChara& s, cChara&) { s.m_nHP = 150, s.m_Def.m_cInvincible = 1; }},
        {"skipped while invincible", Op({{4, 1}, {5, 2}, {7, 30}, {17, 1}}),
         [](const cChara& s, const cChara&) { return s.m_nHP; }, 150, 150,
         [](cChara& s, cChara&) { s.m_nHP = 150, s.m_nInvincible = 5; }},
        {"maximum HP below HP lowers HP", Op({{3, 1}, {4, 3}, {7, 20}}),
         [](const cChara&, const cChara& o) { return o.m_nHP; }, 100, 20, [](cChara&, cChara& o) { o.m_nHP = 100; }},
        {"chara id = 150 holds at 99", Op({{4, 5}, {7, 150}}),
         [](const cChara& s, const cChara&) { return static_cast<int>(s.m_Def.m_cSide); }, 0, 99, nullptr},
        {"Z + 250 holds at 7", Op({{4, 8}, {5, 1}, {7, 250}}),
         [](const cChara& s, const cChara&) { return static_cast<int>(s.m_Def.m_cLayer); }, 3, 7,
         [](cChara& s, cChara&) { s.m_Def.m_cLayer = 3; }},
        {"sight of a computer-operated chara", Op({{4, 10}, {7, 9}}),
         [](const cChara& s, const cChara&) { return static_cast<int>(s.m_Def.m_cSightRange); }, 0, 0, nullptr},
        {"power to a negative value", Op({{4, 11}, {7, -40}}),
         [](const cChara& s, const cChara&) { return s.m_Def.m_nBodyPower; }, 0, -40, nullptr},
        {"empty target slot", Op({{3, 3}, {4, 11}, {7, 40}}),
         [](const cChara& s, const cChara&) { return s.m_Def.m_nBodyPower; }, 0, 0, nullptr},
    };
    // Cases change definitions, HP and invincibility, so self's definition, both maximum HPs and
    // self's invincibility counter are reset before each case; otherwise one case's changes would
    // leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self->m_Def = cCharaDef();
        self->m_Def.m_nMaxHP = 200;
        self->m_nInvincible = 0;
        other->m_Def.m_nMaxHP = 200;
        if (c.prepare) c.prepare(*self, *other);
        // Checks that prepare produced the expected starting value; ASSERT stops the remaining
        // cases if it did not. For example, "score + 10 %" starts at 95 and adds 9.5, rounded to
        // 10, giving 105, and "HP - 50 % of the maximum" gives 150 - 100 = 50.
        ASSERT_EQ(c.read(*self, *other), c.before);
        // The case is const, so the command is copied before CmdStatusOperation receives it by
        // non-const reference.
        cFlowCmd cmd = c.cmd;
        CmdStatusOperation(*self, cmd);
        EXPECT_EQ(c.read(*self, *other), c.want);
    }
}

// Self dropping to 0 HP leaves m_bCheckHeroHP at 0; only a target brought to 0 (parameter 3 = 1)
// sets it to 1.
TEST_F(StatusTest, AnotherCharaBroughtToNoHpAsksForTheHpCheck) {
    other->m_nHP = 100;
    scene.m_bCheckHeroHP = 0;
    cFlowCmd own = Op({{4, 3}, {7, 0}});
    CmdStatusOperation(*self, own);
    EXPECT_EQ(self->m_nHP, 0);
    EXPECT_EQ(scene.m_bCheckHeroHP, 0);
    cFlowCmd target = Op({{3, 1}, {4, 3}, {7, 0}});
    CmdStatusOperation(*self, target);
    EXPECT_EQ(other->m_nHP, 0);
    EXPECT_EQ(scene.m_bCheckHeroHP, 1);
}

TEST_F(StatusTest, PositionsAreWarpedInTheirCoordinates) {
    // Absolute X of the centre: set, then add in the same coordinates.
    cFlowCmd set = Op({{4, 6}, {7, 900}, {18, 1}});
    // Parameter 18 = 1 places the centre at the absolute x 900.
    CmdStatusOperation(*self, set);
    int x = 0;
    // GetCharaPosX reports success; the later reads rely on this first one succeeding.
    ASSERT_TRUE(GetCharaPosX(&x, self, 1, self));
    EXPECT_EQ(x, 900);
    cFlowCmd add = Op({{4, 6}, {5, 1}, {7, 16}, {18, 1}});
    CmdStatusOperation(*self, add);
    GetCharaPosX(&x, self, 1, self);
    EXPECT_EQ(x, 916);
    // Relative: moved by the value.
    cFlowCmd by = Op({{4, 6}, {5, 1}, {7, -32}, {18, 0}});
    CmdStatusOperation(*self, by);
    GetCharaPosX(&x, self, 1, self);
    EXPECT_EQ(x, 884);
    // Into a wall: refused, nothing moves.
    for (int r = 0; r < 30; ++r) Cell(10 + 884 / 32 + 3, r + 10).m_cHit = 1;
    cFlowCmd into = Op({{4, 6}, {5, 1}, {7, 96}, {18, 0}});
    CmdStatusOperation(*self, into);
    GetCharaPosX(&x, self, 1, self);
    // The move into the wall is refused as a whole, so x stays 884 rather than stopping next to
    // the wall.
    EXPECT_EQ(x, 884);
}

}  // namespace
