// The play record: its slot and challenge files byte by byte, older files
// upgraded, hostile counts, saves that fail half-way, the checkpoint of a
// retry, the hero status carried between stages and the ranking table
// shown.
#include "frontend/play_data.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/requests.h"
#include "core/record_file.h"
#include "frontend/program_objects.h"
#include "frontend/scene_mgr.h"
#include "platform/testing.h"
#include "project/database.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "support/file_bytes.h"
#include "support/logged_test.h"
#include "support/test_support.h"

namespace {

using orvtest::Bytes;
using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

class PlayDataTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        std::filesystem::create_directories("user_data/story");
        std::filesystem::create_directories("user_data/challenge");
        g_SystemData.Set(kSysStageCount, 2);
        // The stage music the fixtures' slots name.
        g_Database.m_vBgm.resize(8);
        plat::testing::ClearDialogTranscript();
    }
    void TearDown() override {
        g_bStartStageFile = 0;
        ResetProgramObjects();
        LoggedTest::TearDown();
    }

    // The boxes shown so far, their texts.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const plat::testing::DialogRecord& r : plat::testing::DialogTranscript()) texts.push_back(r.text);
        return texts;
    }
};

// A carried definition as its own writer stores it, without the version.
std::string DefBytes(cCharaDef& def) {
    EXPECT_EQ(def.SaveFile("def.dat"), 1);
    return ReadHostFile("def.dat").substr(4);
}

// The hero's definition a slot carries in the fixture.
cCharaDef CarriedDef() {
    cCharaDef def;
    def.m_cOperatedBy = 0;
    def.m_sChip = 3;
    def.m_nMaxHP = 40;
    def.m_nBodyPower = 6;
    def.m_nCarryItem = -1;
    return def;
}

// A slot of version 901 from the tables of the file: 35 numbers, three
// strings, the time, the 25 carry flags, one carried status, one cleared
// stage, two challenge results, the progress and the variables. Its best
// total is the cleared stage's best score and the challenge results' sum
// alike, so it is whole as a slot and as the challenge file.
std::string Slot901() {
    cCharaDef def = CarriedDef();
    Bytes b;
    b.I(901);
    b.I(35);
    const int32_t numbers[35] = {1,  4,    5,   0,    2,  1,    7, 30, 3, 2, 5, 4, 120, 3400, 2000, 55, 6000, 8,
                                 2,  1,    3,   1,    2,  1,    4, 6,  2, 3, 1, 1, 2,   1,    10,   11, 1};
    for (int32_t n : numbers) b.I(n);
    b.I(3).S("data\\stg4\\lake.").S("data\\stg4\\lake_c007_30.").S("abc");
    for (uint16_t t : {2026, 12, 5, 11, 19, 20, 31, 7}) b.H(t);
    b.I(25);
    for (int k = 0; k < 25; ++k) b.I(k == 0 || k == 13 || k == 22 ? 1 : 0);
    b.I(1).I(5).I(9).I(1).I(77).I(4).I(3).I(0).Raw(DefBytes(def));
    b.I(1).I(4).I(1).I(7).I(30).I(2000).I(2).S("data\\stg4\\lake.").S("data\\stg4\\lake_c007_30.");
    b.I(2).I(2).I(1).I(2000).I(0).I(2).I(0).I(0).I(0);
    b.I(1000).I(1).I(1).I(0).I(1).Ints(996, 0);
    b.I(1001).Ints(5, 0).I(-12).Ints(995, 0);
    return b.str();
}

TEST_F(PlayDataTest, ASlotOfTheCurrentVersionLoadsItsValuesAndWritesTheSameBytes) {
    const std::string file = Slot901();
    WriteHostFile("user_data/story/Story03.dat", file);
    cPlayData play;
    ASSERT_EQ(play.LoadFile("user_data\\story\\Story03.dat"), 1);
    EXPECT_EQ(play.m_bCarryStored, 1);
    EXPECT_EQ(play.m_nMapX, 4);
    EXPECT_EQ(play.m_nMapY, 5);
    EXPECT_EQ(play.m_nLap, 2);
    EXPECT_EQ(play.m_nLinkVarNo, 7);
    EXPECT_EQ(play.m_nStageNo, 3);
    EXPECT_EQ(play.m_nLives, 4);
    EXPECT_EQ(play.m_nTotalScore, 3400);
    EXPECT_EQ(play.m_nTotalSP, 2);
    EXPECT_EQ(play.m_nStageBgm, 3);
    EXPECT_EQ(play.m_nRetreatY, 6);
    EXPECT_EQ(play.m_nSlot, 3);
    EXPECT_EQ(play.m_nRankType, 2);
    EXPECT_EQ(play.m_nStartY, 11);
    EXPECT_EQ(play.m_nStartDir, 1);
    EXPECT_EQ(play.m_strStageKey, "data\\stg4\\lake_c007_30.");
    EXPECT_EQ(play.m_strName, "abc");
    EXPECT_EQ(play.m_SaveTime.wYear, 2026);
    EXPECT_EQ(play.m_SaveTime.wMinute, 20);
    EXPECT_EQ(play.m_vCarryFlag.Count(1), 3);
    ASSERT_EQ(play.m_vCarry.Size(), 1);
    EXPECT_EQ(play.m_vCarry[0].m_nTime, 77);
    EXPECT_EQ(play.m_vCarry[0].m_Def.m_nMaxHP, 40);
    ASSERT_EQ(play.m_vClear.Size(), 1);
    EXPECT_EQ(play.m_vClear[0].m_nKeyB, 30);
    EXPECT_EQ(play.m_vClear[0].m_nScore, 2000);
    ASSERT_EQ(play.m_vResult.Size(), 2);
    EXPECT_EQ(play.m_vResult[0].m_nSecond, 2000);
    EXPECT_EQ(play.m_vProgress.Count(1), 3);
    EXPECT_EQ(play.m_vVar.At(5), -12);
    EXPECT_EQ(play.GetStageScore("data\\stg4\\lake_c007_30."), 2000);

    ASSERT_EQ(play.SaveFile("again.dat"), 1);
    EXPECT_EQ(orvtest::Hex(ReadHostFile("again.dat")), orvtest::Hex(file));
}

// The same file as the title loads a story slot or the challenge file into
// the live play, and as the world map and the stage end save them.
TEST_F(PlayDataTest, TheLivePlayLoadsAndSavesTheSlotAndTheChallengeFileByteForByte) {
    struct Case {
        const char* file;
        int (*load)();
        int (*save)();
    } cases[] = {
        // The file names slot 4, its own.
        {"user_data/story/Story04.dat", [] { return g_PlayData.LoadFromSlot(3); },
         [] { return g_PlayData.SaveToSlot(3); }},
        {"user_data/challenge/Challenge.dat", [] { return g_PlayData.LoadChallenge(); },
         [] { return g_PlayData.SaveChallenge(); }},
    };
    g_SystemData.m_vInfiniteLives = cVector<int32_t>{0, 0, 0, 0};
    const std::string file = Slot901();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteHostFile(c.file, file);
        g_PlayData.Reset(2);
        // Other music than the file names: the file's is taken.
        g_PlayData.m_nStageBgm = 5;
        g_PlayData.m_bStageBgmLoop = 0;
        ASSERT_EQ(c.load(), 1);
        EXPECT_EQ(g_PlayData.m_nStageBgm, 3);
        EXPECT_EQ(g_PlayData.m_bStageBgmLoop, 1);
        EXPECT_EQ(g_PlayData.m_nLives, 4);
        EXPECT_EQ(g_PlayData.m_nTotalScore, 3400);
        EXPECT_EQ(g_PlayData.m_vVar.At(5), -12);
        std::filesystem::remove(c.file);
        // A slot's save takes the local time: the fixture's, on a clock that
        // stands still, or the milliseconds move on while the save runs.
        plat::testing::UseVirtualTime(0);
        plat::testing::PinLocalTime({2026, 12, 11, 5, 19, 20, 31, 7});
        ASSERT_EQ(c.save(), 1);
        plat::testing::UnpinLocalTime();
        plat::testing::UseRealTime();
        EXPECT_EQ(orvtest::Hex(ReadHostFile(c.file)), orvtest::Hex(file));
    }
    EXPECT_TRUE(Boxes().empty());
}

// The numbers of an older file: those of its version only.
struct OldSlot {
    int version;
    std::string bytes;
};

OldSlot Slot165() {
    Bytes b;
    b.I(165).I(20);
    // carry stored, map x, y, link, lap, stage, series, start lives, lives,
    // score, total, best, time, play time, series flag, music, open, slot,
    // ranking view, ranking type.
    for (int32_t n : {0, 2, 3, 0, 0, 1, 1, 3, 2, 0, 900, 900, 40, 3000, 0, 2, 1, -1, 0, 0}) b.I(n);
    b.I(2).S("data\\stg4\\c01.").S("old");
    for (int i = 0; i < 8; ++i) b.H(0);
    b.I(0);                                                // no carried status
    b.I(1).I(1).I(900).I(1).S("data\\stg4\\c01.");         // a cleared stage without key or link values
    b.I(0);                                                // no challenge results
    b.I(3).I(0).I(1).I(0);                                 // three progress flags
    b.I(1000).Ints(999, 0).I(5);                           // the 1000 variables of old files
    return {165, b.str()};
}

OldSlot Slot700() {
    Bytes b;
    b.I(700).I(32);
    for (int32_t n : {1, 2, 3, 0, 1, 4, 1, 3, 2, 0, 100, 100, 40, 3000, 7, 8, 0, 5, 1, 3, 1, 1, 9, 9, 1, 1, 1, 0,
                      1, 12, 13, 2})
        b.I(n);
    b.I(2).S("data\\stg4\\c01.").S("new");
    for (int i = 0; i < 8; ++i) b.H(1);
    b.I(2).I(1).I(0);  // two carry flags
    b.I(0).I(0).I(0);
    b.I(1000).I(1).Ints(999, 0);
    // More variables than files of its version held: those past 1000 go.
    b.I(1002).Ints(1000, 4).I(9).I(9);
    return {700, b.str()};
}

TEST_F(PlayDataTest, OlderSlotsAreUpgradedAsTheyLoad) {
    for (const OldSlot& slot : {Slot165(), Slot700()}) {
        SCOPED_TRACE(slot.version);
        WriteHostFile("old.dat", slot.bytes);
        cPlayData play;
        // Values the old file does not hold, set beforehand.
        play.m_bStageBgmLoop = 0;
        play.m_bAutoSave = play.m_bRetreat = play.m_nRetreatX = play.m_nMapDir = 1;
        play.m_nTotalHP = 9;
        ASSERT_EQ(play.LoadFile("old.dat"), 1);
        EXPECT_EQ(play.m_nMapX, 2);
        EXPECT_EQ(play.m_nLives, 2);
        // Lists come back at their full sizes, whatever the file held.
        EXPECT_EQ(play.m_vCarryFlag.Size(), kCarryPartCount);
        EXPECT_EQ(play.m_vProgress.Size(), kProgressFlags);
        EXPECT_EQ(play.m_vVar.Size(), kCommonVars);
        EXPECT_EQ(play.m_vVar.At(1000), 0);
        EXPECT_EQ(play.m_vCheckVar.Size(), kCommonVars);
        EXPECT_EQ(play.m_vCarry.Size(), 1);
        EXPECT_EQ(play.m_vResult.Size(), 2);  // the project's challenge stages
        EXPECT_EQ(play.m_vProgress[0], 1);
        if (slot.version == 165) {
            EXPECT_EQ(play.m_bStageBgmLoop, 1);
            EXPECT_EQ(play.m_bAutoSave, 0);
            EXPECT_EQ(play.m_nTotalHP, 0);
            EXPECT_EQ(play.m_bRetreat, 0);
            EXPECT_EQ(play.m_nRetreatX, 0);
            EXPECT_EQ(play.m_nMapDir, 0);
            EXPECT_EQ(play.m_vCarryFlag.Count(1), kCarryPartCount);
            EXPECT_EQ(play.m_vVar.At(999), 5);
            EXPECT_EQ(play.m_strName, "old");
            ASSERT_EQ(play.m_vClear.Size(), 1);
            EXPECT_EQ(play.m_vClear[0].m_strKey, "data\\stg4\\c01.");
            EXPECT_EQ(play.m_vClear[0].m_nKeyed, 0);
            EXPECT_EQ(play.m_vClear[0].m_nScore, 900);
        } else {
            // Start place and direction, but no stage key or link values.
            EXPECT_EQ(play.m_bStartPos, 1);
            EXPECT_EQ(play.m_nStartX, 12);
            EXPECT_EQ(play.m_nStartDir, 2);
            EXPECT_EQ(play.m_nMapDir, 3);
            EXPECT_EQ(play.m_bAutoSave, 1);
            EXPECT_EQ(play.m_nTotalSP, 8);
            EXPECT_TRUE(play.m_strStageKey.empty());
            EXPECT_EQ(play.m_vCarryFlag.Count(1), 1);  // the file's two, padded with zeros
            EXPECT_EQ(play.m_vVar.At(999), 4);
            EXPECT_EQ(play.m_SaveTime.wMilliseconds, 1);
        }
        // Written back in the current form, it reads back the same.
        ASSERT_EQ(play.SaveFile("new.dat"), 1);
        cPlayData back;
        ASSERT_EQ(back.LoadFile("new.dat"), 1);
        ASSERT_EQ(back.SaveFile("again.dat"), 1);
        EXPECT_EQ(ReadHostFile("again.dat"), ReadHostFile("new.dat"));
    }
}

// A slot of a program that kept no loop flag loops its music; continued
// and saved again, it says so.
TEST_F(PlayDataTest, AnOldSlotContinuedAndSavedAgainLoopsItsMusic) {
    WriteHostFile("user_data/story/Story01.dat", Slot165().bytes);
    g_PlayData.Reset(2);
    g_PlayData.m_nStageBgm = 0;
    g_PlayData.m_bStageBgmLoop = 0;
    ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
    ASSERT_EQ(g_PlayData.SaveToSlot(0), 1);
    const std::string saved = ReadHostFile("user_data/story/Story01.dat");
    // Version, count, then the numbers: the music is the 21st, its loop
    // flag the 22nd.
    ASSERT_GE(saved.size(), 8u + 22 * 4);
    EXPECT_EQ(orvtest::Hex(saved.substr(0, 4)), orvtest::Hex(Bytes().I(901).str()));
    EXPECT_EQ(orvtest::Hex(saved.substr(8 + 20 * 4, 8)), orvtest::Hex(Bytes().I(2).I(1).str()));
}

TEST_F(PlayDataTest, HostileCountsBreakTheFileAndALoadKeepsThePlayUntilItIsWhole) {
    const std::string good = Slot901();
    // The progress count (after the clear and result lists) claims far more
    // than the file holds; the variables' count is cut off.
    const size_t progressAt = good.size() - 4 * (1001 + 1) - 4 * (1000 + 1);
    std::string huge = good;
    huge.replace(progressAt, 4, Bytes().I(1 << 30).str());
    const std::string cut = good.substr(0, good.size() - 100);
    for (const std::string& bad : {huge, cut}) {
        WriteHostFile("user_data/story/Story01.dat", bad);
        ForgetNamedUserFiles();  // each file in a run of its own
        g_PlayData.Reset(2);
        g_PlayData.m_nTotalScore = 77;
        plat::testing::ClearDialogTranscript();
        EXPECT_EQ(g_PlayData.LoadFromSlot(0), 0);
        EXPECT_EQ(g_PlayData.m_nTotalScore, 77);
        EXPECT_EQ(g_PlayData.m_nMapX, 0);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Story01.dat"), std::string::npos);
    }
    // A slot of a newer program is refused, and says so.
    WriteHostFile("user_data/story/Story01.dat", Bytes().I(902).str() + good.substr(4));
    ForgetNamedUserFiles();
    plat::testing::ClearDialogTranscript();
    EXPECT_EQ(g_PlayData.LoadFromSlot(0), 0);
    EXPECT_EQ(Boxes().size(), 1u);
    // A missing slot is simply not there.
    std::filesystem::remove("user_data/story/Story01.dat");
    plat::testing::ClearDialogTranscript();
    EXPECT_EQ(g_PlayData.LoadFromSlot(0), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlayDataTest, LoadedPlaysTakeTheLivesOfTheirMode) {
    struct Case {
        int infinite, storedLives, lives, startLives;
    } cases[] = {{0, 4, 4, 5}, {0, kInfiniteLives, 3, 5}, {1, 4, kInfiniteLives, kInfiniteLives}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedLives);
        cPlayData saved;
        saved.Reset(2);
        saved.m_nLives = c.storedLives;
        saved.m_nStartLives = 5;
        saved.m_nMapX = 6;
        g_SystemData.m_vInfiniteLives = cVector<int32_t>{c.infinite, c.infinite, 0, 0};
        g_SystemData.m_vLives = cVector<int32_t>{3, 3, 3, 3};
        ASSERT_EQ(saved.SaveFile("user_data\\story\\Story02.dat"), 1);
        ASSERT_EQ(saved.SaveFile("user_data\\challenge\\Challenge.dat"), 1);
        for (int challenge : {0, 1}) {
            g_PlayData.Reset(2);
            ASSERT_EQ(challenge ? g_PlayData.LoadChallenge() : g_PlayData.LoadFromSlot(1), 1);
            EXPECT_EQ(g_PlayData.m_nMapX, 6);
            EXPECT_EQ(g_PlayData.m_nLives, c.lives);
            EXPECT_EQ(g_PlayData.m_nStartLives, c.startLives);
        }
    }
    std::filesystem::remove("user_data/challenge/Challenge.dat");
    EXPECT_EQ(g_PlayData.LoadChallenge(), 0);
    EXPECT_TRUE(Boxes().empty());
    // A file there that cannot be opened is not called broken: the box
    // gives the reason.
    std::filesystem::create_directory("user_data/challenge/Challenge.dat");
    EXPECT_EQ(g_PlayData.LoadChallenge(), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Challenge.dat"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Is a directory"), std::string::npos) << boxes[0];
    std::filesystem::remove("user_data/challenge/Challenge.dat");
}

TEST_F(PlayDataTest, SlotsAreNamedByNumberAndListedWithTheirSaveTime) {
    EXPECT_EQ(MakeSlotFileName(0), "user_data\\story\\Story01.dat");
    EXPECT_EQ(MakeSlotFileName(1), "user_data\\story\\Story02.dat");
    EXPECT_EQ(MakeSlotFileName(98), "user_data\\story\\Story99.dat");
    EXPECT_EQ(MakeSlotFileName(-1), "");
    EXPECT_EQ(MakeSlotFileName(99), "");

    plat::testing::PinLocalTime({2027, 3, 14, 0, 15, 9, 26, 500});
    g_PlayData.Reset(2);
    ASSERT_EQ(g_PlayData.SaveToSlot(4), 1);
    plat::testing::UnpinLocalTime();
    EXPECT_EQ(g_SaveSlots.At(4).m_bExists, 1);
    EXPECT_EQ(g_PlayData.SaveToSlot(99), 0);
    // A file that breaks off, and one of no use at all (no version word),
    // are listed as damaged, never as empty.
    WriteHostFile("user_data/story/Story07.dat", Slot901().substr(0, 300));
    WriteHostFile("user_data/story/Story09.dat", "ab");
    g_SaveSlots.At(4) = cSaveSlotInfo();
    RefreshSaveSlots(g_SaveSlots);
    ASSERT_EQ(g_SaveSlots.Size(), kSaveSlots);
    int listed = 0, damaged = 0;
    for (const cSaveSlotInfo& slot : g_SaveSlots) {
        listed += slot.m_bExists;
        damaged += slot.m_bDamaged;
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(damaged, 2);
    EXPECT_EQ(g_SaveSlots.At(4).m_Time.wYear, 2027);
    EXPECT_EQ(g_SaveSlots.At(4).m_Time.wHour, 15);
    EXPECT_EQ(g_SaveSlots.At(6).m_bDamaged, 1);
    EXPECT_EQ(g_SaveSlots.At(8).m_bDamaged, 1);
    EXPECT_EQ(g_SaveSlots.At(8).m_bExists, 0);
}

// Writes stop with "File too large" once the file passes `bytes`, as on a
// full disk, until the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(PlayDataTest, ASaveThatFailsHalfWayLeavesTheOldSlotAndSaysWhy) {
    g_PlayData.Reset(2);
    g_PlayData.m_nTotalScore = 100;
    ASSERT_EQ(g_PlayData.SaveToSlot(2), 1);
    const std::string before = ReadHostFile("user_data/story/Story03.dat");
    const cSaveSlotInfo listed = g_SaveSlots.At(2);
    g_SaveSlots.At(5) = cSaveSlotInfo();
    ASSERT_GT(before.size(), 8000u);

    g_PlayData.m_nTotalScore = 200;
    {
        // The record is some 8 KB: the write breaks off after 4 KB.
        FileSizeLimit limit(4096);
        EXPECT_EQ(g_PlayData.SaveToSlot(2), 0);
        EXPECT_EQ(g_PlayData.SaveToSlot(5), 0);
    }
    EXPECT_EQ(ReadHostFile("user_data/story/Story03.dat"), before);
    EXPECT_FALSE(orvtest::HostFileExists("user_data/story/Story03.dat.tmp"));
    EXPECT_FALSE(orvtest::HostFileExists("user_data/story/Story06.dat"));
    EXPECT_EQ(g_SaveSlots.At(5).m_bExists, 0);
    EXPECT_EQ(g_SaveSlots.At(2).m_Time.wMilliseconds, listed.m_Time.wMilliseconds);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("user_data\\story\\Story03.dat"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("File too large"), std::string::npos) << boxes[0];

    cPlayData back;
    ASSERT_EQ(back.LoadFile("user_data\\story\\Story03.dat"), 1);
    EXPECT_EQ(back.m_nTotalScore, 100);
}

TEST_F(PlayDataTest, ARetryRestoresWhatItsPlayModeSays) {
    struct Case {
        int mode, startStageFile, all;
        int varsBack, livesBack;
    } cases[] = {
        {kModeStory, 0, 1, 1, 1},       // retry from the pause menu: everything
        {kModeStory, 0, 0, 0, 0},       // after a miss: as the story's switch says (off)
        {kModeChallenge, 0, 0, 1, 0},   // the challenge's switch is on
        {kModeSingle, 0, 0, 0, 0},
        {kModeSingle, 1, 0, 1, 0},      // a start stage file has a switch of its own
        {kModeReplay, 0, 0, 1, 0},      // no switch: the variables come back
    };
    g_SystemData.Set(kSysRestoreVarsStory, 0);
    g_SystemData.Set(kSysRestoreVarsChallenge, 1);
    g_SystemData.Set(kSysRestoreVarsSingle, 0);
    g_SystemData.Set(kSysRestoreVarsStartup, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " all " << c.all << " start " << c.startStageFile);
        g_SceneMgr.m_nPlayMode = c.mode;
        g_bStartStageFile = c.startStageFile;
        cPlayData play;
        play.m_vVar.At(3) = 10;
        play.m_nLives = 4;
        play.m_nTotalScore = 500;
        play.SaveCheckpoint();
        play.m_vVar.At(3) = 11;
        play.m_nLives = 2;
        play.m_nTotalScore = 900;
        EXPECT_EQ(play.LoadCheckpoint(c.all), 500);
        EXPECT_EQ(play.m_nTotalScore, 500);
        EXPECT_EQ(play.m_vVar.At(3), c.varsBack ? 10 : 11);
        EXPECT_EQ(play.m_nLives, c.livesBack ? 4 : 2);
    }
}

TEST_F(PlayDataTest, TheHeroStatusIsCarriedByItsPartsIntoTheNextStage) {
    cVector<uint8_t> carried(kCarryPartCount, 0);
    for (int part : {0, 4, 11, 13, 21, 22, 24}) carried[static_cast<size_t>(part)] = 1;
    g_SystemData.m_vCarryPart = carried;
    cVector<uint8_t> forgotten(kCarryPartCount, 0);
    forgotten[13] = forgotten[22] = 1;
    g_SystemData.m_vMissClearPart = forgotten;

    cCharaDef hero;
    hero.m_sChip = 0;
    hero.m_sChipRow = 4;
    hero.m_nMaxHP = 80;
    hero.m_nMaxSP = 30;  // part 14 is not carried
    cPlayData play;
    play.StoreHeroStatus(0, hero, 55, 9, 12, 1, 0, 140, 3, 6);
    play.StoreHeroStatus(1, hero, 20, 0, 0, 0, 0, 140, 3, 6);  // a second hero gets its own entry
    EXPECT_EQ(play.m_bCarryStored, 1);
    EXPECT_EQ(play.m_vCarry.Size(), 2);
    EXPECT_EQ(play.m_vCarryFlag.Count(1), 7);

    cCharaDef placed;
    placed.m_nMaxSP = 1;
    cStageInfo stage;
    stage.m_nTimeLimit = 300;
    stage.m_nBgm = 2;
    play.RestoreHeroStatus(0, placed, stage);
    EXPECT_EQ(placed.m_sChip, 1);  // a carried graphic 0 becomes 1
    EXPECT_EQ(placed.m_sChipRow, 4);
    EXPECT_EQ(placed.m_sStartEffect, 12);
    EXPECT_EQ(placed.m_cStartEffectMode, 1);
    EXPECT_EQ(placed.m_nMaxHP, 80);
    EXPECT_EQ(placed.m_nMaxSP, 1);
    EXPECT_EQ(stage.m_nTimeLimit, 140);
    EXPECT_EQ(stage.m_nBgm, 6);
    int32_t hp = 1, sp = 1;
    play.RestoreHeroValues(0, hp, sp);
    EXPECT_EQ(hp, 55);
    EXPECT_EQ(sp, 1);  // part 12 is not carried
    play.RestoreHeroValues(1, hp, sp);
    EXPECT_EQ(hp, 20);
    play.RestoreHeroValues(2, hp, sp);  // no third hero: nothing
    EXPECT_EQ(hp, 20);

    // After a miss the parts the project forgets stay as the stage has them.
    play.ClearCarryFlags();
    cCharaDef again;
    stage.m_nTimeLimit = 300;
    play.RestoreHeroStatus(0, again, stage);
    EXPECT_EQ(again.m_nMaxHP, cCharaDef().m_nMaxHP);
    EXPECT_EQ(stage.m_nTimeLimit, 300);
    EXPECT_EQ(again.m_sChipRow, 4);

    // Nothing stored: nothing restored.
    cPlayData fresh;
    cCharaDef untouched;
    fresh.RestoreHeroStatus(0, untouched, stage);
    EXPECT_EQ(untouched.m_sChipRow, cCharaDef().m_sChipRow);
}

TEST_F(PlayDataTest, TheShownRankingTableStepsOverTheTypesThePlayModeShows) {
    cPlayMode mode;
    mode.m_nEnabled = 1;
    mode.m_vRankFlag = cVector<uint8_t>{0, 1, 0, 1, 0};
    g_SystemData.m_vPlayMode = cVector<cPlayMode>{mode, mode, mode, mode};
    struct Case {
        int from, step, to;
    } cases[] = {{3, 1, 1}, {1, -1, 3}, {0, 0, 1}, {1, 0, 1}, {1, 2, 1}, {1, 3, 3}, {4, -1, 3}, {1, -7, 3},
                 // A table past the list steps from the first.
                 {7, 0, 1}, {INT32_MAX, 1, 1}, {INT32_MIN, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.step);
        cPlayData play;
        play.m_nRankType = c.from;
        play.StepRankingType(0, c.step);
        EXPECT_EQ(play.m_nRankType, c.to);
    }
    // A mode that shows no type leaves the table alone.
    g_SystemData.m_vPlayMode[0].m_vRankFlag = cVector<uint8_t>(5, 0);
    cPlayData play;
    play.m_nRankType = 2;
    play.StepRankingType(0, 1);
    EXPECT_EQ(play.m_nRankType, 2);
}

// The fixtures as the fuzz target's seeds, when asked.
TEST_F(PlayDataTest, FuzzSeedsWrittenWhenAsked) {
    const char* folder = std::getenv("ORV_WRITE_FUZZ_SEEDS");
    if (!folder) GTEST_SKIP() << "set ORV_WRITE_FUZZ_SEEDS to the seeds folder to write the seeds";
    const std::string seeds = std::string(folder) + "/fuzz_play_data/";
    std::filesystem::create_directories(seeds);
    WriteHostFile(seeds + "Story901", Slot901());
    WriteHostFile(seeds + "Story700", Slot700().bytes);
    WriteHostFile(seeds + "Story165", Slot165().bytes);
}

}  // namespace
