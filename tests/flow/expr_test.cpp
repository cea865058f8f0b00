// The code command's expressions: one table of texts with the variables
// before and after, the value, success and the box shown; then the
// effects of assignments to statuses and system values.
#include <gtest/gtest.h>

#include <string>

#include "flow/expr.h"
#include "frontend/play_data.h"
#include "objects/stage_fixture.h"
#include "platform/testing.h"
#include "project/system_data.h"
#include "support/test_support.h"

namespace pt = plat::testing;

namespace {

class ExprTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        scene.m_ScrollX.m_dPos = 640;
        scene.m_ScrollY.m_dPos = 400;
        PlaceHero(g_Heroes.emplace_back(), 0, 800, 600);
        cCharaDef d;
        d.m_nMaxHP = 200;
        d.m_nMaxSP = 50;
        AddCharaAt(900, 600, d).m_nHP = 100;
        scene.m_vStageVars.assign(10, 0);
        pt::ClearDialogTranscript();
    }
    void TearDown() override {
        pt::ClearDialogTranscript();
        StageTest::TearDown();
    }
    cStageChara& Chara() { return g_Charas.back(); }
    static std::string Boxes() {
        std::string all;
        for (const pt::DialogRecord& r : pt::DialogTranscript()) all += r.text + "|";
        return all;
    }
};

// Common variables 1..3, stage variable 1 and the running chara's HP.
struct Vars {
    int c1, c2, c3, s1, hp;
    bool operator==(const Vars&) const = default;
};

TEST_F(ExprTest, TextsAreEvaluatedAsTheLanguageReadsThem) {
    const std::string deep = "C1 = " + std::string(70, '(') + "1" + std::string(70, ')');
    struct Case {
        std::string text;
        Vars before, after;
        int value;
        bool ok;
        std::string box;  // the boxes shown, each followed by "|"
        int oldRule = 0;  // operators take only their left neighbour
    } cases[] = {
        // Levels, left to right, parentheses first.
        {"C1 = 2 + 3 * 4", {0, 0, 0, 0, 100}, {14, 0, 0, 0, 100}, 14, true, ""},
        {"C1 = 10 - 3 - 2", {}, {5, 0, 0, 0, 0}, 5, true, ""},
        {"C1 = (10 - 3) * 2", {}, {14, 0, 0, 0, 0}, 14, true, ""},
        {"C1 = 7 % 3 + -7 / 2", {}, {-2, 0, 0, 0, 0}, -2, true, ""},
        {"C3 = C1 + S1 * C2", {2, 3, 0, 4, 0}, {2, 3, 14, 4, 0}, 14, true, ""},
        {"C1 = 1 + 2 + 3", {}, {6, 0, 0, 0, 0}, 6, true, ""},
        // The older rule keeps the right neighbour for the next operator.
        {"C1 = 1 + 2 + 3", {}, {3, 0, 0, 0, 0}, 3, true, "", 1},
        {"C1 = (1 + 2) + 3", {}, {6, 0, 0, 0, 0}, 6, true, "", 1},
        {"C1 = 2 * 3 + 4", {}, {6, 0, 0, 0, 0}, 6, true, "", 1},
        {"C1 = 2 + 3", {}, {5, 0, 0, 0, 0}, 5, true, "", 1},
        // Tokens are separated by spaces only: C1=5 reads common variable 1.
        {"C1=5", {7, 0, 0, 0, 0}, {7, 0, 0, 0, 0}, 7, true, ""},
        {"", {7, 0, 0, 0, 0}, {7, 0, 0, 0, 0}, 0, true, ""},
        // A name after a token that is not an object is dropped unheard.
        {"C1 = 3.5", {}, {5, 0, 0, 0, 0}, 5, true, ""},
        {"3.5", {}, {}, 0, false, "オブジェクト \"3.\" が認識できません！|"},
        // Assignments are limited to their target's range, in 64 bits.
        {"C1 = 999999 * 999999", {}, {999999, 0, 0, 0, 0}, 999999, true, ""},
        {"C1 = -2147483648 / -1", {}, {-999999, 0, 0, 0, 0}, -999999, true, ""},
        {"C1 = -2147483648 % -1", {5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, true, ""},
        {"C1 = 2147483647 + 1 - 1", {}, {999999, 0, 0, 0, 0}, 999999, true, ""},
        {"my.hp = 99999", {0, 0, 0, 0, 100}, {0, 0, 0, 0, 200}, 200, true, ""},
        {"my.hp = -5", {0, 0, 0, 0, 100}, {0, 0, 0, 0, 0}, 0, true, ""},
        // Functions.
        {"C1 = rand(2,2) * 3", {}, {6, 0, 0, 0, 0}, 6, true, ""},
        {"C1 = rand((1 + 1), C2)", {0, 2, 0, 0, 0}, {2, 2, 0, 0, 0}, 2, true, ""},
        {"C1 = foo(2) + 1", {9, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 1, true, ""},
        {"C1 = rand(5)", {9, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, 0, false, "関数 rand の引数が不正です！|"},
        // Errors: an error in parentheses gives 0 there and the rest goes
        // on; a flat error ends the evaluation, keeping what was assigned.
        {"C1 = 5 / 0", {9, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, 0, false, "0除算が行われました！(C1 = 5 / 0)|"},
        {"C1 = (5 / 0) + 1", {9, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 1, false, "0除算が行われました！(5 / 0)|"},
        {"C1 = C2 = 5", {0, 4, 0, 0, 0}, {4, 4, 0, 0, 0}, 0, false, "代入先が不正です！|"},
        {"C1 = (1 + 2", {9, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, 0, false, "\")\"が見つかりません！|"},
        {"tg2.hp = 0", {0, 0, 0, 0, 100}, {0, 0, 0, 0, 100}, 0, false, ""},
        {"C1 = sys.hp", {9, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, 0, false, "オブジェクトの設定エラー!|"},
        {deep, {9, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, false, "括弧の入れ子が深すぎます！|"},
        // A status is held to the range read with it: the maximum HP that
        // the same line lowers first does not hold HP.
        {"mhp = 1 hp = 40", {0, 0, 0, 0, 100}, {0, 0, 0, 0, 40}, 40, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_SystemData.m_nValue[kSysSwitch752] = c.oldRule;
        g_PlayData.m_vVar[1] = c.before.c1, g_PlayData.m_vVar[2] = c.before.c2, g_PlayData.m_vVar[3] = c.before.c3;
        scene.m_vStageVars[1] = c.before.s1;
        Chara().m_nHP = c.before.hp;
        Chara().m_Def.m_nMaxHP = 200;
        pt::ClearDialogTranscript();
        g_bExprError = 0;
        const int value = EvalExpr(c.text, Chara());
        const Vars after{g_PlayData.m_vVar[1], g_PlayData.m_vVar[2], g_PlayData.m_vVar[3], scene.m_vStageVars[1],
                         Chara().m_nHP};
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(g_bExprError == 0, c.ok);
        EXPECT_TRUE(after == c.after) << after.c1 << " " << after.c2 << " " << after.c3 << " " << after.s1 << " "
                                      << after.hp;
        EXPECT_EQ(Boxes(), c.box);
    }
}

TEST_F(ExprTest, RandDrawsBetweenItsBoundsInEitherOrder) {
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ExecCode("C1 = rand(3,1)", Chara()), 1);
        EXPECT_GE(g_PlayData.m_vVar[1], 1);
        EXPECT_LE(g_PlayData.m_vVar[1], 3);
    }
}

TEST_F(ExprTest, AnOperatorWithoutANeighbourIsABadIndex) {
    g_PlayData.m_vVar[1] = 4;
    EXPECT_EQ(ExecCode("C1 =", Chara()), 1);
    EXPECT_EQ(g_PlayData.m_vVar[1], 4);
    EXPECT_NE(orvtest::ReadHostFile("Report_Game.txt").find("err V[2] ( 2 ,"), std::string::npos);
}

TEST_F(ExprTest, AssignmentsTakeEffectOnTheirTargets) {
    cStageChara& c = Chara();
    cHero& hero = g_Heroes[0];

    // Lives while infinite stay infinite; otherwise 0..99.
    g_PlayData.m_nLives = kInfiniteLives;
    EXPECT_EQ(ExecCode("C1 = life", c), 1);
    EXPECT_EQ(g_PlayData.m_vVar[1], 100);
    EXPECT_EQ(ExecCode("life = 5", c), 1);
    EXPECT_EQ(g_PlayData.m_nLives, kInfiniteLives);
    g_PlayData.m_nLives = 3;
    EXPECT_EQ(ExecCode("life = life + 200", c), 1);
    EXPECT_EQ(g_PlayData.m_nLives, 99);

    // A new maximum HP holds HP inside 1..it; a chara at 0 HP comes back.
    c.m_nHP = 0;
    EXPECT_EQ(ExecCode("mhp = 30", c), 1);
    EXPECT_EQ(c.m_Def.m_nMaxHP, 30);
    EXPECT_EQ(c.m_nHP, 1);

    // Another chara's HP at 0 asks the stage to check HP.
    scene.m_bCheckHeroHP = 0;
    EXPECT_EQ(ExecCode("pl.hp = 0", c), 1);
    EXPECT_EQ(hero.m_nHP, 0);
    EXPECT_EQ(scene.m_bCheckHeroHP, 1);

    // The running chara's HP change starts its gauge.
    c.m_nHP = 10;
    c.m_HPGauge = GAUGE();
    EXPECT_EQ(ExecCode("hp = hp + 5", c), 1);
    EXPECT_EQ(c.m_nHP, 15);
    EXPECT_GT(c.m_HPGauge.timer, 0);

    // Narrow statuses are limited to their range before they are stored.
    EXPECT_EQ(ExecCode("cid = 150", c), 1);
    EXPECT_EQ(c.m_Def.m_cSide, 99);
    EXPECT_EQ(ExecCode("imp = -300", c), 1);
    EXPECT_EQ(c.m_Def.m_cBodyImpact, -20);

    // The auto-scroll speed sets the axis again.
    g_Stage.m_nScrollModeX = 1;
    EXPECT_EQ(ExecCode("scrlx = 1000", c), 1);
    EXPECT_EQ(g_Stage.m_nScrollSpeedX, 480);
    EXPECT_EQ(scene.m_ScrollX.m_bAuto, 1);
    EXPECT_NE(scene.m_ScrollX.m_dAutoSpeed, 0);

    // Positions go through the warp: the screen X of the centre.
    EXPECT_EQ(ExecCode("x_scr = 300", c), 1);
    c.UpdateScreenRect();
    EXPECT_EQ(c.ScreenCenterX(), 300);
    EXPECT_EQ(ExecCode("C1 = x_scr", c), 1);
    EXPECT_EQ(g_PlayData.m_vVar[1], 300);
}

}  // namespace
