// The surfaces a stage loads before it is played: the database pictures
// with their twins, the shot chip sheets and the hero's sight overlay.
#include "stage/stage_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/program_objects.h"
#include "gfx/dd_lens.h"
#include "gfx/system_bitmaps.h"
#include "project/database.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "support/headless_layer.h"
#include "support/logged_test.h"

namespace {

using orvtest::BackBufferRaw;
using orvtest::ReadLayerRaw;
using orvtest::WriteLayerBmp;

// Tests, run once on the texture device and once on the blit display, of how a game scene turns
// database records and system bitmaps into the surfaces a stage draws with. Each test fills
// g_Database or g_SysBmp slots, calls one or more scene loaders or sight helpers, then reads
// sizes, mirror links, defs, log lines or raw pixels back. The loaders fill global surface and def
// lists that TearDown releases, so every case and backend starts from empty lists. kBackground is
// the palette index the view is filled with, and kDark is the index of the sight darkness.
constexpr int kBackground = 3, kDark = 16;

// Parameter: 1 the texture device, 0 the blit display.
class StageResourcesTest : public orvtest::LoggedTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        // The parameter picks the backend. An ASSERT here ends the test before any surface is made
        // if that backend cannot start.
        ASSERT_TRUE(orvtest::StartHeadlessLayer(GetParam()));
    }
    void TearDown() override {
        // Surfaces are released while the headless layer still runs, before StopHeadlessLayer
        // further down.
        DDReleaseSurfaces(g_CharaExcSurfaces);
        DDReleaseSurfaces(g_SwordSurfaces);
        DDReleaseSurfaces(g_EffectSurfaces);
        for (DDSURFACEDATA* sd : {&g_SysBmp[64], &g_SysBmp[65], &g_SysBmp[kSysBmpSightOverlay], &g_SysBmp[kSysBmpSightStamp], &g_SysBmp[kSysBmpShot],
                                  &g_SysBmp[kSysBmpShot + 1]}) {
            // Each g_SysBmp slot a test touches is released and then reset, so no leftover width
            // or height makes HasPicture see a picture in the next test.
            DDReleaseSurface(sd);
            *sd = DDSURFACEDATA{};
        }
        orvtest::StopHeadlessLayer();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
    // The loaders log errors to this host file, which the missing-file test searches.
    static std::string Report() { return orvtest::ReadHostFile("Report_Game.txt"); }
    // A failed load leaves a surface with zero size, so a picture counts only when both dimensions
    // are positive.
    static bool HasPicture(const DDSURFACEDATA& sd) { return sd.nWidth > 0 && sd.nHeight > 0; }

    cGameScene scene;
};

// Suffix for each instantiated test: parameter 1 gives "Texture", 0 gives "Blit".
std::string Name(const ::testing::TestParamInfo<int>& info) { return info.param ? "Texture" : "Blit"; }

}  // namespace

// Record 0 of the sheet and effect lists is skipped, so one record leaves both lists empty. Sword
// record 0 is loaded and gives four surfaces.
TEST_P(StageResourcesTest, RecordZeroOfSheetsAndEffectsIsNeverLoadedWhileSwordsStartThere) {
    WriteLayerBmp("l.bmp", 8, 8, [](int, int) { return 5; });
    WriteLayerBmp("r.bmp", 16, 8, [](int, int) { return 6; });
    g_Database.m_vBmpCharaExc.resize(1);
    g_Database.m_vBmpCharaExc[0].m_strFile = "l.bmp";
    g_Database.m_vEffect.resize(1);
    g_Database.m_vEffect[0].m_strFile = "l.bmp";
    g_Database.m_vSwordType.resize(1);
    g_Database.m_vSwordType[0].m_strFileL = "l.bmp";
    g_Database.m_vSwordType[0].m_strFileR = "r.bmp";

    scene.LoadCharaExcBitmaps();
    scene.LoadEffects();
    scene.LoadSwords();

    EXPECT_EQ(g_CharaExcSurfaces.Size(), 0);
    EXPECT_EQ(g_CharaExcDefs.Size(), 0);
    EXPECT_EQ(g_EffectSurfaces.Size(), 0);
    EXPECT_EQ(g_EffectDefs.Size(), 0);
    ASSERT_EQ(g_SwordSurfaces.Size(), 4);
    ASSERT_EQ(g_SwordDefs.Size(), 4);
    // First image, second image, then their system-memory twins.
    const int widths[4] = {8, 16, 8, 16};
    // Each twin links back to the image it copies: surface 2 to surface 0, surface 3 to surface 1.
    // The first two images have no source.
    const DDSURFACEDATA* sources[4] = {nullptr, nullptr, &g_SwordSurfaces[0], &g_SwordSurfaces[1]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_SwordSurfaces[i].nWidth, widths[i]) << i;
        EXPECT_EQ(g_SwordSurfaces[i].lpMirrorSrc, sources[i]) << i;
        EXPECT_STREQ(g_SwordDefs[i].szFile, i % 2 ? "r.bmp" : "l.bmp") << i;
        // i / 2 gives 0 for the two images and 1 for their twins.
        EXPECT_EQ(g_SwordDefs[i].bSystemMemory, i / 2) << i;
        EXPECT_EQ(g_SwordDefs[i].bColorKey, 1) << i;
        EXPECT_EQ(g_SwordDefs[i].nMirrorWidth, 0) << i;
    }
}

// Each pass releases what the one before loaded (the leak checker would
// see it otherwise); a missing file costs only its own surfaces.
TEST_P(StageResourcesTest, AMissingBitmapIsReportedAndTheRestLoads) {
    WriteLayerBmp("sheet.bmp", 64, 32, [](int, int) { return 5; });
    g_Database.m_vBmpCharaExc.resize(3);
    g_Database.m_vBmpCharaExc[1].m_strFile = "gone.bmp";
    g_Database.m_vBmpCharaExc[2].m_strFile = "sheet.bmp";
    g_Database.m_vEffect.resize(3);
    g_Database.m_vEffect[1].m_strFile = "sheet.bmp";
    g_Database.m_vEffect[2].m_strFile = "lost.bmp";
    g_Database.m_vSwordType.resize(1);
    g_Database.m_vSwordType[0].m_strFileL = "sheet.bmp";
    g_Database.m_vSwordType[0].m_strFileR = "blade.bmp";

    // Loading twice must not stack results: the counts checked below are those of one pass.
    for (int pass = 0; pass < 2; ++pass) {
        scene.LoadCharaExcBitmaps();
        scene.LoadEffects();
        scene.LoadSwords();
    }

    // Eight surfaces come from records 1 and 2, four each. Indices 0–3 come from gone.bmp and stay
    // empty; 4–7 come from sheet.bmp. Surfaces 5, 6 and 7 all link to surface 4, the record's
    // first surface.
    ASSERT_EQ(g_CharaExcSurfaces.Size(), 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(HasPicture(g_CharaExcSurfaces[i])) << i;
        EXPECT_TRUE(HasPicture(g_CharaExcSurfaces[4 + i])) << i;
        EXPECT_EQ(g_CharaExcSurfaces[4 + i].lpMirrorSrc, i ? &g_CharaExcSurfaces[4] : nullptr) << i;
    }
    // Effects make two surfaces per record. Record 1's second surface mirrors its first, and
    // record 2 (lost.bmp) has no picture.
    ASSERT_EQ(g_EffectSurfaces.Size(), 4);
    EXPECT_TRUE(HasPicture(g_EffectSurfaces[0]));
    EXPECT_EQ(g_EffectSurfaces[1].lpMirrorSrc, &g_EffectSurfaces[0]);
    EXPECT_FALSE(HasPicture(g_EffectSurfaces[2]));
    // Every effect def is optional, including the one from the missing file.
    for (const DDSURFACEDEF& def : g_EffectDefs) EXPECT_EQ(def.bOptional, 1);
    ASSERT_EQ(g_SwordSurfaces.Size(), 4);
    // The sword's left image loads even though its right file, blade.bmp, is missing.
    EXPECT_TRUE(HasPicture(g_SwordSurfaces[0]));
    EXPECT_FALSE(HasPicture(g_SwordSurfaces[1]));

    // Each file that cannot be read is named once, in one line with why,
    // though four surfaces of each stage start were made from it.
    const std::string report = Report();
    for (const char* file : {"gone.bmp", "lost.bmp", "blade.bmp"}) {
        const std::string line = std::string("LoadImage Err ") + file + " (cannot read the file)\n";
        const size_t at = report.find(line);
        EXPECT_NE(at, std::string::npos) << report;
        // The file name must not appear after its error line, so the two passes and four surfaces
        // still log it once.
        EXPECT_EQ(report.find(file, at + line.size()), std::string::npos) << report;
        // "LoadImage Err " is 14 characters, so the file's first mention in the whole report is
        // inside that error line.
        EXPECT_EQ(report.find(file), at + 14) << report;
    }
    // A file that loads is never named in the report.
    EXPECT_EQ(report.find("sheet.bmp"), std::string::npos) << report;
}

TEST_P(StageResourcesTest, MirrorsAreCutInCellsOfTheSheetsChipSize) {
    // Column 0 of every 32-dot cell is colour 5, the rest colour 6.
    WriteLayerBmp("sheet.bmp", 128, 32, [](int x, int) { return x % 32 == 0 ? 5 : 6; });
    // Record 1 keeps the default 32-dot chips. Record 2 sets large chips with chip size 2, and its
    // mirrors come out cut in 64-dot cells.
    g_Database.m_vBmpCharaExc.resize(3);
    for (int n = 1; n <= 2; ++n) g_Database.m_vBmpCharaExc[n].m_strFile = "sheet.bmp";
    g_Database.m_vBmpCharaExc[2].m_nLargeChips = 1;
    g_Database.m_vBmpCharaExc[2].m_nChipSize = 2;

    scene.LoadCharaExcBitmaps();

    ASSERT_EQ(g_CharaExcDefs.Size(), 8);
    // Per record the defs run: image, mirror, system-memory image, system-memory mirror. Only the
    // mirrors carry a cell width.
    const int mirrors[8] = {0, 32, 0, 32, 0, 64, 0, 64};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_CharaExcDefs[i].nMirrorWidth, mirrors[i]) << i;
        EXPECT_EQ(g_CharaExcDefs[i].bSystemMemory, i % 4 >= 2) << i;
    }
    // Two chips of the mirror of the sheet of 32-dot chips, drawn: column 0
    // of a cell now shows at its right edge.
    const uint32_t edge = BackBufferRaw(5), inner = BackBufferRaw(6);
    DDFillSurface(&g_BackBufferSD, kBackground);
    // Blits two 32-dot cells of surface 1, record 1's mirror. Each cell is reversed within itself,
    // so column 0 of the sheet's cells shows at x = 31 and x = 63.
    for (int x : {0, 32}) DDBlt(&g_BackBufferSD, x, 0, 32, 1, &g_CharaExcSurfaces[1], x, 0, DDBLT_KEYED);
    for (int x : {0, 30, 31, 32, 63})
        EXPECT_EQ(ReadLayerRaw(&g_BackBufferSD, x, 0), x % 32 == 31 ? edge : inner) << x;
}

// A 128×480 sheet of 16-dot chips, 8 per row and 30 rows, is rebuilt as a 256×960 sheet. Each chip
// sits centred in a 32-dot cell, so a chip at (sx, sy) lands at (2·sx + 8, 2·sy + 8).
TEST_P(StageResourcesTest, ShotChipsAreCentredInCellsOfThirtyTwoDots) {
    // Every 16-dot chip its own colour; its top-left pixel transparent.
    WriteLayerBmp("shot.bmp", 128, 480, [](int x, int y) {
        // Each chip's top-left pixel is colour 0; the rest of the chip takes its own colour from
        // its column and row.
        return x % 16 == 0 && y % 16 == 0 ? 0 : 1 + x / 16 + 8 * (y / 16);
    });
    DDSURFACEDATA* shots = &g_SysBmp[kSysBmpShot];
    DDSURFACEDATA* mirrored = &g_SysBmp[kSysBmpShot + 1];
    ASSERT_EQ(DDCreateSurfaceFromFile(shots, "shot.bmp", 1, 32, 0, 0, nullptr, 0, 0, 0, 0), 0);
    // On the texture device the mirrored bitmap is built from shots and linked to it; on the blit
    // display it is read from the file alone.
    ASSERT_EQ(DDCreateSurfaceFromFile(mirrored, "shot.bmp", 1, 32, 0, 0, lpDTCon ? shots : nullptr, 0, 16, 0, 0), 0);
    if (lpDTCon) mirrored->lpMirrorSrc = shots;

    scene.BuildShotChipSheets();
    DDSURFACEDATA& sheet = g_SysBmp[64];
    DDSURFACEDATA& mirrorSheet = g_SysBmp[65];

    ASSERT_EQ(sheet.nWidth, 256);
    ASSERT_EQ(sheet.nHeight, 960);
    ASSERT_EQ(mirrorSheet.nWidth, 256);
    // Pixel (0, 0) lies in the margin of the first cell, so it gives the sheet's clear value.
    const uint32_t clear = ReadLayerRaw(&sheet, 0, 0);
    EXPECT_EQ(ReadLayerRaw(&mirrorSheet, 0, 0), clear);
    // Row c = 29, column d = 3: (96, 464) goes to (200, 936), (112, 464)
    // to (232, 936); the mirror sheet holds each chip reversed in place.
    struct Chip {
        int sx, sy, dx, dy;
    } chips[] = {{96, 464, 200, 936}, {112, 464, 232, 936}, {0, 0, 8, 8}};
    for (const Chip& c : chips) {
        EXPECT_EQ(ReadLayerRaw(&sheet, c.dx, c.dy), clear) << c.dx;  // keyed pixel left out
        EXPECT_EQ(ReadLayerRaw(&mirrorSheet, c.dx + 15, c.dy), clear) << c.dx;
        // Samples columns 1, 8 and 15 of row 3 of the chip.
        for (int i = 1; i < 16; i += 7) {
            const uint32_t want = ReadLayerRaw(shots, c.sx + i, c.sy + 3);
            EXPECT_NE(want, clear);
            EXPECT_EQ(ReadLayerRaw(&sheet, c.dx + i, c.dy + 3), want) << c.dx << " " << i;
            // The mirror sheet holds column i at column 15 − i of the same 16-dot place.
            EXPECT_EQ(ReadLayerRaw(&mirrorSheet, c.dx + 15 - i, c.dy + 3), want) << c.dx << " " << i;
        }
        // The cell's margin stays clear.
        EXPECT_EQ(ReadLayerRaw(&sheet, c.dx - 1, c.dy + 3), clear);
        EXPECT_EQ(ReadLayerRaw(&sheet, c.dx + 16, c.dy + 3), clear);
    }
}

namespace {

// The view as raw pixels, read under one lock.
std::vector<uint32_t> ViewPixels() {
    // One lock covers the whole read, and rows are stepped by pitch, not width.
    cSurfaceLock lock(&g_BackBufferSD);
    std::vector<uint32_t> pixels;
    // If the format is not 4 bytes per pixel the result is empty, and the size ASSERT in the sight
    // test then fails.
    if (!lock.Bits() || lock.BytesPerPixel() != 4) return pixels;
    for (int y = 0; y < 480; ++y) {
        const uint8_t* row = lock.Bits() + static_cast<size_t>(y) * static_cast<size_t>(lock.PitchPixels()) * 4;
        for (int x = 0; x < 640; ++x) {
            uint32_t raw = 0;
            std::memcpy(&raw, row + static_cast<size_t>(x) * 4, 4);
            pixels.push_back(raw);
        }
    }
    return pixels;
}

// The view through the whole darkness kept as one surface, the window at
// (x, y) of it: what the kept window must show.
std::vector<uint32_t> ViewThroughWholeDarkness(int r, int shape, int width, int height, int x, int y) {
    // The reference darkness is one surface of the full size, filled dark. Colour 0 punches the
    // hole: a square for shapes other than 1 and 2, and a circle stamped through a 2r-square
    // surface for shapes 1 and 2.
    DDSURFACEDATA whole, stamp;
    EXPECT_TRUE(DDCreateSurface(&whole, width, height, 1, 1, 0, nullptr, 0));
    DDFillSurface(&whole, kDark);
    if (r > 0 && shape != 1 && shape != 2) DDFillRect(&whole, width / 2 - r, height / 2 - r, 2 * r, 2 * r, 0);
    if (r > 0 && (shape == 1 || shape == 2)) {
        EXPECT_TRUE(DDCreateSurface(&stamp, 2 * r, 2 * r, 1, 1, 0, nullptr, 0));
        DDFillSurface(&stamp, 0);
        DDBltCircle(&whole, width / 2, height / 2, r, r, r, 1, &stamp, r, r, DDBLT_OPAQUE);
    }
    DDFillSurface(&g_BackBufferSD, kBackground);
    // A keyed blit of the 640×480 window at (x, y) lets the background show through the hole.
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &whole, x, y, DDBLT_KEYED);
    DDReleaseSurface(&whole);
    DDReleaseSurface(&stamp);
    return ViewPixels();
}

// One sight value and shape, the darkness size expected for it, and five probe points.
struct SightCase {
    int sight, shape;
    int width, height;
    // Points relative to the overlay's centre and whether the hole shows
    // the picture below there.
    struct Point {
        int dx, dy;
        bool open;
    } points[5];
};

}  // namespace

TEST_P(StageResourcesTest, SightOverlayIsDarkAroundAHoleOfTheSight) {
    // The darkness is the view doubled plus twice the sight on each axis: 48 gives 1280 + 96 =
    // 1376 by 1056. A sight of 0 or −7 gives 1280×960 with no hole. 5000 is held to 800, giving
    // 2880×2560.
    const SightCase cases[] = {
        {0, 1, 1280, 960, {{0, 0, false}, {-300, -200, false}, {300, 200, false}, {0, 0, false}, {0, 0, false}}},
        {48, 1, 1376, 1056, {{0, 0, true}, {44, 0, true}, {0, -46, true}, {40, 40, false}, {52, 0, false}}},
        {48, 2, 1376, 1056, {{-30, 30, true}, {0, 46, true}, {-40, -40, false}, {0, 52, false}, {0, 0, true}}},
        {48, 3, 1376, 1056, {{-48, -48, true}, {47, 47, true}, {40, 40, true}, {48, 0, false}, {0, -49, false}}},
        {-7, 3, 1280, 960, {{0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}}},
        {5000, 1, 2880, 2560, {{0, 0, true}, {319, 239, true}, {-320, -240, true}, {0, 0, true}, {0, 0, true}}},
    };
    // Windows of the darkness: around its centre, and moved so that the
    // hole shows off the view's centre, cut by the view's edge.
    const struct {
        int dx, dy;
    } windows[] = {{0, 0}, {-150, 90}, {290, -200}};
    g_Heroes.resize(1);
    const uint32_t background = BackBufferRaw(kBackground), dark = BackBufferRaw(kDark);
    DDSURFACEDATA* overlay = &g_SysBmp[kSysBmpSightOverlay];
    for (const SightCase& c : cases) {
        g_Heroes[0].m_nSight = c.sight;
        g_Heroes[0].m_Def.m_cSightShape = static_cast<int8_t>(c.shape);
        // Sizes the overlay and stamp from the hero's sight and shape before each case is drawn.
        ResizeWorkSurfaces(overlay, &g_SysBmp[kSysBmpSightStamp]);
        ASSERT_EQ(SightDarknessSize().width, c.width) << c.sight;
        ASSERT_EQ(SightDarknessSize().height, c.height) << c.sight;
        // Only a window as large as the view is kept.
        ASSERT_EQ(overlay->nWidth, kSightWindowWidth);
        ASSERT_EQ(overlay->nHeight, kSightWindowHeight);
        for (const auto& w : windows) {
            // The window starts centred on the darkness and is then shifted. For sight 48 and
            // window (−150, 90), x = 688 − 320 − 150 = 218.
            const int x = c.width / 2 - 320 + w.dx, y = c.height / 2 - 240 + w.dy;
            const std::vector<uint32_t> whole =
                ViewThroughWholeDarkness(std::clamp(c.sight, 0, 800), c.shape, c.width, c.height, x, y);
            // Drawn as the hero draws it, pixel for pixel what the whole
            // darkness shows.
            ShowSightWindow(overlay, &g_SysBmp[kSysBmpSightStamp], x, y);
            DDFillSurface(&g_BackBufferSD, kBackground);
            DDBlt(&g_BackBufferSD, 0, 0, 640, 480, overlay, 0, 0, DDBLT_KEYED);
            ASSERT_EQ(ViewPixels().size(), 640u * 480u);
            EXPECT_TRUE(ViewPixels() == whole) << "sight " << c.sight << " shape " << c.shape << " window " << w.dx
                                               << "," << w.dy;
            for (const SightCase::Point& p : c.points) {
                // Moving the window by (w.dx, w.dy) moves a point the other way in the view.
                // Points that fall outside 640×480 are skipped.
                const int px = 320 + p.dx - w.dx, py = 240 + p.dy - w.dy;
                if (px < 0 || py < 0 || px >= 640 || py >= 480) continue;
                EXPECT_EQ(ReadLayerRaw(&g_BackBufferSD, px, py), p.open ? background : dark)
                    << "sight " << c.sight << " shape " << c.shape << " at " << p.dx << "," << p.dy << " window "
                    << w.dx << "," << w.dy;
            }
        }
    }
}

TEST_P(StageResourcesTest, PicturesAndMessageSurfacesAreReleasedAndEmptied) {
    for (int i = 0; i < 2; ++i) {
        // Two surfaces each go into the picture and message lists, alongside two picture entries
        // in the scene.
        ASSERT_TRUE(DDPushSurfaceList(g_PictureSD, g_PictureDef, 16, 16, 1, 0, 0, nullptr));
        ASSERT_TRUE(DDPushSurfaceList(Off_Msg, g_OffMsgDef, 16, 16, 1, 0, 0, nullptr));
        scene.m_lPictures.emplace_back();
    }
    // Clearing must empty the surface lists, their def lists and the scene's picture list
    // together.
    scene.ClearPictures();
    scene.ClearMessageSurfaces();
    EXPECT_TRUE(g_PictureSD.empty());
    EXPECT_TRUE(g_PictureDef.empty());
    EXPECT_TRUE(scene.m_lPictures.empty());
    EXPECT_TRUE(Off_Msg.empty());
    EXPECT_TRUE(g_OffMsgDef.empty());
}

// Parameter 1 runs the texture device, 0 the blit display.
INSTANTIATE_TEST_SUITE_P(Backends, StageResourcesTest, ::testing::Values(1, 0), Name);
