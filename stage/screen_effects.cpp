// Screen effects: the finished stage frame, taken from the back buffer into
// a work surface, drawn back transformed (slid, shaken, split, waved,
// rotated, cut to a circle, zoomed, bent through a lens or turned into a
// mosaic), or the stage contents blinked away behind the backgrounds.
// Everything drawn after the effect (status bar, time counter, caption,
// tint) stays untouched.
#include "stage/screen_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numeric.h"
#include "gfx/dd_filter.h"
#include "gfx/dd_frame.h"
#include "gfx/dd_lens.h"
#include "gfx/dd_rotate.h"
#include "gfx/system_bitmaps.h"
#include "objects/chip_src.h"
#include "objects/hero.h"
#include "platform/raster_device.h"
#include "project/database.h"
#include "project/db_media.h"
#include "stage/stage_setup.h"

const ScrEffectFunc g_ScrEffectFuncs[kScrEffectKinds] = {
    &cGameScene::ScrEffectNone,   &cGameScene::ScrEffectMove,   &cGameScene::ScrEffectShakeX,
    &cGameScene::ScrEffectShakeY, &cGameScene::ScrEffectSplitX, &cGameScene::ScrEffectSplitY,
    &cGameScene::ScrEffectWaveX,  &cGameScene::ScrEffectWaveY,  &cGameScene::ScrEffectBlink,
    &cGameScene::ScrEffectRotate, &cGameScene::ScrEffectCircle, &cGameScene::ScrEffectZoom,
    &cGameScene::ScrEffectLens,   &cGameScene::ScrEffectMosaic,
};

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint32_t kUncovered = 16;  // the colour of an empty background

DDSURFACEDATA* Back() { return &g_BackBufferSD; }
DDSURFACEDATA* Work() { return &g_SysBmp[kSysBmpWork]; }
DDSURFACEDATA* WorkTwin() { return &g_SysBmp[kSysBmpWork + 1]; }

// A record that no start left (no screen-effect list) reads as all zeros.
const cScrEffectData& Record(const cScreenEffectState& s) {
    static const cScrEffectData none;
    return s.m_pRecord ? *s.m_pRecord : none;
}
int Param(const cScreenEffectState& s, int i) { return Record(s).m_nParam[i]; }

// Run times and band sizes below their range take its low end: they
// divide, or a band of 0 would draw nothing at all.
int RunTime(const cScreenEffectState& s) { return std::max(Param(s, 0), 1); }
int AtLeast(int v, int low) { return std::max(v, low); }

// The value as the blits take it.
int Value(const cScreenEffectState& s) { return TruncateToInt(s.m_dValue); }

// The screen centre of the hero; the screen's own without one.
void HeroCentre(int& x, int& y) {
    if (g_Heroes.empty()) {
        x = kW / 2;
        y = kH / 2;
        return;
    }
    const cHero& hero = g_Heroes.At(0);
    x = SaturateInt(int64_t{hero.m_nScreenL} + hero.m_nSpriteW / 2);
    y = SaturateInt(int64_t{hero.m_nScreenT} + hero.m_nSpriteH / 2);
}

// How far the screen reaches from a point on one axis of `size` dots.
int64_t Reach(int at, int size) { return at >= size / 2 ? int64_t{at} : int64_t{size} - at; }

// The common frame: the finished frame into `work`, then the back buffer
// cleared for the transformed copy.
void TakeFrame(DDSURFACEDATA* work, bool clear) {
    DDBlt(work, 0, 0, kW, kH, Back(), 0, 0, DDBLT_OPAQUE);
    if (clear) DDFillRect(Back(), 0, 0, kW, kH, kUncovered);
}

// The transformed copy is drawn opaque: the frame's own alpha is no mask.
class OpaqueDraw {
public:
    OpaqueDraw() { DDSetAlphaOp(plat::kTopDisable); }
    ~OpaqueDraw() { DDResetAlphaOp(); }
    OpaqueDraw(const OpaqueDraw&) = delete;
    OpaqueDraw& operator=(const OpaqueDraw&) = delete;
};

// The value's run from parameter 1 to parameter 2.
int AdvanceValue(cScreenEffectState& s) { return s.Advance(Param(s, 1), Param(s, 2), s.m_dStep); }
// The time's run, for the kinds whose value counts time.
int AdvanceTime(cScreenEffectState& s) { return s.Advance(0, Param(s, 0), s.m_dStep); }

}  // namespace

void cGameScene::RunScreenEffect(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    if (s.m_sEffect == 0) return;
    const int kind = g_Database.m_vScrEffect.At(s.m_sEffect).m_nKind;
    // A kind no handler knows ends at once instead of hiding the stage
    // drawing behind a redirection for good.
    const int ended = kind >= 0 && kind < kScrEffectKinds ? (this->*g_ScrEffectFuncs[kind])(frozen) : 1;
    if (!ended) return;
    s.m_sEffect = 0;
    DDSetVirBackBuffer(0);
}

int cGameScene::ScrEffectNone(int) {
    if (lpDTCon && lpDTCon->bVirBackBuffer) DDSetVirBackBuffer(0);
    return 0;
}

int cGameScene::ScrEffectMove(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    TakeFrame(Work(), true);
    {
        OpaqueDraw opaque;
        DDBlt(Back(), s.m_nWorkA, s.m_nWorkB, kW, kH, Work(), 0, 0, DDBLT_OPAQUE);
    }
    if (frozen) return 0;
    const double t = RunTime(s);
    const double x0 = Param(s, 1), y0 = Param(s, 2), x1 = Param(s, 3), y1 = Param(s, 4);
    s.m_nWorkA = TruncateToInt((x1 - x0) / t * s.m_dValue + x0);
    s.m_nWorkB = TruncateToInt(s.m_dValue * (y1 - y0) / t + y0);
    return AdvanceTime(s);
}

namespace {

// One frame of a shake's offset: it swings from 0 to +w, back through 0 to
// -w and back, `count` times over the run time, first to the right (down).
void SwingShake(cScreenEffectState& s) {
    const double w = Param(s, 1);
    const double c = static_cast<double>(int64_t{Param(s, 2)} * Param(s, 1) * 4) / (RunTime(s) * 6.0);
    if (s.m_nWorkA == 0) {
        s.m_dShake += c;
        if (s.m_dShake >= w) {
            s.m_dShake = w;
            s.m_nWorkA = 1;
        }
    } else {
        s.m_dShake -= c;
        if (s.m_dShake <= -w) {
            s.m_dShake = -w;
            s.m_nWorkA = 0;
        }
    }
}

}  // namespace

int cGameScene::ScrEffectShakeX(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    const double o = s.m_dShake;
    TakeFrame(Work(), false);
    // Only the strip the shifted frame leaves open is cleared.
    if (o > 0)
        DDFillRect(Back(), 0, 0, TruncateToInt(o + 1), kH, kUncovered);
    else if (o < 0)
        DDFillRect(Back(), TruncateToInt(o + kW), 0, TruncateToInt(1 - o), kH, kUncovered);
    {
        OpaqueDraw opaque;
        DDBlt(Back(), TruncateToInt(o), 0, kW, kH, Work(), 0, 0, DDBLT_OPAQUE);
    }
    if (frozen) return 0;
    SwingShake(s);
    return AdvanceTime(s);
}

int cGameScene::ScrEffectShakeY(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    TakeFrame(Work(), true);
    {
        OpaqueDraw opaque;
        DDBlt(Back(), 0, TruncateToInt(s.m_dShake), kW, kH, Work(), 0, 0, DDBLT_OPAQUE);
    }
    if (frozen) return 0;
    SwingShake(s);
    return AdvanceTime(s);
}

namespace {

// Alternate bands of the frame pushed apart by the value: `k` bands across
// `size` dots, rounded up so that k bands cover it.
int SplitFrame(cScreenEffectState& s, int frozen, int size, int axis) {
    const int k = AtLeast(Param(s, 3), 2);
    TakeFrame(Work(), true);
    {
        OpaqueDraw opaque;
        DDBltInterlace(Back(), 0, 0, kW, kH, static_cast<int>((int64_t{size} + k - 1) / k), Value(s), Work(), 0, 0, DDBLT_OPAQUE, axis);
    }
    if (frozen) return 0;
    return AdvanceValue(s);
}

int WaveFrame(cScreenEffectState& s, int frozen, int axis) {
    TakeFrame(Work(), true);
    {
        OpaqueDraw opaque;
        DDBltWave(Back(), 0, 0, kW, kH, Param(s, 3), s.m_dValue, s.m_nWorkA, AtLeast(Param(s, 4), 1), Work(), 0, 0,
                  DDBLT_OPAQUE, axis);
    }
    if (frozen) return 0;
    // The phase turns a degree a frame.
    s.m_nWorkA = s.m_nWorkA >= 0 && s.m_nWorkA < 359 ? s.m_nWorkA + 1 : 0;
    return AdvanceValue(s);
}

}  // namespace

int cGameScene::ScrEffectSplitX(int frozen) { return SplitFrame(m_ScrEffect, frozen, kH, DDAXIS_HORIZONTAL); }
int cGameScene::ScrEffectSplitY(int frozen) { return SplitFrame(m_ScrEffect, frozen, kW, DDAXIS_VERTICAL); }
int cGameScene::ScrEffectWaveX(int frozen) { return WaveFrame(m_ScrEffect, frozen, DDAXIS_HORIZONTAL); }
int cGameScene::ScrEffectWaveY(int frozen) { return WaveFrame(m_ScrEffect, frozen, DDAXIS_VERTICAL); }

int cGameScene::ScrEffectBlink(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    // Hidden: the backgrounds of both layers cover the stage contents.
    if (s.m_nWorkB == 0) {
        DrawBackgrounds(Back(), 0);
        DrawBackgrounds(Back(), 1);
    }
    if (s.m_nWorkA >= Param(s, 1)) {
        s.m_nWorkA = 0;
        s.m_nWorkB = s.m_nWorkB ? 0 : 1;
    }
    if (frozen) return 0;
    ++s.m_nWorkA;
    return AdvanceTime(s);
}

int cGameScene::ScrEffectRotate(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    TakeFrame(WorkTwin(), true);
    {
        OpaqueDraw opaque;
        // Whole turns change nothing; the angle stays small for the blit.
        DDBltRotate(Back(), kW / 2, kH / 2, kW, kH, kW / 2, kH / 2, Value(s) % 360, WorkTwin(), 0, 0, DDBLT_OPAQUE);
    }
    if (frozen) return 0;
    return AdvanceValue(s);
}

int cGameScene::ScrEffectCircle(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    int x, y;
    HeroCentre(x, y);
    TakeFrame(Work(), true);
    {
        OpaqueDraw opaque;
        DDBltCircle(Back(), x, y, SaturateInt(Reach(x, kW)), SaturateInt(Reach(y, kH)), Value(s),
                    AtLeast(Param(s, 3), 1), Work(), x, y, DDBLT_OPAQUE);
    }
    if (frozen) return 0;
    return AdvanceValue(s);
}

int cGameScene::ScrEffectZoom(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    DDSURFACEDATA* work = ChipWorkSurface();
    const double scale = s.m_dValue * 0.0015625;  // the width shown over 640
    const bool zoomIn = scale >= 1;
    TakeFrame(work, !zoomIn);
    {
        OpaqueDraw opaque;
        if (zoomIn) {
            // The part of the frame around the hero, kept inside the frame.
            int x, y;
            HeroCentre(x, y);
            const double sw = kW / scale, sh = kH / scale;
            auto origin = [](int centre, double side, int size) {
                int at = TruncateToInt(centre - side * 0.5);
                if (int64_t{at} + TruncateToInt(side) >= size) at = TruncateToInt(size - side);
                return std::max(at, 0);
            };
            DDStretchBlt(Back(), 0, 0, kW, kH, work, origin(x, sw, kW), origin(y, sh, kH), TruncateToInt(sw),
                         TruncateToInt(sh), DDBLT_KEYED);
        } else if (scale > 0) {
            const int w = TruncateToInt(kW * scale), h = TruncateToInt(kH * scale);
            if (w > 0 && h > 0)
                DDStretchBlt(Back(), TruncateToInt((kW - kW * scale) * 0.5), TruncateToInt((kH - kH * scale) * 0.5),
                             w, h, work, 0, 0, kW, kH, DDBLT_KEYED);
        }
    }
    if (frozen) return 0;
    return AdvanceValue(s);
}

int cGameScene::ScrEffectLens(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    int x, y;
    HeroCentre(x, y);
    x = SaturateInt(int64_t{x} + Param(s, 3));
    y = SaturateInt(int64_t{y} + Param(s, 4));
    const int64_t reach = static_cast<int64_t>(std::sqrt(2.0) * static_cast<double>(std::max(Reach(x, kW), Reach(y, kH))));
    const int radius = SaturateInt(reach);
    // Clear where the lens reads beyond the copied frame; the fill keeps to
    // the surface.
    const int side = SaturateInt(std::min<int64_t>((g_nBpp == 16 ? 4 : 2) * reach, 1 << 20));
    DDFillRect(WorkTwin(), 0, 0, side, side, 0);
    TakeFrame(WorkTwin(), true);
    {
        OpaqueDraw opaque;
        DDBltLens(Back(), x, y, radius, Value(s), WorkTwin(), x, y, 0, 0, nullptr);
    }
    if (frozen) return 0;
    return AdvanceValue(s);
}

int cGameScene::ScrEffectMosaic(int frozen) {
    cScreenEffectState& s = m_ScrEffect;
    TakeFrame(WorkTwin(), true);
    {
        OpaqueDraw opaque;
        // The value may pass an end of 1 on its last frames: a block is
        // never smaller than a dot.
        DDBltMosaic(Back(), 0, 0, kW, kH, AtLeast(Value(s), 1), WorkTwin(), 0, 0, 0, nullptr);
    }
    if (frozen) return 0;
    return AdvanceValue(s);
}
