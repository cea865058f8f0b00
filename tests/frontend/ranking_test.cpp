// Rankings: the file byte by byte, the places a value takes, files of other
// shapes read back as five tables of twenty places, the file's name by play
// mode, a save that fails, a damaged file kept until the person removes it,
// the numbers as shown, the ranking window and the result panel on the
// pixels of a headless back buffer, and wild values of a file shown, saved
// and read back in their ranges.
#include "frontend/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
#include "project/option.h"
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
        {"a new file ranks each type its own way", RankingFile(901, {{0, two}, {0, {}}, {1, {}}, {0, {}}, {0, {}}}),
         1, {1, 1, 0, 1, 1}, {70, 60}},
        {"a new file of two tables", RankingFile(901, {{1, two}, {1, {}}}), 1, {1, 1, 0, 1, 1}, {70, 60}},
        {"surplus tables and places go", RankingFile(901, std::vector<Table>(7, Table{1, many})), 1,
         {1, 1, 0, 1, 1}, {100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81}},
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

// A damaged file is kept, and its rankings are not saved over it, only while
// it is there: once the person has removed it, the next entry saves a fresh
// file in its place.
TEST_F(RankingTest, ADamagedFileThePersonRemovedGivesWayToAFreshOne) {
    const std::string damaged = RankingFile(901, {{1, {{1, 8, "x"}}}}).substr(0, 20);
    WriteHostFile("user_data/challenge/s.rkg", damaged);
    cRankingDb& db = g_RankingDb;
    ASSERT_EQ(LoadRanking(db, kModeChallenge, "s.", 0, 0, 0), 0);
    db.m_vTables[0].Insert("abc", 700);
    EXPECT_EQ(SaveRanking(db, kModeChallenge, "s.", 0, 0, 0), 0);
    EXPECT_EQ(ReadHostFile("user_data/challenge/s.rkg"), damaged);
    ASSERT_EQ(plat::testing::DialogTranscript().size(), 1u) << "the entry is not kept, and a box says so";

    std::filesystem::remove("user_data/challenge/s.rkg");
    EXPECT_EQ(SaveRanking(db, kModeChallenge, "s.", 0, 0, 0), 1);
    EXPECT_EQ(plat::testing::DialogTranscript().size(), 1u);
    cRankingDb back;
    ASSERT_EQ(LoadRanking(back, kModeChallenge, "s.", 0, 0, 0), 1);
    EXPECT_EQ(Values(back.m_vTables[0]), (std::vector<int>{700}));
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

// Numbers of nine and ten digits and times past 99 minutes end on the
// window's last column, inside its frame, and leave the names whole.
TEST_F(RankingDrawTest, LongValuesStayInsideTheWindow) {
    const int x = 100, y = 40;
    auto inkOutside = [](int row) {
        for (int px = x + 271; px < x + 360; ++px)
            for (int py = row; py < row + 16; ++py)
                if (drawtest::DrawLayer::Is(px, py, kInk)) return true;
        return false;
    };
    struct Case {
        const char* what;
        int type;
        int value;
        const char* text;
        int left;  // the text's first column, from x
    } cases[] = {
        {"ten digits", 0, INT32_MAX, "2147483647", 112},
        {"nine digits", 0, 123456789, "123456789", 128},
        {"eight digits", 0, 12345678, "12345678", 144},
        {"a time of 100 minutes", kRankTypeTime, 600000, "100:00.00", 128},
        {"a time of 9999 minutes", kRankTypeTime, 59999999, "9999:59.99", 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDFillSurface(&g_BackBufferSD, kBack);
        cRankingDb db;
        db.m_vTables[static_cast<size_t>(c.type)].Insert("www", c.value);
        db.m_vTables[static_cast<size_t>(c.type)].Insert("ab", 7);
        db.DrawTable(&g_BackBufferSD, x, y, c.type, -1);
        const int first = c.type == kRankTypeTime ? y + 32 : y + 16;  // the time ranks 7 first
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Char(x + 64 + 16 * i, first), 'w') << i;
        const std::string text = c.text;
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(Char(x + c.left + 16 * static_cast<int>(i), first), text[i]) << i;
        EXPECT_FALSE(inkOutside(first));
        EXPECT_TRUE(drawtest::DrawLayer::Is(x + 271, first + 8, kFrameColour));
        // A shorter value below ends in the same column.
        const int other = c.type == kRankTypeTime ? y + 16 : y + 32;
        EXPECT_EQ(Char(x + (c.type == kRankTypeTime ? 144 : 256), other), '0' + (c.type == kRankTypeTime ? 0 : 7));
        EXPECT_FALSE(inkOutside(other));
    }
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

// ---------------------------------------------------------------------------
// Wild values in a file that reads whole

namespace {

// The tables a ranking file stores, taken from its bytes rather than through
// the program's reader, which brings them into range itself.
std::vector<Table> StoredTables(const std::string& file) {
    size_t at = 0;
    auto next = [&file, &at] {
        uint32_t v = 0;
        for (int i = 0; i < 4 && at < file.size(); ++i, ++at) v |= uint32_t{static_cast<uint8_t>(file[at])} << (8 * i);
        return static_cast<int32_t>(v);
    };
    std::vector<Table> tables;
    EXPECT_EQ(next(), 901);
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(next(), 0);
    const int32_t count = next();
    for (int32_t t = 0; t < count && at < file.size(); ++t) {
        Table table;
        EXPECT_EQ(next(), 1);
        table.highFirst = next();
        EXPECT_EQ(next(), 0);
        const int32_t entries = next();
        for (int32_t i = 0; i < entries && at < file.size(); ++i) {
            Entry e;
            EXPECT_EQ(next(), 2);
            e.used = next();
            e.value = next();
            EXPECT_EQ(next(), 1);
            const int32_t length = next();
            if (length > 1) {
                e.name = file.substr(at, static_cast<size_t>(length - 1));
                at += static_cast<size_t>(length);
            }
            table.entries.push_back(e);
        }
        tables.push_back(table);
    }
    EXPECT_EQ(at, file.size());
    return tables;
}

void PutInt(std::string& file, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace

TEST_F(RankingDrawTest, WildValuesAreShownAndSavedInTheirRanges) {
    constexpr int kMax = INT32_MAX, kMin = INT32_MIN;
    const std::vector<int> kOrder = {1, 1, 0, 1, 1};
    // Every table as the program writes it, its first place taken.
    auto tables = [&kOrder] {
        std::vector<Table> t;
        for (int flag : kOrder) {
            t.push_back(Table{flag, Free(kRankPlaces)});
            t.back().entries[0] = {1, 700, "abc"};
        }
        return t;
    };
    enum Field { kOrderFlag, kUsed, kValue, kName, kTableCount, kEntryCount };
    struct Case {
        Field field;
        int64_t stored;         // the number stored (not for names)
        std::string name;       // the name stored (names only)
        int loads;              // 0: damaged, left as it is and never saved over
        int64_t kept;           // what the field holds once loaded
        std::string keptName;
    } cases[] = {
        // Each table ranks the way of its type.
        {kOrderFlag, -1, "", 1, -1, ""},
        {kOrderFlag, 2, "", 1, -1, ""},
        {kOrderFlag, kMax, "", 1, -1, ""},
        {kOrderFlag, kMin, "", 1, -1, ""},
        // Any used flag but 0 was drawn and ranked as used.
        {kUsed, -1, "", 1, 1, ""},
        {kUsed, 2, "", 1, 1, ""},
        {kUsed, kMax, "", 1, 1, ""},
        {kUsed, kMin, "", 1, 1, ""},
        // No score, time or HP and SP left is below 0 (-1 is just past it);
        // the largest number is a value a play can reach.
        {kValue, -1, "", 1, 0, ""},
        {kValue, kMax, "", 1, kMax, ""},
        {kValue, kMin, "", 1, 0, ""},
        // Names as the name dialog takes them: three characters, whole ones.
        {kName, 0, "abcd", 1, 0, "abc"},
        {kName, 0, std::string(300, 'x'), 1, 0, "xxx"},
        {kName, 0, "ab\x83", 1, 0, "ab"},
        {kName, 0, "\x83\x41\x83\x43\x83", 1, 0, "\x83\x41\x83\x43"},
        {kName, 0, "", 1, 0, ""},
        // Counts: surplus tables and places go; a count no file can hold
        // breaks it.
        {kTableCount, -1, "", 0, 0, ""},
        {kTableCount, kRankTypes + 1, "", 1, kRankTypes, ""},
        {kTableCount, kMax, "", 0, 0, ""},
        {kTableCount, kMin, "", 0, 0, ""},
        {kEntryCount, -1, "", 0, 0, ""},
        {kEntryCount, kRankPlaces + 1, "", 1, kRankPlaces, ""},
        {kEntryCount, kMax, "", 0, 0, ""},
        {kEntryCount, kMin, "", 0, 0, ""},
    };
    const int x = 100, y = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " = " << c.stored << " / " << c.name.size()
                                        << " bytes");
        std::vector<Table> stored = tables();
        const auto wild = static_cast<int32_t>(c.stored);
        std::string file;
        switch (c.field) {
        case kOrderFlag:
            for (Table& t : stored) t.highFirst = wild;
            break;
        case kUsed:
        case kValue:
            for (Table& t : stored) (c.field == kUsed ? t.entries[0].used : t.entries[0].value) = wild;
            break;
        case kName:
            for (Table& t : stored) t.entries[0].name = c.name;
            break;
        case kTableCount:
            if (wild == kRankTypes + 1) stored.push_back(stored.back());
            break;
        case kEntryCount:
            if (wild == kRankPlaces + 1) stored[0].entries.push_back(Entry{1, 5, "far"});
            break;
        }
        file = RankingFile(901, stored);
        if (c.field == kTableCount && wild != kRankTypes + 1) PutInt(file, 12, wild);
        if (c.field == kEntryCount && wild != kRankPlaces + 1) PutInt(file, 28, wild);
        WriteHostFile("user_data/challenge/s.rkg", file);

        cRankingDb& db = g_RankingDb;
        ASSERT_EQ(LoadRanking(db, kModeChallenge, "s.", 0, 0, 0), c.loads);
        ASSERT_EQ(db.m_vTables.Size(), kRankTypes);

        // Shown: the first place with its name and value as kept.
        DDFillSurface(&g_BackBufferSD, kBack);
        db.DrawTable(&g_BackBufferSD, x, y, 0, -1);
        if (c.loads) {
            const cRankEntry& first = db.m_vTables[0].m_vEntries[0];
            EXPECT_EQ(Char(x + 16, y + 16), '1');
            // No fourth character, where only ten digits may start.
            const int digits = CountDigits(first.m_nValue);
            EXPECT_EQ(Char(x + 64 + 3 * 16, y + 16), digits == 10 ? '0' + first.m_nValue / 1000000000 : -1);
            EXPECT_EQ(Char(x + std::min(digits + 8, 16) * 16, y + 16), '0' + first.m_nValue % 10);
        } else {
            EXPECT_EQ(Char(x + 16, y + 16), -1);
        }

        // A clear takes its places and is saved, as the stage end does.
        for (cRankTable& t : db.m_vTables) {
            EXPECT_GE(t.FindInsertPos(50), 0);
            t.Insert("new", 50);
        }
        EXPECT_EQ(SaveRanking(db, kModeChallenge, "s.", 0, 0, 0), c.loads);
        const std::string saved = ReadHostFile("user_data/challenge/s.rkg");
        if (!c.loads) {
            EXPECT_EQ(saved, file);
            continue;
        }

        // Read back as bytes: every value in its range.
        const std::vector<Table> back = StoredTables(saved);
        ASSERT_EQ(back.size(), size_t{kRankTypes});
        for (size_t t = 0; t < back.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(back[t].highFirst, kOrder[t]);
            ASSERT_EQ(back[t].entries.size(), size_t{kRankPlaces});
            const Entry* old = nullptr;
            for (const Entry& e : back[t].entries) {
                EXPECT_TRUE(e.used == 0 || e.used == 1);
                EXPECT_GE(e.value, 0);
                std::string name = e.name;
                KeepRankName(name);
                EXPECT_EQ(name, e.name);
                if (e.used && e.name != "new" && !old) old = &e;
            }
            ASSERT_NE(old, nullptr);
            if (c.field == kUsed) {
                EXPECT_EQ(old->used, c.kept);
            } else if (c.field == kValue) {
                EXPECT_EQ(old->value, c.kept);
            } else if (c.field == kName) {
                EXPECT_EQ(old->name, c.keptName);
            }
        }
    }

    // Nor does a save write a value out of range, whatever the tables hold.
    cRankingDb db;
    db.m_vTables[kRankTypeTime].m_bHighFirst = 5;
    db.m_vTables[0].m_vEntries[0] = cRankEntry();
    db.m_vTables[0].m_vEntries[0].m_bUsed = 9;
    db.m_vTables[0].m_vEntries[0].m_nValue = -3;
    db.m_vTables[0].m_vEntries[0].m_strName = "ab\x83";
    ASSERT_EQ(SaveRanking(db, kModeSingle, "w.", 0, 0, 0), 1);
    const std::vector<Table> back = StoredTables(ReadHostFile("user_data/free/w.rkg"));
    ASSERT_EQ(back.size(), size_t{kRankTypes});
    EXPECT_EQ(back[kRankTypeTime].highFirst, 0);
    ASSERT_FALSE(back[0].entries.empty());
    const Entry& first = back[0].entries[0];
    EXPECT_EQ(first.used, 1);
    EXPECT_EQ(first.value, 0);
    EXPECT_EQ(first.name, "ab");
}

namespace {

// `first`, then `rest` down to the last place.
template <typename T>
std::vector<T> Padded(std::vector<T> first, const T& rest) {
    first.resize(kRankPlaces, rest);
    return first;
}

}  // namespace

// A file whose tables are out of order, as no play leaves them: each table
// is put in the order of its type as it loads, used places first, and a
// clear's value then takes the place it earns; the saved file holds that.
TEST_F(RankingTest, TablesOutOfOrderAreRankedTheWayOfTheirTypeAsTheyLoad) {
    struct Case {
        const char* what;
        int type;                    // the table that holds the entries
        int storedOrder;             // its order flag in the file
        std::vector<Entry> stored;   // its places in the file, the rest free
        int value;                   // the clear's value
        std::vector<std::string> names;  // the saved table's used places, best first
        std::vector<int> values;
    } cases[] = {
        {"a score table ranked low first", 0, 0, {{1, 100, "a"}, {1, 500, "b"}, {1, 900, "c"}}, 600,
         {"c", "new", "b", "a"}, {900, 600, 500, 100}},
        {"the time ranked high first", kRankTypeTime, 1, {{1, 900, "a"}, {1, 500, "b"}, {1, 100, "c"}}, 300,
         {"c", "new", "b", "a"}, {100, 300, 500, 900}},
        {"HP ranked low first in a new file", 3, 0, {{1, 5, "a"}, {1, 50, "b"}}, 20, {"b", "new", "a"}, {50, 20, 5}},
        {"places out of order", 0, 1, {{1, 100, "a"}, {1, 900, "b"}, {1, 500, "c"}}, 600, {"b", "new", "c", "a"},
         {900, 600, 500, 100}},
        {"a used place below a free one", 0, 1, {{1, 900, "a"}, {0, 0, ""}, {1, 500, "b"}}, 300, {"a", "b", "new"},
         {900, 500, 300}},
        {"a used time below free ones", kRankTypeTime, 0, {{0, 0, ""}, {0, 7, "x"}, {1, 300, "a"}, {1, 100, "b"}},
         200, {"b", "new", "a"}, {100, 200, 300}},
        {"used flags of -1 and past 1", 0, 1, {{-1, 100, "a"}, {2, 900, "b"}, {INT32_MIN, 300, "c"}}, 500,
         {"b", "new", "c", "a"}, {900, 500, 300, 100}},
        {"equal values keep their order", 0, 1, {{1, 500, "a"}, {1, 500, "b"}, {1, 900, "c"}}, 500,
         {"c", "a", "b", "new"}, {900, 500, 500, 500}},
        {"the best of more than twenty places stay", 0, 1,
         [] {
             std::vector<Entry> e(kRankPlaces, Entry{1, 10, "low"});
             e.push_back({1, 999, "top"});  // a twenty-first place
             return e;
         }(),
         11, Padded<std::string>({"top", "new"}, "low"), Padded<int>({999, 11}, 10)},
        {"a full table keeps out a value it does not beat", 0, 0,
         std::vector<Entry>(kRankPlaces, Entry{1, 10, "low"}), 5, Padded<std::string>({}, "low"), Padded<int>({}, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Table> tables;
        for (int flag : {1, 1, 0, 1, 1}) tables.push_back(Table{flag, Free(kRankPlaces)});
        Table& table = tables[static_cast<size_t>(c.type)];
        table.highFirst = c.storedOrder;
        table.entries = c.stored;
        WriteHostFile("user_data/challenge/s.rkg", RankingFile(901, tables));

        cRankingDb& db = g_RankingDb;
        ASSERT_EQ(LoadRanking(db, kModeChallenge, "s.", 0, 0, 0), 1);
        // The clear's value offered to the table, as the stage end does.
        cRankTable& loaded = db.m_vTables[static_cast<size_t>(c.type)];
        if (loaded.FindInsertPos(c.value) != -1) loaded.Insert("new", c.value);
        ASSERT_EQ(SaveRanking(db, kModeChallenge, "s.", 0, 0, 0), 1);

        const std::vector<Table> back = StoredTables(ReadHostFile("user_data/challenge/s.rkg"));
        ASSERT_EQ(back.size(), size_t{kRankTypes});
        const Table& saved = back[static_cast<size_t>(c.type)];
        EXPECT_EQ(saved.highFirst, c.type == kRankTypeTime ? 0 : 1);
        ASSERT_EQ(saved.entries.size(), size_t{kRankPlaces});
        std::vector<std::string> names;
        std::vector<int> values;
        bool freeSeen = false;
        for (const Entry& e : saved.entries) {
            EXPECT_FALSE(e.used && freeSeen) << "a used place below a free one";
            freeSeen = freeSeen || !e.used;
            if (!e.used) continue;
            EXPECT_EQ(e.used, 1);
            names.push_back(e.name);
            values.push_back(e.value);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(values, c.values);
    }
}
