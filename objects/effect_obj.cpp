/*
 * Creates, places and draws effect animations and pictures over the stage; the scene keeps them
 * and calls Draw once a frame until it returns 1. An effect takes its size and frame strip from
 * its Effect database record, starts its animation through SetEffect, and draws each frame at its
 * stage point minus the camera. A picture works out a screen point from its position kind and
 * unit, may be pinned to the screen or stage by ApplyPin, and counts frames down in timed mode.
 * The camera is read from g_pGameScene each time a frame is drawn.
 */
#include "objects/effect_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numeric.h"
#include "core/timing.h"
#include "objects/chara.h"
#include "objects/chip_src.h"
#include "objects/game_obj.h"
#include "project/database.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_resources.h"

namespace {

// The number is cut to 16 bits before the lookup, so an effect number above 32767 wraps to a
// negative index.
const cEffectData& EffectRecord(int effect) { return g_Database.m_vEffect.At(static_cast<int16_t>(effect)); }

// The scroll position and margin of the scene's two camera axes; all zero when there is no scene.
struct Camera {
    double x = 0, y = 0;
    int marginX = 0, marginY = 0;
};

// With no scene the camera stays at (0, 0), so stage points are drawn as screen points.
Camera SceneCamera() {
    Camera c;
    if (const cGameScene* scene = g_pGameScene) {
        c.x = scene->m_ScrollX.m_dPos;
        c.y = scene->m_ScrollY.m_dPos;
        c.marginX = scene->m_ScrollX.m_nMargin;
        c.marginY = scene->m_ScrollY.m_nMargin;
    }
    return c;
}

// Decides in ScreenPoint whether a chara-centred picture follows its chara.
bool Switch832() { return g_SystemData.Get(kSysSwitch832) != 0; }

}  // namespace

// The sum is done in double before rounding, e.g. 45 dots at 50 % is 22.5, which rounds to 23.
int ScaledSize(int size, int percent) { return TruncateToInt(std::round(1.0 * size * percent * 0.01)); }

// ---------------------------------------------------------------------------
// Effects

cEffectObj::cEffectObj(int effect, double x, double y, int width, int height, int runFrozen)
    : m_nEffect(effect), m_dX(x), m_dY(y), m_nWidth(width), m_nHeight(height), m_bRunFrozen(runFrozen) {
    // Only the width is compared, so a size that differs from the record in height alone is
    // blitted without stretching.
    m_bStretch = EffectRecord(effect).m_nWidth != width ? 1 : 0;
    SetEffect(effect);
}

void cEffectObj::InitAtHit(int effect, const HITBOX& a, const HITBOX& b, int8_t scale) {
    m_Anime.Clear();
    m_bRunFrozen = 0;
    m_nEffect = effect;
    const cEffectData& record = EffectRecord(effect);
    // k multiplies the random scatter below; it stays 1 for a record that does not scale.
    const int k = record.m_nScales ? scale : 1;
    // A scale of 1 or below uses the record's own size unstretched.
    if (record.m_nScales && scale > 1) {
        m_bStretch = 1;
        m_nWidth = SaturateInt(int64_t{scale} * record.m_nWidth);
        m_nHeight = SaturateInt(int64_t{scale} * record.m_nHeight);
    } else {
        m_bStretch = 0;
        m_nWidth = record.m_nWidth;
        m_nHeight = record.m_nHeight;
    }
    // Touching boxes count as overlapping.
    double left = 0, top = 0, right = 0, bottom = 0;
    // Boxes that do not touch leave all four edges at 0, so the effect is centred at the stage
    // origin.
    if (a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top) {
        left = std::max(a.left, b.left);
        top = std::max(a.top, b.top);
        right = std::min(a.right, b.right);
        bottom = std::min(a.bottom, b.bottom);
    }
    // Centres the effect on the overlap, e.g. overlap 100..131 is 32 wide, half 16; an effect 48
    // wide gives 100 + 16 - 24 = 92.
    m_dX = left + (TruncateToInt(right - left + 1) >> 1) - (m_nWidth >> 1);
    m_dY = top + (TruncateToInt(bottom - top + 1) >> 1) - (m_nHeight >> 1);
    // Scatter of up to 4 dots each way at scale 1 and 8 at scale 2; the product is held in an int.
    const int jitter = SaturateInt(int64_t{4} * k);
    m_dX += RandRange(-jitter, jitter);
    m_dY += RandRange(-jitter, jitter);
    SetEffect(effect);
}

// Wraps the effect's one pattern in a single-entry list so the player holds it as pattern 0 and
// starts it from its first frame; returns SetPattern's result.
int cEffectObj::SetEffect(int effect) {
    cVector<cVector<FRAMEPAT>> list(1);
    list[0] = g_EffectPatterns.At(static_cast<int16_t>(effect));
    m_Anime.Load(std::move(list));
    return m_Anime.SetPattern(0, true);
}

int cEffectObj::Draw(DDSURFACEDATA* target, int frozen) {
    const int n = static_cast<int16_t>(m_nEffect);
    // A number the database does not hold was reported when the effect was
    // made; it has no picture to show, so it ends at once rather than play
    // the empty record 0 for ever.
    if (n < 1 || n >= g_Database.m_vEffect.Size() || 2 * n - 1 >= g_EffectSurfaces.Size()) return 1;
    const cEffectData& record = g_Database.m_vEffect[static_cast<size_t>(n)];
    if (record.m_vFrame.empty()) return 1;
    int frame = 0;
    // A frozen scene holds the current frame unless the effect was made to run while frozen.
    if (m_bRunFrozen || !frozen) {
        frame = m_Anime.Advance();
        // The pattern's end mark ends the effect.
        if (frame == kPatEnd) return 1;
    } else {
        frame = m_Anime.GetFrame();
    }
    const Camera cam = SceneCamera();
    // Screen position is the stage point minus the camera, truncated.
    const int x = TruncateToInt(m_dX - cam.x), y = TruncateToInt(m_dY - cam.y);
    // Each effect owns two surfaces: 2n-2 holds the frames; 2n-1 is the stretch source when
    // VideoStretch is false.
    DDSURFACEDATA& image = g_EffectSurfaces[static_cast<size_t>(2 * n - 2)];
    if (m_bStretch) {
        DDSURFACEDATA& source = VideoStretch() ? image : g_EffectSurfaces[static_cast<size_t>(2 * n - 1)];
        // Frames lie side by side in one strip, so frame 3 of a 32-dot record starts at x 96; the
        // stretched blit reads the record's size and scales it to the effect's size.
        DDStretchBlt(target, x, y, m_nWidth, m_nHeight, &source, SaturateInt(int64_t{frame} * record.m_nWidth), 0,
                     record.m_nWidth, record.m_nHeight, DDBLT_KEYED);
    } else {
        // Unstretched, m_nWidth equals the record width, so it serves both as strip step and as
        // blit size.
        DDBlt(target, x, y, m_nWidth, m_nHeight, &image, SaturateInt(int64_t{frame} * m_nWidth), 0, DDBLT_KEYED);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Pictures

cPicture::cPicture(int picture, int posKind, int unit, int x, int y, int offsetX, int offsetY, int imageWidth,
                   int imageHeight, int fixed, int layer, int percent, int displayMode, int time, int holdGame,
                   int ownerId, int hasId, int pictureId)
    : m_nPicture(picture),
      m_nPosKind(posKind),
      m_nUnit(unit),
      m_nX(x),
      m_nY(y),
      m_nOffsetX(offsetX),
      m_nOffsetY(offsetY),
      m_nWidth(ScaledSize(imageWidth, percent)),
      m_nHeight(ScaledSize(imageHeight, percent)),
      m_bStretch(percent != 100 ? 1 : 0),
      m_nLayer(layer),
      m_nDisplayMode(displayMode),
      m_nOwnerId(ownerId),
      m_nTime(time),
      m_bHoldGame(holdGame),
      m_bFixed(fixed),
      m_bHasId(hasId),
      m_nPictureId(pictureId) {}

// A pin is taken on the first call: a screen kind stores its stage point, e.g. camera 100.3 and x
// 20 store 120; with the camera later at 150.3 it is drawn at trunc(120 - 149.8) = -29. A stage
// kind stores its first screen point and reuses it unchanged.
void ApplyPin(bool screenKind, int32_t fixed, int32_t& pinned, int32_t& pinX, int32_t& pinY, double camX, double camY,
              int& x, int& y) {
    if (screenKind == (fixed != 0)) return;
    if (!pinned) {
        pinned = 1;
        pinX = screenKind ? TruncateToInt(camX + 0.5 + x) : x;
        pinY = screenKind ? TruncateToInt(camY + 0.5 + y) : y;
    } else {
        x = screenKind ? TruncateToInt(pinX - (camX - 0.5)) : pinX;
        y = screenKind ? TruncateToInt(pinY - (camY - 0.5)) : pinY;
    }
}

// Other position kinds leave x and y untouched.
void cPicture::GetCharaPos(int32_t& x, int32_t& y) {
    if (m_nPosKind != kPicCharaCentre && m_nPosKind != kPicHeroCentre) return;
    // When the owner is not found the last cached centre is used; it starts at (0, 0).
    if (const cChara* owner = FindCharaById(m_nOwnerId)) {
        m_dOwnerCX = owner->m_dX + (owner->m_nWidth >> 1);
        m_dOwnerCY = owner->m_dY + (owner->m_nHeight >> 1);
    }
    // Top-left from the centre, e.g. owner at x 200 and 32 wide gives centre 216; a 64-wide
    // picture starts at 216 - 32 = 184, plus the offset.
    x = SaturateInt(int64_t{TruncateToInt(m_dOwnerCX - (m_nWidth >> 1))} + m_nOffsetX);
    y = SaturateInt(int64_t{TruncateToInt(m_dOwnerCY - (m_nHeight >> 1))} + m_nOffsetY);
}

// Blocks are 32 dots and a block's centre lies 16 dots in; the screen is 640 x 480, so its centre
// is (320, 240). Stage kinds add the margin of tiles and subtract the camera, e.g. block X 2,
// margin 10, camera 300: 32 x 12 - 300 = 84.
bool cPicture::ScreenPoint(int& x, int& y) {
    const Camera cam = SceneCamera();
    const int64_t w2 = m_nWidth >> 1, h2 = m_nHeight >> 1;
    const int64_t X = m_nX, Y = m_nY, oX = m_nOffsetX, oY = m_nOffsetY;
    const int64_t mX = cam.marginX, mY = cam.marginY;
    const bool blocks = m_nUnit == 0;
    // The unit matters only to kinds 3 to 6; others ignore it.
    if (m_nPosKind >= kPicScreenTopLeft && m_nPosKind <= kPicStageCentrePoint && m_nUnit != 0 && m_nUnit != 1)
        return false;
    int64_t px = 0, py = 0;
    switch (m_nPosKind) {
    case kPicScreenCentre:
        px = oX - w2 + 320;
        py = oY - h2 + 240;
        break;
    case kPicCharaCentre:
    case kPicHeroCentre: {
        int32_t cx = m_nX, cy = m_nY;
        // Without the switch, m_nX and m_nY are used as a fixed stage point.
        if (Switch832()) GetCharaPos(cx, cy);
        px = int64_t{cx} - TruncateToInt(cam.x);
        py = int64_t{cy} - TruncateToInt(cam.y);
        break;
    }
    case kPicScreenTopLeft:
        px = blocks ? oX + 32 * X : oX + X;
        py = blocks ? oY + 32 * Y : oY + Y;
        break;
    case kPicScreenCentrePoint:
        px = blocks ? 32 * X + oX - w2 + 16 : oX + X - w2;
        py = blocks ? 32 * Y + oY - h2 + 16 : oY + Y - h2;
        break;
    case kPicStageTopLeft:
        px = TruncateToInt(static_cast<double>(blocks ? 32 * (X + mX) + oX : oX + 32 * mX + X) - cam.x);
        py = TruncateToInt(static_cast<double>(blocks ? 32 * (Y + mY) + oY : oY + 32 * mY + Y) - cam.y);
        break;
    case kPicStageCentrePoint:
        px = TruncateToInt(static_cast<double>(blocks ? 32 * (X + mX) + oX - w2 + 16 : 32 * mX + oX + X - w2) -
                           cam.x);
        py = TruncateToInt(static_cast<double>(blocks ? 32 * (Y + mY) + oY - h2 + 16 : 32 * mY + oY + Y - h2) -
                           cam.y);
        break;
    default:
        return false;
    }
    // The sums are made in 64 bits and held to the int range here.
    x = SaturateInt(px);
    y = SaturateInt(py);
    // Pinning keeps the picture where it first stood on the stage (screen
    // kinds) or on the screen (stage kinds).
    const bool screenKind =
        m_nPosKind == kPicScreenCentre || m_nPosKind == kPicScreenTopLeft || m_nPosKind == kPicScreenCentrePoint;
    ApplyPin(screenKind, m_bFixed, m_bPinned, m_nPinX, m_nPinY, cam.x, cam.y, x, y);
    return true;
}

int cPicture::Draw(DDSURFACEDATA* target, DDSURFACEDATA* surface, int frozen) {
    // Time counts down only while the game runs or the picture holds it; time N gives N drawn
    // frames, since the picture ends when the count drops below 0.
    if (m_nDisplayMode == kPicTimed && (m_bHoldGame || !frozen)) {
        // Stops at INT32_MIN so the decrement cannot overflow.
        if (m_nTime > INT32_MIN) --m_nTime;
        if (m_nTime < 0) return 1;
    }
    int x = 0, y = 0;
    // A kind or unit outside the editor's choices has no place: it shows
    // nothing and lives on as its mode says.
    if (!ScreenPoint(x, y) || !surface) return 0;
    // Stretched pictures scale the whole surface into their size; unstretched ones copy its
    // top-left m_nWidth x m_nHeight.
    if (m_bStretch)
        DDStretchBlt(target, x, y, m_nWidth, m_nHeight, surface, 0, 0, surface->nWidth, surface->nHeight, DDBLT_KEYED);
    else
        DDBlt(target, x, y, m_nWidth, m_nHeight, surface, 0, 0, DDBLT_KEYED);
    // Other display modes never end here; Draw returns 0 for them every frame.
    return 0;
}
