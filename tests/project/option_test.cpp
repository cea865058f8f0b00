/*
 * Tests the saving and loading of the option record, and the cut of the ranking name. LoadOption
 * and SaveOption work on the program path of the option file. The tests read and write the same
 * file by its host path, either to feed in damaged or out-of-range records or to compare the bytes
 * that were saved. The expected bytes are built with Bytes: a version word 901 followed by a
 * record of four integers and a name. A load returns 1 when it takes the file and 0 when it
 * refuses it, and a refused load leaves every field as it was.
 */
#include "project/option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "project/list_file_test.h"
#include "project/path_table.h"
#include "support/logged_test.h"
#include "support/test_support.h"

namespace {

using orvtest::ReadHostFile;
using orvtest::WriteHostFile;
using projtest::Bytes;

class OptionTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        // The tests write Option.dat straight into user_data, so the folder must exist before any
        // test body runs.
        ASSERT_TRUE(plat::MakeFolder("user_data"));
    }
    // The same file is named twice: once in the program's table form, for LoadOption and
    // SaveOption, and once as the host sees it, for reading and writing its raw bytes.
    const char* path = g_PathTable[kPathOption];
    static constexpr const char* kHostPath = "user_data/Option.dat";

    // Checks all five saved fields at once. A new cOption holds tone 0, music 1, volume 7, entry 0
    // and name "aaa", as the first test shows.
    static void ExpectValues(const cOption& o, int tone, int music, int volume, int entry, const std::string& name) {
        EXPECT_EQ(o.m_nTone, tone);
        EXPECT_EQ(o.m_nMusic, music);
        EXPECT_EQ(o.m_nVolume, volume);
        EXPECT_EQ(o.m_nRankEntry, entry);
        EXPECT_EQ(o.m_strName, name);
    }
};

TEST_F(OptionTest, WithoutAFileTheConstructorValuesStay) {
    cOption o;
    ExpectValues(o, 0, 1, 7, 0, "aaa");
    EXPECT_EQ(LoadOption(o, path), 0);
    ExpectValues(o, 0, 1, 7, 0, "aaa");
}

TEST_F(OptionTest, SavedFileHasTheRecordLayoutAndReadsBackTheSameValues) {
    cOption o;
    o.m_nTone = 23;
    o.m_nMusic = 0;
    o.m_nVolume = 10;
    o.m_nRankEntry = 3;
    o.m_strName = "プレイ";
    ASSERT_EQ(SaveOption(o, path), 1);
    EXPECT_EQ(orvtest::Hex(ReadHostFile(kHostPath)),
              orvtest::Hex(Bytes().I32(901).Rec({23, 0, 10, 3}, {"プレイ"}).s));

    cOption back;
    ASSERT_EQ(LoadOption(back, path), 1);
    ExpectValues(back, 23, 0, 10, 3, "プレイ");
}

TEST_F(OptionTest, RefusedOrBrokenFilesLeaveTheOptionsAsTheyWere) {
    const std::string good = Bytes().Rec({5, 0, 3, 2}, {"bob"}).s;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"newer data version", Bytes().I32(902).s + good},
        {"cut in the name", (Bytes().I32(901).s + good).substr(0, 30)},
        {"only the version word", Bytes().I32(901).s},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile(kHostPath, c.bytes);
        cOption o;
        // Volume is set away from its constructor value of 7, so a refused load is seen to keep
        // what the object already held rather than reset it.
        o.m_nVolume = 4;
        EXPECT_EQ(LoadOption(o, path), 0);
        ExpectValues(o, 0, 1, 4, 0, "aaa");
    }
    // The oldest version word is no reason to refuse the file.
    WriteHostFile(kHostPath, Bytes().I32(0).s + good);
    cOption o;
    EXPECT_EQ(LoadOption(o, path), 1);
    ExpectValues(o, 5, 0, 3, 2, "bob");
}

TEST_F(OptionTest, ValuesOutsideTheirRangesTakeTheConstructorValues) {
    // Each of them indexes a table, so none may survive a load.
    const struct {
        std::vector<int32_t> stored;
        std::vector<int32_t> loaded;
    } cases[] = {
        {{24, 2, 11, 4}, {0, 1, 7, 0}},
        {{-1, -1, -1, -1}, {0, 1, 7, 0}},
        {{23, 0, 0, 3}, {23, 0, 0, 3}},
        {{12, 5, 10, 9}, {12, 1, 10, 0}},
    };
    // Each field is checked against its own range, and only the fields outside it are reset. Tone
    // 23, volume 0 and 10, and entry 3 are kept, while 24, 2, 11, 4 and -1 are replaced. In the
    // last case, tone 12 and volume 10 stay, and music 5 and entry 9 fall back to 1 and 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        WriteHostFile(kHostPath,
                      Bytes().I32(901).Rec({c.stored[0], c.stored[1], c.stored[2], c.stored[3]}, {"zed"}).s);
        cOption o;
        ASSERT_EQ(LoadOption(o, path), 1);
        ExpectValues(o, c.loaded[0], c.loaded[1], c.loaded[2], c.loaded[3], "zed");
    }
}

// A double-byte character counts as one of the three kept. A lead byte with no trail byte after it
// is dropped, whether it is at the end or is followed by a space, and the space then counts as a
// character. An embedded NUL ends the name.
TEST(RankName, KeepsTheThreeWholeCharactersTheNameDialogTakes) {
    const struct {
        std::string name;
        const char* kept;
    } cases[] = {
        {"abc", "abc"},
        {"abcd", "abc"},
        {std::string(300, 'n'), "nnn"},
        {"", ""},
        {"\x83\x41\x83\x43xyz", "\x83\x41\x83\x43x"},  // a double-byte character counts once
        {"ab\x83", "ab"},                            // half a character at the end
        {"\x83\x41\x83\x43\x83", "\x83\x41\x83\x43"},
        {"a\x83 bc", "a b"},  // a lead byte whose trail byte is missing
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        KeepRankName(name);
        EXPECT_EQ(name, c.kept) << orvtest::Hex(c.name);
    }
}

TEST_F(OptionTest, TheNameIsCutAsTheNameDialogCutsItWhenItLoadsAndSaves) {
    const struct {
        std::string stored;
        const char* kept;
    } cases[] = {{std::string(300, 'n'), "nnn"}, {"ab\x83", "ab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        WriteHostFile(kHostPath, Bytes().I32(901).Rec({0, 1, 7, 3}, {c.stored}).s);
        cOption o;
        ASSERT_EQ(LoadOption(o, path), 1);
        ExpectValues(o, 0, 1, 7, 3, c.kept);

        // The uncut name is put back before saving, so the test shows that SaveOption cuts it too
        // and does not just write what the load left.
        o.m_strName = c.stored;
        ASSERT_EQ(SaveOption(o, path), 1);
        EXPECT_EQ(orvtest::Hex(ReadHostFile(kHostPath)), orvtest::Hex(Bytes().I32(901).Rec({0, 1, 7, 3}, {c.kept}).s));
    }
}

}  // namespace
