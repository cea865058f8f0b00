/*
 * Tests the text helpers: printf-style formatting into std::string with a length cap that never
 * splits a Shift_JIS pair, integer formatting, clamped substrings, Shift_JIS byte tests, and path
 * helpers that write into fixed buffers or strings. The buffer helpers return 1 on success and 0
 * when there is nothing to act on or the result would not fit; when it would not fit, the target
 * keeps its old text. The path tests run inside a temporary folder that is the current folder, so
 * relative paths, absolute paths and numbered-file lookups resolve against it.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/test_support.h"

using orvtest::Hex;

// The double-byte expectations further down depend on these bytes; if the narrow literals were
// built in another charset, every one of them would be off.
TEST(SourceText, NarrowLiteralsAreShiftJis) {
    EXPECT_EQ(Hex("エラー"), "83 47 83 89 81 5B");
    EXPECT_EQ(Hex("ソ表"), "83 5C 95 5C");
}

// The target is also the first argument, so the formatter must read its arguments before it
// overwrites s; AppendFormat then adds to the end instead of replacing.
TEST(StrFormat, FormatsAndMayReadItsOwnTarget) {
    std::string s = "old";
    StrFormat(s, "%s-%d", s.c_str(), 7);
    EXPECT_EQ(s, "old-7");
    AppendFormat(s, "+%03d", 5);
    EXPECT_EQ(s, "old-7+005");
}

TEST(StrFormat, LongTextIsCutAtACharacterBoundary) {
    // 5118 single bytes then a double-byte character: the pair would end at
    // byte 5120, past the 5119 that fit, so it is dropped whole.
    std::string body(5118, 'a');
    std::string s;
    StrFormat(s, "%s%s", body.c_str(), "表");
    EXPECT_EQ(s.size(), 5118u);
    // Here 5117 single bytes come before two pairs: the first pair ends exactly at byte 5119 and
    // stays, while the second would reach byte 5121 and is dropped.
    StrFormat(s, "%s%s", std::string(5117, 'a').c_str(), "表表");
    EXPECT_EQ(s.size(), 5119u);
    // The kept tail is the first pair whole, the same bytes the literal test shows for 表.
    EXPECT_EQ(Hex(s.substr(5117)), "95 5C");
}

TEST(IntToStr, WidthZerosBlanksAndSign) {
    // Width counts digits only and the sign goes before the padding, so -5 at width 3 with blanks
    // is "-  5". A number wider than the width, such as 123 at 2, is kept whole, and INT_MIN is
    // written in full.
    struct Case {
        int32_t value;
        int width;
        bool zeros;
        bool plus;
        const char* text;
    } cases[] = {
        {-5, 3, false, false, "-  5"}, {-5, 3, true, false, "-005"},  {42, 5, true, false, "00042"},
        {42, 5, false, false, "   42"}, {123, 2, false, false, "123"}, {0, 1, false, false, "0"},
        {0, 3, false, false, "  0"},    {7, 0, false, true, "+7"},     {0, 0, false, true, "+0"},
        {INT_MIN, 0, false, false, "-2147483648"},                    {INT_MAX, 0, true, true, "+2147483647"},
    };
    for (const auto& c : cases) {
        // Starting from junk shows that IntToStr replaces the string instead of appending to it.
        std::string s = "junk";
        IntToStr(s, c.value, c.width, c.zeros, c.plus);
        EXPECT_EQ(s, c.text) << c.value << " width " << c.width;
    }
}

TEST(StrMid, ClampsToTheText) {
    // Start and length describe a window that is clipped to the text. For -2 with length 4 the
    // window covers -2..1, of which 0..1 remain, giving "ab"; -2 with length 2 ends at 0 and gives
    // nothing; a negative length runs to the end.
    struct Case {
        int start, length;
        const char* out;
    } cases[] = {
        {-2, 4, "ab"}, {4, 10, "ef"}, {7, 2, ""},  {6, 2, ""},    {0, 0, ""},     {1, -1, "bcdef"},
        {2, 2, "cd"},  {-2, 2, ""},   {-10, 4, ""}, {-3, -1, "abcdef"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrMid("abcdef", c.start, c.length), c.out) << c.start << "," << c.length;
    // The text counts only up to its first NUL, so a request for five bytes yields the two before
    // it.
    std::string withNul("ab\0cd", 5);
    EXPECT_EQ(StrMid(withNul, 0, 5), "ab");
}

TEST(StrSyncLength, CutsAtFirstNul) {
    // Returns the new length and also shortens the string itself to it.
    std::string s("abc\0def", 7);
    EXPECT_EQ(StrSyncLength(s), 3u);
    EXPECT_EQ(s, "abc");
}

TEST(ShiftJis, DoubleByteTestsAndCounting) {
    EXPECT_TRUE(IsSjisDoubleByte("表"));
    EXPECT_TRUE(IsSjisDoubleByte("\xE0\x40"));
    EXPECT_FALSE(IsSjisDoubleByte("\x81"));      // lead byte at the end
    EXPECT_FALSE(IsSjisDoubleByte("\x81\x7F"));  // 0x7F is no trail byte
    EXPECT_FALSE(IsSjisDoubleByte("\xA0\x40"));  // half-width kana range is single
    EXPECT_EQ(CountChars("\x82\xA0\x82\xA2\x0A" "a"), 3);
    EXPECT_EQ(CountChars(""), 0);
    // A lone lead byte at the end still counts as one character.
    EXPECT_EQ(CountChars("\x81"), 1);
}

TEST(PathBuffers, StripFolderKnowsDoubleBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab\\表.txt", "表.txt"},
        {"a\\b\\", "b\\"},
        {"ソ\\x", "x"},
        {"ソフト.bmp", "ソフト.bmp"},  // 0x5C inside "ソ" is no separator
        {"a", "a"},
        {"\\", "\\"},
    };
    for (const auto& c : cases) {
        char buf[kMaxPath];
        std::strcpy(buf, c.in);
        StripFolder(buf);
        EXPECT_EQ(Hex(buf), Hex(c.out)) << c.in;
    }
}

TEST(PathBuffers, ExtensionHelpers) {
    char buf[kMaxPath];
    // The whole last extension is replaced, however long it is, and the folder is kept.
    EXPECT_EQ(ReplaceExt(buf, sizeof buf, "a\\b.stg4_001", "bmp"), 1);
    EXPECT_STREQ(buf, "a\\b.bmp");
    // A null extension removes only the last dot and what follows it.
    EXPECT_EQ(ReplaceExt(buf, sizeof buf, "a\\b.c.txt", nullptr), 1);
    EXPECT_STREQ(buf, "a\\b.c");
    // Only a dot in the file name counts: the folder's dot is left alone.
    EXPECT_EQ(ReplaceExt(buf, sizeof buf, "dir.x\\name", "bmp"), 0);
    // Even when it returns 0, the output holds the path unchanged.
    EXPECT_STREQ(buf, "dir.x\\name");

    std::strcpy(buf, "save.dat");
    EXPECT_EQ(StripExt(buf), 1);
    EXPECT_STREQ(buf, "save");
    // With no extension left to strip, the call returns 0.
    EXPECT_EQ(StripExt(buf), 0);
    std::string s = "dir.x\\name";
    EXPECT_EQ(StripExt(s), 0);
    EXPECT_EQ(s, "dir.x\\name");

    // The extension comes back without its dot, even after a double-byte file name.
    EXPECT_EQ(GetExt(buf, sizeof buf, "music\\表.mid"), 1);
    EXPECT_STREQ(buf, "mid");
    EXPECT_EQ(GetExt(buf, sizeof buf, "noext"), 0);

    // The number goes in parentheses before the extension; with no extension, or with the
    // 32-character one below, the call returns 0.
    EXPECT_EQ(MakeNumberedName(buf, sizeof buf, "save.dat", 2), 1);
    EXPECT_STREQ(buf, "save (2).dat");
    EXPECT_EQ(MakeNumberedName(buf, sizeof buf, "save", 2), 0);
    std::string longExt = "a." + std::string(32, 'e');
    EXPECT_EQ(MakeNumberedName(buf, sizeof buf, longExt.c_str(), 2), 0);
}

TEST(PathBuffers, ResultsThatDoNotFitLeaveTheTarget) {
    char small[8] = "keep";
    // "longname.bmp" needs 13 bytes with its NUL, more than the 8 of small, so nothing is written.
    EXPECT_EQ(ReplaceExt(small, sizeof small, "longname.txt", "bmp"), 0);
    EXPECT_STREQ(small, "keep");
    EXPECT_EQ(MakeNumberedName(small, sizeof small, "save.dat", 2), 0);
    EXPECT_STREQ(small, "keep");
}

TEST(Paths, AbsoluteAndRelativeAgainstTheCurrentFolder) {
    orvtest::ScopedTempFolder tmp;
    std::string cur = tmp.host();  // an ASCII temp path: program form is the same with backslashes
    for (auto& ch : cur) ch = ch == '/' ? '\\' : ch;
    std::string p = "data\\stg4\\..\\stg4\\.\\a.stg4_001";
    // The ".." and "." parts are folded away, so the result is a plain absolute path under the
    // current folder.
    ASSERT_EQ(MakeAbsolutePath(p), 1);
    EXPECT_EQ(p, cur + "\\data\\stg4\\a.stg4_001");
    // A path inside the current folder becomes relative with a leading ".\\"; one in its parent
    // folder gets "..\\".
    ASSERT_EQ(MakeRelativePath(p), 1);
    EXPECT_EQ(p, ".\\data\\stg4\\a.stg4_001");

    std::string up = cur.substr(0, cur.rfind('\\')) + "\\x.txt";
    ASSERT_EQ(MakeRelativePath(up), 1);
    EXPECT_EQ(up, "..\\x.txt");

    // Letter case does not separate a path from the current folder.
    std::string upper = cur + "\\Data";
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(MakeRelativePath(upper), 1);
    // Matching ignores letter case, but the path keeps its own letters, so the tail stays "DATA".
    EXPECT_EQ(upper, ".\\DATA");

    std::string rel = "already\\relative";
    // Input that is already relative is left as it is and still counts as success.
    EXPECT_EQ(MakeRelativePath(rel), 1);
    EXPECT_EQ(rel, "already\\relative");
    std::string other = "C:\\x";
    // A path that does not lie under the current folder or its parent gives 0.
    EXPECT_EQ(MakeRelativePath(other), 0);

    char buf[kMaxPath] = "Report_Game.txt";
    ASSERT_EQ(MakeAbsolutePath(buf), 1);
    EXPECT_EQ(std::string(buf), cur + "\\Report_Game.txt");
    char tiny[12] = "Report.txt";
    // The absolute form cannot fit in 12 bytes, so the call fails and the buffer keeps its text.
    EXPECT_EQ(MakeAbsolutePath(tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "Report.txt");
}

TEST(Paths, FindNumberedFileTakesTheHighest) {
    orvtest::ScopedTempFolder tmp;
    orvtest::WriteHostFile("a.rpl_003", "x");
    orvtest::WriteHostFile("a.rpl_010", "x");
    char buf[kMaxPath];
    // The given name's extension is swapped for the wanted one plus an underscore and three
    // digits; of 003 and 010, the larger is taken.
    ASSERT_EQ(FindNumberedFile(buf, sizeof buf, "a.txt", "rpl"), 1);
    EXPECT_STREQ(buf, "a.rpl_010");
    std::string found;
    EXPECT_EQ(FindNumberedFile(found, "b.txt", "rpl"), 0);
    // A name without a dot is used as it is.
    orvtest::WriteHostFile("c_007", "x");
    ASSERT_EQ(FindNumberedFile(found, "c", "rpl"), 1);
    EXPECT_EQ(found, "c_007");

    // One listing of the folder: names in any letter case, three digits
    // exactly, the highest that is there as a path.
    std::filesystem::create_directories("Game/Stg4");
    // Only Stage.STG4_004 and stage.stg4_002 qualify. Four or two digits, a non-digit, another
    // base name and a trailing .bak are all skipped, so 004 wins over 002.
    for (const char* name : {"Game/Stg4/Stage.STG4_004", "Game/Stg4/stage.stg4_002", "Game/Stg4/stage.stg4_0100",
                             "Game/Stg4/stage.stg4_99", "Game/Stg4/stage.stg4_x12", "Game/Stg4/bigstage.stg4_900",
                             "Game/Stg4/stage.stg4_012.bak"})
        orvtest::WriteHostFile(name, "x");
    std::filesystem::create_symlink("nowhere", "Game/Stg4/stage.stg4_500");  // listed, but names nothing
    // The result is built from the caller's path and spelling with the asked extension, whatever
    // case the file on disk has. A base that is only the tail of a real name, or a folder that
    // does not exist, finds nothing and leaves the string unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"game\\stg4\\stage.txt", "game\\stg4\\stage.stg4_004"},
        {"game/stg4/STAGE.x", "game/stg4/STAGE.stg4_004"},
        {"GAME\\STG4\\STAGE.stg4", "GAME\\STG4\\STAGE.stg4_004"},
        {"game\\stg4\\tage.stg4", nullptr},
        {"game\\none\\stage.stg4", nullptr},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        std::string numbered = "unchanged";
        EXPECT_EQ(FindNumberedFile(numbered, path, "stg4"), expected ? 1 : 0);
        EXPECT_EQ(numbered, expected ? expected : "unchanged");
    }
    // A link in a loop is there, unlike one that leads nowhere: its load
    // is what refuses it.
    std::filesystem::create_symlink("stage.stg4_600", "Game/Stg4/stage.stg4_600");
    std::string numbered;
    // The looping link numbered 600 outranks 004 and is the one returned.
    ASSERT_EQ(FindNumberedFile(numbered, "game\\stg4\\stage.stg4", "stg4"), 1);
    EXPECT_EQ(numbered, "game\\stg4\\stage.stg4_600");
}
