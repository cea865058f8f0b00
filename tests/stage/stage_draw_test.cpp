// The drawing passes of a stage frame, checked on the pixels of a headless
// back buffer: block map, backgrounds, status bar, time limit and the
// screen tint.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/requests.h"
#include "core/timing.h"
#include "frontend/play_data.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "objects/draw_fixture.h"
#include "objects/stage_fixture.h"
#include "platform/glyphs.h"
#include "project/system_data.h"

namespace {

// Colour index that every test fills the back buffer with before a pass, so a pixel still of this
// colour was left undrawn.
constexpr int kBack = 4;
// Ink colour of the 16-dot font made in SetUp; GlyphInCell looks only for pixels of this colour.
constexpr int kInk = 1;

class StageDrawTest : public objtest::StageTest {
protected:
    // The order matters: the stage fixture comes up first, then the drawing layer, then the
    // fixed-pattern glyphs the font is built on. The back buffer is cleared to kBack last, so no
    // setup step leaves pixels behind.
    void SetUp() override {
        StageTest::SetUp();
        layer.Start();
        plat::testing::UseFixedPatternGlyphs(true);
        ASSERT_EQ(Font16.Create("ＭＳ ゴシック", 0, 16, 16, 16, kInk, nullptr, 0, 0, nullptr, 0), 1);
        DDFillSurface(&g_BackBufferSD, kBack);
    }
    // Undoes SetUp in reverse order, so the font is released before the glyph switch and the
    // drawing layer go.
    void TearDown() override {
        Font16.Release();
        plat::testing::UseFixedPatternGlyphs(false);
        layer.Stop();
        StageTest::TearDown();
    }
    static bool Is(int x, int y, int n) { return drawtest::DrawLayer::Is(x, y, n); }
    // The character of a fixed-pattern glyph of font 16 whose top-left ink
    // pixel lies in the 16 x 16 cell at (x, y); -1 when there is none.
    static long GlyphInCell(int x, int y) {
        // A glyph starts at the first column of the cell's top row that has ink there and at (x +
        // 7, y + 15), with no ink just to its left. Bit i of the code is then read from (gx + i %
        // 8, y + 1 + i / 8); for example, bit 9 comes from (gx + 1, y + 2).
        for (int gx = x; gx < x + 16; ++gx) {
            if (!Is(gx, y, kInk) || !Is(gx + 7, y + 15, kInk) || Is(gx - 1, y, kInk)) continue;
            long code = 0;
            for (int i = 0; i < 16; ++i)
                if (Is(gx + i % 8, y + 1 + i / 8, kInk)) code |= 1L << i;
            return code;
        }
        return -1;
    }
    // Background i: a 64 x 64 picture of four quadrants.
    DDSURFACEDATA* Quadrants(int i, int tl, int tr, int bl, int br) {
        // Each quadrant is 32 x 32, so tiling repeats every 64 dots and a pixel's colour follows
        // from its position mod 64.
        DDSURFACEDATA* sd = layer.Sheet(kSysBmpBackground1 + i, 64, 64);
        DDFillRect(sd, 0, 0, 32, 32, static_cast<uint32_t>(tl));
        DDFillRect(sd, 32, 0, 32, 32, static_cast<uint32_t>(tr));
        DDFillRect(sd, 0, 32, 32, 32, static_cast<uint32_t>(bl));
        DDFillRect(sd, 32, 32, 32, 32, static_cast<uint32_t>(br));
        return sd;
    }
    cBackground& Background(int i, int layerNo, double rate) {
        // Grows the list just far enough for index i; the entries added are default ones.
        if (g_Stage.m_vBackground.size() <= static_cast<size_t>(i)) g_Stage.m_vBackground.resize(static_cast<size_t>(i) + 1);
        // Hides every entry that has no picture, including those the resize just added, so only
        // backgrounds this test set up can draw.
        for (cBackground& bg : g_Stage.m_vBackground) bg.m_bShown = bg.m_bShown && !bg.m_strPicture.empty();
        cBackground& bg = g_Stage.m_vBackground[static_cast<size_t>(i)];
        bg.m_bShown = 1;
        bg.m_strPicture = "bg";
        bg.m_nLayer = layerNo;
        bg.m_dRateX = bg.m_dRateY = rate;
        return bg;
    }

    drawtest::DrawLayer layer;
};

TEST_F(StageDrawTest, BlockMapDrawsTheVisibleCellsOfOneLayerShiftedByTheCamera) {
    DDSURFACEDATA* blocks = layer.Sheet(kSysBmpBlock, 32, 480);
    DDFillRect(blocks, 0, 32, 32, 32, 3);  // chip 1
    DDFillRect(blocks, 0, 64, 32, 32, 5);  // chip 2
    auto place = [](int col, int row, int chip, int front, int hidden) {
        cMapCell& cell = Cell(col, row);
        cell.m_sChip = static_cast<int16_t>(chip);
        cell.m_cFront = static_cast<int8_t>(front);
        cell.m_cHidden = static_cast<int8_t>(hidden);
    };
    // Camera (650.7, 405): first column 20, 10 dots in; first row 12, 21 in.
    scene.m_ScrollX.m_dPos = 650.7;
    scene.m_ScrollY.m_dPos = 405;
    place(20, 12, 1, 0, 0);  // at (-10, -21)
    place(21, 12, 2, 1, 0);  // at (22, -21), front layer
    place(22, 13, 1, 0, 1);  // at (54, 11), hidden
    place(40, 13, 2, 0, 0);  // the last column, at (630, 11)
    place(20, 28, 1, 0, 0);  // row 16 of the view is not drawn (y 491)

    struct Case {
        int layer, x, y, colour;
    };
    // Layer 0 sees chip 1 from -10 to 21 and the last column's chip 2 over (630..639, 11..42). The
    // front cell at 22 and the hidden cell at 54 stay kBack. Layer 1 sees only the front cell,
    // over 22..53 and -21..10.
    const Case cases[] = {
        {0, 0, 0, 3},       {0, 21, 10, 3},     {0, 22, 0, kBack},  {0, 60, 20, kBack},
        {0, 630, 11, 5},    {0, 639, 42, 5},    {0, 629, 11, kBack}, {1, 22, 0, 5},
        {1, 53, 10, 5},     {1, 0, 0, kBack},   {1, 630, 11, kBack},
    };
    for (int layerNo : {0, 1}) {
        // Cleared before each layer so pixels from the other layer's pass cannot satisfy a kBack
        // case.
        DDFillSurface(&g_BackBufferSD, kBack);
        scene.DrawBlockMap(&g_BackBufferSD, layerNo);
        for (const Case& c : cases) {
            if (c.layer == layerNo) {
                EXPECT_TRUE(Is(c.x, c.y, c.colour)) << c.layer << " (" << c.x << ", " << c.y << ")";
            }
        }
    }

    // A camera partly outside the grid draws what lies inside it.
    scene.m_ScrollX.m_dPos = -100;
    // Starts 100 dots left of column 0 and 100 dots above the bottom of 60 rows of 32 dots;
    // nothing is asserted, the pass only has to run.
    scene.m_ScrollY.m_dPos = 60 * 32 - 100;
    scene.DrawBlockMap(&g_BackBufferSD, 0);
}

TEST_F(StageDrawTest, WithoutAnEnabledBackgroundTheScreenIsColour16) {
    for (bool withDisabled : {false, true}) {
        g_Stage.m_vBackground.clear();
        if (withDisabled) {
            Quadrants(0, 3, 3, 3, 3);
            // The picture exists, but its background is switched off, so the result must match
            // having no backgrounds at all.
            Background(0, 0, 0).m_bShown = 0;
        }
        DDFillSurface(&g_BackBufferSD, kBack);
        EXPECT_EQ(scene.DrawBackgrounds(&g_BackBufferSD, 0), 0);
        EXPECT_TRUE(Is(0, 0, 16));
        EXPECT_TRUE(Is(639, 479, 16));
    }
}

TEST_F(StageDrawTest, BackgroundsMoveByTheirRateOfTheCamera) {
    Quadrants(0, 3, 5, 6, 7);
    // The existing notes show the rounding: X 650.7 rounds to 651, while Y 405.9 is truncated to
    // 405.
    scene.m_ScrollX.m_dPos = 650.7;  // 331 - 320 = 11... rounded: 651 - 320 = 331
    scene.m_ScrollY.m_dPos = 405.9;  // no rounding: 405 - 320 = 85
    struct Case {
        double rate;
        int x, y, colour;
    };
    const Case cases[] = {
        // Rate 0 stays where it is.
        {0, 0, 0, 3}, {0, 32, 0, 5}, {0, 0, 32, 6}, {0, 639, 479, 5}, {0, 64, 64, 3},
        // Rate 1: the picture starts at (331 mod 64, 85 mod 64) = (11, 21).
        {1, 0, 0, 3}, {1, 20, 10, 3}, {1, 21, 0, 5}, {1, 0, 11, 6}, {1, 21, 11, 7}, {1, 53, 43, 3},
    };
    for (const Case& c : cases) {
        // Called again for each case, so the same background only changes its rate.
        Background(0, 0, c.rate);
        DDFillSurface(&g_BackBufferSD, kBack);
        EXPECT_EQ(scene.DrawBackgrounds(&g_BackBufferSD, 0), 1);
        EXPECT_TRUE(Is(c.x, c.y, c.colour)) << "rate " << c.rate << " (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(StageDrawTest, AutoScrollWrapsInsideThePictureAndStopsDuringPause) {
    Quadrants(0, 3, 5, 3, 5);
    cBackground& bg = Background(0, 0, 0);
    bg.m_bAutoX = 1;
    bg.m_dSpeedX = 10;
    bg.m_bAutoY = 1;
    bg.m_dSpeedY = -150;  // more than the picture's height per frame
    // Offsets run from 0 down by the speed of 10 and wrap inside the 64-dot picture: 0 - 10 gives
    // 54, and after 4 comes 4 - 10 + 64 = 58.
    const double wantX[] = {54, 44, 34, 24, 14, 4, 58};
    for (double x : wantX) {
        scene.ScrollBackgrounds();
        EXPECT_DOUBLE_EQ(bg.m_dOffsetX, x);
        // A step of -150 is more than two picture heights, yet the offset must still wrap into
        // 0..63.
        EXPECT_GE(bg.m_dOffsetY, 0);
        EXPECT_LT(bg.m_dOffsetY, 64);
    }
    // State 3 must leave the offsets where they were.
    scene.m_nState = 3;
    scene.ScrollBackgrounds();
    EXPECT_DOUBLE_EQ(bg.m_dOffsetX, 58);

    // Offset 58: the screen starts 6 dots before the picture's left edge.
    DDFillSurface(&g_BackBufferSD, kBack);
    scene.DrawBackgrounds(&g_BackBufferSD, 0);
    // Screen x 5 shows picture x 63 (colour 5) and x 6 shows picture x 0 (colour 3). After that
    // the quadrants alternate every 32 dots: x 38 is picture 32, x 70 is picture 0 again.
    EXPECT_TRUE(Is(5, 0, 5));
    EXPECT_TRUE(Is(6, 0, 3));
    EXPECT_TRUE(Is(38, 0, 5));
    EXPECT_TRUE(Is(70, 0, 3));
}

TEST_F(StageDrawTest, APictureOfNoSizeIsSkipped) {
    // No sheet is made for background 0, so its picture has no size. Auto-scroll must leave its
    // offset at 0, and the pass draws nothing and falls back to colour 16.
    cBackground& bg = Background(0, 0, 1);
    bg.m_bAutoX = bg.m_bAutoY = 1;
    bg.m_dSpeedX = bg.m_dSpeedY = 3;
    scene.ScrollBackgrounds();
    EXPECT_EQ(bg.m_dOffsetX, 0);
    EXPECT_EQ(scene.DrawBackgrounds(&g_BackBufferSD, 0), 0);
    EXPECT_TRUE(Is(100, 100, 16));
}

TEST_F(StageDrawTest, OnlyTheFirstBackgroundBehindTheMapIsDrawnWithoutItsKey) {
    // Each picture is transparent but for a square of its own.
    DDSURFACEDATA* first = Quadrants(0, 3, 3, 3, 3);
    DDFillRect(first, 5, 5, 1, 1, 0);
    DDSURFACEDATA* second = layer.Sheet(kSysBmpBackground1 + 1, 64, 64);
    DDFillRect(second, 20, 20, 2, 2, 5);
    DDSURFACEDATA* front = layer.Sheet(kSysBmpBackground1 + 2, 64, 64);
    DDFillRect(front, 40, 40, 2, 2, 6);
    Background(0, 0, 0);
    Background(1, 0, 0);
    Background(2, 1, 0);

    EXPECT_EQ(scene.DrawBackgrounds(&g_BackBufferSD, 0), 2);
    // Colour 0 survives because the first picture behind the map is copied without its colour key.
    EXPECT_EQ(drawtest::DrawLayer::At(5, 5), drawtest::Rgb(0)) << "the first one is copied as it is";
    EXPECT_TRUE(Is(20, 20, 5));
    // (30, 30) is transparent in the second picture, so the first one's colour 3 shows through.
    EXPECT_TRUE(Is(30, 30, 3)) << "the second one is keyed";
    // Layer 1 draws only background 2, which is keyed over whatever layer 0 left.
    EXPECT_EQ(scene.DrawBackgrounds(&g_BackBufferSD, 1), 1);
    EXPECT_TRUE(Is(40, 40, 6));
    EXPECT_TRUE(Is(30, 30, 3)) << "a front background is keyed";

    // A plain fill counts as drawn: the picture after it keeps its key.
    g_Stage.m_vBackground[0].m_bFill = 1;
    g_Stage.m_vBackground[0].m_nFillColor = 8;
    // The fill still counts as a drawn background, so the count stays 2 and picture 1 is drawn
    // with its key over colour 8.
    EXPECT_EQ(scene.DrawBackgrounds(&g_BackBufferSD, 0), 2);
    EXPECT_TRUE(Is(30, 30, 8));
    EXPECT_TRUE(Is(20, 20, 5));
}

// Behind the pause menu the stage stands still; a project may hide all but
// its backgrounds there.
TEST_F(StageDrawTest, ThePausedStageIsDrawnUnlessTheProjectHidesIt) {
    DDSURFACEDATA* blocks = layer.Sheet(kSysBmpBlock, 32, 480);
    DDFillRect(blocks, 0, 32, 32, 32, 3);  // chip 1
    // 640 and 384 are exact multiples of 32, so the cell starts at the screen's origin.
    Cell(20, 12).m_sChip = 1;              // at (0, 0) of the screen
    scene.m_ScrollX.m_dPos = 640;
    scene.m_ScrollY.m_dPos = 384;
    cBackground& bg = Background(0, 0, 0);
    bg.m_bFill = 1;
    bg.m_nFillColor = 6;
    g_Heroes.resize(1);
    PlaceHero(g_Heroes.At(0), 0, 1000, 600);

    struct Case {
        int state, fromPlay, hide, colour;
    };
    const Case cases[] = {
        {cGameScene::kStatePause, 0, 0, 3},  // the whole stage, still
        {cGameScene::kStatePause, 0, 1, 6},  // only the backgrounds
        {cGameScene::kStatePlay, 1, 1, 3},   // the switch is for the pause menu alone
        {cGameScene::kStateStart, 0, 1, 3},
    };
    for (const Case& c : cases) {
        scene.m_nState = c.state;
        g_SystemData.Set(kSysPlayScreenDrawing, c.hide);
        DDFillSurface(&g_BackBufferSD, kBack);
        // Each case keeps colour 6 at (100, 100), where no chip lies; only (10, 10), which is
        // covered by chip 1, changes between the whole stage and backgrounds only.
        scene.Draw(c.fromPlay, 1 - c.fromPlay, c.fromPlay, 0);
        EXPECT_TRUE(Is(10, 10, c.colour)) << c.state << " " << c.hide;
        EXPECT_TRUE(Is(100, 100, 6));
    }
}

// ---------------------------------------------------------------------------

class StatusBarTest : public StageDrawTest {
protected:
    void SetUp() override {
        StageDrawTest::SetUp();
        // The bar sheet is solid colour 10, so any other colour on the bar was drawn over it.
        DDSURFACEDATA* bar = layer.Sheet(kSysBmpStatusWindow, 640, 20);
        DDFillSurface(bar, 10);
        DDSURFACEDATA* icons = layer.Sheet(kSysBmpAccessory, 128, 176);
        // Icon n is a 16 x 16 square of colour 40 + n on the sheet's row at 32; the gauge strips
        // below it are 50 dots wide.
        for (int n = 0; n < 5; ++n) DDFillRect(icons, 16 * n, 32, 16, 16, static_cast<uint32_t>(40 + n));
        DDFillRect(icons, 0, 128, 50, 16, 11);  // HP gauge frame
        DDFillRect(icons, 0, 144, 50, 16, 12);  // its fill
        DDFillRect(icons, 0, 160, 50, 16, 13);  // its fill at the warning level
        g_SystemData.m_vStatusItem.resize(5);
        // All items start hidden with no icon, so each test turns on only what it checks.
        for (cStatusItem& item : g_SystemData.m_vStatusItem) item.m_nShown = item.m_nIcon = item.m_nNumberOnGauge = 0;
        g_Heroes.resize(1);
        // Draw mode 1 turns the bar on; the last test shows that mode 0 draws nothing.
        scene.m_nDrawMode = 1;
    }
    static cStatusItem& Item(int n) { return g_SystemData.m_vStatusItem[static_cast<size_t>(n)]; }
};

TEST_F(StatusBarTest, LivesAloneStandInTheMiddleWithADashForInfiniteLives) {
    cStatusItem& lives = Item(4);
    lives.m_nShown = 1;
    lives.m_nWidth = 2;
    lives.m_nIcon = 1;
    g_PlayData.m_nLives = 999999;
    scene.DrawStatusBar(&g_BackBufferSD);
    // (638 - (16 + 2 x 16)) / 2 = 295
    EXPECT_TRUE(Is(0, 0, 10));
    EXPECT_TRUE(Is(294, 3, 10));
    // Icon 4 (colour 44) fills 295..310 across and 3..18 down; the number's cell follows at 311.
    EXPECT_TRUE(Is(295, 3, 44));
    EXPECT_TRUE(Is(310, 18, 44));
    EXPECT_EQ(GlyphInCell(311, 3), '-');

    lives.m_nIcon = 0;
    lives.m_strLabel = "残機";
    g_PlayData.m_nLives = 3;
    scene.DrawStatusBar(&g_BackBufferSD);
    // (638 - (2 x 16 + 2 x 16)) / 2 = 287: the label, then the number.
    EXPECT_TRUE(Is(295, 3, 10)) << "no icon in label mode";
    // In label mode the label's first character takes the item's first 16 dots, and the full-width
    // glyph inks both corners of its cell.
    EXPECT_TRUE(Is(287, 3, kInk) && Is(302, 18, kInk)) << "a full-width character";
    EXPECT_EQ(GlyphInCell(287 + 32, 3), '3');
}

TEST_F(StatusBarTest, ItemsShareTheRoomWithEqualGaps) {
    // Total score in label mode (2 characters, width 6) and HP with its icon.
    Item(0).m_nShown = 1;
    Item(0).m_strLabel = "SC";
    Item(0).m_nWidth = 6;
    Item(2).m_nShown = 1;
    Item(2).m_nIcon = 1;
    g_PlayData.m_nTotalScore = 7;
    // Widths 32 + 96 and 16 + 50: gap (638 - 194) / 3 = 148.
    scene.DrawStatusBar(&g_BackBufferSD);
    EXPECT_EQ(GlyphInCell(148, 3), 'S');
    EXPECT_EQ(GlyphInCell(148 + 32, 3), '7');
    // The score item takes 2 x 16 for its label plus 6 x 16 for its number, 128 in all; after it
    // comes the second 148-dot gap.
    const int hpX = 148 + 128 + 148;
    EXPECT_TRUE(Is(hpX - 1, 3, 10));
    EXPECT_TRUE(Is(hpX, 3, 42));
    EXPECT_TRUE(Is(hpX + 16, 3, 11)) << "the gauge follows the icon";
}

TEST_F(StatusBarTest, GaugeFillIsClampedToItsFrame) {
    cStatusItem& hp = Item(2);
    hp.m_nShown = 1;
    hp.m_nIcon = 1;
    hp.m_nWarnLevel = 3;  // HP 3 and below warns
    hp.m_nWarnPercent = 0;
    // The lone HP item (icon 16 + gauge 50) is centred in 638: 286, and its gauge starts 16 dots
    // later at 302.
    const int gaugeX = (638 - 66) / 2 + 16;
    struct Case {
        int value, max, fill, colour;
    };
    const Case cases[] = {
        {4, 10, 20, 12}, {15, 10, 50, 12}, {10, 10, 50, 12}, {-5, 10, 0, 0}, {5, 0, 0, 0}, {3, 10, 15, 13},
    };
    for (const Case& c : cases) {
        g_Heroes[0].m_nHP = c.value;
        g_Heroes[0].m_Def.m_nMaxHP = c.max;
        DDFillSurface(&g_BackBufferSD, kBack);
        scene.DrawStatusBar(&g_BackBufferSD);
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.max);
        if (c.fill > 0) {
            EXPECT_TRUE(Is(gaugeX, 3, c.colour));
            EXPECT_TRUE(Is(gaugeX + c.fill - 1, 18, c.colour));
        }
        // Past the fill the frame's colour 11 shows, unless the fill already covers all 50 dots,
        // where the bar's colour 10 begins.
        EXPECT_TRUE(Is(gaugeX + c.fill, 3, c.fill < 50 ? 11 : 10));
        EXPECT_TRUE(Is(gaugeX + 50, 3, 10));
    }
}

TEST_F(StatusBarTest, NothingWhenTheBarIsOffOrEmpty) {
    scene.DrawStatusBar(&g_BackBufferSD);
    EXPECT_TRUE(Is(0, 0, kBack));
    Item(1).m_nShown = 1;
    // An item is shown now, but draw mode 0 must still leave the buffer alone.
    scene.m_nDrawMode = 0;
    scene.DrawStatusBar(&g_BackBufferSD);
    EXPECT_TRUE(Is(0, 0, kBack));
}

// ---------------------------------------------------------------------------

int g_warnings = 0;
intptr_t CountWarnings(plat::WindowHandle, uint32_t id, uintptr_t wParam, intptr_t) {
    // Counts only requests for sound 13, so other sounds sent during the test do not change the
    // tally.
    if (id == WM_REQ_SE && wParam == 13) ++g_warnings;
    return 0;
}

TEST_F(StageDrawTest, TimeLimitDigitsAndAWarningOncePerSecondOfPlay) {
    DDSURFACEDATA* word = layer.Sheet(kSysBmpWord, 320, 192);
    // Digit d is a 32 x 32 square of colour 20 + d on the sheet's row at 160.
    for (int d = 0; d < 10; ++d) DDFillRect(word, 32 * d, 160, 32, 32, static_cast<uint32_t>(20 + d));
    scene.m_nTimeLimit = 123;
    scene.DrawTimeLimit(&g_BackBufferSD, 0);
    // 123 takes three 32-dot cells from 272 to 367, at y 24..55, and the buffer stays kBack at
    // 368.
    EXPECT_TRUE(Is(272, 24, 21));
    EXPECT_TRUE(Is(304, 55, 22));
    EXPECT_TRUE(Is(367, 24, 23));
    EXPECT_TRUE(Is(368, 24, kBack));
    DDFillSurface(&g_BackBufferSD, kBack);
    scene.m_nTimeLimit = 5;  // centred in three cells
    scene.DrawTimeLimit(&g_BackBufferSD, 0);
    EXPECT_TRUE(Is(303, 24, kBack));
    EXPECT_TRUE(Is(304, 24, 25));
    DDFillSurface(&g_BackBufferSD, kBack);
    // With no time limit nothing is drawn, even though the call comes from play.
    scene.m_bNoTimeLimit = 1;
    scene.DrawTimeLimit(&g_BackBufferSD, 1);
    EXPECT_TRUE(Is(304, 24, kBack));
    scene.m_bNoTimeLimit = 0;

    plat::SetWindowProc(window, CountWarnings);
    g_Stage.m_nTimeWarning = 20;
    g_SceneMgr.m_nFrameRate = 60;
    struct Case {
        int timeLeft, fromPlay, warnings;
    };
    // Warnings come only from play and only while time is left at or under the warning of 20. Each
    // case runs two seconds at 60 frames, so a warning case expects 2.
    const Case cases[] = {{20, 1, 2}, {1, 1, 2}, {21, 1, 0}, {0, 1, 0}, {10, 0, 0}};
    for (const Case& c : cases) {
        scene.m_nTimeLimit = c.timeLeft;
        g_warnings = 0;
        CountEvery(0, 60);
        // Two seconds of play: the play step counts its frames after drawing.
        for (int frame = 0; frame < 120; ++frame) {
            scene.DrawTimeLimit(&g_BackBufferSD, c.fromPlay);
            CountEvery(1, 60);
        }
        EXPECT_EQ(g_warnings, c.warnings) << c.timeLeft << " from play " << c.fromPlay;
    }
}

// ---------------------------------------------------------------------------

TEST_F(StageDrawTest, ScreenColourRampsToItsStrengthAndAReturnRampsBack) {
    cScreenColor& sc = scene.m_ScreenColor;
    // The weight drops from 255 and settles at 127 by frame 60, never rising between frames.
    const int32_t tint[8] = {255, 0, 0, 50, 0, 10, 0, 0};
    sc.Set(tint);
    std::vector<int> weights;
    for (int frame = 0; frame < 70; ++frame) {
        scene.DrawScreenColor(0);
        weights.push_back(sc.m_nWeight);
    }
    EXPECT_EQ(weights[0], 255);
    EXPECT_EQ(weights[30], 191);  // 255 - 63.75
    EXPECT_EQ(weights[60], 127);  // 255 - 127.5, truncated
    EXPECT_EQ(weights[69], 127);
    for (size_t i = 1; i < weights.size(); ++i) EXPECT_LE(weights[i], weights[i - 1]);
    EXPECT_EQ(sc.m_bActive, 1) << "the tint stays at its strength";

    // Frozen frames keep the ramp where it is.
    const int32_t back[8] = {0, 0, 0, 0, 1, 10, 0, 0};
    sc.Set(back);
    // Calls with 1 are frozen frames: the return's frame count stays at 0.
    scene.DrawScreenColor(1);
    scene.DrawScreenColor(1);
    EXPECT_EQ(sc.m_nFrame, 0);
    EXPECT_EQ(sc.m_ucRed, 255) << "a return keeps the colour it returns from";
    weights.clear();
    for (int frame = 0; frame < 61; ++frame) {
        scene.DrawScreenColor(0);
        weights.push_back(sc.m_nWeight);
    }
    EXPECT_EQ(weights[0], 127);
    // The return climbs back from 127 to 255 over the same 60 frames, then ends the tint.
    EXPECT_EQ(weights[30], 191);  // 127 + 64
    EXPECT_EQ(weights[60], 255);
    EXPECT_EQ(sc.m_bActive, 0) << "the return ends the tint";

    // A return with nothing to return from is ignored.
    sc.Set(back);
    // After the tint has ended, a second return must not switch it on again.
    EXPECT_EQ(sc.m_bActive, 0);
}

TEST_F(StageDrawTest, ScreenColourTintsThePictureAndFlashesItsCount) {
    cScreenColor& sc = scene.m_ScreenColor;
    DDFillSurface(&g_BackBufferSD, 2);
    const uint32_t before = drawtest::DrawLayer::At(100, 100);
    const int32_t red[8] = {255, 0, 0, 50, 0, 0, 0, 0};
    sc.Set(red);
    scene.DrawScreenColor(0);
    const uint32_t after = drawtest::DrawLayer::At(100, 100);
    // A red tint raises the pixel's bits from 16 up and lowers its low byte.
    EXPECT_GT(after >> 16, before >> 16) << std::hex << before << " -> " << after;
    EXPECT_LT(after & 0xFF, before & 0xFF);

    // Full strength over 6 frames, twice: the weight falls, jumps back to
    // 255 when a cycle is over, and the second cycle ends the tint.
    const int32_t flash[8] = {255, 255, 255, 100, 0, 1, 1, 2};
    sc.Set(flash);
    std::vector<int> weights;
    // The 100-frame cap stops the loop if the tint never ends.
    while (sc.m_bActive && weights.size() < 100) {
        scene.DrawScreenColor(0);
        weights.push_back(sc.m_nWeight);
    }
    // 255 x (6 - k) / 6 truncated gives 212, 170, 127, 85 and 42; the weight is back at 255 on the
    // frame that ends a cycle.
    const std::vector<int> cycle = {255, 212, 170, 127, 85, 42, 255};
    std::vector<int> want = cycle;
    want.insert(want.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(weights, want);
}

}  // namespace
