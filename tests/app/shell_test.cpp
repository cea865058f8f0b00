// The shell's rules that need no running program: the screen-mode checks,
// the zoom items and placement, the window placement file and the command
// line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "project/path_table.h"
#include "support/logged_test.h"

namespace {

// Each row gives the inputs (Direct3D, window mode, Bpp, VSync, colour mode, the two full-screen
// depth settings) and the expected depth, VSync, error and resizable flag, all against a 32-bit
// desktop; for example, a window at Bpp 16 gets error 1 while 24 or 8 get error 2, and Bpp 0 takes
// the desktop's 32.
TEST(ScreenMode, DepthVsyncAndTheTwoFailures) {
    struct Case {
        int d3d, window, bpp, vsync, colour, d3dDepth, ddDepth;
        int depth, outVsync, error;
        bool resizable;
    };
    const Case cases[] = {
        // Windowed: the desktop's depth or a failure.
        {0, 1, 16, 1, 0, 0, 0, 16, 0, 1, false},
        {0, 1, 24, 0, 0, 0, 0, 24, 0, 2, false},
        {0, 1, 8, 0, 0, 0, 0, 8, 0, 2, false},
        {0, 1, 0, 0, 0, 0, 0, 32, 0, 0, false},
        {1, 2, 0, 0, 0, 0, 0, 32, 0, 0, true},
        {0, 2, 0, 0, 0, 0, 0, 32, 0, 0, false},
        // Full screen: 8 bits only with DirectDraw and the palette.
        {1, 0, 8, 0, 0, 0, 0, 8, 0, 2, false},
        {0, 0, 8, 0, 0, 0, 0, 8, 0, 0, false},
        {0, 0, 8, 0, 1, 0, 0, 8, 0, 2, false},
        {0, 0, 0, 0, 0, 0, 2, 8, 0, 0, false},
        {0, 0, 0, 0, 1, 0, 2, 32, 0, 0, false},
        {0, 0, 0, 0, 0, 0, 1, 16, 0, 0, false},
        {1, 0, 0, 0, 0, 1, 0, 16, 0, 0, false},
        {1, 0, 0, 0, 0, 0, 2, 32, 0, 0, false},
        // VSync.
        {1, 0, 32, 2, 0, 0, 0, 32, 1, 0, false},
        {0, 1, 32, 1, 0, 0, 0, 32, 0, 0, false},
        {0, 0, 32, 2, 0, 0, 0, 32, 0, 0, false},
        {0, 0, 32, 1, 0, 0, 0, 32, 1, 0, false},
    };
    for (const Case& c : cases) {
        ScreenModeIn in;
        in.direct3D = c.d3d;
        in.windowMode = c.window;
        in.bpp = c.bpp;
        in.vsync = c.vsync;
        in.colourMode = c.colour;
        in.d3dDepth = c.d3dDepth;
        in.ddDepth = c.ddDepth;
        in.desktopBpp = 32;
        const ScreenModeOut out = ResolveScreenMode(in);
        SCOPED_TRACE(::testing::Message() << "D" << c.d3d << " W" << c.window << " B" << c.bpp << " V" << c.vsync
                                          << " C" << c.colour);
        EXPECT_EQ(out.depth, c.depth);
        EXPECT_EQ(out.vsync, c.outVsync);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.resizable, c.resizable);
    }
    // This input matches the full-screen DirectDraw VSync=2 row that gives 0, but with
    // windowsAtLeast6 false, where the same request gives VSync 1.
    ScreenModeIn old;
    old.direct3D = 0;
    old.windowMode = 0;
    old.bpp = 32;
    old.vsync = 2;
    old.windowsAtLeast6 = false;
    EXPECT_EQ(ResolveScreenMode(old).vsync, 1);
}

// Each way a mode is refused has its own why; the line names the layer,
// depth and mode and where each was set, the layer's source as given.
TEST(ScreenMode, ARefusedModeIsNamedWithWhyAndWhereItWasSet) {
    // A null line marks a mode that is accepted, whose refusal line must be empty; each refused
    // row's text is wrapped below in the fixed prefix and the System.ini tail.
    struct Case {
        int d3d, window, bpp, colour, desktop;
        const char* line;
    };
    const Case cases[] = {
        {1, 0, 8, 0, 32,
         "Direct3D at 8 bits in full screen: Direct3D draws at 16 or 32 bits only; 8 bits from Bpp=8 and full "
         "screen from WindowMode=0"},
        {0, 0, 24, 0, 32,
         "DirectDraw at 24 bits in full screen: DirectDraw draws at 8, 16 or 32 bits only; 24 bits from Bpp=24 and "
         "full screen from WindowMode=0"},
        {0, 0, 8, 1, 32,
         "DirectDraw at 8 bits in full screen: a true-colour game draws at 16 or 32 bits only; 8 bits from Bpp=8 "
         "and full screen from WindowMode=0"},
        {1, 1, 16, 0, 32,
         "Direct3D at 16 bits in a window: a window draws at the desktop's depth, 32 bits; 16 bits from Bpp=16 and "
         "a window from WindowMode=1"},
        {0, 2, 8, 0, 32,
         "DirectDraw at 8 bits in a window: a window draws at 16 or 32 bits only; 8 bits from Bpp=8 and a window "
         "from WindowMode=2"},
        {1, 1, 0, 0, 8,
         "Direct3D at 8 bits in a window: a window draws at 16 or 32 bits only; 8 bits, the desktop's depth, from "
         "Bpp=0 and a window from WindowMode=1"},
        {0, 1, 0, 0, 32, nullptr},
        {1, 0, 16, 1, 16, nullptr},
    };
    for (const Case& c : cases) {
        ScreenModeIn in;
        in.direct3D = c.d3d;
        in.windowMode = c.window;
        in.bpp = c.bpp;
        in.colourMode = c.colour;
        in.desktopBpp = c.desktop;
        // The source string is passed through as given, so "LAYER" appears verbatim at the end of
        // each expected line.
        const std::string line = ScreenModeRefusalLine(in, ResolveScreenMode(in), "LAYER");
        SCOPED_TRACE(::testing::Message() << "D" << c.d3d << " W" << c.window << " B" << c.bpp << " C" << c.colour
                                          << " desktop " << c.desktop);
        if (!c.line) {
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_EQ(line, std::string("画面モードが不正です！ (") + c.line + " in System.ini, the drawing layer LAYER)");
    }
}

// ZoomItemsThatFit returns a bit mask with bit n set for each zoom n that fits: a height of 1080
// allows zooms 1 and 2, zoom 3 appears only at 1440 (three times 480), and a width of 639 allows
// none.
TEST(Zoom, ItemsThatFitAndPlacementAtTheEdges) {
    EXPECT_EQ(ZoomItemsThatFit(1920, 1080), (1u << 1) | (1u << 2));
    EXPECT_EQ(ZoomItemsThatFit(1920, 1440), (1u << 1) | (1u << 2) | (1u << 3));
    EXPECT_EQ(ZoomItemsThatFit(639, 480), 0u);
    int x = 0, y = 0;
    ZoomPlacement(2, 100, 100, 640, 1920, 1080, &x, &y);
    EXPECT_EQ(x, 0);  // 100 - 320 is off the left edge
    EXPECT_EQ(y, 100);
    ZoomPlacement(2, 1000, 200, 640, 1920, 1080, &x, &y);
    // At zoom 2 the window is 1280 by 960; x 1000 kept centred would give 680, whose right edge
    // 1960 passes 1920, so x is pulled to 640 and y to 120.
    EXPECT_EQ(x, 1920 - 1280);  // would reach past the right edge
    EXPECT_EQ(y, 1080 - 960);
    // A 1280-wide window at x 500 has its centre at 1140; at zoom 1 the new width is 640, so x is
    // 1140 - 320 = 820, while y is kept as given.
    ZoomPlacement(1, 500, 300, 1280, 1920, 1080, &x, &y);
    EXPECT_EQ(x, 820);  // the centre stays
    EXPECT_EQ(y, 300);
}

class WindowPosTest : public orvtest::LoggedTest {};

TEST_F(WindowPosTest, TheFileHoldsFiveIntsAndNegativePlacesReadBackAsZero) {
    cWindowPos pos;
    pos.Set(-8, 40, 1280, 960, 1);
    ASSERT_EQ(pos.SaveFile("Window.dat"), 1);
    std::ifstream f("Window.dat", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 32u);
    // Assembles a little-endian 32-bit value from four bytes; the top byte is widened to uint32_t
    // before the shift so it never shifts into the sign bit of an int.
    auto word = [&](size_t at) {
        return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                    static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
    };
    // The layout read back is two leading words, then x, y, width, height and the maximized flag
    // from offset 8, then a zero word at offset 28; x is stored as the negative -8, and only Load
    // clamps it.
    EXPECT_EQ(word(0), 901);
    EXPECT_EQ(word(4), 5);
    EXPECT_EQ(word(8), -8);
    EXPECT_EQ(word(16), 1280);
    EXPECT_EQ(word(24), 1);
    EXPECT_EQ(word(28), 0);

    cWindowPos read;
    ASSERT_EQ(read.Load("Window.dat"), 1);
    EXPECT_EQ(read.m_nX, 0);
    EXPECT_EQ(read.m_nY, 40);
    EXPECT_EQ(read.m_nWidth, 1280);
    EXPECT_EQ(read.m_bMaximized, 1);
    // Load returns 0 for a file that does not exist and leaves the fields from the earlier load in
    // place.
    EXPECT_EQ(read.Load("missing.dat"), 0);
    EXPECT_EQ(read.m_nWidth, 1280) << "a missing file changes nothing";
}

// KeepOnDesktop clamps x to 0 through right - 64 and y to 0 through bottom - 40 (1024 - 960 and
// 768 - 728 here); the lower bound wins, so a 40 by 30 desktop yields 0, 0.
TEST(WindowPlacement, ASavedPlaceOffTheDesktopIsPulledBackOnlySoFar) {
    struct Case {
        int x, y, right, bottom, keptX, keptY;
    };
    const Case cases[] = {
        {100, 80, 1024, 768, 100, 80},     // fits: kept
        {960, 728, 1024, 768, 960, 728},   // the last place that fits
        {1500, 900, 1024, 768, 960, 728},  // saved on a larger desktop
        {961, 729, 1024, 768, 960, 728},
        {-8, -30, 1024, 768, 0, 0},        // never above or left of it
        {1500, 900, 1920, 1080, 1500, 900},
        {100, 100, 40, 30, 0, 0},  // a desktop smaller than what is kept
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        KeepOnDesktop(c.x, c.y, c.right, c.bottom, &x, &y);
        EXPECT_EQ(x, c.keptX) << c.x << "," << c.y << " on " << c.right << "x" << c.bottom;
        EXPECT_EQ(y, c.keptY) << c.x << "," << c.y << " on " << c.right << "x" << c.bottom;
    }
}

// The place is built from this host's own work area, so the test checks the pull-back against
// whatever desktop it runs on.
TEST_F(WindowPosTest, ReadingAPlaceFromALargerDesktopKeepsTheWindowReachable) {
    const plat::WorkArea area = plat::DesktopWorkArea();
    cWindowPos pos;
    pos.Set(area.right + 476, area.bottom + 132, 640, 480, 0);
    ASSERT_EQ(pos.SaveFile("Window.dat"), 1);
    cWindowPos read;
    ASSERT_EQ(read.Load("Window.dat"), 1);
    EXPECT_EQ(read.m_nX, area.right - kKeptOnDesktopWidth);
    EXPECT_EQ(read.m_nY, area.bottom - kTitleBarHeight);
    EXPECT_EQ(read.m_nWidth, 640);
}

// The client size reaches the window's geometry (its outer size, the
// drawing rectangle), where a size no desktop has would overflow.
TEST_F(WindowPosTest, ASavedSizeIsKeptOnTheDesktop) {
    const plat::WorkArea area = plat::DesktopWorkArea();
    struct Case {
        int32_t width, height, keptWidth, keptHeight;
    };
    // A width or height above the work area is cut to area.right or area.bottom, a positive size
    // below kMinClientSize is raised to it, and zero or a negative value reads back as 0,
    // including INT32_MIN, which leaves the other side untouched.
    const Case cases[] = {
        {1280, 960, 1280, 960},
        {INT32_MAX, area.bottom + 1, area.right, area.bottom},  // saved on a larger desktop, or damaged
        {50, 99, kMinClientSize, kMinClientSize},
        {0, -7, 0, 0},  // none: the window keeps its own size
        {INT32_MIN, 480, 0, 480},
    };
    for (const Case& c : cases) {
        cWindowPos pos;
        pos.Set(10, 20, c.width, c.height, 0);
        ASSERT_EQ(pos.SaveFile("Window.dat"), 1);
        cWindowPos read;
        ASSERT_EQ(read.Load("Window.dat"), 1);
        EXPECT_EQ(read.m_nWidth, c.keptWidth) << c.width;
        EXPECT_EQ(read.m_nHeight, c.keptHeight) << c.height;
    }
}

TEST_F(WindowPosTest, ASaveIntoAReadOnlyFolderKeepsTheOldFileAndIsReported) {
    // The save goes through the path table, and the report names it in the table's form,
    // user_data\Window.dat, not the host path read back here.
    const char* path = g_PathTable[kPathWindow];
    ASSERT_TRUE(plat::MakeFolder("user_data"));
    cWindowPos old;
    old.Set(1, 2, 640, 480, 0);
    ASSERT_EQ(old.SaveFile(path), 1);
    const std::string before = orvtest::ReadHostFile("user_data/Window.dat");

    // Root writes into any folder, so the save runs in a child process that
    // gives that power up; the folders and the log stay open to it.
    ASSERT_EQ(chmod(".", 0755), 0);
    // The child must still be able to append to the log after it gives up its rights, or the
    // report line checked at the end could not appear.
    ASSERT_EQ(chmod("Report_Game.txt", 0666), 0);
    // A read-and-execute-only folder lets the old file be read but lets nothing new be created or
    // renamed inside it.
    ASSERT_EQ(chmod("user_data", 0555), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed before the user, since a process that has already left root can no
        // longer change its group; exit code 2 makes the parent's check fail when the drop itself
        // fails.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        cWindowPos pos;
        pos.Set(5, 6, 1280, 960, 1);
        // The exit status is inverted: 0 means SaveFile returned 0, the failure this test expects.
        _exit(pos.SaveFile(path) == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Write access is restored before any assertion, so a failed check still leaves a folder that
    // can be cleaned up.
    chmod("user_data", 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must fail";

    EXPECT_EQ(orvtest::ReadHostFile("user_data/Window.dat"), before);
    // Exactly one entry in the folder shows that the failed save left no second file beside
    // Window.dat.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("user_data"), std::filesystem::directory_iterator{}),
              1);
    EXPECT_NE(orvtest::ReadHostFile("Report_Game.txt")
                  .find("data file user_data\\Window.dat could not be saved (Permission denied): the file on disk "
                        "is unchanged\n"),
              std::string::npos);
}

// The arguments are writable char arrays because ParseCommandLine takes char* entries, as argv
// does; --test-play sets editorLaunch, takes the next argument as the stage only when it is not a
// switch, and --headless is honoured on either side of it.
TEST(CommandLine, TestPlaySwitchWithAndWithoutAStage) {
    char prog[] = "player", sw[] = "--test-play", stage[] = "data/stg4/Grassland.stg4", other[] = "-x";
    char* withStage[] = {prog, sw, stage};
    CommandLine a = ParseCommandLine(3, withStage);
    EXPECT_TRUE(a.editorLaunch);
    EXPECT_EQ(a.stage, "data/stg4/Grassland.stg4");
    char* bare[] = {prog, sw};
    EXPECT_TRUE(ParseCommandLine(2, bare).editorLaunch);
    EXPECT_TRUE(ParseCommandLine(2, bare).stage.empty());
    char* plain[] = {prog, other};
    EXPECT_FALSE(ParseCommandLine(2, plain).editorLaunch);
    EXPECT_FALSE(ParseCommandLine(2, plain).headless);
    char headless[] = "--headless";
    char* both[] = {prog, headless, sw, stage};
    CommandLine b = ParseCommandLine(4, both);
    EXPECT_TRUE(b.headless);
    EXPECT_TRUE(b.editorLaunch);
    EXPECT_EQ(b.stage, "data/stg4/Grassland.stg4");
    char* switchAfter[] = {prog, sw, headless};  // a switch, not a stage
    CommandLine c = ParseCommandLine(3, switchAfter);
    EXPECT_TRUE(c.headless);
    EXPECT_TRUE(c.stage.empty());
}

}  // namespace
