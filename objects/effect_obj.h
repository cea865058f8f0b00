// Effects and pictures shown over a stage. Neither is a game object: they
// live in the stage scene's lists, draw themselves once a frame and say
// through Draw when they have ended, and the scene then drops them.
#pragma once
#include <cstdint>

#include "core/frame_pattern.h"
#include "gfx/dd.h"

struct HITBOX;

// A size drawn at `percent`, rounded half away from zero.
int ScaledSize(int size, int percent);

// One animation of the Effect database at a point of the stage.
class cEffectObj {
public:
    cEffectObj() = default;
    // An effect whose top-left is (x, y) in stage dots, drawn w x h;
    // runFrozen: it goes on animating while the scene is frozen.
    cEffectObj(int effect, double x, double y, int width, int height, int runFrozen);
    // An effect of the Effect database where two boxes overlap, at the
    // attacker's giant scale.
    void InitAtHit(int effect, const HITBOX& a, const HITBOX& b, int8_t scale);
    // Starts the effect's animation from its first frame.
    int SetEffect(int effect);
    // Draws one frame into `target`; 1 when the effect has ended.
    int Draw(DDSURFACEDATA* target, int frozen);

    int32_t m_nEffect = 0;
    double m_dX = 0, m_dY = 0;  // top-left in stage dots
    int32_t m_nWidth = 0, m_nHeight = 0;
    int32_t m_bStretch = 0;
    cFramePattern m_Anime;
    int32_t m_bRunFrozen = 0;
};

// Where a picture stands: the screen's centre, a chara's or the hero's
// centre, a screen point (top-left or centre) or a stage point.
enum : int {
    kPicScreenCentre = 0,
    kPicCharaCentre = 1,
    kPicHeroCentre = 2,
    kPicScreenTopLeft = 3,
    kPicScreenCentrePoint = 4,
    kPicStageTopLeft = 5,
    kPicStageCentrePoint = 6,
};

// Display modes of a picture.
enum : int {
    kPicUntilKey = 0,
    kPicUntilStageEnd = 1,
    kPicTimed = 2,
};

// Pinning keeps a screen-placed thing where it first stood on the stage
// (screen kinds, unless fixed) or a stage-placed one where it first stood on
// the screen (stage kinds, when fixed); x and y are screen places.
void ApplyPin(bool screenKind, int32_t fixed, int32_t& pinned, int32_t& pinX, int32_t& pinY, double camX, double camY,
              int& x, int& y);

// One image of the Picture database on the screen or in the stage.
class cPicture {
public:
    cPicture() = default;
    cPicture(int picture, int posKind, int unit, int x, int y, int offsetX, int offsetY, int imageWidth,
             int imageHeight, int fixed, int layer, int percent, int displayMode, int time, int holdGame, int ownerId,
             int hasId, int pictureId);
    // Draws one frame from `surface` into `target`; 1 when the picture has
    // ended.
    int Draw(DDSURFACEDATA* target, DDSURFACEDATA* surface, int frozen);
    // The top-left stage point of a picture that follows a chara, from the
    // chara's centre (or the last one known when it is gone).
    void GetCharaPos(int32_t& x, int32_t& y);

    int32_t m_nPicture = 0;
    int32_t m_nPosKind = 0;
    int32_t m_nUnit = 0;  // kinds 3 to 6: 0 blocks, 1 dots
    int32_t m_nX = 0, m_nY = 0;
    int32_t m_nOffsetX = 0, m_nOffsetY = 0;
    int32_t m_nWidth = 0, m_nHeight = 0;
    int32_t m_bStretch = 0;
    int32_t m_nLayer = 0;  // 0 behind the map's front blocks, 1 in front
    int32_t m_nDisplayMode = 0;
    int32_t m_nOwnerId = 0;
    int32_t m_nTime = 0;  // frames left in the timed mode
    int32_t m_bHoldGame = 0;
    int32_t m_bFixed = 0;
    int32_t m_bPinned = 0;
    int32_t m_nPinX = 0, m_nPinY = 0;
    int32_t m_bHasId = 0;
    int32_t m_nPictureId = 0;
    double m_dOwnerCX = 0, m_dOwnerCY = 0;

private:
    // The point of this frame before fixing; false for a kind or unit the
    // editor never writes.
    bool ScreenPoint(int& x, int& y);
};
