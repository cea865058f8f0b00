// One frame of each screen effect over a full 640 x 480 stage frame in 32
// bits, on both faces: the frame drawn as the stage leaves it, then the
// effect's pass (copy into its work surface, clear, transformed copy back).
// The effect stands at a value in the middle of its run, and frozen, so
// every frame draws the same. "cpu_ms" is the CPU time a frame of the
// effect alone takes, without the frame drawn before it; each kind is meant
// to stay within 1 ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/program_objects.h"
#include "gfx/dd.h"
#include "gfx/system_bitmaps.h"
#include "objects/chip_src.h"
#include "objects/hero.h"
#include "platform/presenter.h"
#include "project/database.h"
#include "project/db_media.h"
#include "project/system_ini.h"
#include "stage/screen_effects.h"
#include "stage/stage_setup.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The layer headless at 32 bits, the stage's two work surfaces, a frame of
// varied colours, a hero in the middle of the screen and a scene.
class EffectStage {
public:
    explicit EffectStage(bool d3d) {
        setenv("ORV_HEADLESS", "1", 0);
        plat::OpenFrameWindow("bench", kWidth, kHeight, false);
        m_ok = DDInit(d3d ? 1 : 0, 0, kWidth, kHeight, 32, 0, 1, 1, 60, 0, nullptr, nullptr, 0, 0) != 0;
        if (!m_ok) return;
        DDSetTransmit(255, 0, 255);
        DDSURFACEDATA* work = &g_SysBmp[kSysBmpWork];
        DDSURFACEDATA* twin = &g_SysBmp[kSysBmpWork + 1];
        m_ok = DDCreateSurface(work, kWidth, kHeight, 1, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0) &&
               DDCreateSurface(twin, kWidth, kHeight, 1, 1, DTMEMORYTYPE_VIDEO_RT, lpDTCon ? work : nullptr, 0) &&
               DDCreateSurface(&m_frame, kWidth, kHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0);
        if (!m_ok) return;
        if (lpDTCon) twin->lpMirrorSrc = work;
        g_SystemIni.DD_VideoStretch = 0;
        SelectChipSurfaces();
        for (int y = 0; y < kHeight; y += 8)
            for (int x = 0; x < kWidth; x += 8)
                DDFillRectColor(&m_frame, x, y, 8, 8,
                                0xFF000000u | (static_cast<uint32_t>(x * 7 + y * 13) * 2654435761u >> 8));
        g_Heroes.resize(1);
        cHero& hero = g_Heroes.At(0);
        hero.m_nScreenL = 304;
        hero.m_nScreenT = 224;
        hero.m_nSpriteW = hero.m_nSpriteH = 32;
        g_pGameScene = &scene;
    }
    ~EffectStage() {
        g_pGameScene = nullptr;
        DDReleaseSurface(&m_frame);
        DDReleaseSurface(&g_SysBmp[kSysBmpWork + 1]);
        DDReleaseSurface(&g_SysBmp[kSysBmpWork]);
        g_SysBmp[kSysBmpWork] = DDSURFACEDATA();
        g_SysBmp[kSysBmpWork + 1] = DDSURFACEDATA();
        DDRelease();
        plat::CloseFrameWindow();
        ResetProgramObjects();
    }
    bool Ok() const { return m_ok; }
    // Entry 1 of the list becomes the effect, started and moved to `value`.
    void Start(int kind, int p1, int p2, int p3, int p4, double value) {
        g_Database.m_vScrEffect.resize(2);
        cScrEffectData& r = g_Database.m_vScrEffect.At(1);
        r.m_nKind = kind;
        const int32_t params[] = {10, p1, p2, p3, p4};
        std::memcpy(r.m_nParam, params, sizeof params);
        InitScrEffectStates(g_ScrEffectProtos, g_ScrEffectProtosRev);
        scene.m_ScrEffect.Start(1, 0, 0);
        scene.m_ScrEffect.m_dValue = value;
        scene.m_ScrEffect.m_dShake = 3;
        scene.m_ScrEffect.m_nWorkA = kind == kScrFxMove ? 40 : 30;
        scene.m_ScrEffect.m_nWorkB = kind == kScrFxMove ? 20 : 0;
    }
    void DrawFrame() {
        DDSetVirBackBuffer(1);
        DDBlt(&g_BackBufferSD, 0, 0, kWidth, kHeight, &m_frame, 0, 0, DDBLT_OPAQUE);
    }

    cGameScene scene;

private:
    bool m_ok = false;
    DDSURFACEDATA m_frame;
};

void BM_ScreenEffect(benchmark::State& state, bool d3d, int kind, int p1, int p2, int p3, int p4, double value) {
    EffectStage stage(d3d);
    if (!stage.Ok()) {
        state.SkipWithError("the layer did not start");
        return;
    }
    stage.Start(kind, p1, p2, p3, p4, value);
    double cpu = 0;
    for (auto _ : state) {
        stage.DrawFrame();
        const double start = CpuMs();
        stage.scene.RunScreenEffect(1);
        cpu += CpuMs() - start;
    }
    DDSetVirBackBuffer(0);
    state.counters["cpu_ms"] = state.iterations() ? cpu / static_cast<double>(state.iterations()) : 0.0;
}

}  // namespace

#define SCREEN_EFFECT(name, ...)                                                                        \
    BENCHMARK_CAPTURE(BM_ScreenEffect, name##_D3D32, true, __VA_ARGS__)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_ScreenEffect, name##_DD32, false, __VA_ARGS__)->Unit(benchmark::kMillisecond)

// Kind, parameters 1 to 4, the value the frame is drawn at.
SCREEN_EFFECT(Move, kScrFxMove, 0, 0, 640, 0, 3.0);
SCREEN_EFFECT(ShakeX, kScrFxShakeH, 4, 4, 0, 0, 3.0);
SCREEN_EFFECT(ShakeY, kScrFxShakeV, 4, 4, 0, 0, 3.0);
SCREEN_EFFECT(SplitX, kScrFxSplitH, 0, 640, 15, 0, 200.0);
SCREEN_EFFECT(SplitY, kScrFxSplitV, 0, 480, 20, 0, 200.0);
SCREEN_EFFECT(WaveX, kScrFxWaveH, 0, 640, 4, 8, 60.0);
SCREEN_EFFECT(WaveY, kScrFxWaveV, 0, 480, 4, 10, 60.0);
SCREEN_EFFECT(Blink, kScrFxBlink, 10, 0, 0, 0, 3.0);
SCREEN_EFFECT(Rotate, kScrFxRotate, 0, 1440, 0, 0, 30.0);
SCREEN_EFFECT(Circle, kScrFxCircle, 640, 0, 8, 0, 200.0);
SCREEN_EFFECT(ZoomIn, kScrFxZoom, 640, 1280, 0, 0, 960.0);
SCREEN_EFFECT(ZoomOut, kScrFxZoom, 640, 0, 0, 0, 320.0);
SCREEN_EFFECT(Lens, kScrFxLens, 1500, 5, 0, 0, 300.0);
SCREEN_EFFECT(Mosaic1, kScrFxMosaic, 1, 60, 0, 0, 1.0);
SCREEN_EFFECT(Mosaic8, kScrFxMosaic, 1, 60, 0, 0, 8.0);
