// Rankings: the file byte by byte, the places a value takes, files of other
// shapes read back as five tables of twenty places, the file's name by play
// mode, a save that fails, the numbers as shown, and the ranking window and
// the result panel on the pixels of a headless back buffer.
#include "frontend/ranking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/requests.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/scene_mgr.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "objects/draw_fixture.h"
#include "platform/glyphs.h"
#include "platform/testing.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "support/file_bytes.h"
#include "support/logged_test.h"
#include "support/test_support.h"

namespace {

using orvtest::Bytes;
using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

class RankingTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        for (const char* folder : {"user_data/story", "user_data/challenge", "user_data/free"})
            std::filesystem::create_directories(folder);
        plat::testing::ClearDialogTranscript();
    }
    void TearDown() override {
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
};

struct Entry {
    int used;
    int value;
    std::string name;
};
struct Table {
    int highFirst;
    std::vector<Entry> entries;
};

// A ranking file as the program writes one, from its tables.
std::string RankingFile(int version, const std::vector<Table>& tables) {
    Bytes b;
    b.I(version).I(0).I(0).I(static_cast<int32_t>(tables.size()));
    for (const Table& t : tables) {
        b.I(1).I(t.highFirst).I(0).I(static_cast<int32_t>(t.entries.size()));
        for (const Entry& e : t.entries) b.I(2).I(e.used).I(e.value).I(1).S(e.name);
    }
    return b.str();
}

std::vector<Entry> Free(int n) { return std::vector<Entry>(static_cast<size_t>(n), Entry{0, 0, ""}); }

// The table's used values, best first.
std::vector<int> Values(const cRankTable& t) {
    std::vector<int> v;
    for (const cRankEntry& e : t.m_vEntries)
        if (e.m_bUsed) v.push_back(e.m_nValue);
    return v;
}

}  // namespace

TEST_F(RankingTest, TheFileHoldsFiveTablesOfTwentyPlacesAndReadsBack) {
    cRankingDb db;
    db.m_vTables[0].Insert("abc", 900);
    db.m_vTables[0].Insert("", 500);
    db.m_vTables[2].Insert("t", 4500);
    ASSERT_EQ(SaveRanking(db, kModeSingle, "data\\stg4\\Grass.", 0, 0, 0), 1);

    std::vector<Table> tables;
    for (int flag : {1, 1, 0, 1, 1}) tables.push_back(Table{flag, Free(20)});
    tables[0].entries[0] = {1, 900, "abc"};
    tables[0].entries[1] = {1, 500, ""};  // length 1 and no bytes
    tables[2].entries[0] = {1, 4500, "t"};
    const std::string expected = RankingFile(901, tables);
    EXPECT_EQ(orvtest::Hex(ReadHostFile("user_data/free/Grass.rkg")), orvtest::Hex(expected));

    cRankingDb back;
    back.m_vTables[1].Insert("old", 1);
    ASSERT_EQ(LoadRanking(back, kModeSingle, "Grass.", 0, 0, 0), 1);
    EXPECT_EQ(Values(back.m_vTables[0]), (std::vector<int>{900, 500}));
    EXPECT_EQ(back.m_vTables[0].m_vEntries[0].m_strName, "abc");
    EXPECT_EQ(back.m_vTables[0].m_vEntries[1].m_strName, "");
    EXPECT_TRUE(Values(back.m_vTables[1]).empty());
    ASSERT_EQ(SaveRanking(back, kModeSingle, "Grass.", 0, 0, 0), 1);
    EXPECT_EQ(ReadHostFile("user_data/free/Grass.rkg"), expected);
    EXPECT_TRUE(plat::testing::DialogTranscript().empty());
}

TEST_F(RankingTest, AValueTakesThePlaceOfTheFirstValueItBeatsStrictly) {
    std::vector<int> full;
    for (int v = 2000; v >= 100; v -= 100) full.push_back(v);  // twenty values, the last 100
    struct Case {
        const char* what;
        int highFirst;
        std::vector<int> before;
        int value;
        int place;
        std::vector<int> after;
    } cases[] = {
        {"an equal score goes below", 1, {900, 500, 300}, 500, 2, {900, 500, 500, 300}},
        {"the first free place", 1, {900}, 5, 1, {900, 5}},
        {"an empty table", 1, {}, -7, 0, {-7}},
        {"a full table drops its last", 1, full, 150, 19, {}},
        {"a full table without room", 1, full, 100, -1, full},
        {"a shorter time ranks first", 0, {5000}, 4500, 0, {4500, 5000}},
        {"an equal time goes below", 0, {5000}, 5000, 1, {5000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cRankTable table;
        table.m_bHighFirst = c.highFirst;
        for (size_t i = 0; i < c.before.size(); ++i) {
            table.m_vEntries[i].m_bUsed = 1;
            table.m_vEntries[i].m_nValue = c.before[i];
        }
        EXPECT_EQ(table.FindInsertPos(c.value), c.place);
        table.Insert("new", c.value);
        ASSERT_EQ(table.m_vEntries.Size(), kRankPlaces);
        std::vector<int> after = c.after;
        if (after.empty()) {
            after = full;
            after.insert(after.begin() + 19, 150);
            after.pop_back();
        }
        EXPECT_EQ(Values(table), after);
        if (c.place >= 0) {
            EXPECT_EQ(table.m_vEntries[static_cast<size_t>(c.place)].m_strName, "new");
        }
    }
}

TEST_F(RankingTest, AFileIsReadAsFiveTablesOfTwentyPlacesWhateverItHeld) {
    const std::vector<Entry> two = {{1, 70, "a"}, {1, 60, "b"}};
    std::vector<Entry> many;
    for (int i = 0; i < 25; ++i) many.push_back({1, 100 - i, "m"});
    struct Case {
        const char* what;
        std::string file;
        int loaded;
        std::vector<int> flags;
        std::vector<int> first;  // table 0's values
    } cases[] = {
        {"an old file of three tables", RankingFile(180, {{1, two}, {1, {}}, {0, {}}}), 1, {1, 1, 0, 1, 1}, {70, 60}},
        {"an old file ranks HP and SP higher first",
         RankingFile(180, {{1, two}, {1, {}}, {0, {}}, {0, {}}, {0, {}}}), 1, {1, 1, 0, 1, 1}, {70, 60}},
        {"a new file keeps its order flags", RankingFile(901, {{0, two}, {0, {}}, {1, {}}, {0, {}}, {0, {}}}), 1,
         {0, 0, 1, 0, 0}, {70, 60}},
        {"a new file of two tables", RankingFile(901, {{1, two}, {1, {}}}), 1, {1, 1, 0, 1, 1}, {70, 60}},
        {"surplus tables and places go", RankingFile(901, std::vector<Table>(7, Table{1, many})), 1,
         {1, 1, 1, 1, 1}, {100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81}},
        {"no table at all", RankingFile(901, {}), 1, {1, 1, 0, 1, 1}, {}},
        {"a count past the file's end", Bytes().I(901).I(0).I(0).I(1 << 30).str(), 0, {1, 1, 0, 1, 1}, {}},
        {"a negative count", Bytes().I(901).I(0).I(0).I(-1).str(), 0, {1, 1, 0, 1, 1}, {}},
        {"broken off in an entry", RankingFile(901, {{1, two}}).substr(0, 60), 0, {1, 1, 0, 1, 1}, {}},
        {"a newer program's file", RankingFile(902, {{1, two}}), 0, {1, 1, 0, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile("user_data/challenge/s.rkg", c.file);
        cRankingDb db;
        db.m_vTables[0].Insert("kept?", 5);
        EXPECT_EQ(LoadRanking(db, kModeChallenge, "s.", 0, 0, 0), c.loaded);
        ASSERT_EQ(db.m_vTables.Size(), kRankTypes);
        std::vector<int> flags;
        for (const cRankTable& t : db.m_vTables) {
            EXPECT_EQ(t.m_vEntries.Size(), kRankPlaces);
            flags.push_back(t.m_bHighFirst);
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(Values(db.m_vTables[0]), c.first);
    }
    EXPECT_TRUE(plat::testing::DialogTranscript().empty());  // a ranking that cannot be read says nothing
}

TEST_F(RankingTest, TheFileIsNamedByPlayModeStageAndLink) {
    struct Case {
        int mode;
        const char* stage;
        int linkVar, linkNo, linkValue;
        const char* path;  // "" none
    } cases[] = {
        {kModeChallenge, "stage3.", 0, 0, 0, "user_data\\challenge\\stage3.rkg"},
        {kModeStory, "stage3.", 1, 7, 2, "user_data\\story\\stage3_c007_2.rkg"},
        {kModeStory, "data\\stg4\\c12.", 0, 7, 2, "user_data\\story\\c12.rkg"},
        {kModeSingle, "data\\stg4\\boss.", 1, 7, 2, "user_data\\free\\boss.rkg"},  // the link is the story's
        {kModeReplay, "stage3.", 0, 0, 0, ""},
        {-1, "stage3.", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        std::string path = "old";
        EXPECT_EQ(MakeRankingPath(path, c.mode, c.stage, c.linkVar, c.linkNo, c.linkValue), *c.path ? 1 : 0);
        EXPECT_EQ(path, c.path) << c.mode << " " << c.stage;
    }

    // A replay keeps no rankings: loading resets, saving writes nothing.
    WriteHostFile("user_data/free/stage3.rkg", RankingFile(901, {{1, {{1, 8, "x"}}}}));
    cRankingDb db;
    db.m_vTables[0].Insert("x", 8);
    EXPECT_EQ(LoadRanking(db, kModeReplay, "stage3.", 0, 0, 0), 0);
    EXPECT_TRUE(Values(db.m_vTables[0]).empty());
    db.m_vTables[0].Insert("x", 8);
    EXPECT_EQ(SaveRanking(db, kModeReplay, "stage3.", 0, 0, 0), 0);
    EXPECT_TRUE(plat::testing::DialogTranscript().empty());
}

TEST_F(RankingTest, ASaveThatFailsTellsTheUserAndKeepsTheTables) {
    // A folder in the file's place.
    std::filesystem::create_directories("user_data/story/s.rkg");
    cRankingDb db;
    db.m_vTables[0].Insert("new", 9);
    EXPECT_EQ(SaveRanking(db, kModeStory, "s.", 0, 0, 0), 0);
    ASSERT_EQ(plat::testing::DialogTranscript().size(), 1u);
    EXPECT_NE(plat::testing::DialogTranscript()[0].text.find("user_data\\story\\s.rkg"), std::string::npos);
    EXPECT_EQ(Values(db.m_vTables[0]), (std::vector<int>{9}));
    EXPECT_TRUE(std::filesystem::is_directory("user_data/story/s.rkg"));
}

TEST(RankingNumbers, TimesAndDigitCounts) {
    struct Case {
        int hundredths;
        const char* text;
    } times[] = {{59, "00:00.59"},   {6000, "01:00.00"},   {12345, "02:03.45"},
                 {599999, "99:59.99"}, {600000, "100:00.00"}, {0, "00:00.00"}};
    for (const Case& c : times) {
        std::string text;
        FormatTime(text, c.hundredths);
        EXPECT_EQ(text, c.text) << c.hundredths;
    }
    std::string text;
    FormatTime(text, INT32_MIN);  // no play time is negative; the text is still whole
    EXPECT_EQ(text.substr(0, 1), "-");

    const std::pair<int, int> digits[] = {{0, 1}, {9, 1}, {10, 2}, {999999, 6}, {INT32_MAX, 10}, {-5, 1}, {-10, 2}};
    for (auto [value, count] : digits) EXPECT_EQ(CountDigits(value), count) << value;
}

// ---------------------------------------------------------------------------
// The ranking window and the result panel

namespace {

constexpr int kInk = 1, kWindowColour = 6, kFrameColour = 7, kMarkColour = 9, kBack = 4;

class RankingDrawTest : public RankingTest {
protected:
    void SetUp() override {
        RankingTest::SetUp();
        layer.Start();
        plat::testing::UseFixedPatternGlyphs(true);
        DDFillSurface(layer.Sheet(kSysBmpWindow, 640, 480), kWindowColour);
        // The place mark: the 16 x 16 cell at (16, 48) of the accessory picture.
        DDSURFACEDATA* accessory = layer.Sheet(kSysBmpAccessory, 64, 64);
        DDFillRect(accessory, 16, 48, 16, 16, kMarkColour);
        ASSERT_EQ(Font16.Create("ＭＳ ゴシック", 0, 16, 16, 16, kInk, &g_SysBmp[kSysBmpWindow], 1, kFrameColour, nullptr, 0), 1);
        g_SystemData.m_vText.assign(30, "ab");
        g_SystemData.m_vText[kRankTypeTime + 5] = "time";
        DDFillSurface(&g_BackBufferSD, kBack);
    }
    void TearDown() override {
        Font16.Release();
        plat::testing::UseFixedPatternGlyphs(false);
        layer.Stop();
        g_bStartStageFile = 0;
        RankingTest::TearDown();
    }
    static long Char(int x, int y) { return drawtest::CharInCell(&g_BackBufferSD, kInk, x, y); }
    static bool Mark(int x, int y) { return drawtest::DrawLayer::Is(x + 8, y + 8, kMarkColour); }

    drawtest::DrawLayer layer;
};

}  // namespace

TEST_F(RankingDrawTest, TheWindowRightAlignsValuesOnTheFirstOnesDigitsAndMarksThePlace) {
    g_SceneMgr.m_nPlayMode = kModeStory;  // five ranking types: the hint shows
    cRankingDb db;
    db.m_vTables[0].Insert("xy", 900);
    db.m_vTables[0].Insert("z", 50);
    const int x = 100, y = 40;
    db.DrawTable(&g_BackBufferSD, x, y, 0, 1);
    EXPECT_TRUE(drawtest::DrawLayer::Is(x + 1, y + 1 + 349, kWindowColour));  // 270 x 350 at (x + 1, y + 1)
    EXPECT_TRUE(drawtest::DrawLayer::Is(x + 1 + 270, y + 20, kFrameColour));
    // Rows from y + 16: place, name, value ending in the column of the
    // first value's last digit (three digits, so x + 11 x 16).
    EXPECT_EQ(Char(x + 16, y + 16), '1');
    EXPECT_EQ(Char(x + 64, y + 16), 'x');
    EXPECT_EQ(Char(x + 9 * 16, y + 16), '9');
    EXPECT_EQ(Char(x + 11 * 16, y + 16), '0');
    EXPECT_EQ(Char(x + 16, y + 32), '2');
    EXPECT_EQ(Char(x + 10 * 16, y + 32), '5');
    EXPECT_EQ(Char(x + 11 * 16, y + 32), '0');
    EXPECT_EQ(Char(x + 16, y + 48), -1);  // a free place shows nothing
    EXPECT_TRUE(Mark(x, y + 32));
    EXPECT_FALSE(Mark(x, y + 16));
    EXPECT_EQ(Char(x + 136 - 16, y + 16 * 21), 'a');  // the hint, centred near x + 136

    // The time as minutes, seconds and hundredths from x + 144; a play mode
    // with one ranking type shows no hint.
    DDFillSurface(&g_BackBufferSD, kBack);
    g_SystemData.m_vPlayMode.At(kModeChallenge).m_vRankFlag.assign(5, 0);
    g_SystemData.m_vPlayMode.At(kModeChallenge).m_vRankFlag[kRankTypeTime] = 1;
    g_SceneMgr.m_nPlayMode = kModeChallenge;
    db.m_vTables[kRankTypeTime].Insert("t", 12345);
    db.DrawTable(&g_BackBufferSD, x, y, kRankTypeTime, -1);
    EXPECT_EQ(Char(x + 144, y + 16), '0');
    EXPECT_EQ(Char(x + 160, y + 16), '2');
    EXPECT_EQ(Char(x + 176, y + 16), ':');
    EXPECT_EQ(Char(x + 136 - 16, y + 16 * 21), -1);
    for (int row = 1; row <= 20; ++row) EXPECT_FALSE(Mark(x, y + 16 * row)) << row;

    g_SystemIni.English = 1;
    DDFillSurface(&g_BackBufferSD, kBack);
    db.DrawTable(&g_BackBufferSD, x, y, 0, -1);
    EXPECT_EQ(Char(x, y), 'R');
    g_SystemIni.English = 0;
}

TEST_F(RankingDrawTest, TheResultPanelShowsTheTypesTheStageTakesPartInAndMarksTheirRows) {
    g_SceneMgr.m_nPlayMode = kModeStory;
    g_Stage.m_vExtra = cVector<int32_t>{1, 0, 1, 0, 0};  // score and time
    g_PlayData.m_nTotalScore = 4321;
    g_PlayData.m_nTotalPlayTime = 6000;
    g_SystemData.m_vText[5] = "score";
    const int x = 300, y = 200;
    DrawResultPanel(&g_BackBufferSD, x, y, {-1, 4, 3, -1, -1});
    // Labels of five characters, values of eight: (8 + 5 + 3) x 16 wide,
    // two rows high.
    EXPECT_TRUE(drawtest::DrawLayer::Is(x + 16 * 16 - 1, y + 31, kWindowColour));
    EXPECT_TRUE(drawtest::DrawLayer::Is(x + 16 * 16, y + 31, kFrameColour));
    EXPECT_EQ(Char(x + 16, y), 's');
    EXPECT_EQ(Char(x + 32 + 16 * 5, y), '4');
    EXPECT_EQ(Char(x + 16, y + 16), 't');
    EXPECT_EQ(Char(x + 16 + 16 * 6, y + 16), '0');
    EXPECT_EQ(Char(x + 16 + 16 * 8, y + 16), ':');
    // Only the time took a place: its row is marked, the score's is not.
    EXPECT_FALSE(Mark(x, y));
    EXPECT_TRUE(Mark(x, y + 16));

    // A start stage file shows what the stage takes part in, whatever the
    // play mode keeps; with nothing shown nothing is drawn.
    DDFillSurface(&g_BackBufferSD, kBack);
    g_SystemData.m_vPlayMode.At(kModeStory).m_vRankFlag.assign(5, 0);
    DrawResultPanel(&g_BackBufferSD, x, y, {0, -1, -1, -1, -1});
    EXPECT_TRUE(drawtest::DrawLayer::Is(x + 1, y + 1, kBack));
    g_bStartStageFile = 1;
    DrawResultPanel(&g_BackBufferSD, x, y, {0, -1, -1, -1, -1});
    EXPECT_EQ(Char(x + 16, y), 's');
    EXPECT_TRUE(Mark(x, y));
}
