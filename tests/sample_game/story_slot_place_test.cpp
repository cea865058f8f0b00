// A story slot continued on the bundled world map: a hero saved where no
// road the slot has open leads is stood where he can walk on, the report
// log names the slot once, and the file stays as it was until the next save.
// Where the hero can walk on a map of corridors, where no grass leads round
// a stage he may not pass yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/world_map_scene.h"
#include "project/world_map.h"
#include "sample_game/written_game.h"
#include "support/logged_test.h"
#include "support/test_support.h"
#include "tools/sample_game/sample_game.h"

namespace {

using orvtest::ReadHostFile;

class StorySlotPlaceTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        ResetProgramObjects();
        ASSERT_NO_FATAL_FAILURE(orvtest::WriteSampleGameData());
        ASSERT_EQ(g_WorldMap.LoadFile("default\\WorldMap.dat"), 1);
        std::filesystem::create_directories("user_data/story");
    }
    void TearDown() override {
        ResetProgramObjects();
        LoggedTest::TearDown();
    }

    // Slot 1 saved with the hero on (x, y), the stages of `cleared` cleared
    // and `entered` the last one entered.
    static void SaveSlot(int x, int y, const std::set<int>& cleared, int entered, int retreatX, int retreatY) {
        cPlayData& play = g_PlayData;
        play.Reset(0);
        for (int flag : cleared) play.m_vProgress.At(flag) = 1;
        play.m_nStageNo = entered;
        play.m_nMapX = x;
        play.m_nMapY = y;
        play.m_nRetreatX = retreatX;
        play.m_nRetreatY = retreatY;
        play.m_nLives = 2;
        play.m_nSlot = 0;
        ASSERT_EQ(play.SaveToSlot(0), 1);
    }
};

// The bundled map: water round the edge and along the river, the road east
// from the start (5, 10) over Grassland (6, 10) to the cave (12, 10), the
// bridge (12, 7) that the cave's clear builds, the gate (12, 5) and the
// castle (16, 4) padlocked until then, the screen room (7, 4) until the
// gate's clear.
TEST_F(StorySlotPlaceTest, AHeroWhereNoRoadLeadsStandsOnTheLastStageEnteredOrTheStart) {
    struct Case {
        const char* where;
        int x, y;
        std::set<int> cleared;
        int entered;
        int wantX, wantY;
    } cases[] = {
        {"water in the top-left corner", 0, 0, {}, 0, 5, 10},
        {"water in the bottom-right corner, the cave cleared last", 19, 14, {1, 2}, 2, 12, 10},
        {"behind the river before its bridge", 9, 5, {1}, 1, 6, 10},
        {"on the padlocked gate", 12, 5, {1}, 1, 6, 10},
        {"on the padlocked screen room, the gate entered and not cleared", 7, 4, {1, 2}, 4, 5, 10},
        {"beside the first stage: fine", 5, 10, {}, 0, 5, 10},
        {"on the first stage, not cleared: fine", 6, 10, {}, 0, 6, 10},
        {"behind the river over the bridge: fine", 9, 5, {1, 2}, 2, 9, 5},
        {"on the open gate, not cleared: fine", 12, 5, {1, 2}, 4, 12, 5},
    };
    const std::string slot = "user_data/story/Story01.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SaveSlot(c.x, c.y, c.cleared, c.entered, c.x, c.y);
        const std::string saved = ReadHostFile(slot);
        const size_t logBefore = ReadHostFile("Report_Game.txt").size();
        g_PlayData.Reset(0);
        ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
        EXPECT_EQ(g_PlayData.m_nMapX, c.wantX);
        EXPECT_EQ(g_PlayData.m_nMapY, c.wantY);
        EXPECT_EQ(g_PlayData.m_nRetreatX, c.wantX);
        EXPECT_EQ(g_PlayData.m_nRetreatY, c.wantY);
        const std::string log = ReadHostFile("Report_Game.txt").substr(logBefore);
        const bool moved = c.wantX != c.x || c.wantY != c.y;
        if (moved) {
            EXPECT_EQ(log, "user file user_data\\story\\Story01.dat: the hero's world-map place (" +
                               std::to_string(c.x) + ", " + std::to_string(c.y) +
                               ") cannot be reached from the map's start with the roads the slot has open: he "
                               "stands on (" +
                               std::to_string(c.wantX) + ", " + std::to_string(c.wantY) +
                               "); the file is left as it is until the next save\n");
        } else {
            EXPECT_EQ(log, "");
        }
        EXPECT_EQ(ReadHostFile(slot), saved);
        // The next save keeps where he stands now.
        ASSERT_EQ(g_PlayData.SaveToSlot(0), 1);
        g_PlayData.Reset(0);
        ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
        EXPECT_EQ(g_PlayData.m_nMapX, c.wantX);
        EXPECT_EQ(ReadHostFile("Report_Game.txt").substr(logBefore), log);
    }
}

TEST_F(StorySlotPlaceTest, AStageLeftForAPlaceNoRoadLeadsToComesBackWhereTheHeroStands) {
    // Slots of before the retreat place was kept hold (0, 0), water here.
    SaveSlot(12, 10, {1, 2}, 2, 0, 0);
    const size_t logBefore = ReadHostFile("Report_Game.txt").size();
    ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
    EXPECT_EQ(g_PlayData.m_nMapX, 12);
    EXPECT_EQ(g_PlayData.m_nRetreatX, 12);
    EXPECT_EQ(g_PlayData.m_nRetreatY, 10);
    EXPECT_EQ(ReadHostFile("Report_Game.txt").substr(logBefore), "");
}

TEST_F(StorySlotPlaceTest, TheStoryBeginsBesideItsFirstStageAndMayWalkOntoIt) {
    const WorldMapReach reach(g_WorldMap, g_PlayData);
    EXPECT_EQ(g_WorldMap.FindPointXY(reach.m_nStartX, reach.m_nStartY), nullptr);
    EXPECT_TRUE(reach.StandsFree(reach.m_nStartX, reach.m_nStartY));
    const cWorldPoint* first = g_WorldMap.FindPointXY(reach.m_nStartX + 1, reach.m_nStartY);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_vLink.At(0).m_nStageNo, 1);
    // Reached, and asked about: it is not walked over before its clear.
    EXPECT_TRUE(reach.Reaches(first->m_nX, first->m_nY));
    EXPECT_FALSE(reach.StandsFree(first->m_nX, first->m_nY));
}

// One corridor east from the start (1, 1), water all round: stage 1 at
// (3, 1) is passed only once cleared, stage 2 at (5, 1) may be walked over
// before its clear, a wall at (7, 1), then the corridor's end (8, 1).
TEST(WorldMapReachTest, AStageNotYetPassableEndsTheWalkWhereNoOtherWayLeadsOn) {
    cWorldMap map;
    map.SetDefault();
    ASSERT_EQ(map.SetSize(10, 3), 1);
    map.m_vTile.resize(2);
    map.m_vTile[1].m_nImpassable = 1;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) map.Cell(x, y) = y == 1 && x > 0 && x < 9 ? 0 : 1;
    map.m_nStartX = 1;
    map.m_nStartY = 1;
    auto point = [&map](int x, int kind, int stage, int pass) {
        cWorldPoint& p = map.m_vPoint.emplace_back();
        p.SetDefault();
        p.m_nX = x;
        p.m_nY = 1;
        cWorldLink& link = p.m_vLink[0];
        link.m_nKind = kind;
        link.m_nStageNo = stage;
        link.m_nPass = pass;
    };
    point(3, kLinkStage, 1, 0);
    point(5, kLinkStage, 2, 1);
    point(7, kLinkWall, 0, 0);

    // Per cleared set, for x = 1 to 8: 0 not reached, 1 reached but only to
    // be entered, 2 reached and walked on from.
    struct Case {
        const char* cleared;
        std::set<int> flags;
        int want[8];
        bool stage1Found, stage2Found;
    } cases[] = {
        {"nothing", {}, {2, 2, 1, 0, 0, 0, 0, 0}, false, false},
        {"stage 1", {1}, {2, 2, 2, 2, 2, 2, 0, 0}, true, true},
        {"stage 2 only", {2}, {2, 2, 1, 0, 0, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cleared);
        cPlayData play;
        play.Reset(0);
        for (int flag : c.flags) play.m_vProgress.At(flag) = 1;
        const WorldMapReach reach(map, play);
        for (int x = 1; x <= 8; ++x) {
            const int got = reach.StandsFree(x, 1) ? 2 : reach.Reaches(x, 1) ? 1 : 0;
            EXPECT_EQ(got, c.want[x - 1]) << "x " << x;
        }
        for (int x = 0; x < 10; ++x) EXPECT_FALSE(reach.Reaches(x, 0) || reach.Reaches(x, 2)) << "water at x " << x;
        int x = 0, y = 0;
        EXPECT_EQ(reach.FindStageCell(1, x, y), c.stage1Found);
        EXPECT_EQ(reach.FindStageCell(2, x, y), c.stage2Found);
    }
}

}  // namespace
