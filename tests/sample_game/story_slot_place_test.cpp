// A story slot continued on the bundled world map: a hero saved where no
// road the slot has open leads is stood where he can walk on, the report
// log names the slot once, and the file stays as it was until the next save.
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

}  // namespace
