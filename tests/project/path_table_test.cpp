/*
 * Tests the layout of the path table and the start-up handling of the program's folders. The
 * ProgramFolders fixture works in a ScopedTempFolder and uses the scripted dialog backend, so
 * message boxes are recorded in a transcript and answered from a script. As these tests show,
 * start-up asks to copy the shipped default folder only when that folder exists and nothing named
 * data does. On Yes it copies the folder whole, and when the copy fails it removes what was
 * copied. Without data it shows kDefaultDataFailedText and returns 0. Otherwise it makes the
 * program folders and removes the temporary files left behind by interrupted saves.
 */
#include "project/path_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/report_log.h"
#include "platform/dialogs.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace pt = plat::testing;
using orvtest::ReadHostFile;
using orvtest::ScopedTempFolder;
using orvtest::WriteHostFile;

// The exact text and caption of the question box, as compared with the transcript. The closing
// newline is part of the text.
const char kQuestion[] = "データが存在しません！デフォルトデータを作成しますか？\n";
const char kQuestionCaption[] = "デフォルトデータ作成の確認";

TEST(PathTable, ShippedEntriesMirrorTheirProjectEntries) {
    // Entries 6..37 come in pairs: a project file and its shipped copy.
    for (int i = 6; i < 38; i += 2) {
        std::string project = g_PathTable[i];
        ASSERT_EQ(project.rfind("data\\", 0), 0u) << i;
        // The shipped name is the project name with its five-character "data\" prefix swapped for
        // "default\". For example, "data\X.dat" pairs with "default\X.dat".
        EXPECT_EQ(std::string(g_PathTable[i + 1]), "default\\" + project.substr(5)) << i;
    }
    EXPECT_STREQ(g_PathTable[kPathAnimeSet], "data\\database\\AnimeSet.dat");
    EXPECT_STREQ(g_PathTable[kPathBgm], "data\\database\\Bgm.dat");
    EXPECT_STREQ(g_PathTable[kPathWindow], "user_data\\Window.dat");
    // A ranking file: folder of the play mode, stage key, extension.
    EXPECT_EQ(std::string(g_PathTable[kPathRankChallenge]) + "stage3." + g_ExtTable[kExtRanking],
              "user_data\\challenge\\stage3.rkg");
}

class ProgramFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted backend keeps any real box from appearing. The script and transcript are
        // cleared at both ends, so the answers and boxes of one test never reach the next.
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
    }
    void TearDown() override {
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
    }
    // The shipped data: nested folders and a Japanese file name.
    void MakeDefault(const std::string& name = "default") {
        fs::create_directories(name + "/database");
        fs::create_directories(name + "/stg4");
        WriteHostFile(name + "/System.dat", "sys");
        // The embedded NUL makes the copy tests show byte-exact contents, not just text up to the
        // first zero.
        WriteHostFile(name + "/database/Anime.dat", std::string("an\0ime", 6));
        WriteHostFile(name + "/stg4/" + reinterpret_cast<const char*>(u8"ステージ.stg4_001"), "stage");
    }
    ScopedTempFolder temp;
};

TEST_F(ProgramFolders, AllTwentyTwoAreMadeAndExistingOnesKept) {
    fs::create_directories("bmp");
    WriteHostFile("bmp/keep.bmp", "mine");
    CreateProgramFolders();
    int count = 0;
    // The folder list ends with an empty string, and the loop stops there. Backslashes are turned
    // into slashes so that std::filesystem finds each folder on the host.
    for (const char* const* name = g_ProgramFolders; **name; ++name, ++count) {
        std::string host = *name;
        for (char& c : host)
            if (c == '\\') c = '/';
        EXPECT_TRUE(fs::is_directory(host)) << host;
    }
    EXPECT_EQ(count, 22);
    EXPECT_EQ(ReadHostFile("bmp/keep.bmp"), "mine");
    // A second run must neither clear nor overwrite the folders and files that already exist.
    CreateProgramFolders();  // a second start changes nothing
    EXPECT_EQ(ReadHostFile("bmp/keep.bmp"), "mine");
}

TEST_F(ProgramFolders, FolderInAnotherCaseCountsAsTheFolder) {
    fs::create_directories("Data");
    MakeDefault();
    // An existing "Data" is taken as the data folder: nothing is asked, no "data" is made, and the
    // program folders are built inside it. This matters on case-sensitive file systems.
    EXPECT_EQ(CreateDefaultData(), 1);
    CreateProgramFolders();
    EXPECT_TRUE(pt::DialogTranscript().empty());
    EXPECT_FALSE(fs::exists("data"));
    EXPECT_TRUE(fs::is_directory("Data/database"));
    EXPECT_TRUE(fs::is_directory("Data/stg4/old_ver"));
}

TEST_F(ProgramFolders, PresentDataFolderAsksNothingEvenWithoutShippedData) {
    fs::create_directories("data");
    EXPECT_EQ(SetupProgramFolders(), 1);
    EXPECT_TRUE(pt::DialogTranscript().empty());
    EXPECT_TRUE(fs::is_directory("user_data/story"));
}

TEST_F(ProgramFolders, StartRemovesWhatSavesKilledHalfWayLeftAndNothingElse) {
    fs::create_directories("data");
    fs::create_directories("user_data/story");
    fs::create_directories("user_data/rpl4");
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    // The removed files are ".tmp" files beside the program's own save names. The kept list shows
    // that a .tmp file under another name, or one in the data folder, survives. The log names each
    // removed file in backslash form.
    const char* left[] = {"user_data/Option.dat.tmp", "user_data/story/Story01.dat.tmp",
                          "user_data/story/Grassland.rkg.tmp", "user_data/rpl4/run.rpl4_901.tmp"};
    const char* kept[] = {"user_data/story/Story01.dat", "user_data/mine.tmp", "user_data/story/Story1.dat.tmp",
                          "data/System.dat.tmp"};
    for (const char* name : left) WriteHostFile(name, "half");
    for (const char* name : kept) WriteHostFile(name, "mine");
    EXPECT_EQ(SetupProgramFolders(), 1);
    for (const char* name : left) EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : kept) EXPECT_EQ(ReadHostFile(name), "mine") << name;
    const std::string log = ReadHostFile("Report_Game.txt");
    EXPECT_NE(log.find("user_data\\story\\Story01.dat.tmp"), std::string::npos) << log;
    EXPECT_NE(log.find("user_data\\rpl4\\run.rpl4_901.tmp"), std::string::npos) << log;
    EXPECT_TRUE(pt::DialogTranscript().empty());
}

TEST_F(ProgramFolders, NeitherFolderEndsStartWithoutAQuestion) {
    EXPECT_EQ(SetupProgramFolders(), 0);
    auto boxes = pt::DialogTranscript();
    // With neither folder present there is nothing to copy, so no question is asked and only the
    // failure is reported.
    ASSERT_EQ(boxes.size(), 1u);  // only the error box
    EXPECT_EQ(boxes[0].caption, "エラー");
    EXPECT_EQ(boxes[0].text, kDefaultDataFailedText);
    EXPECT_EQ(boxes[0].text, "「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
    // A failed setup stops before any program folder is made.
    EXPECT_FALSE(fs::exists("user_data"));  // no program folder either
}

TEST_F(ProgramFolders, YesCopiesTheShippedDataWhole) {
    MakeDefault();
    pt::ScriptDialogAnswer("msgbox", plat::kIdYes);
    EXPECT_EQ(SetupProgramFolders(), 1);
    auto boxes = pt::DialogTranscript();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kQuestion);
    EXPECT_EQ(boxes[0].caption, kQuestionCaption);
    EXPECT_EQ(ReadHostFile("data/System.dat"), "sys");
    EXPECT_EQ(ReadHostFile("data/database/Anime.dat"), std::string("an\0ime", 6));
    EXPECT_EQ(ReadHostFile(std::string("data/stg4/") + reinterpret_cast<const char*>(u8"ステージ.stg4_001")), "stage");
    // The shipped folder is copied, not moved.
    EXPECT_EQ(ReadHostFile("default/System.dat"), "sys");  // the source stays
    EXPECT_TRUE(fs::is_directory("data/work"));            // then the program folders
}

// On a desktop that cannot show its own box (an X server without the fonts
// it is drawn with), the question is still asked, in the player's own box,
// and the report log says why.
TEST_F(ProgramFolders, AQuestionTheDesktopCannotShowIsStillAsked) {
    MakeDefault();
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    plat::SetDialogBackend(plat::DialogBackend::Desktop);
    // The desktop backend is made to fail its boxes, so the question falls back to the player's
    // own box, which is still answered from the "msgbox" script. Both settings are restored before
    // the checks, so a failed expectation cannot leave later tests on the failing backend.
    pt::FailDesktopBoxes(true);
    pt::ScriptDialogAnswer("msgbox", plat::kIdNo);
    const int made = SetupProgramFolders();
    pt::FailDesktopBoxes(false);
    plat::SetDialogBackend(plat::DialogBackend::Scripted);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(fs::exists("data"));
    const auto boxes = pt::DialogTranscript();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, kQuestionCaption);
    EXPECT_EQ(boxes[0].answer, plat::kIdNo);
    EXPECT_EQ(boxes[1].text, kDefaultDataFailedText);
    const std::string log = ReadHostFile("Report_Game.txt");
    EXPECT_NE(log.find("as the desktop cannot show its own: made to fail by a test"), std::string::npos) << log;
}

TEST_F(ProgramFolders, ShippedFolderInAnotherCaseIsCopied) {
    MakeDefault("DEFAULT");
    pt::ScriptDialogAnswer("msgbox", plat::kIdYes);
    EXPECT_EQ(CreateDefaultData(), 1);
    EXPECT_EQ(ReadHostFile("data/database/Anime.dat"), std::string("an\0ime", 6));
}

TEST_F(ProgramFolders, NoCopiesNothingAndEndsStart) {
    MakeDefault();
    pt::ScriptDialogAnswer("msgbox", plat::kIdNo);
    EXPECT_EQ(SetupProgramFolders(), 0);
    auto boxes = pt::DialogTranscript();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, kQuestionCaption);
    EXPECT_EQ(boxes[1].text, kDefaultDataFailedText);
    EXPECT_FALSE(fs::exists("data"));
}

TEST_F(ProgramFolders, FailedCopyRemovesWhatWasCopied) {
    MakeDefault();
    // A link to nothing cannot be copied.
    fs::create_symlink("nowhere", "default/database/lost.dat");
    pt::ScriptDialogAnswer("msgbox", plat::kIdYes);
    // The dangling link makes the copy fail partway. The result is 0, no partial data folder
    // remains, and the source is untouched.
    EXPECT_EQ(CreateDefaultData(), 0);
    EXPECT_FALSE(fs::exists("data"));
    EXPECT_EQ(ReadHostFile("default/System.dat"), "sys");
}

TEST_F(ProgramFolders, DataNameTakenByAFileIsNeverTouched) {
    MakeDefault();
    // A plain file named data blocks setup: no question is shown, only the failure report, and the
    // file keeps its contents.
    WriteHostFile("data", "user file");
    pt::ScriptDialogAnswer("msgbox", plat::kIdYes);
    EXPECT_EQ(SetupProgramFolders(), 0);
    auto boxes = pt::DialogTranscript();
    ASSERT_EQ(boxes.size(), 1u);  // the report, no question
    EXPECT_EQ(boxes[0].text, kDefaultDataFailedText);
    EXPECT_EQ(ReadHostFile("data"), "user file");
}

}  // namespace
