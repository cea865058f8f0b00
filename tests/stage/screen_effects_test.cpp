// Screen effects on both displays: the picture each kind makes of a known
// frame, how the running state moves from frame to frame (and stands still
// when frozen), the end, the command that starts an effect, and values no
// editor writes, which must draw without leaving the surfaces.
#include "stage/screen_effects.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "flow/cmd_handlers.h"
#include "gfx/system_bitmaps.h"
#include "objects/chip_src.h"
#include "objects/hero.h"
#include "objects/stage_fixture.h"
#include "project/database.h"
#include "project/db_media.h"
#include "project/flow.h"
#include "project/system_ini.h"
#include "support/headless_layer.h"

namespace {

constexpr int kUncovered = 16;

// The frame every effect is given: 32 x 32 blocks of colours told apart,
// never 0 (transparent) and never 16 (uncovered screen).
int FrameColour(int x, int y) {
    const int c = 20 + (x / 32 * 7 + y / 32 * 3) % 200;
    return c;
}

class ScreenEffectTest : public objtest::StageTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        StageTest::SetUp();
        for (int i = 0; i < kSysBmpCount; ++i) m_saved[i] = g_SysBmp[i];
        ASSERT_TRUE(orvtest::StartHeadlessLayer(GetParam()));
        // Colours compared without the alpha byte, which the virtual back
        // buffer keeps apart from the real one.
        for (int n = 0; n < 256; ++n) m_raw[n] = orvtest::BackBufferRaw(n) & 0xFFFFFFu;
        // The work surfaces as the stage makes them.
        MakeBlank(68, 0, nullptr);
        MakeBlank(69, 1, &g_SysBmp[68]);
        g_SystemIni.DD_VideoStretch = 0;
        SelectChipSurfaces();
        ASSERT_TRUE(DDCreateSurface(&m_frame, 640, 480, 1, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0));
        for (int y = 0; y < 480; y += 32)
            for (int x = 0; x < 640; x += 32)
                DDFillRect(&m_frame, x, y, 32, 32, static_cast<uint32_t>(FrameColour(x, y)));
        // The hero's screen centre at (300, 200).
        g_Heroes.resize(1);
        PlaceHeroAt(284, 184);
        g_Database.m_vScrEffect.resize(2);
        g_Database.m_vScrEffect.At(0).m_nKind = 0;
    }
    void TearDown() override {
        DDSetVirBackBuffer(0);
        for (int row : m_made) DDReleaseSurface(&g_SysBmp[row]);
        DDReleaseSurface(&m_frame);
        orvtest::StopHeadlessLayer();
        for (int i = 0; i < kSysBmpCount; ++i) g_SysBmp[i] = m_saved[i];
        StageTest::TearDown();
    }
    void MakeBlank(int row, int system, DDSURFACEDATA* shared) {
        DDSURFACEDATA* sd = &g_SysBmp[row];
        *sd = DDSURFACEDATA();
        ASSERT_TRUE(DDCreateSurface(sd, 640, 480, 1, system, DTMEMORYTYPE_VIDEO_RT, lpDTCon ? shared : nullptr, 0));
        if (lpDTCon && shared) sd->lpMirrorSrc = shared;
        m_made.push_back(row);
    }
    static void PlaceHeroAt(int left, int top) {
        cHero& hero = g_Heroes.At(0);
        hero.m_nScreenL = left;
        hero.m_nScreenT = top;
        hero.m_nSpriteW = hero.m_nSpriteH = 32;
    }
    // Entry 1 of the list becomes this effect, started forward.
    cScreenEffectState& Start(int kind, int runTime, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, int mode = 0,
                              int loop = 0) {
        cScrEffectData& r = g_Database.m_vScrEffect.At(1);
        r.m_nKind = kind;
        const int32_t params[] = {runTime, p1, p2, p3, p4};
        std::memcpy(r.m_nParam, params, sizeof params);
        InitScrEffectStates(g_ScrEffectProtos, g_ScrEffectProtosRev);
        scene.m_ScrEffect.Start(1, mode, loop);
        return scene.m_ScrEffect;
    }
    // One stage frame: the known frame drawn as the stage does while an
    // effect runs, then the effect. The ended flag: the number went to 0.
    bool Frame(int frozen = 0) {
        if (scene.m_ScrEffect.m_sEffect) DDSetVirBackBuffer(1);
        DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &m_frame, 0, 0, DDBLT_OPAQUE);
        scene.RunScreenEffect(frozen);
        return scene.m_ScrEffect.m_sEffect == 0;
    }
    // Every pixel of the screen against `expect` (a palette colour);
    // reports the first few differences.
    void ExpectPicture(const std::function<int(int, int)>& expect, const std::string& what) {
        cSurfaceLock lock(&g_BackBufferSD);
        ASSERT_TRUE(lock.Bits());
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint32_t raw = Raw(lock, x, y);
                const int n = expect(x, y);
                if (raw != m_raw[n] && ++wrong <= 4)
                    ADD_FAILURE() << what << ": at (" << x << ", " << y << ") expected colour " << n << ", found "
                                  << Colour(raw);
            }
        }
    }
    uint32_t Raw(const cSurfaceLock& lock, int x, int y) {
        uint32_t raw;
        std::memcpy(&raw, lock.Bits() + (static_cast<size_t>(y) * static_cast<size_t>(lock.PitchPixels()) + x) * 4, 4);
        return raw & 0xFFFFFFu;
    }
    // The palette colour of a raw value; -1 for none.
    int Colour(uint32_t raw) const {
        for (int n = 0; n < 256; ++n)
            if (m_raw[n] == raw) return n;
        return -1;
    }
    bool Is(int x, int y, int n) { return (orvtest::ReadLayerRaw(&g_BackBufferSD, x, y) & 0xFFFFFFu) == m_raw[n]; }
    // The frame shifted by (dx, dy), uncovered where it left.
    static int Shifted(int x, int y, int dx, int dy) {
        const int sx = x - dx, sy = y - dy;
        if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480) return kUncovered;
        return FrameColour(sx, sy);
    }
    // How many pixels of the screen show the uncovered colour.
    int CountUncovered() {
        cSurfaceLock lock(&g_BackBufferSD);
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) n += Raw(lock, x, y) == m_raw[kUncovered];
        return n;
    }

    uint32_t m_raw[256] = {};

private:
    DDSURFACEDATA m_frame;  // the known frame
    DDSURFACEDATA m_saved[kSysBmpCount];
    std::vector<int> m_made;
};

TEST_P(ScreenEffectTest, MoveShowsItsStartTwiceThenSlidesTowardItsEnd) {
    Start(kScrFxMove, 10, 100, 50, 640, 0);
    Frame();
    ExpectPicture([](int x, int y) { return Shifted(x, y, 100, 50); }, "first frame");
    Frame();
    ExpectPicture([](int x, int y) { return Shifted(x, y, 100, 50); }, "second frame");
    Frame();
    // v = 1/6 then: a = trunc(540 / 10 / 6 + 100), b = trunc(-50 / 10 / 6 + 50).
    ExpectPicture([](int x, int y) { return Shifted(x, y, 109, 49); }, "third frame");
}

TEST_P(ScreenEffectTest, ShakesClearOnlyTheOpenStripAndTurnExactlyAtTheirWidth) {
    // Width 5, 3 swings over 1 second: 1 dot a frame (3 x 5 x 4 / 60).
    cScreenEffectState& s = Start(kScrFxShakeH, 10, 5, 3);
    s.m_dShake = 2.5;
    Frame(1);
    ExpectPicture([](int x, int y) { return Shifted(x, y, 2, 0); }, "right by 2.5");
    s.m_dShake = -3;
    Frame(1);
    ExpectPicture([](int x, int y) { return x >= 637 ? kUncovered : Shifted(x, y, -3, 0); }, "left by 3");

    s.m_dShake = 0;
    std::string path;
    for (int frame = 0; frame < 12; ++frame) {
        Frame();
        path += std::to_string(static_cast<int>(s.m_dShake)) + " ";
    }
    EXPECT_EQ(path, "1 2 3 4 5 4 3 2 1 0 -1 -2 ");

    Start(kScrFxShakeV, 10, 5, 3).m_dShake = -4;
    Frame(1);
    ExpectPicture([](int x, int y) { return Shifted(x, y, 0, -4); }, "up by 4");
}

TEST_P(ScreenEffectTest, SplitsPushAlternateBandsApart) {
    // 7 bands over 480 rows are 69 rows each; the first goes right. The
    // blit draws whole bands only: the rows below the sixth stay uncovered.
    Start(kScrFxSplitH, 10, 10, 100, 7);
    Frame(1);
    ExpectPicture([](int x, int y) { return y >= 414 ? kUncovered : Shifted(x, y, y / 69 % 2 ? -10 : 10, 0); },
                  "horizontal bands");
    Start(kScrFxSplitV, 10, 6, 100, 3);
    Frame(1);
    ExpectPicture([](int x, int y) { return x >= 428 ? kUncovered : Shifted(x, y, 0, x / 214 % 2 ? -6 : 6); },
                  "vertical bands");
    // No band count is one band a screen high.
    for (const int count : {0, -5}) {
        Start(kScrFxSplitH, 10, 10, 100, count);
        Frame(1);
        ExpectPicture([](int x, int y) { return Shifted(x, y, y / 240 % 2 ? -10 : 10, 0); }, "count 0 or less");
    }
}

TEST_P(ScreenEffectTest, WaveShiftsEachBandBySineOfItsPlace) {
    Start(kScrFxWaveH, 10, 20, 100, 2, 16);
    scene.m_ScrEffect.m_nWorkA = 30;
    Frame(1);
    ExpectPicture(
        [](int x, int y) {
            const int band = y / 16;
            const double deg = 2 * (30 + (band + 1) * 16 * 360.0 / 480);
            return Shifted(x, y, static_cast<int>(20 * std::sin(deg * 3.14159265358979323846 / 180)), 0);
        },
        "wave");
    // The phase turns a degree a frame and comes round at 360.
    scene.m_ScrEffect.m_nWorkA = 358;
    Frame();
    Frame();
    EXPECT_EQ(scene.m_ScrEffect.m_nWorkA, 0);
    Frame(1);
    EXPECT_EQ(scene.m_ScrEffect.m_nWorkA, 0);
}

TEST_P(ScreenEffectTest, BlinkHidesTheContentsFirstForOneFrameMoreThanItsInterval) {
    Start(kScrFxBlink, 100, 10);
    std::string seen;
    for (int frame = 0; frame < 45; ++frame) {
        Frame();
        // No background: hidden contents leave the uncovered colour.
        seen += Is(100, 100, kUncovered) ? 'h' : 's';
    }
    EXPECT_EQ(seen, std::string(11, 'h') + std::string(10, 's') + std::string(10, 'h') + std::string(10, 's') +
                        std::string(4, 'h'));
    // Frozen, the blink stands.
    const int a = scene.m_ScrEffect.m_nWorkA, b = scene.m_ScrEffect.m_nWorkB;
    Frame(1);
    EXPECT_EQ(scene.m_ScrEffect.m_nWorkA, a);
    EXPECT_EQ(scene.m_ScrEffect.m_nWorkB, b);
}

TEST_P(ScreenEffectTest, RotateTurnsTheFrameAboutTheScreenCentre) {
    Start(kScrFxRotate, 10, 180, 200);
    Frame(1);
    // A half turn: the frame upside down, block by block.
    for (const auto& [x, y] : {std::pair{40, 40}, {600, 100}, {333, 250}})
        EXPECT_TRUE(Is(639 - x, 479 - y, FrameColour(x, y))) << x << ", " << y;
    Start(kScrFxRotate, 10, 0, 1440);
    Frame(1);
    ExpectPicture(FrameColour, "no turn");
}

TEST_P(ScreenEffectTest, CircleShowsTheFrameAroundTheHeroOnly) {
    Start(kScrFxCircle, 10, 100, 0, 4);
    Frame(1);
    EXPECT_TRUE(Is(300, 200, FrameColour(300, 200)));
    EXPECT_TRUE(Is(300 + 90, 200, FrameColour(390, 200)));
    EXPECT_TRUE(Is(300 + 110, 200, kUncovered));
    EXPECT_TRUE(Is(300, 200 - 110, kUncovered));
    EXPECT_TRUE(Is(0, 0, kUncovered));
    Start(kScrFxCircle, 10, 0, 100, 4);
    Frame(1);
    EXPECT_EQ(CountUncovered(), 640 * 480) << "radius 0";
    // A strip height of 0 or less is one row.
    Start(kScrFxCircle, 10, 100, 0, 0);
    Frame(1);
    EXPECT_TRUE(Is(300, 200, FrameColour(300, 200)));
}

TEST_P(ScreenEffectTest, ZoomShowsTheFrameAtTheWidthOfItsValue) {
    Start(kScrFxZoom, 10, 640, 1280);
    Frame(1);
    ExpectPicture(FrameColour, "width 640");
    Start(kScrFxZoom, 10, 320, 1280);
    Frame(1);
    ExpectPicture(
        [](int x, int y) {
            if (x < 160 || x >= 480 || y < 120 || y >= 360) return kUncovered;
            return FrameColour((x - 160) * 2, (y - 120) * 2);
        },
        "width 320");
    // Twice as wide: the 320 x 240 around the hero at (300, 200).
    Start(kScrFxZoom, 10, 1280, 1280);
    Frame(1);
    ExpectPicture([](int x, int y) { return FrameColour(140 + x / 2, 80 + y / 2); }, "width 1280");
    // Near an edge the part is kept inside the frame.
    PlaceHeroAt(600, 440);
    Frame(1);
    ExpectPicture([](int x, int y) { return FrameColour(320 + x / 2, 240 + y / 2); }, "width 1280 at the corner");
    for (const int width : {0, -640}) {
        Start(kScrFxZoom, 10, width, 1280);
        Frame(1);
        EXPECT_EQ(CountUncovered(), 640 * 480) << "width " << width;
    }
}

TEST_P(ScreenEffectTest, LensBendsAroundTheHeroPlusItsOffset) {
    Start(kScrFxLens, 10, 1500, 5);
    Frame(1);
    // Far away, the lens hardly bends: the frame stays near its place.
    EXPECT_TRUE(Is(300, 200, FrameColour(300, 200)));
    Start(kScrFxLens, 10, 5, 1500, 20, -10);
    Frame(1);
    // Close, the centre is magnified: the block under (320, 190) fills
    // its surroundings.
    EXPECT_TRUE(Is(320, 190, FrameColour(320, 190)));
    EXPECT_TRUE(Is(330, 200, FrameColour(320, 190)));
    EXPECT_TRUE(Is(310, 180, FrameColour(320, 190)));
}

TEST_P(ScreenEffectTest, MosaicBlocksNeverShrinkBelowADot) {
    Start(kScrFxMosaic, 10, 8, 60);
    Frame(1);
    // Blocks of 8 inside blocks of 32 of one colour: the frame unchanged.
    ExpectPicture(FrameColour, "block 8");
    Start(kScrFxMosaic, 10, 64, 60);
    Frame(1);
    // One colour over each block of 64.
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, 0, 0), orvtest::ReadLayerRaw(&g_BackBufferSD, 63, 63));
    EXPECT_NE(orvtest::ReadLayerRaw(&g_BackBufferSD, 63, 63), orvtest::ReadLayerRaw(&g_BackBufferSD, 64, 64));
    // Ending at 1, the value passes below it in the last frames.
    cScreenEffectState& s = Start(kScrFxMosaic, 1, 2, 1);
    s.m_dValue = 0.4;
    Frame(1);
    ExpectPicture(FrameColour, "block below 1");
}

// The common run: frozen frames draw from a state that does not move;
// the end sets the number to 0 and draws the stage straight again.
TEST_P(ScreenEffectTest, EveryKindStandsStillWhenFrozenAndEndsAfterItsRunTime) {
    struct Case {
        int kind, p1, p2, p3, p4;
    };
    const Case cases[] = {
        {kScrFxMove, 0, 0, 640, 0},  {kScrFxShakeH, 4, 4, 0, 0},   {kScrFxShakeV, 4, 4, 0, 0},
        {kScrFxSplitH, 0, 640, 15, 0}, {kScrFxSplitV, 0, 480, 20, 0}, {kScrFxWaveH, 0, 64, 4, 8},
        {kScrFxWaveV, 0, 64, 4, 10}, {kScrFxBlink, 10, 0, 0, 0},    {kScrFxRotate, 0, 1440, 0, 0},
        {kScrFxCircle, 640, 0, 8, 0}, {kScrFxZoom, 640, 1280, 0, 0}, {kScrFxLens, 1500, 5, 0, 0},
        {kScrFxMosaic, 1, 60, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = "kind " + std::to_string(c.kind);
        cScreenEffectState& s = Start(c.kind, 2, c.p1, c.p2, c.p3, c.p4);
        for (int frame = 0; frame < 7; ++frame) Frame();
        const cScreenEffectState before = s;
        for (int frame = 0; frame < 3; ++frame) ASSERT_FALSE(Frame(1)) << what;
        EXPECT_EQ(s.m_dValue, before.m_dValue) << what;
        EXPECT_EQ(s.m_dShake, before.m_dShake) << what;
        EXPECT_EQ(s.m_dTimer, before.m_dTimer) << what;
        EXPECT_EQ(s.m_nWorkA, before.m_nWorkA) << what;
        EXPECT_EQ(s.m_nWorkB, before.m_nWorkB) << what;
        int frames = 7;
        while (!Frame() && frames < 100) ++frames;
        // Two tenths are 12 frames; the value runs until it has passed its
        // end by a whole unit, which for the kinds counting time (in
        // tenths) is 6 frames more.
        EXPECT_GE(frames, 11) << what;
        EXPECT_LE(frames, 18) << what;
        EXPECT_EQ(s.m_sEffect, 0) << what;
        if (lpDTCon) {
            EXPECT_EQ(lpDTCon->bVirBackBuffer, 0) << what;
        }
    }
    // There and back takes both passes; a loop never ends.
    Start(kScrFxRotate, 2, 0, 90, 0, 0, 2);
    int frames = 0;
    while (!Frame() && frames < 100) ++frames;
    EXPECT_GE(frames, 23);
    EXPECT_LE(frames, 26);
    Start(kScrFxSplitH, 1, 0, 10, 5, 0, 0, 1);
    for (int frame = 0; frame < 30; ++frame) ASSERT_FALSE(Frame());
}

TEST_P(ScreenEffectTest, NoneNeverEndsAndDrawsTheStageStraight) {
    Start(kScrFxNone, 10);
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_FALSE(Frame());
        if (lpDTCon) {
            EXPECT_EQ(lpDTCon->bVirBackBuffer, 0);
        }
        ExpectPicture(FrameColour, "none");
    }
    // A kind no handler knows ends at once.
    Start(99, 10);
    EXPECT_TRUE(Frame());
    ExpectPicture(FrameColour, "unknown kind");
}

// Run times of 0 or less end the effect in its first frame; the values
// and places no editor writes draw inside the surfaces (the sanitizers
// watch) and every frame ends.
TEST_P(ScreenEffectTest, HostileValuesDrawWithoutLeavingTheSurfaces) {
    const int params[] = {INT_MIN, -1, 0, INT_MAX};
    const double values[] = {-1e300, 0.5, 1e9, std::numeric_limits<double>::infinity(), std::nan("")};
    for (int kind = 0; kind < kScrEffectKinds; ++kind) {
        for (const int runTime : {0, -10}) {
            Start(kind, runTime, 0, 100, 5, 5);
            if (kind != kScrFxNone) {
                EXPECT_TRUE(Frame()) << "kind " << kind << " run time " << runTime;
            }
        }
        for (const int p : params) {
            for (const double v : values) {
                Start(kind, p, p, -p / 2, p, p);
                scene.m_ScrEffect.m_dValue = v;
                scene.m_ScrEffect.m_dShake = v;
                scene.m_ScrEffect.m_nWorkA = p;
                scene.m_ScrEffect.m_nWorkB = p;
                Frame();
                Frame(1);
            }
        }
    }
    // The hero far outside the screen, or none at all.
    for (const int at : {INT_MIN, -100000, 700, 100000, INT_MAX - 10}) {
        PlaceHeroAt(at, at);
        for (const int kind : {kScrFxCircle, kScrFxZoom, kScrFxLens}) {
            Start(kind, 10, 1280, 20, 8, at);
            Frame();
        }
    }
    g_Heroes.clear();
    for (const int kind : {kScrFxCircle, kScrFxZoom, kScrFxLens}) {
        Start(kind, 10, 1280, 20, 8, 0);
        Frame();
    }
}

// The command: the entry, the mode and the loop flag start the scene's
// effect; entry 0 stops it and draws the stage straight again.
TEST_P(ScreenEffectTest, TheCommandStartsTheEffectAndEntryZeroStopsIt) {
    Start(kScrFxRotate, 10, 0, 90);
    scene.m_ScrEffect.Clear();
    cFlowCmd cmd;
    cmd.SetDefault();
    cmd.m_cKind = 31;
    cmd.Normalize();
    cmd.m_vParam.At(0) = 1;
    cmd.m_vParam.At(1) = 1;
    cmd.m_vParam.At(2) = 1;
    cChara chara;
    EXPECT_EQ(CmdRunScreenEffect(chara, cmd), 0);
    EXPECT_EQ(scene.m_ScrEffect.m_sEffect, 1);
    EXPECT_EQ(scene.m_ScrEffect.m_nMode, 1);
    EXPECT_EQ(scene.m_ScrEffect.m_bLoop, 1);
    EXPECT_EQ(scene.m_ScrEffect.m_dValue, 90) << "reversed";
    Frame();
    cmd.m_vParam.At(0) = 0;
    DDSetVirBackBuffer(1);
    CmdRunScreenEffect(chara, cmd);
    EXPECT_EQ(scene.m_ScrEffect.m_sEffect, 0);
    if (lpDTCon) {
        EXPECT_EQ(lpDTCon->bVirBackBuffer, 0);
    }
    EXPECT_FALSE(orvtest::ReadHostFile("Report_Game.txt").find("does nothing") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothDisplays, ScreenEffectTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param ? "TextureDevice" : "BlitDisplay");
                         });

}  // namespace
