// Effects and pictures over the stage: where they stand, how they animate,
// hold still while the scene is frozen and end, the hit effect at the
// overlap of two boxes, and the pixels they leave in the back buffer.
#include "objects/effect_obj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "objects/draw_fixture.h"
#include "objects/stage_chara.h"
#include "stage/stage_setup.h"
#include "objects/stage_fixture.h"
#include "project/database.h"
#include "project/system_data.h"
#include "stage/stage_resources.h"
#include "support/headless_layer.h"

namespace {

using drawtest::DrawLayer;

// The strip of effect 1: three 8 x 8 frames in colours 5, 6 and 7.
constexpr int kFrameColour = 5;
// Fill colour of pic.bmp. It is kept apart from the frame colours 5 to 7 and the background 1, so
// a picture pixel is never mistaken for an effect or for cleared screen.
constexpr int kPictureColour = 9;

// Each test starts with the headless layer running, effect 1 loaded from a three-frame strip,
// effect 2 without frames, the 20 x 10 picture surface and the camera at (640, 400). TearDown
// frees the surfaces before stopping the layer, the reverse of that order.
class EffectObjTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        layer.Start();
        // Colour 5 + x / 8: columns 0 to 7 are 5, 8 to 15 are 6 and 16 to 23 are 7, which gives
        // one colour per 8-dot frame.
        orvtest::WriteLayerBmp("fx.bmp", 24, 8, [](int x, int) { return kFrameColour + x / 8; });
        orvtest::WriteLayerBmp("pic.bmp", 20, 10, [](int, int) { return kPictureColour; });
        // Three records, indices 0 to 2; the error test asks for effect 7, which is past the end.
        g_Database.m_vEffect.resize(3);
        cEffectData& fx = g_Database.m_vEffect[1];
        fx.m_strFile = "fx.bmp";
        fx.m_nWidth = fx.m_nHeight = 8;
        fx.m_vFrame.clear();
        // Frames 0, 1 and 2 of the strip, in order. The first field (m_nFirst) is what the
        // out-of-strip test later moves to 40.
        for (int k = 0; k < 3; ++k) fx.m_vFrame.push_back(cIntPair(k, 1));
        // Effect 2 has no frames at all.
        g_Database.m_vEffect[2] = fx;
        g_Database.m_vEffect[2].m_vFrame.clear();
        // The patterns are built from the frame lists above, so they must be rebuilt after any
        // change to them, as the out-of-strip test does.
        BuildEffectPatterns(g_EffectPatterns);
        scene.LoadEffects();
        DDCreateSurfaceFromFile(&picture, "pic.bmp", 1, 32, 0, 0, nullptr, 0, 0, 0, 0);
        // Screen positions below are stage positions less this point: an effect at (650, 410)
        // lands at (10, 10).
        Camera(640, 400);
    }
    void TearDown() override {
        DDReleaseSurface(&picture);
        DDReleaseSurfaces(g_EffectSurfaces);
        layer.Stop();
        StageTest::TearDown();
    }
    void Camera(double x, double y) {
        scene.m_ScrollX.m_dPos = x;
        scene.m_ScrollY.m_dPos = y;
    }
    // Colour 1 is the background that every check compares against; 0 would be the transparent
    // colour.
    static void Clear() { DDFillSurface(&g_BackBufferSD, 1); }
    // The colour at a screen point: the palette entry among those used here,
    // or -1.
    static int ColourAt(int x, int y) {
        // The background, the three frame colours and the picture colour; any other colour gives
        // -1.
        for (int n : {1, 5, 6, 7, kPictureColour})
            if (DrawLayer::Is(x, y, n)) return n;
        return -1;
    }
    // The top-left corner of what was drawn in colour n: the first row and
    // column holding it; (-1, -1) when nothing is.
    static std::pair<int, int> CornerOf(int n) {
        const uint32_t want = drawtest::Rgb(n);
        cSurfaceLock lock(&g_BackBufferSD);
        // (-2, -2) when the buffer can't be read as 32-bit pixels, so a failed lock never matches
        // an expected (-1, -1) or a real corner.
        if (!lock.Bits() || lock.BytesPerPixel() != 4) return {-2, -2};
        // Rows are scanned top down and each row left to right, so the first hit on a solid
        // rectangle is its top-left corner.
        for (int y = 0; y < 480; ++y) {
            // Rows lie PitchPixels apart, which can be more than 640, so the address uses the
            // pitch and 4 bytes a pixel.
            const uint8_t* row = lock.Bits() + static_cast<size_t>(y) * static_cast<size_t>(lock.PitchPixels()) * 4;
            for (int x = 0; x < 640; ++x) {
                uint32_t raw = 0;
                std::memcpy(&raw, row + static_cast<size_t>(x) * 4, 4);
                // The top byte is masked off, as in DrawLayer::At, so only RGB is compared.
                if ((raw & 0xFFFFFFu) == want) return {x, y};
            }
        }
        return {-1, -1};
    }
    // Errors from building effects are written to this file; the no-frames test searches it for
    // "err V".
    std::string Report() const { return orvtest::ReadHostFile("Report_Game.txt"); }

    DrawLayer layer;
    DDSURFACEDATA picture;
};

// ---------------------------------------------------------------------------
// Effects

TEST_F(EffectObjTest, AnEffectPlaysItsFramesWhereItStandsAndEnds) {
    // Same 8 x 8 size as the effect record, so no stretching. It covers screen (10, 10) to (17,
    // 17), hence the background checks at x 9 and 18.
    cEffectObj fx(1, 650, 410, 8, 8, 0);
    EXPECT_EQ(fx.m_bStretch, 0);
    std::vector<int> shown;
    int draws = 0;
    // The bound of 100 stops the loop if Draw never reports the end.
    for (; draws < 100; ++draws) {
        Clear();
        if (fx.Draw(&g_BackBufferSD, 0)) break;
        shown.push_back(ColourAt(10, 10));
        EXPECT_EQ(ColourAt(9, 10), 1);
        EXPECT_EQ(ColourAt(18, 10), 1);
    }
    // Each frame lasts a tenth of a second; the end mark after the last
    // ends the effect, which is then not drawn.
    ASSERT_EQ(draws, 17);
    // The 17 draws show the strip in order: 5 first, 6 by the sixth draw, and 7 by the twelfth and
    // at the end.
    EXPECT_EQ(shown.front(), 5);
    EXPECT_EQ(shown[5], 6);
    EXPECT_EQ(shown[11], 7);
    EXPECT_EQ(shown.back(), 7);
}

TEST_F(EffectObjTest, WhileFrozenOnlyAnEffectThatRunsFrozenGoesOn) {
    // The last argument lets only `running` go on while frozen. It stands at screen (60, 10),
    // clear of (10, 10), where `still` is checked.
    cEffectObj still(1, 650, 410, 8, 8, 0), running(1, 700, 410, 8, 8, 1);
    // One unfrozen draw each before freezing.
    still.Draw(&g_BackBufferSD, 0);
    running.Draw(&g_BackBufferSD, 0);
    int runningEnded = 0;
    for (int i = 0; i < 40; ++i) {
        Clear();
        // While frozen, `still` neither ends nor leaves its first frame.
        EXPECT_EQ(still.Draw(&g_BackBufferSD, 1), 0);
        EXPECT_EQ(ColourAt(10, 10), 5);
        runningEnded += running.Draw(&g_BackBufferSD, 1);
        if (runningEnded) break;
    }
    EXPECT_EQ(runningEnded, 1);
    // Thawed, the still one goes on from the frame it held.
    for (int i = 0; i < 5; ++i) still.Draw(&g_BackBufferSD, 0);
    Clear();
    still.Draw(&g_BackBufferSD, 0);
    EXPECT_EQ(ColourAt(10, 10), 6);
}

TEST_F(EffectObjTest, AnotherSizeIsStretchedFromTheSystemMemoryTwin) {
    // 16 x 16 against the record's 8 x 8 sets m_bStretch; the frame then covers (10, 10) to (25,
    // 25).
    cEffectObj fx(1, 650, 410, 16, 16, 0);
    EXPECT_EQ(fx.m_bStretch, 1);
    Clear();
    fx.Draw(&g_BackBufferSD, 0);
    EXPECT_EQ(ColourAt(10, 10), 5);
    EXPECT_EQ(ColourAt(25, 25), 5);
    EXPECT_EQ(ColourAt(26, 26), 1);
}

TEST_F(EffectObjTest, AnEffectHalfOffTheScreenOrPastItsStripDrawsOnlyWhatIsThere) {
    // Up and left of the screen's corner: only the part inside shows.
    cEffectObj fx(1, 636, 396, 8, 8, 0);
    Clear();
    EXPECT_EQ(fx.Draw(&g_BackBufferSD, 0), 0);
    EXPECT_EQ(ColourAt(0, 0), 5);
    EXPECT_EQ(ColourAt(3, 3), 5);
    EXPECT_EQ(ColourAt(4, 4), 1);
    // A frame the strip does not hold draws nothing.
    g_Database.m_vEffect[1].m_vFrame[0].m_nFirst = 40;
    BuildEffectPatterns(g_EffectPatterns);
    cEffectObj past(1, 650, 410, 8, 8, 0);
    Clear();
    EXPECT_EQ(past.Draw(&g_BackBufferSD, 0), 0);
    EXPECT_EQ(CornerOf(5), std::make_pair(-1, -1));
}

TEST_F(EffectObjTest, AnEffectWithoutFramesOrRecordEndsAtOnce) {
    // Effect 2 exists but has no frames: it ends on its first draw and nothing goes to the report.
    cEffectObj empty(2, 650, 410, 8, 8, 0);
    EXPECT_EQ(empty.Draw(&g_BackBufferSD, 0), 1);
    EXPECT_EQ(Report().find("err V"), std::string::npos) << Report();
    // Index 7 is past the three records; the report line is already written after construction,
    // before any draw.
    cEffectObj bad(7, 650, 410, 8, 8, 0);
    EXPECT_NE(Report().find("err V[7] ( 3 ,"), std::string::npos) << Report();
    Clear();
    EXPECT_EQ(bad.Draw(&g_BackBufferSD, 0), 1);
    EXPECT_EQ(CornerOf(5), std::make_pair(-1, -1));
}

// One InitAtHit case: the two boxes, the record's m_nScales and the attacker's scale, then the
// expected corner before jitter, the size, the jitter half-range and the stretch flag.
struct HitCase {
    const char* name;
    HITBOX a, b;
    int scalesFlag;
    int scale;
    double x, y;  // before the jitter
    int size, jitter, stretch;
};

TEST_F(EffectObjTest, AHitEffectIsCentredOnTheOverlapAndGrowsWithTheAttacker) {
    // The centre is the overlap's low edge plus half its span rounded up, less half the size.
    // Overlap 116..131 by 108..131 gives 116 + 8 and 108 + 12, less 4. At scale 3 with the flag,
    // the size is 24, so it is 116 less 12, and the jitter triples to 12. Boxes that do not touch
    // put the centre at the origin.
    const HitCase cases[] = {
        {"overlap", {100, 100, 131, 131}, {116, 108, 150, 140}, 0, 1, 116 + 8 - 4, 108 + 12 - 4, 8, 4, 0},
        {"one column", {100, 100, 110, 110}, {110, 105, 120, 120}, 0, 1, 110 - 4, 105 + 3 - 4, 8, 4, 0},
        {"touching counts", {100, 100, 110, 110}, {110, 110, 120, 120}, 0, 1, 106, 106, 8, 4, 0},
        {"apart: at the origin", {100, 100, 110, 110}, {111, 100, 120, 110}, 0, 1, -4, -4, 8, 4, 0},
        {"giant scale 3", {100, 100, 131, 131}, {100, 100, 131, 131}, 1, 3, 116 - 12, 116 - 12, 24, 12, 1},
        {"scale without the flag", {100, 100, 131, 131}, {100, 100, 131, 131}, 0, 3, 116 - 4, 116 - 4, 8, 4, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_Database.m_vEffect[1].m_nScales = c.scalesFlag;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        // Over 400 tries the extremes seen must be exactly -jitter and +jitter, so the offset
        // stays within that range and reaches both ends.
        for (int i = 0; i < 400; ++i) {
            cEffectObj fx;
            fx.InitAtHit(1, c.a, c.b, static_cast<int8_t>(c.scale));
            ASSERT_EQ(fx.m_nWidth, c.size);
            ASSERT_EQ(fx.m_nHeight, c.size);
            ASSERT_EQ(fx.m_bStretch, c.stretch);
            // A hit effect never keeps running while frozen.
            ASSERT_EQ(fx.m_bRunFrozen, 0);
            minX = std::min(minX, fx.m_dX - c.x), maxX = std::max(maxX, fx.m_dX - c.x);
            minY = std::min(minY, fx.m_dY - c.y), maxY = std::max(maxY, fx.m_dY - c.y);
        }
        EXPECT_EQ(minX, -c.jitter);
        EXPECT_EQ(maxX, c.jitter);
        EXPECT_EQ(minY, -c.jitter);
        EXPECT_EQ(maxY, c.jitter);
    }
}

TEST_F(EffectObjTest, AHitEffectPlaysAndEndsLikeAnyOther) {
    cEffectObj fx;
    // Played from the same record at scale 1, it takes the same 17 draws as the plain effect.
    fx.InitAtHit(1, HITBOX{650, 410, 657, 417}, HITBOX{650, 410, 657, 417}, 1);
    int draws = 0;
    while (draws < 100 && !fx.Draw(&g_BackBufferSD, 0)) ++draws;
    EXPECT_EQ(draws, 17);
}

// ---------------------------------------------------------------------------
// Pictures

cPicture At(int kind, int unit, int x, int y, int fixed = 0, int offX = 0, int offY = 0) {
    return cPicture(1, kind, unit, x, y, offX, offY, 20, 10, fixed, 0, 100, kPicUntilStageEnd, 0, 0, 0, 0, 0);
}

struct PlaceCase {
    const char* name;
    cPicture picture;
    int x, y;  // top-left on the screen; -1: nothing drawn
};

// Blocks are 32 dots; centre-point kinds centre the picture on the block's middle, and stage kinds
// add the 10-block margin of 320 dots. For example, screen centre gives (320 - 10 + 4, 240 - 5 +
// 2). Stage top-left block (12, 14) gives ((12 + 10) x 32 - 640, (14 + 10) x 32 - 400) = (64,
// 368). Kind 1 with no chara takes (700, 500) as a stage point, less the camera.
TEST_F(EffectObjTest, EachPositionKindPutsThePictureInItsPlace) {
    // The camera at (640, 400) over a margin of 10 blocks; the picture is
    // 20 x 10.
    const PlaceCase cases[] = {
        {"screen centre", At(0, 0, 99, 99, 0, 4, 2), 314, 237},
        {"screen top-left, blocks", At(3, 0, 2, 3, 0, 1, 0), 65, 96},
        {"screen top-left, dots", At(3, 1, 50, 60), 50, 60},
        {"screen centre point, blocks", At(4, 0, 2, 3), 70, 107},
        {"screen centre point, dots", At(4, 1, 100, 100), 90, 95},
        {"stage top-left, blocks", At(5, 0, 12, 14), 64, 368},
        {"stage top-left, dots", At(5, 1, 400, 200), 80, 120},
        {"stage centre point, blocks", At(6, 0, 12, 14), 70, 379},
        {"stage centre point, dots", At(6, 1, 400, 200), 70, 115},
        {"chara centre: its stage point", At(1, 0, 700, 500), 60, 100},
        {"half off the screen's corner", At(3, 1, -10, -5), 0, 0},
        {"wholly off the screen", At(5, 1, -330, -325), -1, -1},
        {"a kind the editor never writes", At(7, 0, 0, 0), -1, -1},
        {"a unit the editor never writes", At(3, 2, 0, 0), -1, -1},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        cPicture p = c.picture;
        Clear();
        // Draw returns 0 in every case, even when nothing is drawn.
        EXPECT_EQ(p.Draw(&g_BackBufferSD, &picture, 0), 0);
        EXPECT_EQ(CornerOf(kPictureColour), std::make_pair(c.x, c.y));
        // The half-off case starts at (-10, -5), so only (0, 0) to (9, 4) shows.
        if (c.x == 0) {
            // What lies outside is cut off: the part inside keeps its place.
            EXPECT_EQ(ColourAt(9, 4), kPictureColour);
            EXPECT_EQ(ColourAt(10, 4), 1);
            EXPECT_EQ(ColourAt(9, 5), 1);
        }
        if (c.x > 0) {
            // The far corner at +19, +9 and the pixel past it pin the size at 20 x 10.
            EXPECT_EQ(ColourAt(c.x + 19, c.y + 9), kPictureColour);
            EXPECT_EQ(ColourAt(c.x + 20, c.y + 9), 1);
        }
    }
}

TEST_F(EffectObjTest, ScreenKindsScrollWithTheStageUnlessFixedAndStageKindsTheOtherWay) {
    struct Case {
        const char* name;
        cPicture picture;
        int x0, y0, x1, y1;  // before and after the camera moves by (8, -4)
    };
    // A picture that is not fixed moves on the screen against the camera: a camera move of (8, -4)
    // takes it by (-8, +4), so 310 - 8 = 302 and 235 + 4 = 239. A fixed one stays put.
    const Case cases[] = {
        {"screen centre, not fixed", At(0, 0, 0, 0), 310, 235, 302, 239},
        {"screen centre, fixed", At(0, 0, 0, 0, 1), 310, 235, 310, 235},
        {"screen top-left, not fixed", At(3, 1, 50, 60), 50, 60, 42, 64},
        {"stage top-left, not fixed", At(5, 1, 400, 200), 80, 120, 72, 124},
        {"stage top-left, fixed", At(5, 1, 400, 200, 1), 80, 120, 80, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPicture p = c.picture;
        // Each case starts from the same camera, since the previous case left it moved.
        Camera(640, 400);
        Clear();
        p.Draw(&g_BackBufferSD, &picture, 0);
        EXPECT_EQ(CornerOf(kPictureColour), std::make_pair(c.x0, c.y0));
        Camera(648, 396);
        Clear();
        p.Draw(&g_BackBufferSD, &picture, 0);
        EXPECT_EQ(CornerOf(kPictureColour), std::make_pair(c.x1, c.y1));
    }
}

TEST_F(EffectObjTest, APictureAtAnotherScaleIsStretchedToItsRoundedSize) {
    // Scale 150: 33 x 101 becomes 49.5 x 151.5, each rounded away from zero.
    cPicture p(1, kPicScreenTopLeft, 1, 0, 0, 0, 0, 33, 101, 1, 0, 150, kPicUntilStageEnd, 0, 0, 0, 0, 0);
    EXPECT_EQ(p.m_nWidth, 50);  // 49.5, away from zero
    EXPECT_EQ(p.m_nHeight, 152);
    EXPECT_EQ(p.m_bStretch, 1);
    Clear();
    p.Draw(&g_BackBufferSD, &picture, 0);
    // The filled area is 0..49 by 0..151; these three pixels check its far corner and the pixels
    // just past it.
    EXPECT_EQ(ColourAt(49, 151), kPictureColour);
    EXPECT_EQ(ColourAt(50, 151), 1);
    EXPECT_EQ(ColourAt(49, 152), 1);
    // At scale 50, 101 gives 50.5, which rounds to 51.
    EXPECT_EQ(cPicture(1, 0, 0, 0, 0, 0, 0, 101, 33, 0, 0, 50, 0, 0, 0, 0, 0, 0).m_nWidth, 51);
}

TEST_F(EffectObjTest, ATimedPictureIsDrawnItsTimeAndItsClockRunsFrozenOnlyWhenItHoldsTheGame) {
    for (int holds : {0, 1}) {
        SCOPED_TRACE(holds);
        // The 3 is its time in draws; `holds` decides whether that time runs while frozen.
        cPicture p(1, kPicScreenCentre, 0, 0, 0, 0, 0, 20, 10, 1, 0, 100, kPicTimed, 3, holds, 0, 0, 0);
        // Frozen: the time of a picture that does not hold the game stands.
        int frozenDraws = 0;
        while (frozenDraws < 10 && !p.Draw(&g_BackBufferSD, &picture, 1)) ++frozenDraws;
        // A holding picture ends after three frozen draws. Otherwise ten frozen draws leave its
        // time untouched, and three unfrozen ones then end it.
        EXPECT_EQ(frozenDraws, holds ? 3 : 10);
        if (holds) continue;
        int draws = 0;
        while (draws < 10 && !p.Draw(&g_BackBufferSD, &picture, 0)) ++draws;
        EXPECT_EQ(draws, 3);
    }
    // Until the key or the stage's end: never by itself.
    cPicture forever = At(0, 0, 0, 0);
    // Through alternating frozen and unfrozen draws, a picture shown until the stage ends never
    // reports an end.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(forever.Draw(&g_BackBufferSD, &picture, i % 2), 0);
}

TEST_F(EffectObjTest, APictureFollowingACharaKeepsItsLastCentreWhenTheCharaIsGone) {
    g_SystemData.m_nValue[kSysSwitch832] = 1;  // the picture follows its owner every frame
    g_Charas.emplace_back();
    cStageChara& owner = g_Charas.back();
    owner.m_nId = 77;
    owner.m_dX = 700, owner.m_dY = 500;
    owner.m_nWidth = 32, owner.m_nHeight = 32;
    // Owner id 77 ties the picture to the chara; the 32 x 32 body at (700, 500) has its centre at
    // (716, 516).
    cPicture p(1, kPicCharaCentre, 0, 0, 0, 0, 0, 20, 10, 0, 0, 100, kPicUntilStageEnd, 0, 0, 77, 0, 0);
    Clear();
    p.Draw(&g_BackBufferSD, &picture, 0);
    // Centre (716, 516) less half the picture, less the camera.
    EXPECT_EQ(CornerOf(kPictureColour), std::make_pair(716 - 10 - 640, 516 - 5 - 400));
    owner.m_dX += 30;
    Clear();
    p.Draw(&g_BackBufferSD, &picture, 0);
    // Moved 30 to the right: 746 - 10 - 640 = 96, with y unchanged at 111.
    EXPECT_EQ(CornerOf(kPictureColour), std::make_pair(96, 111));
    // With the owner gone, the picture stays at the centre it last saw.
    g_Charas.clear();
    Clear();
    p.Draw(&g_BackBufferSD, &picture, 0);
    EXPECT_EQ(CornerOf(kPictureColour), std::make_pair(96, 111));
}

}  // namespace
