// Movement of a game object by one sub-step: the clamps into the view, the
// stage and the map, steps under the stage's speed limit, gravity,
// friction, impact speeds, the range tests and the block test. Every
// formula keeps its order of operations in double precision: recorded
// plays replay only when each sub-step comes out bit for bit the same.
#include <cmath>
#include <cstdint>

#include "core/report_log.h"
#include "objects/game_obj.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

// Margins of the out-of-range rules are blocks of 32 dots; stored values
// can be any int, so the product is taken wide.
double Blocks(int32_t n) { return static_cast<double>(int64_t{32} * n); }

// The start speed that, losing 1/n a sub-step, covers 16 x |p| dots.
double StartSpeed(double p, double n) {
    // With a loss of 1/n a sub-step, a start speed v covers about v + 2nv² dots, which is 16p when
    // v = (√(1 + 128np) − 1) / 2n. For example, p = 1 and n = 1 give (√129 − 1) / 2 ≈ 5.18.
    if (p > 0) return (std::sqrt(1 + 128 * n * p) - 1) / (2 * n);
    // A negative p reuses the positive formula on −p, so the root stays real, and the result takes
    // the sign back.
    if (p < 0) return -(std::sqrt(1 - 128 * n * p) - 1) / (2 * n);
    return 0;
}

}  // namespace

// Divides by the sub-step count first and then scales by 1/60, in that order. For example, v = 240
// with 4 sub-steps gives 60 × (1/60) = 1.
double PerSubStep(double v) { return v / g_Stage.m_dSubSteps * (1.0 / 60.0); }

// The hit box is rebuilt from the position as the body clamp left it, so both agree on where the
// object stands.
int cGameObj::ClampPosX(int mode) {
    const int code = ClampBodyX(mode);
    UpdateHitboxX();
    return code;
}

int cGameObj::ClampPosY(int mode) {
    const int code = ClampBodyY(mode);
    UpdateHitboxY();
    return code;
}

// Mode 0 holds the body inside the scroll limits. Mode 1 holds it inside the base limits and
// reports 1 past the scroll limits. Mode 2 holds it only inside the map, with code 3, and reports
// 2 past the base limits or 1 past the scroll limits. Any other mode moves nothing, but the edge
// and tiles are still refreshed.
int cGameObj::ClampBodyX(int mode) {
    const cScrollAxis& a = g_pGameScene->m_ScrollX;
    const int32_t w = m_nWidth;
    auto right = [&] { return m_dX + w - 1; };
    int code = 0;
    switch (mode) {
    case 0:
        // For example, with limits 0 and 640 and w = 32, m_dX = 620 gives a right edge of 651, so
        // m_dX becomes 608 and the right edge 639.
        if (m_dX < a.m_nLow)
            m_dX = a.m_nLow;
        else if (right() >= a.m_nHigh)
            m_dX = a.m_nHigh - w;
        break;
    case 1:
        if (m_dX < a.m_nBaseLow)
            m_dX = a.m_nBaseLow;
        else if (right() >= a.m_nBaseHigh)
            m_dX = a.m_nBaseHigh - w;
        else if (m_dX < a.m_nLow || right() >= a.m_nHigh)
            code = 1;
        break;
    case 2:
        // Inside its scroll limits a body is inside the map: code 0.
        if (a.HoldsInside(m_dX, right())) break;
        if (m_dX < 0)
            m_dX = 0, code = 3;
        else if (right() >= a.m_nRange)
            m_dX = a.m_nRange - w, code = 3;
        else if (m_dX < a.m_nBaseLow || right() >= a.m_nBaseHigh)
            code = 2;
        else if (m_dX < a.m_nLow || right() >= a.m_nHigh)
            code = 1;
        break;
    default:
        break;
    }
    // The far edge and tile columns are recomputed after any hold; a shift by 5 gives 32-dot
    // tiles, so dot 70 lies in tile 2.
    m_dRight = m_dX + w - 1;
    m_nTileL = TruncDot(m_dX) >> 5;
    m_nTileR = TruncDot(m_dRight) >> 5;
    return code;
}

int cGameObj::ClampBodyY(int mode) {
    const cScrollAxis& a = g_pGameScene->m_ScrollY;
    const int32_t h = m_nHeight;
    // An object as tall as the margin may stand out of the map at the top
    // or the bottom.
    const bool tall = h >= a.m_nMargin * 32;
    auto bottom = [&] { return m_dY + h - 1; };
    int code = 0;
    switch (mode) {
    case 0:
        if (m_dY < a.m_nLow)
            m_dY = a.m_nLow;
        else if (bottom() >= a.m_nHigh)
            m_dY = a.m_nHigh - h;
        break;
    case 1:
        if (m_dY < a.m_nBaseLow)
            m_dY = a.m_nBaseLow;
        else if (bottom() >= a.m_nBaseHigh)
            m_dY = a.m_nBaseHigh - h;
        else if (m_dY < a.m_nLow)
            code = 1;
        else if (bottom() >= a.m_nHigh)
            code = 4;
        break;
    case 2:
        if (a.HoldsInside(m_dY, bottom())) break;
        // A tall body out of the map is left where it is and keeps code 0.
        if (m_dY < 0) {
            if (!tall) m_dY = 0, code = 3;
        } else if (bottom() >= a.m_nRange) {
            if (!tall) m_dY = a.m_nRange - h, code = 6;
        } else if (m_dY < a.m_nBaseLow) {
            code = 2;
        } else if (bottom() >= a.m_nBaseHigh) {
            code = 5;
        } else if (m_dY < a.m_nLow) {
            code = 1;
        } else if (bottom() >= a.m_nHigh) {
            code = 4;
        }
        break;
    default:
        break;
    }
    m_dBottom = m_dY + h - 1;
    m_nTileT = TruncDot(m_dY) >> 5;
    m_nTileB = TruncDot(m_dBottom) >> 5;
    return code;
}

// A symmetric cap of ±m_dStepLimit. A NaN fails both tests and comes back unchanged.
double cGameObj::LimitStep(double v) {
    const double limit = g_Stage.m_dStepLimit;
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v;
}

int cGameObj::StepX(int mode) {
    const int code = StepBodyX(mode);
    UpdateHitboxX();
    return code;
}

int cGameObj::StepY(int mode) {
    const int code = StepBodyY(mode);
    UpdateHitboxY();
    return code;
}

int cGameObj::StepBodyX(int mode) {
    // The capped value is stored back, so the speed itself stays within the limit for later
    // sub-steps.
    m_dSpeedX = LimitStep(m_dSpeedX);
    m_dX += m_dSpeedX;
    return ClampBodyX(mode);
}

int cGameObj::StepBodyY(int mode) {
    m_dSpeedY = LimitStep(m_dSpeedY);
    m_dY += m_dSpeedY;
    return ClampBodyY(mode);
}

void cGameObj::AddGravity() {
    // Only grounded objects gather gravity; the step limit is applied later, when StepBodyY moves
    // them.
    if (!m_bFly) m_dSpeedY += g_Stage.m_dGravityStep;
}

// Friction pulls v toward 0 without crossing it: v = 0.3 with friction 0.5 ends at 0. When enabled
// is 0, v is left as it is.
void cGameObj::ApplyFriction(double& v, int enabled) {
    if (!enabled) return;
    if (v > 0) {
        v -= m_dFriction;
        if (v < 0) v = 0;
    } else if (v < 0) {
        v += m_dFriction;
        if (v > 0) v = 0;
    }
}

void cGameObj::CalcImpactSpeed(double& outX, double& outY, int power, double dx, double dy, double* extra) {
    // A power of 0 leaves both outputs, and *extra, untouched.
    if (power == 0) return;
    if (g_SystemData.m_nValue[kSysSwitch897] == 0 && extra) *extra = 0;
    // The power is shared by each axis's share of |dx| + |dy|. For example, dx = 3, dy = −1 and
    // power 8 give px = 6 and py = −2, each turned into a start speed.
    const double s = std::fabs(dx) + std::fabs(dy);
    if (s == 0) {
        outX = outY = 0;
        return;
    }
    const double px = power * dx / s;
    const double py = power * dy / s;
    const double n = g_Stage.m_dSubSteps;
    outX = StartSpeed(px, n);
    outY = StartSpeed(py, n);
}

bool cGameObj::IsOnScreen() const {
    return IsOnScreenAt(g_pGameScene->m_ScrollX.m_dPos, g_pGameScene->m_ScrollY.m_dPos);
}

bool cGameObj::IsInView(int ignoreX, int ignoreY) const {
    return IsInViewAt(g_pGameScene->m_ScrollX.m_dPos, g_pGameScene->m_ScrollY.m_dPos, ignoreX, ignoreY);
}

// The low edges are inclusive and the high edges exclusive, either against the whole map or
// against the base limits.
bool cGameObj::IsInStage(int wholeMap) const {
    const cScrollAxis& ax = g_pGameScene->m_ScrollX;
    const cScrollAxis& ay = g_pGameScene->m_ScrollY;
    if (wholeMap) return m_dX >= 0 && m_dRight < ax.m_nRange && m_dY >= 0 && m_dBottom < ay.m_nRange;
    return m_dX >= ax.m_nBaseLow && m_dRight < ax.m_nBaseHigh && m_dY >= ay.m_nBaseLow && m_dBottom < ay.m_nBaseHigh;
}

bool cGameObj::IsOutOfRange(const cOutRange& range) const {
    // An object in view is never out of range, whatever the sides say.
    if (m_bInView) return false;
    const cScrollAxis& ax = g_pGameScene->m_ScrollX;
    const cScrollAxis& ay = g_pGameScene->m_ScrollY;
    const double camX = ax.m_dPos;
    const double camY = ay.m_dPos;
    const int32_t* on = range.m_bSide;
    const int32_t* margin = range.m_nMargin;
    // With a margin of 2 and camX = 100, the bound is TruncDot(100 − 64) = 36, so a right edge at
    // or left of 36 is out.
    if (on[cOutRange::kLeft] && m_dRight <= TruncDot(camX - Blocks(margin[cOutRange::kLeft]))) return true;
    if (on[cOutRange::kRight] && m_dX >= TruncDot(camX + Blocks(margin[cOutRange::kRight]) + 640)) return true;
    if (on[cOutRange::kBottom] && m_dY >= TruncDot(camY + Blocks(margin[cOutRange::kBottom]) + 480)) return true;
    if (on[cOutRange::kTop] && m_dBottom <= TruncDot(camY - Blocks(margin[cOutRange::kTop]))) return true;
    // Touching any map edge counts as out even when no side is enabled.
    return m_dX <= 0 || m_dRight >= ax.m_nRange - 1 || m_dY <= 0 || m_dBottom >= ay.m_nRange - 1;
}

bool cGameObj::HitsBlock() {
    cGameScene& scene = *g_pGameScene;
    // The hit kind is looked up once, for the cell that CornerToMapIndex derives from the tile
    // span and faction; any nonzero kind counts as a block.
    return scene.CellHitKind(scene.CornerToMapIndex(m_nTileL, m_nTileT, m_nTileR, m_nTileB, m_nFaction), m_nFaction) !=
           0;
}

// The argument is ignored.
bool cGameObj::HitsBlockAt(int) { return HitsBlock(); }

// When e is set and both insets are 0, the span is the whole body. Otherwise a nonzero c or d
// extends that end outward, and a zero collapses it to the middle. For example, a = 100 and b = 33
// give half = 16: with e set, [100, 132]; with c = 5 and d = 0, [95, 116].
void cGameObj::CalcJudgeSpan(int a, int b, int c, int d, int e, int& low, int& high) {
    const int half = b / 2;
    if (e && c == 0 && d == 0) {
        low = a;
        high = a + 2 * half;
        return;
    }
    low = c != 0 ? a - c : a + half;
    high = d != 0 ? a + 2 * half + d : a + half;
}

bool cGameObj::JudgeSpan(int a, int b, int tl, int th, int t, int c, int d, int e, int bottomCheck,
                         const cGameObj* target) const {
    int low = 0, high = 0;
    CalcJudgeSpan(a, b, c, d, e, low, high);
    // Only objects of kind 1 write the log.
    if (m_nKind == 1 && DebugLogOn())
        WriteDebugLog("Addr = %u\nnJudgeLeft(Up) = %d, nJudgeRight(Down) = %d\nnTargetBltLeft(Up) = %d, "
                      "nTargetBltRight(Down) = %d, nTargetTrueToX(Y) = %d\nnLenghLeft(Up) = %d, nLenghRight(Down) = %d",
                      static_cast<unsigned>(m_nId), low, high, tl, th, t, c, d);
    // A target whose body reaches the bottom of its sprite is not inset at
    // its far end, unless the project predates that rule.
    if (g_SystemData.m_nValue[kSysSwitch733] == 0 && bottomCheck && target &&
        TruncDot(target->m_dBottom - target->m_dY) + t + 1 >= target->m_nSpriteH)
        return low <= th && tl + t <= high;
    // The target span is inset by t at both ends. For example, low = 95, high = 116, tl = 110, th
    // = 150 and t = 4 give 95 ≤ 146 and 114 ≤ 116, so it is true.
    return low <= th - t && tl + t <= high;
}
