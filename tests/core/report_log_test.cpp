#include "core/report_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/shell_link.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "support/test_support.h"

using orvtest::ReadHostFile;

namespace {

class ReportLogTest : public ::testing::Test {
protected:
    orvtest::ScopedTempFolder tmp;
    void SetUp() override {
        plat::testing::ClearDialogTranscript();
        plat::testing::ClearDialogScript();
        InitDebugLog(false, "EC_Game.txt");
        ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    }
};

}  // namespace

TEST_F(ReportLogTest, LinesAreAppendedExactlyAsFormatted) {
    orvtest::WriteHostFile("Report_Game.txt", "left over from last run\n");
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);  // starts empty every run
    EXPECT_EQ(WriteReport("App : ver %s", "901"), 1);
    EXPECT_EQ(WriteReport("%s", "50%d"), 1);  // an argument is never formatted again
    EXPECT_EQ(WriteReportDebug("rate %d%%", 50), 1);
    EXPECT_EQ(WriteReportText("エラー %s"), 1);
    EXPECT_EQ(ReadHostFile("Report_Game.txt"), "App : ver 901\n50%d\nrate 50%\nエラー %s\n");
}

// A copy that finds another running adds to that copy's log.
TEST_F(ReportLogTest, JoinedLogKeepsItsLinesAndTakesNewOnes) {
    orvtest::WriteHostFile("Report_Game.txt", "Sound : of the running copy\n");
    ASSERT_EQ(JoinReportLog("Report_Game.txt"), 1);
    EXPECT_EQ(WriteReport("another copy is running"), 1);
    EXPECT_EQ(ReadHostFile("Report_Game.txt"), "Sound : of the running copy\nanother copy is running\n");
    std::remove("Report_Game.txt");
    ASSERT_EQ(JoinReportLog("Report_Game.txt"), 1);  // none there: begun
    EXPECT_EQ(WriteReport("line"), 1);
    EXPECT_EQ(ReadHostFile("Report_Game.txt"), "line\n");
    EXPECT_EQ(JoinReportLog("no_such_folder\\Report_Game.txt"), 0);
}

// Threads write at once (the loader's bad indexes, the window's own lines),
// one of them holding the log open for stretches, as a read does: every
// line arrives whole, none over another.
TEST_F(ReportLogTest, LinesOfThreadsWritingAtOnceStayWhole) {
    constexpr int kLines = 300;
    auto write = [](char who) {
        std::optional<ReportLogHold> hold;
        for (int i = 0; i < kLines; ++i) {
            if (who == 'a' && i % 100 == 0) hold.emplace();
            if (i % 100 == 60) hold.reset();
            WriteReport("%c line %d of a writer", who, i);
        }
    };
    std::thread a(write, 'a'), b(write, 'b');
    a.join();
    b.join();
    const std::string log = ReadHostFile("Report_Game.txt");
    std::map<char, int> next;
    size_t lines = 0;
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
        const std::string line = log.substr(at, end - at);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line, std::string(1, line[0]) + " line " + std::to_string(next[line[0]]++) + " of a writer");
    }
    EXPECT_EQ(lines, 2u * kLines);
}

// A hold keeps the log open (a damaged file's read writes thousands of
// lines), yet every line is on disk as soon as it is written, at the log's
// end as it is then, even after someone else emptied it; a new log started
// meanwhile takes the lines from then on; a deleted log stays deleted.
TEST_F(ReportLogTest, HeldLogTakesEachLineAtOnceAtItsEnd) {
    {
        const ReportLogHold hold;
        EXPECT_EQ(WriteReport("err V[%d] ( %d , %d )", 5, 5, 12), 1);
        EXPECT_EQ(ReadHostFile("Report_Game.txt"), "err V[5] ( 5 , 12 )\n");
        EXPECT_EQ(WriteReportText("second"), 1);
        EXPECT_EQ(ReadHostFile("Report_Game.txt"), "err V[5] ( 5 , 12 )\nsecond\n");
        orvtest::WriteHostFile("Report_Game.txt", "");
        EXPECT_EQ(WriteReportText("after emptying"), 1);
        EXPECT_EQ(ReadHostFile("Report_Game.txt"), "after emptying\n");
        ASSERT_EQ(InitReportLog("Other.txt"), 1);
        EXPECT_EQ(WriteReportText("new log"), 1);
        EXPECT_EQ(ReadHostFile("Other.txt"), "new log\n");
        EXPECT_EQ(ReadHostFile("Report_Game.txt"), "after emptying\n");
        std::remove("Other.txt");
        WriteReportText("lost");
        EXPECT_FALSE(orvtest::HostFileExists("Other.txt"));
    }
    // Holds nest; the log is let go by the last.
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    {
        const ReportLogHold outer;
        {
            const ReportLogHold inner;
            EXPECT_EQ(WriteReportText("a"), 1);
        }
        EXPECT_EQ(WriteReportText("b"), 1);
    }
    std::remove("Report_Game.txt");
    EXPECT_EQ(WriteReportText("gone"), 0);
    EXPECT_FALSE(orvtest::HostFileExists("Report_Game.txt"));
}

TEST_F(ReportLogTest, DeletedLogIsNotRecreated) {
    std::remove("Report_Game.txt");
    EXPECT_EQ(WriteReport("lost"), 0);
    EXPECT_FALSE(orvtest::HostFileExists("Report_Game.txt"));
    EXPECT_EQ(InitReportLog("no_such_folder\\Report_Game.txt"), 0);
}

TEST_F(ReportLogTest, ReportErrorLogsAndAlwaysShowsItsBox) {
    EXPECT_EQ(ReportError("%s の読み込みに失敗しました！", "data\\System.dat"), 1);
    std::remove("Report_Game.txt");
    // The log is gone, but the user must still be told.
    EXPECT_EQ(ReportError("データベースの読み込みに失敗…"), 0);
    auto boxes = plat::testing::DialogTranscript();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "エラー");
    EXPECT_EQ(boxes[0].text, "data\\System.dat の読み込みに失敗しました！");
    EXPECT_EQ(boxes[1].text, "データベースの読み込みに失敗…");
}

TEST_F(ReportLogTest, LongTextIsBoundedToTheBuffer) {
    std::string big(3000, 'x');
    EXPECT_EQ(WriteReportDebug("%s", big.c_str()), 1);
    EXPECT_EQ(ReadHostFile("Report_Game.txt"), std::string(1023, 'x') + "\n");
}

TEST_F(ReportLogTest, DebugLogStaysOffButCloseStillPosts) {
    plat::WindowHandle w = plat::CreateMessageWindow();
    EXPECT_EQ(WriteDebugLog("x %d", 1), 0);
    EXPECT_EQ(WriteDebugLogAndClose(w, "bad %s", "scene"), 0);
    plat::Message m;
    ASSERT_TRUE(plat::PeekWindowMessage(w, m));
    EXPECT_EQ(m.id, plat::kWmClose);
    EXPECT_FALSE(orvtest::HostFileExists("EC_Game.txt"));
    plat::DestroyMessageWindow(w);
}

TEST_F(ReportLogTest, DebugLogWhenOnStartsAfreshThenAppends) {
    orvtest::WriteHostFile("EC_Game.txt", "old\n");
    InitDebugLog(true, "EC_Game.txt");
    EXPECT_EQ(WriteDebugLog("a%d", 1), 1);
    EXPECT_EQ(WriteDebugLogLine("b"), 1);
    EXPECT_EQ(ReadHostFile("EC_Game.txt"), "a1\nb\n");
    InitDebugLog(false, "EC_Game.txt");
}
