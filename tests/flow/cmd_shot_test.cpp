// The commands that create objects: a shot command fires at its first
// sub-step and once every tenth of a second, a sword command once a run,
// both with their sound heard only from a chara in view when asked; the
// summons place charas, items and blocks where their formation puts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/requests.h"
#include "core/report_log.h"
#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "objects/shot.h"
#include "objects/stage_fixture.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/flow.h"
#include "support/sent_messages.h"
#include "support/test_support.h"

namespace {

using Handler = int (*)(cChara&, cCmdRun&);

class CmdShotTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        orvtest::g_Sent.clear();
        plat::SetWindowProc(window, orvtest::RecordSent);
        scene.m_ScrollX.m_dPos = 640;
        scene.m_ScrollY.m_dPos = 400;
        g_Charas.emplace_back();
        chara = &g_Charas.back();
        cCharaDef d;
        d.m_nCarryItem = -1;
        d.m_cFlight = 1;
        d.m_cBlockClass = 1;
        chara->Init(1, d, nullptr, 800, 600, 0, 0);
        chara->m_dX = 800, chara->m_dY = 600;
        chara->CheckBoundsX();
        chara->CheckBoundsY();
        chara->m_nKind = 1;
        chara->m_bInView = 1;
    }
    void TearDown() override {
        orvtest::g_Sent.clear();
        StageTest::TearDown();
    }
    // A command of `kind` with shot parameters for one object at the
    // chara's centre.
    static cFlowCmd Cmd(int kind, int tenths) {
        cFlowCmd cmd;
        cmd.m_cKind = static_cast<int8_t>(kind);
        cmd.m_sTime = static_cast<int16_t>(tenths);
        MakeEdShot(cmd.m_pShot);
        cmd.m_pShot->m_cFormation = 4;
        cmd.m_pShot->m_cCount = 1;
        cmd.m_pShot->m_sSpeed = 10;
        return cmd;
    }
    // Runs the command for its whole length; the sub-steps in which the
    // number of shots grew.
    std::vector<int> RunWhole(Handler h, cFlowCmd& cmd) {
        cCmdRun run;
        run.Setup(cmd, *chara);
        run.Reset();
        std::vector<int> grew;
        for (int step = 0; step == 0 || step < run.m_nSteps; ++step) {
            const size_t before = scene.m_lShots.size();
            h(*chara, run);
            if (scene.m_lShots.size() > before) grew.push_back(step);
        }
        return grew;
    }
    static int Sounds(int n) { return orvtest::SentCount(WM_REQ_SE, static_cast<uintptr_t>(16 + n)); }

    cStageChara* chara = nullptr;
};

// A command of t tenths fires t times, 6 x n sub-steps apart from its first
// sub-step on; one of 0 or 0.1 s fires once.
TEST_F(CmdShotTest, AShotCommandFiresEveryTenthOfASecond) {
    struct Case {
        int tenths, subSteps;
        std::vector<int> volleys;
    };
    const Case cases[] = {
        {10, 2, {0, 12, 24, 36, 48, 60, 72, 84, 96, 108}},
        {1, 2, {0}},
        {0, 4, {0}},
        {3, 1, {0, 6, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tenths << " tenths at " << c.subSteps);
        g_Stage.SetHitLevel(c.subSteps);
        cFlowCmd cmd = Cmd(kCmdKindShot, c.tenths);
        EXPECT_EQ(RunWhole(CmdShot, cmd), c.volleys);
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
}

// One sword a run however long the command lasts, hitting as its faction
// says: it is in that faction's list. A type without parts makes no sword
// and says so once.
TEST_F(CmdShotTest, ASwordCommandMakesOneSwordARun) {
    cSwordTypeData type;
    type.m_vPart.resize(1);
    type.m_vPart[0].m_nWidth = type.m_vPart[0].m_nHeight = 24;
    type.m_vPart[0].m_nTime = 30;
    g_Database.m_vSwordType.assign(2, type);
    g_Database.m_vSwordType[1].m_vPart.clear();
    g_Stage.SetHitLevel(2);
    cFlowCmd cmd = Cmd(kCmdKindSword, 20);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(RunWhole(CmdSword, cmd), std::vector<int>{0});
        ASSERT_EQ(scene.m_lShots.size(), static_cast<size_t>(run));
        const cShot& sword = scene.m_lShots.back();
        EXPECT_EQ(sword.m_bIsShot, 0);
        EXPECT_EQ(sword.m_pOwner, chara);
        EXPECT_EQ(sword.m_pTarget, nullptr);
        EXPECT_EQ(scene.m_vShotGroups[1].back(), &sword);
        EXPECT_EQ(chara->m_ShotLinks.back().shot, &sword);
    }
    cmd.m_pShot->m_cMoveKind = 1;
    RunWhole(CmdSword, cmd);
    RunWhole(CmdSword, cmd);
    EXPECT_EQ(scene.m_lShots.size(), 2u);
    const std::string report = orvtest::ReadHostFile("Report_Game.txt");
    const std::string line = "sword type 1 has no parts: no sword is made";
    EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_EQ(report.find(line), report.rfind(line));
}

// The command's sound plays when it fires: from a chara out of view only
// when the command does not ask for charas in view.
TEST_F(CmdShotTest, TheSoundIsHeardFromCharasOutOfViewOnlyWhenAllowed) {
    struct Case {
        int inViewOnly, inView, heard;
    };
    const Case cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 1}};
    g_Stage.SetHitLevel(1);
    for (Handler h : {CmdShot, CmdSword, CmdSummonItem}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.inViewOnly << c.inView);
            orvtest::g_Sent.clear();
            cFlowCmd cmd = Cmd(kCmdKindShot, 0);
            cmd.m_sSound = 3;
            cmd.m_cSoundInView = static_cast<int8_t>(c.inViewOnly);
            chara->m_bInView = c.inView;
            RunWhole(h, cmd);
            EXPECT_EQ(Sounds(3), c.heard);
        }
    }
}

// A summoned chara stands where its formation puts it, with the summoner
// as its parent and the faction its mode names; the hero's definition and
// an entry past the palette summon nothing.
TEST_F(CmdShotTest, SummonedCharasTakeTheirFactionAndParent) {
    g_CommonPalette.m_vChara.resize(3);
    cCharaDef& walker = g_CommonPalette.m_vChara[1];
    walker.m_cOperatedBy = 1;
    walker.m_cFlight = 1;
    walker.m_cBlockClass = 5;
    g_CommonPalette.m_vChara[2].m_cOperatedBy = 0;
    struct Case {
        int index, mode, faction;
    };
    const Case cases[] = {{1, 0, 5}, {1, 1, 1}, {1, 2, 3}, {2, 0, -1}, {3, 0, -1}, {-1, 0, -1}};
    g_Stage.SetHitLevel(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " mode " << c.mode);
        cFlowCmd cmd = Cmd(kCmdKindSummonChara, 0);
        cmd.m_pShot->m_sSummonIndex = static_cast<int16_t>(c.index);
        cmd.m_pShot->m_cSummonGroup = static_cast<int8_t>(c.mode);
        cmd.m_pShot->m_cFaction = 3;
        RunWhole(CmdSummonChara, cmd);
        if (c.faction < 0) {
            EXPECT_EQ(g_Charas.size(), 1u);
            continue;
        }
        ASSERT_EQ(g_Charas.size(), 2u);
        cStageChara& summoned = g_Charas.back();
        EXPECT_EQ(summoned.m_nFaction, c.faction);
        EXPECT_EQ(summoned.m_pParent, chara);
        // Centred on the summoner, as an explosion of one places it.
        EXPECT_EQ(summoned.ScreenCenterX(), chara->ScreenCenterX());
        g_Charas.pop_back();
    }
}

// Items appear at the formation's place; blocks fill the cell there, and a
// toggling summon turns a cell only once a command run.
TEST_F(CmdShotTest, SummonedItemsAndBlocks) {
    g_CommonPalette.m_vItem.resize(2);
    g_CommonPalette.m_vItem[1].m_sChip = 7;
    g_CommonPalette.m_vBlock.resize(2);
    g_CommonPalette.m_vBlock[1].m_sChip = 9;
    g_CommonPalette.m_vBlock[1].m_cHit = 1;
    g_Stage.SetHitLevel(1);

    cFlowCmd item = Cmd(kCmdKindSummonItem, 0);
    item.m_pShot->m_sSummonIndex = 1;
    RunWhole(CmdSummonItem, item);
    ASSERT_EQ(g_Items.size(), 1u);
    EXPECT_EQ(g_Items.back().m_nGraphic, 7);

    cFlowCmd block = Cmd(kCmdKindSummonBlock, 0);
    block.m_pShot->m_sSummonIndex = 1;
    chara->UpdateScreenRect();
    const int col = (chara->ScreenCenterX() + 640) / 32, row = (chara->ScreenCenterY() + 400) / 32;
    RunWhole(CmdSummonBlock, block);
    EXPECT_EQ(Cell(col, row).m_sChip, 9);
    block.m_pShot->m_cBlockMode = 2;
    // Two objects on one cell: the second finds it changed already.
    block.m_pShot->m_cCount = 2;
    RunWhole(CmdSummonBlock, block);
    EXPECT_EQ(Cell(col, row).m_sChip, 0);
    RunWhole(CmdSummonBlock, block);
    EXPECT_EQ(Cell(col, row).m_sChip, 9);
}

}  // namespace
