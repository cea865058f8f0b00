// The file dialogs: which names a folder shows (letter case aside, the
// game folder's own folders only), where a typed name leads, and scripted
// runs of the open and save dialogs with their transcript, the overwrite
// question among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog_ui.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

namespace pt = plat::testing;
using orvtest::WriteHostFile;

// Patterns are split at semicolons, and surrounding spaces are trimmed, so "*.stg4_*; *.rpl4_* "
// still matches and an empty or " ; " list matches every name. "a.stg4_" matching "*.stg4_*" shows
// that a trailing star may match nothing.
TEST(FilePatterns, NamesMatchLetterCaseAsideAndByCharacters) {
    const struct {
        const char* name;
        const char* patterns;
        bool match;
    } cases[] = {
        {"a.stg4_000", "*.stg4_*;*.rpl4_*", true},
        {"A.STG4_001", "*.stg4_*;*.rpl4_*", true},
        {"b.Rpl4_901", "*.stg4_*; *.rpl4_* ", true},
        {"a.stg4", "*.stg4_*", false},
        {"a.stg4_", "*.stg4_*", true},
        {"x.txt", "*.stg4_*", false},
        // A double-byte character is one '?', and its bytes are never
        // folded: "Ａ" (82 60) is not "ａ" (82 81).
        {"表.a", "?.a", true},
        {"表.a", "??.a", false},
        {"Ａ.a", "ａ.a", false},
        {"anything", "", true},
        {"anything", " ; ", true},
    };
    // Each mismatch is reported with its name and patterns, and the loop goes on, so one run lists
    // every failing case.
    for (const auto& c : cases)
        EXPECT_EQ(plat::MatchesFilePatterns(c.name, c.patterns), c.match) << c.name << " / " << c.patterns;
}

// A typed name is joined to the dialog's folder, and each "." and ".." is collapsed. A name that
// stays inside gives a path from the game folder, and "data" plus ".." gives "" for the folder
// itself. Climbing above it, a rooted name, a drive, or an absolute path not under the game folder
// returns false. game + "x\\b" begins with the game folder's text but names a sibling folder, so
// it is refused.
TEST(FileResolve, ATypedNameStaysInsideTheGameFolder) {
    orvtest::ScopedTempFolder temp;
    const std::string game = plat::CurrentFolder();
    const struct {
        const char* folder;
        std::string name;
        bool inside;
        const char* path;
    } cases[] = {
        {"user_data\\rpl4", "a.rpl4_901", true, "user_data\\rpl4\\a.rpl4_901"},
        {"user_data\\rpl4\\", "..\\..\\data\\x", true, "data\\x"},
        {"data", ".\\stg4\\.\\y", true, "data\\stg4\\y"},
        {"data", "..", true, ""},
        {"data", "..\\..\\x", false, ""},
        {"", "..", false, ""},
        {"data", "\\etc\\passwd", false, ""},
        {"data", "C:\\x", false, ""},
        {"data", game + "\\user_data\\b", true, "user_data\\b"},
        {"data", game + "x\\b", false, ""},
    };
    for (const auto& c : cases) {
        // Only names that stay inside compare the path, so what a refusal leaves in it is not
        // checked.
        std::string path = "unchanged";
        EXPECT_EQ(plat::ResolveInGameFolder(c.folder, c.name, &path), c.inside) << c.folder << " + " << c.name;
        if (c.inside) {
            EXPECT_EQ(path, c.path) << c.folder << " + " << c.name;
        }
    }
}

// Folders come first, marked by a trailing backslash, then the files that match. Each group is in
// name order with letter case aside: a, b, C. "c.txt" fails the pattern. ".hidden.stg4_003"
// matches the pattern yet is expected absent. A missing folder gives an empty list.
TEST(FileList, FoldersFirstThenMatchingFilesEachInNameOrder) {
    orvtest::ScopedTempFolder temp;
    std::filesystem::create_directories("d/zeta");
    std::filesystem::create_directories("d/Alpha");
    for (const char* name : {"d/b.STG4_001", "d/a.stg4_000", "d/C.stg4_002", "d/c.txt", "d/.hidden.stg4_003"})
        WriteHostFile(name, "x");
    // A name Shift-JIS cannot write could never be opened by its program
    // path: it is left out.
    WriteHostFile(reinterpret_cast<const char*>(u8"d/\U0001F600.stg4_004"), "x");
    // Shift-JIS can write this name, so unlike the one above it is listed.
    WriteHostFile(reinterpret_cast<const char*>(u8"d/表.stg4_005"), "x");
    EXPECT_EQ(plat::ListForFileDialog("d", "*.stg4_*"),
              (std::vector<std::string>{"Alpha\\", "zeta\\", "a.stg4_000", "b.STG4_001", "C.stg4_002", "表.stg4_005"}));
    EXPECT_TRUE(plat::ListForFileDialog("missing", "*").empty());
}

// Each name ending in ".tmp" is absent, even where "*" would cover the suffix, as in
// "run.rpl4_901.tmp" and "old.rpl4_900.tmp".
TEST(FileList, TheTemporaryFileOfASaveThatNeverEndedIsLeftOut) {
    orvtest::ScopedTempFolder temp;
    std::filesystem::create_directories("r");
    for (const char* name : {"r/run.rpl4_901", "r/run.rpl4_901.tmp", "r/old.rpl4_900.tmp", "r/x.tmp"})
        WriteHostFile(name, "x");
    EXPECT_EQ(plat::ListForFileDialog("r", "*.rpl4_*"), (std::vector<std::string>{"run.rpl4_901"}));
}

// The temporary folder is a member, so it exists before SetUp creates the fixture's folders in it.
// The scripted backend makes RunFileDialog take answers from the script. Script and transcript are
// cleared on both ends, so leftovers never feed the next test.
class FileDialog : public ::testing::Test {
protected:
    orvtest::ScopedTempFolder temp;
    void SetUp() override {
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        std::filesystem::create_directories("data/stg4/old_ver");
        std::filesystem::create_directories("user_data/rpl4");
        WriteHostFile("data/stg4/Cave.stg4_000", "stage");
        WriteHostFile("user_data/rpl4/kept.rpl4_901", "old replay");
    }
    void TearDown() override {
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
    }
    // Open and Save build fresh requests that each case may alter. Save's defaultExt is appended
    // to a bare typed name, and fileName is what "enter" accepts.
    static plat::FileDialogRequest Open() {
        plat::FileDialogRequest r;
        r.kind = "open_stage";
        r.title = "開く";
        r.folder = "data\\stg4\\";
        r.filterText = "StageFile";
        r.patterns = "*.stg4_*;*.rpl4_*";
        return r;
    }
    static plat::FileDialogRequest Save() {
        plat::FileDialogRequest r;
        r.save = true;
        r.kind = "save_replay";
        r.title = "保存";
        r.folder = "user_data\\rpl4\\";
        r.patterns = "*.rpl4_901";
        r.defaultExt = "rpl4_901";
        r.fileName = "offered.rpl4_901";
        return r;
    }
    // The transcript as "kind:text:answer" lines.
    static std::vector<std::string> Transcript() {
        std::vector<std::string> lines;
        for (const pt::DialogRecord& r : pt::DialogTranscript())
            lines.push_back(r.kind + ":" + r.text + ":" + std::to_string(r.answer));
        return lines;
    }
};

// Each dialog run leaves one transcript line. A chosen file records its resolved path and 1,
// keeping the typed letter case ("cave.STG4_000"). A cancelled run records the last text left and
// 0: the refused outside name, "kept" after a refused overwrite, or "" after "cancel" or no
// answer. A refused missing file leaves no line when a later answer succeeds. The overwrite
// question is recorded before the save dialog's own line. An unanswered question counts as no.
TEST_F(FileDialog, ScriptedRunsAndTheirTranscript) {
    // The question names the existing file by its path from the game folder.
    const std::string kAsked = "overwrite:user_data\\rpl4\\kept.rpl4_901";
    const struct Case {
        const char* what;
        bool save;
        std::vector<std::pair<const char*, const char*>> answers;  // kind, answer
        bool chosen;
        const char* path;
        std::vector<std::string> transcript;
    } cases[] = {
        {"a file of the folder, letter case aside", false, {{"open_stage", "cave.STG4_000"}}, true,
         "data\\stg4\\cave.STG4_000", {"open_stage:data\\stg4\\cave.STG4_000:1"}},
        {"a missing file is refused; the next answer is taken", false,
         {{"open_stage", "none.stg4_000"}, {"open_stage", "..\\stg4\\Cave.stg4_000"}}, true, "data\\stg4\\Cave.stg4_000",
         {"open_stage:data\\stg4\\Cave.stg4_000:1"}},
        {"outside the game folder: refused, then cancelled", false, {{"open_stage", "..\\..\\..\\etc\\passwd"}}, false,
         "", {"open_stage:..\\..\\..\\etc\\passwd:0"}},
        {"a folder is entered, then a name in it", false, {{"open_stage", "old_ver"}, {"open_stage", "cancel"}}, false,
         "", {"open_stage::0"}},
        {"unanswered: cancelled", false, {}, false, "", {"open_stage::0"}},
        {"saving adds the extension", true, {{"save_replay", "mine"}}, true, "user_data\\rpl4\\mine.rpl4_901",
         {"save_replay:user_data\\rpl4\\mine.rpl4_901:1"}},
        {"the offered name, as it stands", true, {{"save_replay", "enter"}}, true,
         "user_data\\rpl4\\offered.rpl4_901", {"save_replay:user_data\\rpl4\\offered.rpl4_901:1"}},
        {"over a file: asked, no, then cancelled", true, {{"save_replay", "kept"}, {"overwrite", "no"}}, false, "",
         {kAsked + ":0", "save_replay:kept:0"}},
        {"unanswered question: no", true, {{"save_replay", "kept"}}, false, "", {kAsked + ":0", "save_replay:kept:0"}},
        {"over a file: yes", true, {{"save_replay", "kept"}, {"overwrite", "yes"}}, true,
         "user_data\\rpl4\\kept.rpl4_901", {kAsked + ":1", "save_replay:user_data\\rpl4\\kept.rpl4_901:1"}},
    };
    // The fixture clears only once per test, so each case clears again.
    for (const Case& c : cases) {
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        for (const auto& [kind, answer] : c.answers) pt::ScriptDialogText(kind, answer);
        std::string chosen = "unchanged";
        EXPECT_EQ(plat::RunFileDialog(c.save ? Save() : Open(), &chosen), c.chosen) << c.what;
        if (c.chosen) {
            EXPECT_EQ(chosen, c.path) << c.what;
        }
        EXPECT_EQ(Transcript(), c.transcript) << c.what;
    }
    // The "yes" case returned the path, yet the file keeps its old text.
    EXPECT_EQ(orvtest::ReadHostFile("user_data/rpl4/kept.rpl4_901"), "old replay") << "the dialog itself writes nothing";
}

// No answer is scripted, so each run is cancelled and returns false. The label is then read from
// the texts kept of that last dialog.
TEST_F(FileDialog, ThePlaceIsNamedAsAPersonKnowsIt) {
    // The game folder itself by its own name (never "."), a folder inside by
    // its path from it.
    std::filesystem::create_directories(reinterpret_cast<const char*>(u8"遊び場/data/stg4"));
    // The game folder is now "遊び場", so "" and ".\\" must both show that name.
    std::filesystem::current_path(reinterpret_cast<const char*>(u8"遊び場"));
    // Pictures are kept here so LastDialogTexts can be read. They are switched off again at the
    // end.
    pt::KeepDialogPictures(true);
    const struct {
        const char* folder;
        bool english;
        const char* label;
    } cases[] = {
        {"", false, "場所: 遊び場"},
        {".\\", true, "Look in: 遊び場"},
        {"data\\stg4\\", false, "場所: data\\stg4"},
    };
    for (const auto& c : cases) {
        plat::FileDialogRequest r = Open();
        r.folder = c.folder;
        r.english = c.english;
        std::string chosen;
        EXPECT_FALSE(plat::RunFileDialog(r, &chosen));
        // Item 100 holds the place label; the list is item 101.
        EXPECT_EQ(pt::LastDialogTexts()[100], c.label) << c.folder;
    }
    pt::KeepDialogPictures(false);
}

// Traced: the first Down picks [..], the second picks [old_ver], and Enter enters it. old_ver
// holds no files, so the next Down picks its [..], and Enter returns to data\stg4. The double
// click then lands on row 2.
TEST_F(FileDialog, TheListIsWorkedWithTheKeysAndTheMouse) {
    using E = pt::DialogEvent;
    auto key = [](int vk) {
        E e;
        e.vk = vk;
        return e;
    };
    // Rows of data\stg4: [..], [old_ver], Cave.stg4_000. Down in the name
    // box moves through them; Enter with no name enters the folder picked,
    // where [..] leads back up; a double click on a file chooses it.
    E twice;
    twice.kind = E::DoubleClick;
    twice.item = 101;  // the list
    // Rows count from 0, so row 2 is Cave.stg4_000, after [..] and [old_ver].
    twice.row = 2;
    pt::QueueDialogEvents("open_stage", {key(plat::kVkDown), key(plat::kVkDown), key(plat::kVkReturn),
                                         key(plat::kVkDown), key(plat::kVkReturn), twice});
    std::string chosen;
    EXPECT_TRUE(plat::RunFileDialog(Open(), &chosen));
    // The double click yields the path from the game folder, with the file's own letter case.
    EXPECT_EQ(chosen, "data\\stg4\\Cave.stg4_000");
}

}  // namespace
