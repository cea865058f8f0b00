/*
 * Shared set-up, movement type, giant scale and extent test of the stage's moving objects.
 * InitBase stores each body and sprite size twice, as current and base value; SetScale rebuilds
 * the current ones from the bases, then recentres and lets the class rescale its hit boxes through
 * virtual calls. The screen rectangle is refreshed from a camera snapshot of the scene's two
 * scroll axes.
 */
#include "objects/game_obj.h"

#include <climits>
#include <cmath>

#include "stage/game_scene.h"

// Copies only the base part; copying an object onto itself does nothing.
void cGameObj::CopyFrom(const cGameObj& other) {
    if (this != &other) cGameObj::operator=(other);
}

void cGameObj::InitBase(int id, int kind, int inputNo, int faction, int graphic, const int* const* patterns,
                        int startPattern, int offsetX, int offsetY, int width, int height, int spriteW,
                        int spriteH, int right, int moveType, int16_t spawnIndex) {
    m_nId = id;
    m_nKind = kind;
    m_nInputNo = inputNo;
    m_nFaction = faction;
    m_nGraphic = graphic;
    // INT32_MAX marks a permanent object.
    m_nLife = INT32_MAX;
    if (patterns) {
        m_Anime.Load(patterns);
        m_Anime.SetPattern(startPattern, true);
    }
    m_nOffsetX = m_nBaseOffsetX = offsetX;
    m_nOffsetY = m_nBaseOffsetY = offsetY;
    m_nWidth = m_nBaseWidth = width;
    m_nHeight = m_nBaseHeight = height;
    m_nSpriteW = m_nBaseSpriteW = spriteW;
    m_nSpriteH = m_nBaseSpriteH = spriteH;
    m_bRight = right;
    m_sSpawnIndex = spawnIndex;
    m_dSpeedX = m_dSpeedY = 0;
    m_dInertiaX = m_dInertiaY = 0;
    m_bActive = 0;
    m_bInView = 0;
    m_bAppeared = 0;
    SetMoveType(moveType);
}

// Walking keeps fly mode 1, so GetMoveType reads m_bFly first.
void cGameObj::SetMoveType(int type) {
    switch (type) {
    case kMoveWalk: m_bFly = 0, m_cFlyMode = 1; break;
    case kMoveFlyThrough: m_bFly = 1, m_cFlyMode = 0; break;
    case kMoveFlyBlocked: m_bFly = 1, m_cFlyMode = 1; break;
    case kMoveFlyThird: m_bFly = 1, m_cFlyMode = 2; break;
    default: break;
    }
}

// Sizes are set from the bases, not the current values, so repeated calls do not compound; an
// unchanged scale returns at once. Sizes come first because recentring and hit boxes read them.
void cGameObj::SetScale(int newScale, int oldScale, int flag) {
    newScale = ValidScale(newScale);
    oldScale = ValidScale(oldScale);
    if (newScale == oldScale) return;
    m_nWidth = newScale * m_nBaseWidth;
    m_nHeight = newScale * m_nBaseHeight;
    m_nOffsetX = newScale * m_nBaseOffsetX;
    m_nOffsetY = newScale * m_nBaseOffsetY;
    m_nSpriteW = newScale * m_nBaseSpriteW;
    m_nSpriteH = newScale * m_nBaseSpriteH;
    RecenterForScale(newScale, oldScale, flag);
    ScaleHitboxes(newScale);
}

void cGameObj::RecenterForScale(int newScale, int oldScale, int flag) {
    newScale = ValidScale(newScale);
    oldScale = ValidScale(oldScale);
    if (newScale == oldScale) return;
    RecenterXForScale(newScale, oldScale);
    OnScaleChange(newScale, oldScale, flag);
}

void cGameObj::RecenterXForScale(int newScale, int oldScale) {
    newScale = ValidScale(newScale);
    oldScale = ValidScale(oldScale);
    if (newScale == oldScale) return;
    // Keeps the horizontal centre, e.g. base width 32 from scale 1 to 3 moves X left by 2 x 16 =
    // 32: centre X + 16 stays X - 32 + 48.
    m_dX -= (newScale - oldScale) * (m_nBaseWidth / 2);
    // Mode 2 keeps the moved body inside the map.
    ClampPosX(2);
}

cGameObj::ScreenCam cGameObj::CurrentScreenCam() {
    const cScrollAxis& ax = g_pGameScene->m_ScrollX;
    const cScrollAxis& ay = g_pGameScene->m_ScrollY;
    // Truncated positions are taken once so every object of a walk rounds against the same camera.
    return {ax.m_dPos, ay.m_dPos, TruncDot(ax.m_dPos), TruncDot(ay.m_dPos), ax.AutoScrolls(), ay.AutoScrolls()};
}

void cGameObj::UpdateScreenRect() { UpdateScreenRectAt(CurrentScreenCam()); }

bool cGameObj::IntersectsRect(double left, double top, double right, double bottom) const {
    return m_dX <= right && m_dRight >= left && m_dY <= bottom && m_dBottom >= top;
}
