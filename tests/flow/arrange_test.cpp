// Arrangements: the limits of each arranged slot as a table, the index
// tests, and how a flow's arrange commands reach the command after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/arrange.h"
#include "flow/flow_run.h"
#include "frontend/play_data.h"
#include "objects/stage_fixture.h"
#include "project/common_palette.h"
#include "project/flow.h"
#include "project/move_shot.h"
#include "support/test_support.h"

namespace {

// Each test starts from a freshly built descriptor table, ten zeroed stage variables and a reset
// chara that arrangement sources can read from.
class ArrangeTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        InitArrangeParamTable();
        scene.m_vStageVars.assign(10, 0);
        chara.Reset(nullptr, 0, 0, 0);
    }
    // A command of `kind` as a flow holds it, with both records.
    static cFlowCmd Cmd(int kind, int category = 0) {
        // Category 1 marks an item command; category and kind are narrowed to int8_t as the
        // command stores them. Normalize runs only after the shot record is made.
        cFlowCmd c;
        c.m_cCategory = static_cast<int8_t>(category);
        c.m_cKind = static_cast<int8_t>(kind);
        MakeEdShot(c.m_pShot);
        c.Normalize();
        return c;
    }
    cStageChara chara;
};

TEST_F(ArrangeTest, TheDescriptorTableHasItsSlotsPerKind) {
    // There is one count per arrangeable kind, in kind order. Kind 11 has 32 slots, and its slot
    // 31, the last, allows up to 9999; kind 20's first slot is capped at 64.
    const int counts[kArrangeKinds] = {0, 0, 6, 0, 0, 6, 6, 0, 0, 1, 1, 32, 7, 8, 10, 9, 0, 5, 0, 5,
                                       6, 3, 5, 0, 1, 1, 2, 0, 0, 6, 1, 1, 7, 4, 1, 1, 1, 0, 0, 0};
    ASSERT_EQ(g_ArrangeParams.Size(), kArrangeKinds);
    for (int k = 0; k < kArrangeKinds; ++k) EXPECT_EQ(g_ArrangeParams[static_cast<size_t>(k)].Size(), counts[k]) << k;
    EXPECT_EQ(g_ArrangeParams[11][31].maximum, 9999);
    EXPECT_EQ(g_ArrangeParams[20][0].maximum, 64);
}

TEST_F(ArrangeTest, ArrangedValuesStayInsideTheirLimits) {
    // Common variable 1 holds 20000, beyond every slot's maximum, so cases that set or multiply
    // land on the limit. Variable 2 holds 0 for the divide, 3 holds 5 and chara variable 0 holds
    // 2000; variables 4 and 5 hold one past the last common palette index and the last index
    // itself.
    g_PlayData.m_vVar[1] = 20000;
    g_PlayData.m_vVar[2] = 0;
    g_PlayData.m_vVar[3] = 5;
    chara.m_Vars[0] = 2000;
    const int commonItems = g_CommonPalette.m_vItem.Size();
    g_PlayData.m_vVar[4] = commonItems;
    g_PlayData.m_vVar[5] = commonItems - 1;
    // Each case gives the command and the arrangement, the slot's value before and after, an
    // optional change to the command first, and how to read the slot back.
    struct Case {
        const char* name;
        int kind, category, slot, op, source, index;
        int before, want;
        void (*prepare)(cFlowCmd&);
        int (*read)(cFlowCmd&);
    } cases[] = {
        {"straight target X", 2, 0, 0, 0, 0, 1, 0, 16383, nullptr,
         [](cFlowCmd& c) { return int{c.m_pMove->m_sDestXBl}; }},
        {"charge offset X", 5, 0, 0, 0, 0, 1, 0, 640, nullptr, [](cFlowCmd& c) { return int{c.m_pMove->m_sDestXBl}; }},
        {"warp distance", 20, 0, 0, 0, 0, 1, 0, 64, nullptr, [](cFlowCmd& c) { return int{c.m_pMove->m_sDistance}; }},
        {"shot count", 11, 0, 5, 3, 0, 1, 2, 127, [](cFlowCmd& c) { c.m_pShot->m_cCount = 2; },
         [](cFlowCmd& c) { return int{c.m_pShot->m_cCount}; }},
        {"formation value 1 of 直進A: 0..40", 11, 0, 2, 0, 0, 1, 0, 40, nullptr,
         [](cFlowCmd& c) { return int{c.m_pShot->m_sFormParam[0]}; }},
        {"formation value 2 of 落雷: 1..50", 11, 0, 3, 0, 2, 0, 0, 50, [](cFlowCmd& c) { c.m_pShot->m_cFormation = 3; },
         [](cFlowCmd& c) { return int{c.m_pShot->m_sFormParam[1]}; }},
        {"formation value 2 of 拡散 is empty", 11, 0, 3, 0, 0, 3, 0, 0,
         [](cFlowCmd& c) { c.m_pShot->m_cFormation = 2; }, [](cFlowCmd& c) { return int{c.m_pShot->m_sFormParam[1]}; }},
        {"movement value 2 of 主人公へ誘導: 0..999", 11, 0, 17, 0, 2, 0, 0, 999,
         [](cFlowCmd& c) { c.m_pShot->m_cMoveKind = 4; }, [](cFlowCmd& c) { return int{c.m_pShot->m_sMoveParam[1]}; }},
        {"summoned chara's formation value", 14, 0, 3, 0, 0, 1, 0, 40, nullptr,
         [](cFlowCmd& c) { return int{c.m_pShot->m_sFormParam[0]}; }},
        {"divide by a variable holding 0 only limits", 17, 0, 0, 4, 0, 2, 0, 1, nullptr,
         [](cFlowCmd& c) { return c.m_vParam[1]; }},
        {"status operation's constant by an item command", 7, 1, 1, 1, 0, 3, 0, 5, nullptr,
         [](cFlowCmd& c) { return c.m_vParam[7]; }},
        {"left variable index within the common variables", 22, 0, 0, 0, 0, 1, 0, 999,
         [](cFlowCmd& c) { c.m_vParam[0] = 1; }, [](cFlowCmd& c) { return c.m_vParam[2]; }},
        {"item of a shot without item source: never written", 11, 0, 31, 0, 0, 3, 0, 0, nullptr,
         [](cFlowCmd& c) { return int{c.m_pShot->m_sItemIndex}; }},
        {"item of the common palette, last entry", 11, 0, 31, 0, 0, 5, 0, commonItems - 1,
         [](cFlowCmd& c) { c.m_pShot->m_cItemSource = 1; }, [](cFlowCmd& c) { return int{c.m_pShot->m_sItemIndex}; }},
        {"item past the common palette: refused", 11, 0, 31, 0, 0, 4, 0, 0,
         [](cFlowCmd& c) { c.m_pShot->m_cItemSource = 1; }, [](cFlowCmd& c) { return int{c.m_pShot->m_sItemIndex}; }},
        {"sound past the database: refused", 9, 0, 0, 0, 0, 3, 0, 0, nullptr,
         [](cFlowCmd& c) { return int{c.m_sSound}; }},
        {"common variable 0 is no operand", 2, 0, 0, 0, 0, 0, 0, 0, nullptr,
         [](cFlowCmd& c) { return int{c.m_pMove->m_sDestXBl}; }},
        {"chara variable 0 is one", 2, 0, 0, 0, 2, 0, 0, 2000, nullptr,
         [](cFlowCmd& c) { return int{c.m_pMove->m_sDestXBl}; }},
        {"unknown operand source", 2, 0, 0, 0, 3, 1, 0, 0, nullptr,
         [](cFlowCmd& c) { return int{c.m_pMove->m_sDestXBl}; }},
        {"a shot command without its record", 11, 0, 5, 0, 0, 3, 0, 0, [](cFlowCmd& c) { c.m_pShot.reset(); },
         [](cFlowCmd& c) { return c.m_pShot ? -1 : 0; }},
    };
    // For example, the shot count starts at 2, and op 3 with common variable 1 (20000) overshoots
    // the slot and is held at 127. The divide by 0 leaves only the lower limit of 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cFlowCmd cmd = Cmd(c.kind, c.category);
        if (c.prepare) c.prepare(cmd);
        // Checking the starting value shows that a changed result comes from the arrangement, not
        // from the command's defaults.
        ASSERT_EQ(c.read(cmd), c.before);
        // Item commands (category 1) are addressed by their kind plus 15, so item kind 7 is
        // arranged through target 22.
        const int target = c.category == 1 ? c.kind + 15 : c.kind;
        ApplyArrange(cmd, PendingArrange{target, c.slot, c.op, c.source, c.index}, chara);
        EXPECT_EQ(c.read(cmd), c.want);
    }
}

TEST_F(ArrangeTest, OnlyTheNamedKindIsChangedAndABadSlotIsReported) {
    g_PlayData.m_vVar[1] = 7;
    cFlowCmd straight = Cmd(2);
    // A straight-move command (kind 2) ignores an arrangement aimed at kind 5 and keeps its 0.
    ApplyArrange(straight, PendingArrange{5, 0, 0, 0, 1}, chara);
    EXPECT_EQ(straight.m_pMove->m_sDestXBl, 0);

    // Item kind 0 is not flow kind 15.
    cFlowCmd none = Cmd(0, 1);
    ApplyArrange(none, PendingArrange{15, 0, 0, 0, 1}, chara);

    // A kind without descriptors has no slot 0.
    cFlowCmd circle = Cmd(4);
    // Kind 4 has no descriptors, so slot 0 is out of range and an error line goes to the report
    // log.
    ApplyArrange(circle, PendingArrange{4, 0, 0, 0, 1}, chara);
    EXPECT_NE(orvtest::ReadHostFile("Report_Game.txt").find("err V[0] ( 0 ,"), std::string::npos);
}

// A flow of the given commands, run by `chara` from its start until it
// ends.
class ArrangeFlowTest : public ArrangeTest {
protected:
    // Each command gets its own cCmdRun prepared against chara, and the chara is made current
    // before the run starts. At most 20 steps are taken, which bounds a flow that never reports
    // its end.
    void Run(cFlow& flow) {
        cFlowRun run;
        run.m_pFlow = &flow;
        for (cFlowCmd& cmd : flow.m_vCmd) {
            cCmdRun c;
            c.Setup(cmd, chara);
            run.m_vCmdRuns.push_back(c);
        }
        scene.m_pCurChara = &chara;
        run.Start(chara);
        for (int i = 0; i < 20 && !run.Step(); ++i) {
        }
    }
    // This builds a kind 38 command whose first five parameters are, in order, the target kind,
    // slot, operation, operand source and index, the same fields as PendingArrange.
    static cFlowCmd Arrange(int kind, int slot, int op, int source, int index) {
        cFlowCmd c = Cmd(38);
        c.m_vParam = {kind, slot, op, source, index};
        return c;
    }
    // Common variable 2 = the command's constant.
    static cFlowCmd SetC2() {
        cFlowCmd c = Cmd(22);
        // Parameter 0 = 1 picks the common variables, parameter 2 names variable 2 and parameter 7
        // is the constant 10.
        c.m_vParam[0] = 1;
        c.m_vParam[2] = 2;
        c.m_vParam[7] = 10;
        return c;
    }
};

TEST_F(ArrangeFlowTest, ArrangementsGatherForTheNextCommandAndStayInIt) {
    g_PlayData.m_vVar[1] = 5;
    cFlow flow;
    // Two pending adds of common variable 1 (5) to slot 1 of kind 22 both reach the next command:
    // 10 + 5 + 5 = 20.
    flow.m_vCmd.push_back(Arrange(22, 1, 1, 0, 1));
    flow.m_vCmd.push_back(Arrange(22, 1, 1, 0, 1));
    flow.m_vCmd.push_back(SetC2());
    Run(flow);
    EXPECT_EQ(g_PlayData.m_vVar[2], 20);
    // The command keeps its change; a second run adds to it.
    EXPECT_EQ(flow.m_vCmd[2].m_vParam[7], 20);
    // The command now starts at 20, so the second run gives 20 + 5 + 5 = 30.
    Run(flow);
    EXPECT_EQ(g_PlayData.m_vVar[2], 30);
}

TEST_F(ArrangeFlowTest, ACommandOfAnotherKindTakesThePendingArrangementsAway) {
    g_PlayData.m_vVar[1] = 5;
    cFlow flow;
    flow.m_vCmd.push_back(Arrange(22, 1, 1, 0, 1));
    // This command of another kind discards the pending add, so the constant stays 10.
    flow.m_vCmd.push_back(Cmd(1));  // a wait
    flow.m_vCmd.push_back(SetC2());
    Run(flow);
    EXPECT_EQ(g_PlayData.m_vVar[2], 10);
}

TEST_F(ArrangeFlowTest, TheHerosItemArrangementsReachItsNextItemCommand) {
    cHero& hero = PlaceHero(g_Heroes.emplace_back(), 0, 800, 600);
    g_PlayData.m_vVar[1] = 5;
    cVector<cFlowCmd> items;
    // Item kind 23 maps to target 38, the arrange command; it sets slot 1 of kind 22 to common
    // variable 1 (5).
    cFlowCmd arrange = Cmd(23, 1);
    arrange.m_vParam = {22, 1, 0, 0, 1};
    items.push_back(arrange);
    // Item kind 7 maps to 22, so its constant becomes 5 and is stored into common variable 2; the
    // hero's pending list is emptied once used.
    cFlowCmd set = Cmd(7, 1);
    set.m_vParam[0] = 1;
    set.m_vParam[2] = 2;
    items.push_back(set);
    hero.m_nHP = 10;
    EXPECT_EQ(hero.RunItemCmds(items), 0);
    EXPECT_EQ(g_PlayData.m_vVar[2], 5);
    EXPECT_TRUE(hero.m_PendingArranges.empty());
}

}  // namespace
