// Replays: the two input streams and their playback, the file byte by byte,
// files that cannot be played, files of a program too old to store the
// play record, the suggested name, the F1 and F2 keys, and the saves the
// window's thread makes of the running and the previous attempt.
#include "frontend/replay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/requests.h"
#include "core/record_file.h"
#include "core/text.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/scene_mgr.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/testing.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "support/file_bytes.h"
#include "support/logged_test.h"
#include "support/sent_messages.h"
#include "support/stage_file.h"
#include "support/test_support.h"

namespace {

using orvtest::Bytes;
using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

using Frames = std::vector<std::pair<int16_t, int16_t>>;

Frames PlayAll(cReplayInput& input, int most = 100) {
    Frames played;
    int16_t dir = -1, button = -1;
    while (static_cast<int>(played.size()) < most && input.Play(dir, button) == 0) played.emplace_back(dir, button);
    return played;
}

}  // namespace

// Four frames give direction runs of 2 for three frames and 0 for one, and button runs of 0 for
// two and 1 for two. The counts show each word keeps its own runs, so a change in one word does
// not split a run of the other.
TEST(ReplayInput, EachWordIsRunLengthEncodedOnItsOwnAndPlaysBackFrameByFrame) {
    cReplayInput input;
    const Frames frames = {{2, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (auto [dir, button] : frames) input.Record(dir, button);
    EXPECT_EQ(input.m_vDirValue, (cVector<int16_t>{2, 0}));
    EXPECT_EQ(input.m_vDirCount, (cVector<int32_t>{3, 1}));
    EXPECT_EQ(input.m_vButtonValue, (cVector<int16_t>{0, 1}));
    EXPECT_EQ(input.m_vButtonCount, (cVector<int32_t>{2, 2}));
    EXPECT_EQ(PlayAll(input), frames);
    // Both words start at 7, so an unchanged 7 after the call shows Play wrote nothing once the
    // streams were spent.
    int16_t dir = 7, button = 7;
    EXPECT_EQ(input.Play(dir, button), 1);  // past the end nothing is written
    EXPECT_EQ(dir, 7);

    // Playback ends as soon as either stream has: a copy starts from the
    // first frame, an assignment keeps the place it was at.
    input.m_vButtonValue = {5};
    input.m_vButtonCount = {2};
    // The earlier PlayAll left the place at the end, so Rewind is needed before playing again.
    // Directions still cover four frames, but the single button run of 2 ends playback after two.
    input.Rewind();
    EXPECT_EQ(PlayAll(input), (Frames{{2, 5}, {2, 5}}));
    // The copy is made after input was played to the end, yet it yields two frames, so a copy
    // starts from the first frame.
    cReplayInput copy(input);
    EXPECT_EQ(PlayAll(copy).size(), 2u);
    // Index 1 is set before the assignment and is still 1 after it, while the values come across:
    // assignment takes the streams but keeps the target's place.
    cReplayInput assigned;
    assigned.m_nDirIndex = 1;
    assigned = input;
    EXPECT_EQ(assigned.m_nDirIndex, 1);
    EXPECT_EQ(assigned.m_vDirValue, input.m_vDirValue);

    // Reset empties all four streams, so Empty holds and Play refuses from the first call.
    input.Reset();
    EXPECT_TRUE(input.Empty());
    EXPECT_EQ(PlayAll(input).size(), 0u);
}

// ---------------------------------------------------------------------------
// The file

namespace {

// The fixture fills the globals that saving reads: a stage with a hero, its start-of-play settings
// copy, four recorded frames with a seed, and start-of-play data. It also installs a window
// procedure that records what is sent. TearDown puts back the data version and the local time and
// resets the program objects, so no test sees another's globals.
class ReplayFileTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        std::filesystem::create_directories("user_data/rpl4");
        plat::SetWindowProc(window, Window);
        orvtest::g_Sent.clear();
        plat::testing::ClearDialogTranscript();
        MakeStage(g_Stage);
        // The copy is taken before the two time limits are set apart (77 against 12). A loaded
        // stage's limit then shows which of the two the file kept.
        g_StageSettings.MakeSettingsCopyOf(g_Stage);
        g_StageSettings.m_nTimeLimit = 77;  // the settings come from the start-of-play copy
        g_Stage.m_nTimeLimit = 12;
        g_ReplayInput.m_nSeed = 4242;
        // These are the frames of the first test, which InputBytes spells out.
        for (auto [dir, button] : Frames{{2, 0}, {2, 0}, {2, 1}, {0, 1}}) g_ReplayInput.Record(dir, button);
        g_PlayDataStart.m_nLives = 3;
        g_PlayDataStart.m_strStage = "data\\stg4\\Grass.";
    }
    void TearDown() override {
        // The version-172 test lowers g_DataVersion, which changes what stage writers emit.
        g_DataVersion = kDataVersion;
        orvtest::g_Sent.clear();
        plat::testing::UnpinLocalTime();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
    static void MakeStage(cStageInfo& stage) { orvtest::MakeHeroStage(stage); }
    // The window answers a save request as its thread does once the dialog
    // closes with a file chosen.
    static intptr_t Window(plat::WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
        // Setting both flags makes a save or load request look finished with a file chosen. Every
        // message is still passed to RecordSent so tests can count it.
        if (id == WM_REQ_SAVEREPLAY || id == WM_REQ_LOADREPLAY) {
            g_bFileRequestResult = 1;
            g_bFileRequestDone = 1;
        }
        return orvtest::RecordSent(w, id, wParam, lParam);
    }
    // The bytes a record writes after the version word.
    template <class Write>
    static std::string Written(Write write) {
        DataFile* file = CreateDataFile("part.dat");
        EXPECT_TRUE(file && write(file));
        CloseDataFile(file);
        // CreateDataFile leaves a four-byte version word at the start, which substr(4) drops.
        return ReadHostFile("part.dat").substr(4);
    }
    static std::string StageBytes() { return Written([](DataFile* f) { return g_Stage.WriteForReplay(f, g_StageSettings); }); }
    static std::string PlayBytes(cPlayData& play) { return Written([&](DataFile* f) { return play.Write(f); }); }
    // The replay record of the fixture's input.
    static std::string InputBytes(int seed = 4242) {
        // The words read as two leading words, the seed and a 0, then four lists, each led by its
        // length: direction values {2,0}, button values {0,1}, direction counts {3,1} and button
        // counts {2,2]. These match what Record builds from the fixture's frames.
        return Bytes().I(1).I(seed).I(0).I(2).H(2).H(0).I(2).H(0).H(1).I(2).I(3).I(1).I(2).I(2).I(2).str();
    }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const plat::testing::DialogRecord& r : plat::testing::DialogTranscript()) texts.push_back(r.text);
        return texts;
    }
    // What a load that is refused must leave as it was.
    static void MarkLiveState() {
        // The values differ from the fixture's and from every file below, so a load that writes
        // anything before refusing shows up in ExpectLiveStateKept.
        g_Stage.m_strPath = "before";
        g_Stage.m_nWidth = 33;
        g_ReplayInput.Reset();
        g_ReplayInput.m_nSeed = 5;
        g_ReplayInput.Record(8, 8);
        g_PlayData.m_nLives = 7;
    }
    static void ExpectLiveStateKept() {
        EXPECT_EQ(g_Stage.m_strPath, "before");
        EXPECT_EQ(g_Stage.m_nWidth, 33);
        EXPECT_EQ(g_ReplayInput.m_nSeed, 5);
        EXPECT_EQ(g_ReplayInput.m_vDirValue, (cVector<int16_t>{8}));
        EXPECT_EQ(g_PlayData.m_nLives, 7);
    }
};

}  // namespace

TEST_F(ReplayFileTest, TheFileHoldsTheStageTheInputAndThePlayAsTheAttemptBegan) {
    const std::string path = "user_data\\rpl4\\a.rpl4_901";
    // Slot 0 is the running attempt, written from g_ReplayInput and g_PlayDataStart.
    ASSERT_EQ(SaveChosenReplay(0, path.c_str()), 1);
    // The expected file is the version word, the stage written with the settings copy, the input
    // record and the start-of-play data, in that order with nothing between.
    const std::string expected = Bytes().I(901).str() + StageBytes() + InputBytes() + PlayBytes(g_PlayDataStart);
    EXPECT_EQ(orvtest::Hex(ReadHostFile("user_data/rpl4/a.rpl4_901")), orvtest::Hex(expected));

    // Everything the load should restore is wiped first, so each check below can only pass by
    // reading the file.
    g_Stage.SetDefault();
    g_StageSettings.SetDefault();
    g_ReplayInput.Reset();
    g_PlayData.m_nLives = 99;
    g_PlayData.m_nStageBgm = 6;  // the music playing is the window's thread's
    ASSERT_EQ(LoadChosenReplay(path.c_str()), 1);
    EXPECT_EQ(g_Stage.m_strPath, path);  // every attempt reads it again from there
    // The width of 30 and the hero come from MakeHeroStage's stage as it was written.
    EXPECT_EQ(g_Stage.m_nWidth, 30);
    // The limit is 77, not the 12 set on g_Stage, because the file took its header from the
    // settings copy.
    EXPECT_EQ(g_Stage.m_nTimeLimit, 77);
    ASSERT_TRUE(g_Stage.HasHero());
    EXPECT_EQ(g_StageSettings.m_nTimeLimit, 77);
    EXPECT_TRUE(g_StageSettings.m_vChara.empty());
    EXPECT_TRUE(g_StageSettings.m_vPltChara.empty());
    EXPECT_EQ(g_ReplayInput.m_nSeed, 4242);
    EXPECT_EQ(g_ReplayInput.m_nFileVersion, 901);
    // The seed, the file version and all four frames survive the round trip.
    EXPECT_EQ(PlayAll(g_ReplayInput), (Frames{{2, 0}, {2, 0}, {2, 1}, {0, 1}}));
    EXPECT_EQ(g_PlayData.m_nLives, 3);
    EXPECT_EQ(g_PlayData.m_strStage, "data\\stg4\\Grass.");
    EXPECT_EQ(g_PlayData.m_nStageBgm, 6);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReplayFileTest, AFileThatCannotBePlayedLeavesTheGameAsItWasAndSaysWhy) {
    const std::string stage = StageBytes();
    const std::string play = PlayBytes(g_PlayDataStart);
    auto file = [&](const std::string& input) { return Bytes().I(901).str() + stage + input + play; };
    std::string badTrailer = stage;
    // Flipping the lowest bit of the stage's last byte spoils the trailer word, which the
    // version-172 test shows is the stage's last four bytes.
    badTrailer[badTrailer.size() - 1] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;  // "" no file
        const char* box;
    } cases[] = {
        {"more run lengths than values", file(Bytes().I(1).I(1).I(0).I(1).H(2).I(0).I(2).I(3).I(1).I(0).str()),
         "破損"},
        {"a run of no frame", file(Bytes().I(1).I(1).I(0).I(1).H(2).I(1).H(0).I(1).I(0).I(1).I(1).str()), "破損"},
        {"a negative count", file(Bytes().I(1).I(1).I(0).I(-3).I(0).I(0).I(0).str()), "破損"},
        {"no frame", file(Bytes().I(1).I(1).I(0).I(0).I(0).I(0).I(0).str()), "破損"},
        {"a direction beyond its four bits",
         file(Bytes().I(1).I(1).I(0).I(1).H(0x12).I(1).H(0).I(1).I(1).I(1).I(1).str()), "破損"},
        {"buttons beyond the eight", file(Bytes().I(1).I(1).I(0).I(1).H(2).I(1).H(0x8000).I(1).I(1).I(1).I(1).str()),
         "破損"},
        {"a count past the end", file(Bytes().I(1).I(1).I(0).I(1 << 30).str()), "破損"},
        {"the stage's trailer out of place", Bytes().I(901).str() + badTrailer + InputBytes() + play, "破損"},
        {"broken off in the play record", file(InputBytes()).substr(0, 4 + stage.size() + 60 + 40), "破損"},
        {"a newer program's file", Bytes().I(902).str() + stage + InputBytes() + play, "新しいバージョン"},
        {"no file", "", "見つかりません"},
    };
    // Each case writes its file fresh, or none for the empty case. It then expects a load of 0,
    // untouched live state, and exactly one box holding the case's text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("user_data/rpl4/b.rpl4_901");
        if (!c.bytes.empty()) WriteHostFile("user_data/rpl4/b.rpl4_901", c.bytes);
        ForgetNamedUserFiles();  // each file in a run of its own
        MarkLiveState();
        plat::testing::ClearDialogTranscript();
        EXPECT_EQ(LoadChosenReplay("user_data\\rpl4\\b.rpl4_901"), 0);
        ExpectLiveStateKept();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find(c.box), std::string::npos) << Boxes()[0];
    }

    // A stage without a hero cannot be played.
    g_Stage.m_vChara.clear();
    WriteHostFile("user_data/rpl4/b.rpl4_901", Bytes().I(901).str() + StageBytes() + InputBytes() + play);
    MarkLiveState();
    plat::testing::ClearDialogTranscript();
    EXPECT_EQ(LoadChosenReplay("user_data\\rpl4\\b.rpl4_901"), 0);
    ExpectLiveStateKept();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"主人公が配置されていないのでプレイできません！"}));
}

TEST_F(ReplayFileTest, AKeptStageThatCannotBePlayedIsADamagedFileNamedWithItsBox) {
    // The header of the kept stage comes from the start-of-play copy, as it
    // stands. The fixture's map is 30 x 15 tiles.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each case changes one header field of the settings copy and its gravity, then saves and
    // loads. Heights 65516 and 65517 bracket the largest grid accepted for a width of 30.
    // kMaxStageTiles is 1048576, as the expected text for one past it shows. The largest finite
    // double is accepted as gravity; NaN and either infinity are not.
    struct Case {
        const char* what;
        int32_t cStageInfo::*field;
        int32_t value;
        double gravity;
        const char* why;  // nullptr: it loads
    } cases[] = {
        {"no width", &cStageInfo::m_nWidth, 0, 0.4, "a map of 0 x 15 tiles"},
        {"a width of -1", &cStageInfo::m_nWidth, -1, 0.4, "a map of -1 x 15 tiles"},
        {"the largest width", &cStageInfo::m_nWidth, INT32_MAX, 0.4, "a map of 2147483647 x 15 tiles"},
        {"the smallest width", &cStageInfo::m_nWidth, INT32_MIN, 0.4, "a map of -2147483648 x 15 tiles"},
        {"no height", &cStageInfo::m_nHeight, 0, 0.4, "a map of 30 x 0 tiles"},
        {"a height of -1", &cStageInfo::m_nHeight, -1, 0.4, "a map of 30 x -1 tiles"},
        {"the largest height", &cStageInfo::m_nHeight, INT32_MAX, 0.4, "a map of 30 x 2147483647 tiles"},
        {"the smallest height", &cStageInfo::m_nHeight, INT32_MIN, 0.4, "a map of 30 x -2147483648 tiles"},
        {"a side past the limit", &cStageInfo::m_nHeight, kMaxStageTiles + 1, 0.4, "a map of 30 x 1048577 tiles"},
        // A row of 64 cells: the grid holds 65536 rows of the map.
        {"a grid one row too large", &cStageInfo::m_nHeight, 65517, 0.4, "a map of 30 x 65517 tiles, whose grid"},
        {"the largest grid", &cStageInfo::m_nHeight, 65516, 0.4, nullptr},
        {"a map of one tile's height", &cStageInfo::m_nHeight, 1, 0.4, nullptr},
        {"gravity not a number", &cStageInfo::m_nHeight, 15, nan, "a gravity that is not a number"},
        {"gravity infinite", &cStageInfo::m_nHeight, 15, inf, "a gravity that is not a number"},
        {"gravity infinite below", &cStageInfo::m_nHeight, 15, -inf, "a gravity that is not a number"},
        {"gravity of the largest double", &cStageInfo::m_nHeight, 15, std::numeric_limits<double>::max(), nullptr},
    };
    // The copy is restored at the start of each case, so only that case's change reaches the saved
    // file.
    const cStageInfo kept = g_StageSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_StageSettings = kept;
        // The pointer to member lets one case table change either width or height.
        g_StageSettings.*c.field = c.value;
        g_StageSettings.m_dGravity = c.gravity;
        ASSERT_EQ(SaveChosenReplay(0, "user_data\\rpl4\\wild.rpl4_901"), 1);
        const std::string bytes = ReadHostFile("user_data/rpl4/wild.rpl4_901");
        ForgetNamedUserFiles();  // each file in a run of its own
        // An empty report makes the search below find only this load's line.
        orvtest::WriteHostFile("Report_Game.txt", "");
        MarkLiveState();
        plat::testing::ClearDialogTranscript();
        const int loaded = LoadChosenReplay("user_data\\rpl4\\wild.rpl4_901");
        // Nothing asks the player to close, whatever the file holds.
        plat::Message m;
        while (plat::PeekWindowMessage(window, m)) EXPECT_NE(m.id, plat::kWmClose);
        // A refused file is left on disk byte for byte.
        EXPECT_EQ(ReadHostFile("user_data/rpl4/wild.rpl4_901"), bytes);
        if (!c.why) {
            EXPECT_EQ(loaded, 1);
            EXPECT_TRUE(Boxes().empty());
            // A load that succeeds takes the changed field into g_Stage.
            EXPECT_EQ(g_Stage.*c.field, c.value);
            continue;
        }
        EXPECT_EQ(loaded, 0);
        ExpectLiveStateKept();
        const std::string report = ReadHostFile("Report_Game.txt");
        EXPECT_NE(report.find("wild.rpl4_901 was not read (the stage it holds cannot be played: " + std::string(c.why)),
                  std::string::npos)
            << report;
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find("wild.rpl4_901 が破損しているので読み込めません！"), std::string::npos) << Boxes()[0];
    }
}

TEST_F(ReplayFileTest, AFileOfVersion172OrOlderHoldsNoPlayRecordAndPlaysByItsVersion) {
    // A stage of that version ends without the trailer.
    g_DataVersion = 172;
    // Lowering the data version changes what the stage writer emits, but the next check shows the
    // trailer is still appended. The file is therefore built with those four bytes cut off by
    // hand.
    const std::string stage = StageBytes();
    g_DataVersion = kDataVersion;
    ASSERT_EQ(stage.substr(stage.size() - 4), Bytes().I(kStageTrailer).str());
    // No play record follows the input, and the seed of 9 marks this file's input.
    WriteHostFile("user_data/rpl4/old.rpl4_172", Bytes().I(172).str() + stage.substr(0, stage.size() - 4) + InputBytes(9));
    g_PlayData.m_nLives = 7;
    ASSERT_EQ(LoadChosenReplay("user_data\\rpl4\\old.rpl4_172"), 1);
    // Lives stay at 7, so a file of this version leaves the play data alone.
    EXPECT_EQ(g_PlayData.m_nLives, 7);
    EXPECT_EQ(g_ReplayInput.m_nSeed, 9);
    EXPECT_EQ(PlayAll(g_ReplayInput).size(), 4u);
    EXPECT_TRUE(g_Stage.HasHero());

    // The rules that follow the version of a replay hear it only while one
    // plays.
    EXPECT_EQ(PlayingReplayVersion(), 0);
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    EXPECT_EQ(PlayingReplayVersion(), 172);
}

TEST_F(ReplayFileTest, TheSuggestedNameTakesTheStageItsLinkAndTheMinute) {
    // Month, day, hour and minute appear zero-padded to two digits and seconds are dropped. A link
    // variable of 5 with value 2 becomes c005_2, and the stage path loses its folders and trailing
    // dot.
    plat::testing::PinLocalTime(plat::LocalDateTime{2017, 7, 24, 1, 13, 5, 59, 0});
    g_PlayData.m_bLinkVar = 1;
    g_PlayData.m_nLinkVarNo = 5;
    g_PlayData.m_nLinkVarValue = 2;
    const std::string name = MakeReplayFileName("data\\stg4\\Grass.");
    const std::string tail = "user_data\\rpl4\\Grass_c005_2__2017__07_24__13_05.rpl4_901";
    ASSERT_GE(name.size(), tail.size());
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
    EXPECT_TRUE(plat::IsAbsoluteProgramPath(name));

    // Saved twice in one minute: the second is numbered.
    WriteHostFile("user_data/rpl4/Grass_c005_2__2017__07_24__13_05.rpl4_901", "x");
    EXPECT_NE(MakeReplayFileName("data\\stg4\\Grass.").find("_2__2017__07_24__13_05 (2).rpl4_901"), std::string::npos);
    WriteHostFile("user_data/rpl4/Grass_c005_2__2017__07_24__13_05 (2).rpl4_901", "x");
    EXPECT_NE(MakeReplayFileName("data\\stg4\\Grass.").find("__13_05 (3).rpl4_901"), std::string::npos);

    g_PlayData.m_bLinkVar = 0;
    // With the link variable off, the c part is gone. A stage path with no folder still gets a
    // separator before its name.
    EXPECT_NE(MakeReplayFileName("Grass.").find("\\Grass__2017__07_24__13_05.rpl4_901"), std::string::npos);
}

TEST_F(ReplayFileTest, F1AndF2OfferTheRunningAndThePreviousAttemptAndRefuseAnEmptyOne) {
    // Each press clears every key first, so only the given key is down. A key of 0 presses
    // nothing.
    auto press = [](int vk) {
        plat::ClearKeys();
        if (vk) plat::SetKeyDown(vk, true);
        return CheckReplaySaveKeys();
    };
    // Sound 3 follows a refusal and sound 1 an accepted request.
    auto sounds = [](int n) { return orvtest::SentCount(WM_REQ_SE, static_cast<uintptr_t>(n)); };

    // The previous attempt is empty: a refusal, at most one a second.
    EXPECT_EQ(press(plat::kVkF2), 0);
    EXPECT_EQ(sounds(3), 1);
    // Fifty-nine more refused presses add no sound. The sixtieth after the first does, so the
    // refusal sound repeats at most once every 60 calls.
    for (int i = 0; i < 59; ++i) press(plat::kVkF2);
    EXPECT_EQ(sounds(3), 1);
    press(plat::kVkF2);
    EXPECT_EQ(sounds(3), 2);
    EXPECT_TRUE(orvtest::SentParams(WM_REQ_SAVEREPLAY).empty());

    EXPECT_EQ(press(plat::kVkF1), 1);
    EXPECT_EQ(sounds(1), 1);
    // With the previous attempt no longer empty, F2 is accepted.
    g_ReplayInputPrev = g_ReplayInput;
    EXPECT_EQ(press(plat::kVkF2), 1);
    // The save request's wParam names the attempt: 0 for the running one from F1, 1 for the
    // previous one from F2.
    EXPECT_EQ(orvtest::SentParams(WM_REQ_SAVEREPLAY), (std::vector<uintptr_t>{0, 1}));
    EXPECT_EQ(press(0), 0);

    // Nothing while a replay plays or the project records none.
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    EXPECT_EQ(press(plat::kVkF1), 0);
    g_SceneMgr.m_nTitleCmd = 0;
    g_SystemData.Set(kSysReplayRecording, 0);
    EXPECT_EQ(press(plat::kVkF1), 0);
    // Neither refused press sent a request, so only the two accepted ones are on record.
    EXPECT_EQ(orvtest::SentParams(WM_REQ_SAVEREPLAY).size(), 2u);
    plat::ClearKeys();
}

// A key held through its dialog and beyond, with the desktop repeating it,
// asks once; let go and pressed again, it asks again.
TEST_F(ReplayFileTest, AHeldF1OrF2AsksOnceAPress) {
    g_ReplayInputPrev = g_ReplayInput;
    for (int vk : {plat::kVkF1, plat::kVkF2}) {
        SCOPED_TRACE(vk);
        orvtest::g_Sent.clear();
        plat::ClearKeys();
        int asked = 0;
        // Ninety frames with the key down, each run through BeginInputFrame, count as a single
        // press.
        for (int frame = 0; frame < 90; ++frame) {
            plat::SetKeyDown(vk, true);  // pressed, then repeated
            plat::BeginInputFrame();
            asked += CheckReplaySaveKeys();
        }
        EXPECT_EQ(asked, 1);
        // Releasing the key and pressing it again makes a new press, which is asked once more.
        plat::SetKeyDown(vk, false);
        plat::BeginInputFrame();
        EXPECT_EQ(CheckReplaySaveKeys(), 0);
        plat::SetKeyDown(vk, true);
        plat::BeginInputFrame();
        EXPECT_EQ(CheckReplaySaveKeys(), 1);
        EXPECT_EQ(orvtest::SentParams(WM_REQ_SAVEREPLAY),
                  std::vector<uintptr_t>(2, vk == plat::kVkF1 ? 0u : 1u));
    }
    plat::ClearKeys();
}

TEST_F(ReplayFileTest, ThePreviousAttemptIsSavedWithItsOwnStartAndAFailedSaveIsToldAndChangesNothing) {
    // The previous attempt gets its own seed, frame and lives, so the load shows the file came
    // from the Prev globals and not the running ones.
    g_ReplayInputPrev.Reset();
    g_ReplayInputPrev.m_nSeed = 31;
    g_ReplayInputPrev.Record(4, 4);
    g_PlayDataPrev.m_nLives = 5;
    ASSERT_EQ(SaveChosenReplay(1, "user_data\\rpl4\\prev.rpl4_901"), 1);
    ASSERT_EQ(LoadChosenReplay("user_data\\rpl4\\prev.rpl4_901"), 1);
    EXPECT_EQ(g_ReplayInput.m_nSeed, 31);
    EXPECT_EQ(g_PlayData.m_nLives, 5);

    // A folder in the file's place: the save fails, the user is told, the
    // play goes on with its attempts as they were.
    std::filesystem::create_directories("user_data/rpl4/taken.rpl4_901");
    plat::testing::ClearDialogTranscript();
    EXPECT_EQ(SaveChosenReplay(0, "user_data\\rpl4\\taken.rpl4_901"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("taken.rpl4_901"), std::string::npos);
    EXPECT_EQ(g_ReplayInput.m_nSeed, 31);
    EXPECT_TRUE(std::filesystem::is_directory("user_data/rpl4/taken.rpl4_901"));
}
