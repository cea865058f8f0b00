// The sample game's common palette, stages and world map read back through
// the player's own loaders with every value as written: a value mended on
// the way in, or a flow dropped, means the writer made something the game
// would not play as meant.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "frontend/program_objects.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "project/world_map.h"
#include "sample_game/written_game.h"
#include "support/logged_test.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace {

class SampleContentTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        ResetProgramObjects();
        // The game folder is the test's own fresh folder.
        ASSERT_NO_FATAL_FAILURE(orvtest::WriteSampleGameData());
        // The palette and stages are read back from their files; the
        // database they were made against stays as written.
        g_CommonPaletteObject.Build();
        g_StageObject.Build();
    }
    void TearDown() override {
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
};

void ExpectSameFlows(const cVector<cFlow>& read, const cVector<cFlow>& made, const std::string& who) {
    ASSERT_EQ(read.Size(), made.Size()) << who;
    for (int f = 0; f < made.Size(); ++f) {
        const cFlow& a = read[static_cast<size_t>(f)];
        const cFlow& b = made[static_cast<size_t>(f)];
        EXPECT_EQ(a.m_cTrigger, b.m_cTrigger) << who;
        EXPECT_EQ(a.m_vCond.Size(), b.m_vCond.Size()) << who;
        EXPECT_EQ(a.m_vKeyCond.Size(), b.m_vKeyCond.Size()) << who;
        ASSERT_EQ(a.m_vCmd.Size(), b.m_vCmd.Size()) << who;
        for (int c = 0; c < b.m_vCmd.Size(); ++c) {
            const cFlowCmd& x = a.m_vCmd[static_cast<size_t>(c)];
            const cFlowCmd& y = b.m_vCmd[static_cast<size_t>(c)];
            EXPECT_EQ(x.m_cKind, y.m_cKind) << who << " command " << c;
            EXPECT_EQ(x.m_vParam, y.m_vParam) << who << " command " << c;
            EXPECT_EQ(x.m_sSound, y.m_sSound) << who << " command " << c;
            EXPECT_EQ(x.m_strText, y.m_strText) << who << " command " << c;
            if (y.m_pShot) {
                ASSERT_TRUE(x.m_pShot) << who;
                EXPECT_EQ(x.m_pShot->m_sGraphic, y.m_pShot->m_sGraphic) << who;
                EXPECT_EQ(x.m_pShot->m_cMoveKind, y.m_pShot->m_cMoveKind) << who;
                EXPECT_EQ(x.m_pShot->m_sEffect, y.m_pShot->m_sEffect) << who;
            }
        }
    }
}

TEST_F(SampleContentTest, CommonPaletteReadsBackUnmended) {
    cCommonPalette made;
    // What the writer built, against the same database and palette sizes.
    ASSERT_EQ(g_CommonPalette.LoadFile("default\\CommonPalette.cplt4"), 1);
    sample::FillCommonPalette(made);
    const cCommonPalette& read = g_CommonPalette;

    ASSERT_EQ(read.m_vBlock.Size(), sample::kBlocks);
    ASSERT_EQ(read.m_vChara.Size(), sample::kCharas);
    ASSERT_EQ(read.m_vItem.Size(), sample::kItems);
    for (int i = 1; i < sample::kBlocks; ++i) {
        const cPltBlock& a = read.m_vBlock[static_cast<size_t>(i)];
        const cPltBlock& b = made.m_vBlock[static_cast<size_t>(i)];
        EXPECT_EQ(a.m_strName, b.m_strName);
        EXPECT_EQ(a.m_sChip, b.m_sChip) << a.m_strName;
        EXPECT_EQ(a.m_cHit, b.m_cHit) << a.m_strName;
        EXPECT_EQ(a.m_sItemIdx, b.m_sItemIdx) << a.m_strName;
    }
    EXPECT_EQ(read.m_vBlock[sample::kBlockItemBlock].m_sItemIdx, sample::kItemCoin);
    for (int i = 1; i < sample::kCharas; ++i) {
        const cCharaDef& a = read.m_vChara[static_cast<size_t>(i)];
        const cCharaDef& b = made.m_vChara[static_cast<size_t>(i)];
        EXPECT_EQ(a.m_strName, b.m_strName);
        EXPECT_EQ(a.m_sChip, b.m_sChip) << a.m_strName;
        EXPECT_EQ(a.m_sAnimeSet, b.m_sAnimeSet) << a.m_strName;
        EXPECT_EQ(a.m_sDeathEffect, b.m_sDeathEffect) << a.m_strName;
        EXPECT_EQ(a.m_sDamageEffect, b.m_sDamageEffect) << a.m_strName;
        EXPECT_EQ(a.m_nMaxHP, b.m_nMaxHP) << a.m_strName;
        EXPECT_EQ(a.m_cGiantScale, b.m_cGiantScale) << a.m_strName;
        ExpectSameFlows(a.m_vFlow, b.m_vFlow, a.m_strName);
    }
    EXPECT_EQ(read.m_vChara[sample::kCharaHero].m_cOperatedBy, 0);
    EXPECT_EQ(read.m_vChara[sample::kCharaBoss].m_nMaxHP, 40);
    // The boss enters to its own music; the herald's ending starts the
    // ending's, holds the game only for set times (a replay passes it) and
    // ends in the clear.
    const cFlow& entrance = read.m_vChara[sample::kCharaBoss].m_vFlow[1];
    EXPECT_EQ(entrance.m_vCmd.At(0).m_cKind, 36);
    EXPECT_EQ(entrance.m_vCmd.At(0).m_vParam.At(0), sample::kBgmBoss);
    const cFlow& ending = read.m_vChara[sample::kCharaHerald].m_vFlow[0];
    EXPECT_EQ(ending.m_vCmd.At(0).m_vParam.At(0), sample::kBgmEnding);
    int messages = 0;
    for (const cFlowCmd& cmd : ending.m_vCmd)
        if (cmd.m_cKind == 19) {
            ++messages;
            EXPECT_EQ(cmd.m_vParam.At(6), 2) << cmd.m_strText;  // shown for a time
            EXPECT_GT(cmd.m_vParam.At(7), 0) << cmd.m_strText;
        }
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(ending.m_vCmd.At(ending.m_vCmd.Size() - 1).m_cKind, 17);
    EXPECT_EQ(read.m_vChara[sample::kCharaPlatform].m_cBlockChara, 1);
    EXPECT_EQ(read.m_vChara[sample::kCharaHero].m_sAnimeSet, sample::kAnimeHero);
    for (int i = 1; i < sample::kItems; ++i) {
        const cPltItem& a = read.m_vItem[static_cast<size_t>(i)];
        const cPltItem& b = made.m_vItem[static_cast<size_t>(i)];
        EXPECT_EQ(a.m_strName, b.m_strName);
        EXPECT_EQ(a.m_sSound, b.m_sSound) << a.m_strName;
        ASSERT_EQ(a.m_vCmd.Size(), b.m_vCmd.Size()) << a.m_strName;
        for (int c = 0; c < b.m_vCmd.Size(); ++c)
            EXPECT_EQ(a.m_vCmd[static_cast<size_t>(c)].m_vParam, b.m_vCmd[static_cast<size_t>(c)].m_vParam);
    }
}

// A summon whose entry lies outside its palette is turned into entry 1 as
// it is read: each summoner must still summon what it was made to.
TEST_F(SampleContentTest, SummonersSummonTheirOwnEntries) {
    ASSERT_EQ(g_CommonPalette.LoadFile("default\\CommonPalette.cplt4"), 1);
    const struct {
        int chara, kind, index, count;
    } cases[] = {
        {sample::kCharaGolem, 14, sample::kCharaWalker, 3},  // three walkers, then no more
        {sample::kCharaLever, 13, sample::kBlockBrick, 4},   // a bridge of four bricks
        {sample::kCharaJumper, 15, sample::kItemCoin, 1},    // the coin it leaves
    };
    for (const auto& c : cases) {
        const cCharaDef& chara = g_CommonPalette.m_vChara[static_cast<size_t>(c.chara)];
        int found = 0;
        for (const cFlow& flow : chara.m_vFlow)
            for (const cFlowCmd& cmd : flow.m_vCmd) {
                if (cmd.m_cCategory != 0 || cmd.m_cKind < 13 || cmd.m_cKind > 15) continue;
                ++found;
                ASSERT_TRUE(cmd.m_pShot) << chara.m_strName;
                EXPECT_EQ(cmd.m_cKind, c.kind) << chara.m_strName;
                EXPECT_EQ(cmd.m_pShot->m_cSummonPalette, 0) << chara.m_strName;
                EXPECT_EQ(cmd.m_pShot->m_sSummonIndex, c.index) << chara.m_strName;
                EXPECT_GE(cmd.m_pShot->m_cCount, 1) << chara.m_strName;
            }
        EXPECT_EQ(found, c.count) << chara.m_strName;
    }
    // Only a chara the computer moves can be summoned.
    EXPECT_EQ(g_CommonPalette.m_vChara[sample::kCharaWalker].m_cOperatedBy, 1);
    // The golem is drawn from its own picture sheet.
    EXPECT_EQ(g_CommonPalette.m_vChara[sample::kCharaGolem].m_cSheetKind, 4);
}

// A sound the game ships but no chara, command or item plays is a sound
// the player never hears.
TEST_F(SampleContentTest, EverySoundEffectIsPlayedSomewhere) {
    ASSERT_EQ(g_CommonPalette.LoadFile("default\\CommonPalette.cplt4"), 1);
    std::set<int> played;
    auto commands = [&](const cVector<cFlowCmd>& cmds) {
        for (const cFlowCmd& cmd : cmds) {
            played.insert(cmd.m_sSound);
            constexpr int kPlaySound = 35;
            if (cmd.m_cCategory == 0 && cmd.m_cKind == kPlaySound && cmd.m_vParam.Size() > 0) played.insert(cmd.m_vParam[0]);
        }
    };
    for (const cCharaDef& chara : g_CommonPalette.m_vChara)
        for (const cFlow& flow : chara.m_vFlow) commands(flow.m_vCmd);
    for (const cPltItem& item : g_CommonPalette.m_vItem) {
        played.insert(item.m_sSound);
        commands(item.m_vCmd);
    }
    for (int n = 1; n < sample::kSounds; ++n) {
        EXPECT_TRUE(played.count(n)) << "sound " << n << " (" << sample::kEffectSoundFiles[n] << ") is never played";
    }
}

struct StageCase {
    int index;
    int minCharas;
    int bgm;
    bool timed;
};

TEST_F(SampleContentTest, EveryStageOpensWithItsHero) {
    ASSERT_EQ(g_CommonPalette.LoadFile("default\\CommonPalette.cplt4"), 1);
    const StageCase cases[] = {
        {0, 5, sample::kBgmStage, true},
        {1, 8, sample::kBgmStage, true},
        {2, 3, sample::kBgmCastle, true},
        {sample::kHeavyStage, 200, sample::kBgmStage, false},
        {sample::kGateStage, 4, sample::kBgmStage, false},
        {5, 2, sample::kBgmStage, false},
        {sample::kWorkshopStage, 19, sample::kBgmStage, false},
    };
    for (const StageCase& c : cases) {
        std::string name = std::string("default\\stg4\\") + sample::kStageFiles[c.index];
        name.resize(name.size() - 4);  // the numbered name finds "_000"
        cStageInfo settings;
        cCharaDef hero;
        ASSERT_EQ(OpenStageFile(name.c_str(), 1, &settings, &hero), 1) << name;
        EXPECT_EQ(g_Stage.m_bNumbered, 1);
        EXPECT_GE(g_Stage.m_vChara.Size(), c.minCharas) << name;
        EXPECT_EQ(hero.m_cOperatedBy, 0) << name;
        EXPECT_EQ(hero.m_strName, g_CommonPalette.m_vChara[sample::kCharaHero].m_strName);
        EXPECT_EQ(settings.m_nBgm, c.bgm) << name;
        EXPECT_EQ(settings.m_bTimeLimit != 0, c.timed) << name;
        EXPECT_GT(g_Stage.m_nWidth, 0);
        // Placements came back whole: inherited values are the palette's.
        for (const cCharaDef& chara : g_Stage.m_vChara) {
            ASSERT_EQ(chara.m_cInheritSrc, 1);
            const cCharaDef& source = g_CommonPalette.m_vChara[static_cast<size_t>(chara.m_sInheritIdx)];
            // The heavy stage's crowd keeps only the flows that act; the
            // workshop's merchant gives from the stage's palette, whose
            // entry of that number is not the item placed under it.
            constexpr size_t kFlowGroup = 36;
            if (chara.m_vInheritFlag[kFlowGroup]) {
                EXPECT_EQ(chara.m_vFlow.Size(), source.m_vFlow.Size()) << chara.m_strName;
            } else if (c.index == sample::kWorkshopStage && chara.m_sInheritIdx == sample::kCharaMerchant) {
                const cFlowCmd& give = chara.m_vFlow[0].m_vCmd[0];
                ASSERT_EQ(give.m_cKind, 25);
                EXPECT_EQ(give.m_vParam[0], 1);
                const int n = give.m_vParam[1];
                EXPECT_EQ(g_Stage.m_vPltItem.At(n).m_sInheritIdx, sample::kItemPower);
                EXPECT_NE(g_Stage.m_vItem.At(n).m_sInheritIdx, sample::kItemPower);
            } else {
                EXPECT_EQ(c.index, sample::kHeavyStage) << chara.m_strName;
            }
            EXPECT_EQ(chara.m_sChip, source.m_sChip);
            EXPECT_LT(chara.m_sCol, g_Stage.m_nWidth);
            EXPECT_LT(chara.m_sRow, g_Stage.m_nHeight);
        }
    }
}

// The cells the hero can walk to from the map's start once the stages of
// `cleared` (progress flags) are cleared, by the map's own rules: the first
// link of a point whose required flag is set decides it (a wall stops the
// hero, a road lets it over any tile), an impassable tile stops it
// elsewhere, and a stage not yet cleared that may not be passed is as far
// as the hero goes.
std::set<std::pair<int, int>> Reachable(cWorldMap& map, const std::set<int>& cleared) {
    auto active = [&](int x, int y) -> const cWorldLink* {
        for (const cWorldPoint& p : map.m_vPoint)
            if (p.m_nX == x && p.m_nY == y)
                for (const cWorldLink& link : p.m_vLink)
                    if (link.m_nRequiredFlag <= 0 || cleared.count(link.m_nRequiredFlag)) return &link;
        return nullptr;
    };
    std::set<std::pair<int, int>> seen{{map.m_nStartX, map.m_nStartY}};
    std::vector<std::pair<int, int>> todo{{map.m_nStartX, map.m_nStartY}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        const cWorldLink* here = active(x, y);
        if (here && here->m_nKind == kLinkStage && !here->m_nPass && !cleared.count(here->m_nStageNo)) continue;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= map.m_nWidth || ny >= map.m_nHeight || seen.count({nx, ny})) continue;
            const cWorldLink* link = active(nx, ny);
            const bool blocked = link ? link->m_nKind == kLinkWall
                                      : map.m_vTile[static_cast<size_t>(map.Cell(nx, ny))].m_nImpassable != 0;
            if (blocked) continue;
            seen.insert({nx, ny});
            todo.push_back({nx, ny});
        }
    }
    return seen;
}

TEST_F(SampleContentTest, WorldMapLeadsToEveryStoryStage) {
    cWorldMap map;
    ASSERT_EQ(map.LoadFile("default\\WorldMap.dat"), 1);
    EXPECT_EQ(map.m_strBgPicture, "bmp\\WorldBack.bmp");
    // Stage point -> the stage file, its progress flag and the clear that opens it.
    struct Stop {
        const char* file;
        int flag, opener;
    };
    const Stop stops[] = {{"Grassland", 1, 0}, {"Cave", 2, 1}, {"Castle", 3, 2}, {"Gate", 4, 2}, {"Screen", 5, 4}};
    std::map<int, std::pair<int, int>> cellOf;  // flag -> cell
    for (const cWorldPoint& p : map.m_vPoint) {
        ASSERT_GE(p.m_vLink.Size(), 1);
        const cWorldLink& link = p.m_vLink[0];
        if (link.m_nKind != kLinkStage) continue;
        const Stop* stop = nullptr;
        for (const Stop& s : stops)
            if (link.m_nStageNo == s.flag) stop = &s;
        ASSERT_NE(stop, nullptr) << p.m_strName;
        cellOf[stop->flag] = {p.m_nX, p.m_nY};
        EXPECT_EQ(link.m_nRequiredFlag, stop->opener) << p.m_strName;
        // Closed, it is a wall; only the castle's clear goes to the title.
        if (stop->opener > 0) {
            EXPECT_EQ(p.m_vLink.At(1).m_nKind, kLinkWall) << p.m_strName;
        }
        EXPECT_EQ(link.m_nAfterClear, stop->flag == 3 ? kAfterClearTitle : kAfterClearNothing) << p.m_strName;
        // The link names data\stg4\X.stg4; the file ships in default\.
        std::string path = link.m_strStageFile;
        EXPECT_EQ(path, std::string("data\\stg4\\") + stop->file + ".stg4");
        path = "default\\" + path.substr(5);
        std::string found;
        EXPECT_EQ(FindNumberedFile(found, path, "stg4"), 1) << path;
    }
    ASSERT_EQ(cellOf.size(), std::size(stops));

    // Each clear opens exactly the stages it should: the story from the
    // start, the castle and the bridge north after the cave, the screen
    // room past the gate.
    struct Step {
        std::set<int> cleared;
        std::set<int> open;  // stage flags the hero can reach
    };
    const Step steps[] = {{{}, {1}}, {{1}, {1, 2}}, {{1, 2}, {1, 2, 3, 4}}, {{1, 2, 4}, {1, 2, 3, 4, 5}}};
    for (const Step& step : steps) {
        const auto cells = Reachable(map, step.cleared);
        for (const auto& [flag, cell] : cellOf)
            EXPECT_EQ(cells.count(cell), step.open.count(flag)) << "stage " << flag << " after " << step.cleared.size()
                                                                 << " clears";
    }
}

}  // namespace
