// The shot and summon commands and the six formations that lay out each
// volley: where every object of it stands and how fast it flies, taken
// from the shooter's (or a chosen chara's) screen rectangle and the
// camera. Each object is made by SpawnObject, by the kind of the command.
//
// Positions are truncated exactly where the stored games' placements were:
// pictures and replays depend on every dot.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>

#include "core/containers.h"
#include "core/numeric.h"
#include "core/report_log.h"
#include "core/timing.h"
#include "flow/flow_run.h"
#include "objects/chara.h"
#include "objects/movement.h"
#include "objects/shot.h"
#include "project/common_palette.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

// Radians to degrees in the aiming.
constexpr double kRadToDegAim = 57.29577951308232;

// The editor gives a lightning formation 1 to 50 columns; a file holding
// more would lay out rows beyond any memory.
constexpr int kMaxColumns = 50;
// Shots in play at once. Far past what any stage can play at its speed,
// this bounds what one command of the largest volleys and formations
// could pile up (some 800,000 objects a firing).
constexpr size_t kMaxShots = 16384;

int Trunc(double v) { return TruncateToInt(v); }

// The camera, whole and truncated.
struct View {
    double camX, camY;
    int tX, tY;
};
View CurrentView() {
    const double x = g_pGameScene->m_ScrollX.m_dPos, y = g_pGameScene->m_ScrollY.m_dPos;
    return {x, y, Trunc(x), Trunc(y)};
}

// A chara's screen rectangle and sprite size.
struct Rect {
    int L, T, R, B, SW, SH;
};
Rect RectOf(const cChara& c) {
    return {c.m_nScreenL, c.m_nScreenT, c.m_nScreenR, c.m_nScreenB, c.m_nSpriteW, c.m_nSpriteH};
}

bool IsHeroChara(const cChara* chara) {
    for (const cHero& hero : g_Heroes)
        if (&hero == chara) return true;
    return false;
}

// A row of a volley: its first object, the step to the next, its velocity.
struct Layout {
    int x0, y0;
    int stepX, stepY;
    double vX, vY;
};
Layout LayoutOf(const SPAWNSLOT& s) { return {s.X, s.Y, s.stepX, s.stepY, s.vX, s.vY}; }

// The points just outside the shooter diagonally, shared by the straight A
// row and the spread.
struct Diagonals {
    int xl, xr, yu, yd;
};
Diagonals DiagonalPoints(const Rect& r, const View& v, int sw, int sh) {
    const double k = kInvSqrt2;
    const int cx = r.SW / 2 + v.tX + r.L;
    const int cy = v.tY + r.T + r.SH / 2;
    return {Trunc(cx + k * (1 - r.SW / 2 - sw / 2) - sw / 2),
            Trunc(cx + k * (r.R + sw / 2 - r.SW / 2 - r.L + 1) - sw / 2),
            Trunc(cy - k * (r.SH / 2 + sh / 2) - sh / 2),
            Trunc(cy + k * (r.B + sh / 2 - r.T - r.SH / 2 + 1) - sh / 2)};
}

// The velocity of a code's straight way; false for a code without one.
bool CodeVelocity(int code, double speed, double& vx, double& vy) {
    const double d = kInvSqrt2 * speed;
    switch (code) {
    case kShotDirLeft: vx = -speed, vy = 0; return true;
    case kShotDirRight: vx = speed, vy = 0; return true;
    case kShotDirUp: vx = 0, vy = -speed; return true;
    case kShotDirDown: vx = 0, vy = speed; return true;
    case kShotDirUpLeft: vx = -d, vy = -d; return true;
    case kShotDirDownLeft: vx = -d, vy = d; return true;
    case kShotDirUpRight: vx = d, vy = -d; return true;
    case kShotDirDownRight: vx = d, vy = d; return true;
    default: return false;
    }
}

// The straight A row across the direction, beside the shooter.
Layout StraightA(const Rect& r, const View& v, const SPAWNSLOT& s, int n, int g) {
    Layout l = LayoutOf(s);
    const int sw = s.objW, sh = s.objH;
    const double k = kInvSqrt2;
    const int cx = r.SW / 2 + v.tX + r.L;
    const int cy = v.tY + r.T + r.SH / 2;
    const int across = (n - 1) * g * 8;
    const Diagonals d = DiagonalPoints(r, v, sw, sh);
    const int dx = Trunc(k * (n - 1) * (g * 8 + sw / 2));
    const int dy = Trunc(k * (n - 1) * (sh / 2 + g * 8));
    const int stepX = Trunc(k * (g * 16 + sw)), stepY = Trunc(k * (g * 16 + sh));
    switch (s.dir) {
    case kShotDirLeft:
    case kShotDirRight:
        l.x0 = s.dir == kShotDirLeft ? Trunc(r.L + v.camX + 1 - sw) : Trunc(v.camX + r.R + 1);
        l.y0 = cy - across - n * (sh / 2);
        l.stepX = 0, l.stepY = g * 16 + sh;
        break;
    case kShotDirUp:
    case kShotDirDown:
        l.x0 = cx - across - n * (sw / 2);
        l.y0 = s.dir == kShotDirUp ? v.tY + r.T - sh : v.tY + r.B + 1;
        l.stepX = g * 16 + sw, l.stepY = 0;
        break;
    case kShotDirUpLeft: l.x0 = d.xl - dx, l.y0 = d.yu + dy, l.stepX = stepX, l.stepY = -stepY; break;
    case kShotDirDownLeft: l.x0 = d.xl - dx, l.y0 = d.yd - dy, l.stepX = stepX, l.stepY = stepY; break;
    case kShotDirUpRight: l.x0 = d.xr - dx, l.y0 = d.yu - dy, l.stepX = stepX, l.stepY = stepY; break;
    case kShotDirDownRight: l.x0 = d.xr - dx, l.y0 = d.yd + dy, l.stepX = stepX, l.stepY = -stepY; break;
    default: break;
    }
    CodeVelocity(s.dir, s.speed, l.vX, l.vY);
    l.x0 += s.offX;
    l.y0 += s.offY;
    return l;
}

// The row turned to angle c around the shooter's centre (offsets not yet
// added).
void Rotated(const Rect& r, const View& v, int sw, int sh, double c, int& x0, int& y0) {
    const double k = kInvSqrt2;
    const double t = k * (r.R - r.L - r.SW / 2 + sw / 2 + 1);
    const double q = k * (r.B - r.T - r.SH / 2 + sh / 2 + 1);
    const double theta = (c + 225) * kDegToRadCmd;
    x0 = Trunc(r.L + r.SW / 2 + v.camX + q * std::sin(theta) + t * std::cos(theta) - sw / 2);
    y0 = Trunc(r.T + r.SH / 2 + v.camY + t * std::sin(theta) - q * std::cos(theta) - sh / 2);
}

// n objects from the row's first one, the step added after each.
void SpawnRow(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s, const Layout& l,
              int n) {
    s.rowX = l.x0, s.rowY = l.y0;
    s.stepX = l.stepX, s.stepY = l.stepY;
    s.vX = l.vX, s.vY = l.vY;
    s.X = l.x0, s.Y = l.y0;
    for (int i = 0; i < n; ++i) {
        SpawnObject(shots, s, shooter, run, p);
        s.X += l.stepX;
        s.Y += l.stepY;
    }
}

// n objects at (x0, y0), flying at angles first, first + step, ...
void SpawnFan(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s, int x0, int y0,
              double first, double step, int n) {
    for (int i = 0; i < n; ++i) {
        s.X = x0, s.Y = y0;
        VelocityAt(first + i * step, s.speed, s.vX, s.vY);
        SpawnObject(shots, s, shooter, run, p);
    }
}

// The chara a lightning or an encircling volley is laid out around: the
// one in the shooter's formation target slot, the hero or the shooter;
// null for an empty slot or another choice.
cChara* ChosenChara(cChara& shooter, const cEdShot& p) {
    switch (p.m_cFormCentre) {
    case 0: return shooter.m_Targets.At(p.m_cAimSlot);
    case 1: return g_Heroes.empty() ? nullptr : &g_Heroes[0];
    case 2: return &shooter;
    default: return nullptr;
    }
}

// What every formation reads first: the objects of the volley (none for a
// count below 1), the screen rectangle it is laid out around, the camera,
// the spacing and the size of one object.
struct Volley {
    int n;
    Rect r;
    View v;
    int g;
    int sw, sh;
};
Volley VolleyOf(const cChara& around, const cEdShot& p, const SPAWNSLOT& s) {
    return {p.m_cCount, RectOf(around), CurrentView(), p.m_sFormParam[0], s.objW, s.objH};
}

void RunFormation(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    const int form = p.m_cFormation;
    if (form >= 0 && form < kShotForms) g_ShotFormFuncs[form](shots, shooter, run, p, s);
}

// The definition a summon names; null past its palette.
template <class T>
T* SummonDef(cVector<T>& stagePalette, cVector<T>& commonPalette, const cEdShot& p) {
    cVector<T>& palette = p.m_cSummonPalette ? stagePalette : commonPalette;
    const int i = p.m_sSummonIndex;
    if (i < 0 || i >= palette.Size()) return nullptr;
    return &palette[static_cast<size_t>(i)];
}

// The one formation of a summon command, objects of w x h.
void Summon(cChara& summoner, cCmdRun& run, cEdShot& p, int w, int h) {
    SPAWNSLOT s;
    s.objW = w, s.objH = h;
    s.dir = summoner.ResolveMoveDir(p.m_cDirCode, 0, 1, 1);
    s.speed = 1.0;
    summoner.UpdateScreenRect();
    s.offX = TruncateToInt(p.GetOffsetX(0, summoner.m_bRight));
    s.offY = TruncateToInt(p.GetOffsetY(0, summoner.m_bRight));
    RunFormation(g_pGameScene->m_lShots, summoner, run, p, s);
}

}  // namespace

const ShotFormFunc g_ShotFormFuncs[kShotForms] = {FormStraightA, FormStraightB, FormSpread,
                                                  FormLightning, FormExplosion, FormEncircle};

// ---------------------------------------------------------------------------
// Aiming

int CalcAimAngle(int x, int y, cChara& shooter, cEdShot& p, SPAWNSLOT& s) {
    cChara* chara = shooter.m_Targets.At(p.m_cAimSlot);
    if (!chara) return DirAngle(shooter.m_bRight ? kShotDirRight : kShotDirLeft);
    const View v = CurrentView();
    const cGameScene& scene = *g_pGameScene;
    const bool scrolls = scene.m_ScrollX.AutoScrolls() || scene.m_ScrollY.AutoScrolls();
    if (!scrolls || p.m_cFollowScroll || !chara->m_bFollowScroll) {
        const double dx = v.tX + chara->m_nSpriteW / 2 + chara->m_nScreenL - x;
        const double dy = v.tY + chara->m_nSpriteH / 2 + chara->m_nScreenT - y;
        return Trunc(std::atan2(dy, dx) * kRadToDegAim + 180 + 0.5);
    }
    // The chara moves with the view and the shot does not: aimed where it
    // will meet the chara, at the speed that takes.
    const double n = g_Stage.m_dSubSteps;
    const double speed = (p.m_sSpeed + static_cast<double>(p.m_sSpeedInc) * s.spawnIndex) * 0.1 / n;
    double vx = 0, vy = 0;
    int dir = 0;
    CalcStepToward(vx, vy, dir, chara, x - v.tX, y - v.tY, chara->ScreenCenterX(), chara->ScreenCenterY(), speed, 0,
                   1, 0);
    s.speed = std::sqrt(vx * vx + vy * vy) * n;
    return Trunc(std::atan2(vy, vx) * kRadToDegAim + 180);
}

// ---------------------------------------------------------------------------
// Formations

void FormStraightA(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    const auto [n, r, v, g, sw, sh] = VolleyOf(shooter, p, s);
    if (n < 1) return;
    Layout l;
    if ((s.angle != 0 || p.m_cAimed) && !p.m_cPlaceByAngle) {
        l = StraightA(r, v, s, n, g);
        const int base = p.m_cAimed ? CalcAimAngle(l.x0 + sw / 2, l.y0 + sh / 2, shooter, p, s) : DirAngle(s.dir);
        VelocityAt(static_cast<double>(base) + s.angle, s.speed, l.vX, l.vY);
    } else if (s.angle != 0 || p.m_cAimed) {
        // The row turns with its angle around the shooter.
        l = LayoutOf(s);
        const int ox = s.offX, oy = s.offY;
        int64_t c = int64_t{s.angle} +
                    (p.m_cAimed ? CalcAimAngle(v.tX + r.SW / 2 + ox + r.L, v.tY + r.SH / 2 + oy + r.T, shooter, p, s)
                                : DirAngle(s.dir));
        Rotated(r, v, sw, sh, static_cast<double>(c), l.x0, l.y0);
        if (p.m_cAimed) c = int64_t{CalcAimAngle(ox + sw / 2 + l.x0, oy + sh / 2 + l.y0, shooter, p, s)} + s.angle;
        const double rad = static_cast<double>(c) * kDegToRadCmd;
        const double S = std::sin(rad), C = std::cos(rad);
        const int h = g * 8, g0 = g * 16;
        if ((S >= 0) == (C >= 0)) {
            l.x0 = Trunc(l.x0 - S * (h + sw / 2) * (n - 1));
            l.y0 = Trunc(l.y0 + C * (h + sh / 2) * (n - 1));
            l.stepX = Trunc(S * (g0 + sw));
            l.stepY = Trunc(-C * (g0 + sh));
        } else {
            l.x0 = Trunc(l.x0 + S * (h + sw / 2) * (n - 1));
            l.y0 = Trunc(l.y0 - C * (h + sh / 2) * (n - 1));
            l.stepX = Trunc(-S * (g0 + sw));
            l.stepY = Trunc(C * (g0 + sh));
        }
        l.x0 += ox;
        l.y0 += oy;
        VelocityAt(static_cast<double>(c), s.speed, l.vX, l.vY);
    } else {
        l = StraightA(r, v, s, n, g);
    }
    SpawnRow(shots, shooter, run, p, s, l, n);
}

void FormStraightB(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    const auto [n, r, v, g, sw, sh] = VolleyOf(shooter, p, s);
    if (n < 1) return;
    Layout l = LayoutOf(s);
    const int leftX = Trunc(r.L + v.camX + 1 - sw), rightX = Trunc(v.camX + r.R + 1);
    switch (s.dir) {
    case kShotDirRight:
    case kShotDirUpRight:
    case kShotDirDownRight: l.x0 = rightX; break;
    case kShotDirLeft:
    case kShotDirUpLeft:
    case kShotDirDownLeft: l.x0 = leftX; break;
    case kShotDirUp:
    case kShotDirDown: l.x0 = shooter.m_bRight ? rightX : leftX; break;
    default: break;
    }
    // A column standing on the shooter's feet, growing upwards.
    l.y0 = v.tY + r.B - sh + 1;
    l.stepX = 0;
    l.stepY = -(g * 16 + sh);
    CodeVelocity(s.dir, s.speed, l.vX, l.vY);
    l.x0 += s.offX;
    l.y0 += s.offY;
    if (s.angle != 0 || p.m_cAimed) {
        const int base = p.m_cAimed ? CalcAimAngle(l.x0 + sw / 2, l.y0 + sh / 2, shooter, p, s) : DirAngle(s.dir);
        VelocityAt(static_cast<double>(base) + s.angle, s.speed, l.vX, l.vY);
    }
    SpawnRow(shots, shooter, run, p, s, l, n);
}

void FormSpread(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    const auto [n, r, v, g, sw, sh] = VolleyOf(shooter, p, s);
    if (n < 1) return;
    int x0 = s.X, y0 = s.Y;
    const int acrossX = v.tX + r.SW / 2 + r.L - sw / 2, acrossY = v.tY + r.SH / 2 + r.T - sh / 2;
    const Diagonals d = DiagonalPoints(r, v, sw, sh);
    switch (s.dir) {
    case kShotDirLeft: x0 = v.tX + r.L - sw + 1, y0 = acrossY; break;
    case kShotDirRight: x0 = v.tX + r.R + 1, y0 = acrossY; break;
    case kShotDirUp: x0 = acrossX, y0 = v.tY + r.T - sh; break;
    case kShotDirDown: x0 = acrossX, y0 = v.tY + r.B + 1; break;
    case kShotDirUpLeft: x0 = d.xl, y0 = d.yu; break;
    case kShotDirDownLeft: x0 = d.xl, y0 = d.yd; break;
    case kShotDirUpRight: x0 = d.xr, y0 = d.yu; break;
    case kShotDirDownRight: x0 = d.xr, y0 = d.yd; break;
    default: break;
    }
    x0 += s.offX;
    y0 += s.offY;
    if ((s.angle != 0 || p.m_cAimed) && p.m_cPlaceByAngle) {
        const int base = p.m_cAimed ? CalcAimAngle(v.tX + r.SW / 2 + s.offX + r.L, v.tY + r.SH / 2 + s.offY + r.T,
                                                   shooter, p, s)
                                    : DirAngle(s.dir);
        Rotated(r, v, sw, sh, static_cast<double>(base) + s.angle, x0, y0);
        x0 += s.offX;
        y0 += s.offY;
    }
    const int c = p.m_cAimed ? CalcAimAngle(x0 + sw / 2, y0 + sh / 2, shooter, p, s) : DirAngle(s.dir);
    // The fan is centred on the direction: n odd puts the middle object on
    // it, n even straddles it.
    const double half = n % 2 ? n / 2 : n / 2 - 0.5;
    SpawnFan(shots, shooter, run, p, s, x0, y0, static_cast<double>(c) + s.angle - g * half, g, n);
}

void FormLightning(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    cChara* chosen = ChosenChara(shooter, p);
    if (!chosen) return;
    const auto [n, c, v, g, sw, sh] = VolleyOf(*chosen, p, s);
    if (n < 1) return;
    const double k = kInvSqrt2;
    const int columns = std::min<int>(p.m_sFormParam[1], kMaxColumns), spacing = p.m_sFormParam[2];
    const int c16 = spacing * 16;
    const int e = ((columns - 1) / 2) * c16;
    // An even count of columns straddles the chara's centre.
    const int f = columns % 2 ? e : e + spacing * 8;
    const int gap = IsSwitchOn(kSysSwitch555) ? 0 : g * 16;
    const int kf = Trunc(k * f);

    Layout row = LayoutOf(s);
    int colX = s.colStepX, colY = s.colStepY;
    const int cxp = c.L + c.SW / 2, cyp = c.T + c.SH / 2;
    const int midX = v.tX + c.SW / 2 + c.L - sw / 2, midY = v.tY + c.SH / 2 + c.T - sh / 2;
    switch (s.dir) {
    case kShotDirLeft:
    case kShotDirRight:
        row.x0 = s.dir == kShotDirLeft ? Trunc(v.camX + 640 - sw) : v.tX;
        row.y0 = midY - f;
        row.stepX = s.dir == kShotDirLeft ? -(sw + gap) : sw + gap, row.stepY = 0;
        colX = 0, colY = c16;
        break;
    case kShotDirUp:
    case kShotDirDown:
        row.x0 = midX - f;
        row.y0 = s.dir == kShotDirUp ? Trunc(v.camY + 480 - sh) : v.tY;
        row.stepX = 0, row.stepY = s.dir == kShotDirUp ? -(sh + gap) : sh + gap;
        colX = c16, colY = 0;
        break;
    case kShotDirUpLeft:
    case kShotDirDownLeft:
    case kShotDirUpRight:
    case kShotDirDownRight: {
        // Flying left (sx -1) the rows come from the right edge of the
        // view, flying up (sy -1) from its bottom: they start where the
        // diagonal through the chara's centre leaves the view on that side.
        const int sx = s.dir == kShotDirUpLeft || s.dir == kShotDirDownLeft ? -1 : 1;
        const int sy = s.dir == kShotDirUpLeft || s.dir == kShotDirUpRight ? -1 : 1;
        const int hx = sx < 0 ? 640 - cxp : cxp, hy = sy < 0 ? 480 - cyp : cyp;
        if (hx < hy) {
            row.x0 = sx < 0 ? Trunc(v.camX + 640 - sw) : v.tX;
            row.y0 = sy < 0 ? Trunc(v.camY + cyp + hx - sh) : Trunc(v.camY + cyp - hx);
        } else {
            row.x0 = sx < 0 ? Trunc(v.camX + cxp + hy - sw) : Trunc(v.camX + hx - hy);
            row.y0 = sy < 0 ? Trunc(v.camY + 480 - sh) : v.tY;
        }
        row.stepX = Trunc(sx * k * (sw + gap)), row.stepY = Trunc(sy * k * (sh + gap));
        // The columns stand across the flight.
        const int across = -sx * sy;
        colX = Trunc(k * c16), colY = Trunc(across * k * c16);
        row.x0 -= kf, row.y0 -= across * kf;
        break;
    }
    default: break;
    }
    CodeVelocity(s.dir, s.speed, row.vX, row.vY);
    row.x0 += s.offX;
    row.y0 += s.offY;
    if (s.angle != 0) VelocityAt(static_cast<double>(DirAngle(s.dir)) + s.angle, s.speed, row.vX, row.vY);

    s.rowX = row.x0, s.rowY = row.y0;
    s.stepX = row.stepX, s.stepY = row.stepY;
    s.colStepX = colX, s.colStepY = colY;
    s.vX = row.vX, s.vY = row.vY;
    for (int i = 0; i < n; ++i) {
        SPAWNSLOT one = s;
        one.X = s.rowX, one.Y = s.rowY;
        for (int j = 0; j < columns; ++j) {
            SpawnObject(shots, one, shooter, run, p);
            one.X += colX;
            one.Y += colY;
        }
        s.rowX += row.stepX;
        s.rowY += row.stepY;
    }
}

void FormExplosion(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    const auto [n, r, v, g, sw, sh] = VolleyOf(shooter, p, s);
    if (n < 1) return;
    const int x0 = Trunc(r.L + r.SW / 2 + v.camX - sw / 2) + s.offX;
    const int y0 = Trunc(r.T + r.SH / 2 + v.camY - sh / 2) + s.offY;
    SpawnFan(shots, shooter, run, p, s, x0, y0, static_cast<double>(DirAngle(s.dir)) + s.angle, 360.0 / n, n);
}

void FormEncircle(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s) {
    cChara* chosen = ChosenChara(shooter, p);
    if (!chosen) return;
    const auto [n, c, v, g, sw, sh] = VolleyOf(*chosen, p, s);
    if (n < 1) return;
    const int x0 = Trunc(c.L + c.SW / 2 + v.camX - sw / 2 + s.offX);
    const int y0 = Trunc(c.T + c.SH / 2 + v.camY - sh / 2 + s.offY);
    const double radius = g * 16.0;
    double u = static_cast<double>(DirAngle(s.dir)) + s.angle;
    for (int i = 0; i < n; ++i) {
        const double rad = u * kDegToRadCmd;
        // On the circle, flying towards its centre.
        s.X = Trunc(radius * std::cos(rad) + 0.5) + x0;
        s.Y = Trunc(radius * std::sin(rad) + 0.5) + y0;
        VelocityAt(u, s.speed, s.vX, s.vY);
        SpawnObject(shots, s, shooter, run, p);
        u += 360.0 / n;
    }
}

// ---------------------------------------------------------------------------
// Entry points

void FireShots(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p) {
    SPAWNSLOT s;
    s.objW = s.objH = 16 * ValidScale(p.m_cGiantScale);
    s.dir = shooter.ResolveMoveDir(p.m_cDirCode, 0, 1, 1);
    if (shooter.m_nKind == 1) shooter.UpdateScreenRect();
    for (int slot : {int{p.m_cAimSlot}, int{p.m_cShotTarget}}) {
        cChara* chara = shooter.m_Targets.At(slot);
        if (chara && !IsHeroChara(chara)) chara->UpdateScreenRect();
    }
    // Angles are given for a shooter facing left. Sums of the stored 16-bit
    // values are taken in 64 bits, so no count of volleys overflows them.
    auto volleyAngle = [&](int64_t a) {
        if (p.m_cMirrorAngle && shooter.m_bRight) a = 360 - a;
        if (p.m_sSpread != 0) a += RandRange(-p.m_sSpread, p.m_sSpread);
        return static_cast<int32_t>(a);
    };
    s.angle = volleyAngle(p.m_sAngle);
    s.speed = p.m_sSpeed * 0.1;
    s.range = p.m_sRange;
    s.lifetime = p.m_sLifetime;
    const int volleys = p.m_cClonesPerShot;
    for (int i = 0; i <= volleys; ++i) {
        s.spawnIndex = static_cast<int16_t>(i);
        s.offX = TruncateToInt(p.GetOffsetX(i, shooter.m_bRight));
        s.offY = TruncateToInt(p.GetOffsetY(i, shooter.m_bRight));
        RunFormation(shots, shooter, run, p, s);
        s.speed += p.m_sSpeedInc * 0.1;
        s.angle = volleyAngle(p.m_sAngle + int64_t{p.m_sAngleInc} * (i + 1));
        s.range += p.m_sRangeInc;
        s.lifetime += p.m_sLifetimeInc;
    }
}

void SummonCharas(cChara& summoner, cCmdRun& run, cEdShot& p) {
    cCharaDef* def = SummonDef(g_Stage.m_vPltChara, g_CommonPalette.m_vChara, p);
    // The hero's definition is never summoned.
    if (!def || def->m_cOperatedBy != 1) return;
    const int size = 32 * ValidScale(def->m_cGiantScale);
    Summon(summoner, run, p, size, size);
}

void SummonItems(cChara& summoner, cCmdRun& run, cEdShot& p) {
    cPltItem* def = SummonDef(g_Stage.m_vPltItem, g_CommonPalette.m_vItem, p);
    if (!def) return;
    const int size = 32 * ValidScale(def->m_cGiant);
    Summon(summoner, run, p, size, size);
}

void SummonBlocks(cChara& summoner, cCmdRun& run, cEdShot& p) {
    if (!SummonDef(g_Stage.m_vPltBlock, g_CommonPalette.m_vBlock, p)) return;
    // Toggling blocks: each cell changes once per command run.
    if (p.m_cBlockMode == 2) g_pGameScene->m_vChangedCells.clear();
    Summon(summoner, run, p, 32, 32);
}

void SpawnObject(cShotList& shots, SPAWNSLOT& s, cChara& shooter, cCmdRun& run, cEdShot& p) {
    cGameScene& scene = *g_pGameScene;
    const int facing = shooter.m_bRight ? 1 : 0;
    auto palette = [&p](auto& stagePalette, auto& commonPalette) -> auto& {
        return (p.m_cSummonPalette ? stagePalette : commonPalette).At(p.m_sSummonIndex);
    };
    switch (run.m_pCmd ? int{run.m_pCmd->m_cKind} : -1) {
    case kCmdKindShot: {
        if (shots.size() >= kMaxShots) {
            static bool said = false;
            if (!said) WriteReport("%d shots are in play: no more are fired", static_cast<int>(kMaxShots));
            said = true;
            break;
        }
        cShot shot;
        shot.Init(scene.m_nShotId, shooter, kCmdKindShot, p, s);
        cShot& added = AddShot(shots, shot);
        if (scene.m_nShotId < INT32_MAX) ++scene.m_nShotId;
        const int kind = added.m_Param.m_cMoveKind;
        if ((kind == 3 || kind == 6) && added.m_pTarget)
            LinkShot(*added.m_pTarget, added, kShotTargetLink);
        else
            added.m_pTarget = nullptr;
        if (added.m_pOwner) LinkShot(*added.m_pOwner, added, kShotOwnerLink);
        break;
    }
    case kCmdKindSummonBlock:
        scene.SpawnBlock(s.X, s.Y, facing, p, palette(g_Stage.m_vPltBlock, g_CommonPalette.m_vBlock));
        break;
    case kCmdKindSummonChara: {
        const uint8_t face = static_cast<uint8_t>(p.m_cReverseFacing ? !facing : facing);
        cCharaDef& def = palette(g_Stage.m_vPltChara, g_CommonPalette.m_vChara);
        int faction = def.m_cBlockClass;
        if (p.m_cSummonGroup == 1) faction = shooter.m_nFaction;
        if (p.m_cSummonGroup == 2) faction = p.m_cFaction;
        scene.SpawnChara(g_Charas, s.X, s.Y, static_cast<uint8_t>(faction), face, 0, p, def, scene.m_nCharaId, &shooter);
        break;
    }
    case kCmdKindSummonItem:
        SpawnItem(g_Items, s.X, s.Y, facing, p, palette(g_Stage.m_vPltItem, g_CommonPalette.m_vItem),
                  scene.m_nItemId);
        break;
    default: break;
    }
}
