// The player's own files damaged in every common way, or something else in
// their place, each read twice where the player reads it: start-up
// (options, keys, start-up choice, window placement), the title's lists
// (the story slots and CONTINUE), the stage select (the challenge file and
// a stage's rankings), a stage clear that saves rankings, and opening a
// replay. Whatever the damage, the player goes on (no close request), the
// file is left byte for byte as it was, and it is named once in one report
// line; where a box is due, it comes at every choice of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/input_state.h"
#include "app/main_window.h"
#include "core/record_file.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/ranking.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "support/logged_test.h"
#include "support/stage_file.h"
#include "support/test_support.h"

namespace {

using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

// How a file is damaged: its new bytes from the good ones, or something
// other than a file made in its place (host path).
struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> apply;  // null: made by `make`
    std::function<void(const std::string&)> make = nullptr;
};

void AddToInt(std::string& bytes, size_t at, int64_t add) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    v = static_cast<uint32_t>(v + add);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut in half", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        // Bytes 4 to 7: a data file's first count, the key file's first key.
        {"flipped bytes",
         [](std::string b) {
             for (size_t i = 4; i < 8; ++i) b[i] = static_cast<char>(~b[i]);
             return b;
         }},
        {"all 0xFF", [](const std::string& b) { return std::string(b.size(), '\xFF'); }},
        // A data file's block count one higher; the key file's entry count
        // and joystick count huge.
        {"count raised",
         [](std::string b) {
             if (b.size() == kKeyConfigBytes) {
                 AddToInt(b, 96, 0x7FFFFFF0);
                 AddToInt(b, 100, 0x7FFFFFF0);
             } else {
                 AddToInt(b, 4, 1);
             }
             return b;
         }},
        {"a folder", nullptr, [](const std::string& host) { std::filesystem::create_directory(host); }},
        {"a link in a loop", nullptr,
         [](const std::string& host) {
             std::filesystem::create_symlink(std::filesystem::path(host).filename(), host);
         }},
        {"a pipe", nullptr, [](const std::string& host) { ASSERT_EQ(mkfifo(host.c_str(), 0600), 0); }},
        {"a link to a device", nullptr,
         [](const std::string& host) { std::filesystem::create_symlink("/dev/zero", host); }},
    };
    return damages;
}

// One kind of user file: where it lives, how a good one is made, and the
// place that reads it, which also checks what the player has afterwards.
struct Kind {
    const char* name;
    std::string path;  // program form
    std::function<std::string()> good;
    std::function<void(const std::string& path)> read;
    int boxes;  // each read's boxes: one at each choice of the file; none: the report line only
};

std::string HostPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// What is at the host path, a link's target and a file's bytes included.
std::string Snapshot(const std::string& host) {
    namespace fs = std::filesystem;
    const fs::file_status status = fs::symlink_status(host);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(host).string();
    if (fs::is_regular_file(status)) return "file " + orvtest::Hex(ReadHostFile(host));
    return "kind " + std::to_string(static_cast<int>(status.type()));
}

std::string BytesOf(cRecord& record) {
    EXPECT_EQ(record.SaveFile("made.dat"), 1);
    return ReadHostFile("made.dat");
}

class UserFileDamageTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        for (const char* folder : {"user_data/story", "user_data/challenge", "user_data/free", "user_data/rpl4"})
            std::filesystem::create_directories(folder);
        g_SystemData.Set(kSysStageCount, 2);
        g_SystemData.m_vInfiniteLives = cVector<int32_t>{0, 0, 0, 0};
        g_SystemData.m_vLives = cVector<int32_t>{3, 3, 3, 3};
        plat::testing::ClearDialogTranscript();
    }
    void TearDown() override {
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
    size_t Closes() {
        size_t n = 0;
        plat::Message m;
        while (plat::PeekWindowMessage(window, m)) n += m.id == plat::kWmClose ? 1 : 0;
        return n;
    }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const plat::testing::DialogRecord& r : plat::testing::DialogTranscript()) texts.push_back(r.text);
        return texts;
    }
    static std::string Log() { return ReadHostFile("Report_Game.txt"); }

    static std::vector<Kind> Kinds() {
        return {
            {"options", g_PathTable[kPathOption],
             [] {
                 cOption o;
                 o.m_nVolume = 3;
                 return BytesOf(o);
             },
             [](const std::string& path) {
                 g_Option = cOption();
                 LoadOption(g_Option, path.c_str());
                 EXPECT_EQ(g_Option.m_nVolume, cOption().m_nVolume);  // the defaults
             },
             0},
            {"keys", g_PathTable[kPathKeyConfig],
             [] {
                 cKeyConfig c{};
                 DefaultKeyConfig(c);
                 c.m_Entries[0].m_sCode = 'J';
                 return std::string(reinterpret_cast<const char*>(&c), sizeof c);
             },
             [](const std::string& path) {
                 cKeyConfig& keys = g_KeyConfig;
                 if (!LoadKeyConfig(path.c_str(), keys)) DefaultKeyConfig(keys);
                 cKeyConfig defaults{};
                 DefaultKeyConfig(defaults);
                 EXPECT_EQ(std::string(reinterpret_cast<const char*>(&keys), sizeof keys),
                           std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));
             },
             0},
            {"start-up choice", g_PathTable[kPathBoot],
             [] {
                 cBootData b;
                 b.m_nDrawMode = 0;
                 b.m_bNoAsk = 1;
                 return BytesOf(b);
             },
             [](const std::string& path) {
                 cBootData boot;
                 boot.m_bNoAsk = 1;
                 boot.Load(path.c_str());
                 EXPECT_EQ(boot.m_bNoAsk, 0);  // the question is asked again
             },
             0},
            {"window placement", g_PathTable[kPathWindow],
             [] {
                 cWindowPos w;
                 w.Set(5, 6, 640, 480, 0);
                 return BytesOf(w);
             },
             [](const std::string& path) { EXPECT_EQ(cWindowPos().Load(path.c_str()), 0); }, 0},
            {"story slot", MakeSlotFileName(0),
             [] {
                 cPlayData p;
                 p.Reset(2);
                 p.m_nSlot = 0;
                 return BytesOf(p);
             },
             [](const std::string&) {
                 RefreshSaveSlots(g_SaveSlots);  // the title's list
                 g_PlayData.m_nTotalScore = 77;
                 EXPECT_EQ(g_PlayData.LoadFromSlot(0), 0);  // CONTINUE
                 EXPECT_EQ(g_PlayData.m_nTotalScore, 77);
             },
             1},
            {"challenge file", g_PathTable[kPathChallengeFile],
             [] {
                 cPlayData p;
                 p.Reset(2);
                 return BytesOf(p);
             },
             [](const std::string&) {
                 g_PlayData.m_nTotalScore = 77;
                 EXPECT_EQ(g_PlayData.LoadChallenge(), 0);  // the stage select's
                 EXPECT_EQ(g_PlayData.m_nTotalScore, 77);
             },
             1},
            {"rankings", "user_data\\free\\s.rkg",
             [] {
                 cRankingDb db;
                 db.m_vTables[0].Insert("abc", 100);
                 return BytesOf(db);
             },
             [](const std::string& path) {
                 // Chosen twice in the stage select, then cleared with a
                 // place in every table: nothing is saved over the file.
                 const std::string stage = "data\\stg4\\" + path.substr(15, path.size() - 18);
                 for (int i = 0; i < 2; ++i) EXPECT_EQ(LoadRanking(g_RankingDb, kModeSingle, stage, 0, 0, 0), 0);
                 for (cRankTable& t : g_RankingDb.m_vTables) {
                     EXPECT_FALSE(t.m_vEntries[0].m_bUsed);
                     t.Insert("xyz", 5);
                 }
                 for (int i = 0; i < 2; ++i) EXPECT_EQ(SaveRanking(g_RankingDb, kModeSingle, stage, 0, 0, 0), 0);
             },
             2},
            {"replay", "user_data\\rpl4\\r.rpl4_901",
             [] {
                 cStageInfo stage;
                 orvtest::MakeHeroStage(stage);
                 cStageInfo settings;
                 settings.MakeSettingsCopyOf(stage);
                 cReplayInput input;
                 input.Record(2, 0);
                 cPlayData play;
                 EXPECT_EQ(input.SaveFile("made.dat", stage, settings, play), 1);
                 return ReadHostFile("made.dat");
             },
             [](const std::string& path) {
                 g_Stage.m_nWidth = 33;
                 EXPECT_EQ(LoadChosenReplay(path.c_str()), 0);
                 EXPECT_EQ(g_Stage.m_nWidth, 33);  // the stage before stays
             },
             1},
        };
    }
};

}  // namespace

TEST_F(UserFileDamageTest, EveryDamageIsNamedLeftAsItIsAndNeverEndsThePlayer) {
    for (Kind& kind : Kinds()) {
        const std::string good = kind.good();
        ASSERT_GT(good.size(), 8u) << kind.name;
        int n = 0;
        for (const Damage& damage : Damages()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
            // Each damaged ranking file is a stage of its own: the program
            // remembers the ranking files it found damaged.
            if (kind.path.ends_with(".rkg")) kind.path = "user_data\\free\\s" + std::to_string(++n) + ".rkg";
            const std::string host = HostPath(kind.path);
            std::filesystem::remove_all(host);
            if (damage.apply)
                WriteHostFile(host, damage.apply(good));
            else
                damage.make(host);
            const std::string before = Snapshot(host);
            plat::testing::ClearDialogTranscript();
            ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
            ForgetNamedUserFiles();  // each case a run of its own
            Closes();

            kind.read(kind.path);
            kind.read(kind.path);

            EXPECT_EQ(Closes(), 0u);
            EXPECT_EQ(Snapshot(host), before);
            // Named once in one report line that says why, and nothing else
            // about the file; a box at each choice where one is due.
            const std::vector<std::string> boxes = Boxes();
            const std::string log = Log();
            ASSERT_EQ(boxes.size(), 2u * static_cast<size_t>(kind.boxes)) << log;
            for (const std::string& box : boxes) EXPECT_NE(box.find(kind.path), std::string::npos) << box;
            size_t lines = 0;
            for (size_t at = log.find(kind.path); at != std::string::npos; at = log.find(kind.path, at + 1)) ++lines;
            EXPECT_EQ(lines, 1u) << log;
            EXPECT_NE(log.find("user file " + kind.path + " was not read ("), std::string::npos) << log;
            EXPECT_TRUE(log.ends_with('\n')) << log;
            EXPECT_EQ(log.find("err V"), std::string::npos) << log;
            std::filesystem::remove_all(host);
        }
    }
}

// A good file of every kind still reads, so the table above shows damage
// and not a reader that refuses everything.
TEST_F(UserFileDamageTest, GoodFilesStillRead) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        WriteHostFile(HostPath(kind.path), kind.good());
    }
    cOption o;
    EXPECT_EQ(LoadOption(o, g_PathTable[kPathOption]), 1);
    EXPECT_EQ(o.m_nVolume, 3);
    cKeyConfig keys{};
    EXPECT_EQ(LoadKeyConfig(g_PathTable[kPathKeyConfig], keys), 1);
    EXPECT_EQ(keys.m_Entries[0].m_sCode, 'J');
    EXPECT_EQ(cBootData().Load(g_PathTable[kPathBoot]), 1);
    EXPECT_EQ(cWindowPos().Load(g_PathTable[kPathWindow]), 1);
    EXPECT_EQ(g_PlayData.LoadFromSlot(0), 1);
    EXPECT_EQ(g_PlayData.LoadChallenge(), 1);
    EXPECT_EQ(LoadRanking(g_RankingDb, kModeSingle, "data\\stg4\\s.", 0, 0, 0), 1);
    EXPECT_EQ(g_RankingDb.m_vTables[0].m_vEntries[0].m_strName, "abc");
    EXPECT_EQ(LoadChosenReplay("user_data\\rpl4\\r.rpl4_901"), 1);
    EXPECT_EQ(Closes(), 0u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Log(), "");
}

// A version word no version writes is damage, as the slot list shows it; a
// later three-digit version is a newer program's file; ours is read. The
// box and the report line say which.
TEST_F(UserFileDamageTest, TheVersionWordTellsDamageFromANewerFile) {
    struct Case {
        int32_t word;
        const char* box;  // what the box says after the path; null: the file is read
        const char* why;
    } cases[] = {
        {-1, " が破損している", "broken at byte 0 (the version word -1)"},
        {100000, " が破損している", "broken at byte 0 (the version word 100000)"},
        {902, " は新しいバージョンのファイル", "written by a newer version (902)"},
        {999, " は新しいバージョンのファイル", "written by a newer version (999)"},
        {901, nullptr, nullptr},
    };
    for (const Kind& kind : Kinds()) {
        const bool slot = kind.name == std::string("story slot");
        if (!slot && kind.name != std::string("replay")) continue;
        const std::string good = kind.good();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", version word " + std::to_string(c.word));
            std::string bytes = good;
            for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(c.word) >> (8 * i));
            WriteHostFile(HostPath(kind.path), bytes);
            ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
            ForgetNamedUserFiles();
            plat::testing::ClearDialogTranscript();
            if (slot) RefreshSaveSlots(g_SaveSlots);
            const int loaded = slot ? g_PlayData.LoadFromSlot(0) : LoadChosenReplay(kind.path.c_str());
            EXPECT_EQ(loaded, c.box ? 0 : 1);
            if (slot) {
                EXPECT_EQ(g_SaveSlots.At(0).m_bDamaged, c.box ? 1 : 0);
            }
            const std::vector<std::string> boxes = Boxes();
            if (!c.box) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(Log(), "");
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(kind.path + c.box), std::string::npos) << boxes[0];
            EXPECT_NE(Log().find("user file " + kind.path + " was not read (" + c.why + "): "), std::string::npos)
                << Log();
        }
    }
}

// Named once a run: a file the player has since read whole, or written
// anew, is news when it breaks again, in the report log; its box comes at
// every choice all the same.
TEST_F(UserFileDamageTest, AFileReadWholeOrWrittenAnewIsNamedAgainWhenItBreaksAgain) {
    const std::string host = HostPath(MakeSlotFileName(0));
    cPlayData made;
    made.Reset(2);
    made.m_nSlot = 0;
    const std::string whole = BytesOf(made);
    const std::string broken = whole.substr(0, 40);
    // The list read and the slot chosen twice.
    auto meet = [] {
        for (int i = 0; i < 2; ++i) {
            RefreshSaveSlots(g_SaveSlots);
            EXPECT_EQ(g_PlayData.LoadFromSlot(0), 0);
        }
    };
    auto lines = [] {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find("user file "); at != std::string::npos; at = log.find("user file ", at + 1)) ++n;
        return n;
    };
    struct Case {
        const char* between;
        std::function<void()> mend;
    } cases[] = {
        {"read whole", [&] {
             WriteHostFile(host, whole);
             EXPECT_EQ(g_PlayData.LoadFromSlot(0), 1);
         }},
        {"written anew", [] {
             g_PlayData.Reset(2);
             ASSERT_EQ(g_PlayData.SaveToSlot(0), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
        ForgetNamedUserFiles();
        plat::testing::ClearDialogTranscript();
        WriteHostFile(host, broken);
        meet();
        meet();
        EXPECT_EQ(Boxes().size(), 4u);
        EXPECT_EQ(lines(), 1u);

        c.mend();
        WriteHostFile(host, broken);
        meet();
        EXPECT_EQ(Boxes().size(), 6u);
        EXPECT_EQ(lines(), 2u);
    }
}
