// Shots and swords: set-up, the sub-step of their own course, the block
// test, a sword's swing beside its wielder, drawing, and the scene's lists.
#include "objects/shot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/containers.h"
#include "core/numeric.h"
#include "gfx/system_bitmaps.h"
#include "objects/chara.h"
#include "objects/chip_src.h"
#include "objects/movement.h"
#include "project/block_def.h"
#include "project/database.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_resources.h"

namespace {

// Swords show frames 0, 1 and 2 once; shots flip between 0 and 1.
constexpr int kSwordAnime[] = {0, 7, 0, 1, 7, 0, 2, 7, 0, -4, 0, 0};
constexpr int kShotAnime[] = {0, 8, 0, 1, 8, 0, kPatRepeat, 0, 0};
const int* const kShotPatterns[] = {kSwordAnime, kShotAnime, nullptr};
constexpr int kSwordPattern = 0;
constexpr int kShotPattern = 1;

// Built once: every shot plays the same two patterns.
const std::shared_ptr<const FramePatterns>& ShotPatterns() {
    static const std::shared_ptr<const FramePatterns> patterns = cFramePattern::Build(kShotPatterns);
    return patterns;
}

// Shots are cut from 16 x 16 cells of the shot sheet, 30 to a column pair.
constexpr int kShotCell = 16;
constexpr int kShotsPerColumn = 30;
// A system picture's alternative (its system-memory twin) lies 18 rows on.
constexpr int kAlternativeRows = 18;
// Wide shots test the block map at points this far apart.
constexpr int kProbeStep = 32;

// cGameObj::LimitStep with the stage's limit read once a walk.
double StepLimited(double v, double limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v;
}

// One axis of a shot's clamp into the map: the near edge `pos` of a body
// `size` long is held inside [0, range), unless the body is as long as the
// margin; then come the far edge, the hit box's edges (the box's own
// truncation shared) and the tile span. True when the body was held.
bool ClampSpan(double& pos, double& far, double& boxLow, double& boxHigh, int32_t boxOffset, int32_t boxSize,
               int32_t& tileLow, int32_t& tileHigh, int32_t size, int32_t margin, int32_t range) {
    bool held = false;
    if (size < margin) {
        if (pos < 0) {
            pos = 0;
            held = true;
        } else if (pos + size - 1 >= range) {
            pos = range - size;
            held = true;
        }
    }
    far = pos + size - 1;
    const int32_t low = TruncDot(pos);
    boxLow = low + boxOffset;
    boxHigh = boxLow + boxSize - 1;
    tileLow = low >> 5;
    tileHigh = TruncDot(far) >> 5;
    return held;
}

// The auto-scroll speed of an axis, 0 while it stands.
double ScrollOf(const cScrollAxis& axis) { return axis.AutoScrolls() ? axis.m_dAutoSpeed : 0; }

// Part `part` of sword type `type`; null past the last part.
const cSwordPartData* SwordPart(int type, int part) {
    const cVector<cSwordPartData>& parts = g_Database.m_vSwordType.At(type).m_vPart;
    if (part < 0 || part >= parts.Size()) return nullptr;
    return &parts[static_cast<size_t>(part)];
}

// Each of 0, 32, 64, ... below size - 1, then size - 1: the points a wide
// shot tests along one side. True when `hit` holds at one of them.
template <class Hit>
bool AnyPoint(int size, Hit hit) {
    const int last = std::max(size - 1, 0);
    for (int o = 0; o < last; o += kProbeStep)
        if (hit(o)) return true;
    return hit(last);
}

}  // namespace

int DirAngle(int code) {
    switch (code) {
    case kShotDirRight: return 180;
    case kShotDirUp: return 90;
    case kShotDirDown: return 270;
    case kShotDirUpLeft: return 45;
    case kShotDirDownLeft: return 315;
    case kShotDirUpRight: return 135;
    case kShotDirDownRight: return 225;
    default: return 0;
    }
}

void VelocityAt(double degrees, double speed, double& vx, double& vy) {
    const double r = degrees * kDegToRadCmd;
    vx = -speed * std::cos(r);
    vy = -speed * std::sin(r);
}

void LinkShot(cChara& chara, cShot& shot, int kind) {
    const SHOTLINK link{&shot, kind};
    for (const SHOTLINK& l : chara.m_ShotLinks)
        if (IsSameLink(l, link)) return;
    chara.m_ShotLinks.push_back(link);
}

cShot::~cShot() {
    const cShot* self = this;
    auto forget = [self](cChara* chara) {
        if (chara) std::erase_if(chara->m_ShotLinks, [self](const SHOTLINK& l) { return l.shot == self; });
    };
    forget(m_pTarget);
    if (m_pOwner != m_pTarget) forget(m_pOwner);
}

// ---------------------------------------------------------------------------
// Set-up

void cShot::Init(int id, cChara& shooter, int kind, cEdShot& p, const SPAWNSLOT& s) {
    if (p.m_cGiantScale < 1) p.m_cGiantScale = 1;
    m_Param = p;
    const bool sword = kind == kCmdKindSword;
    const int right = s.vX > 0 ? 1 : (s.vX < 0 ? 0 : shooter.m_bRight);
    int w = kShotCell, h = kShotCell;
    if (sword) {
        // A type outside the database (the sword command has reported it)
        // is the first type, so the swing never looks outside it.
        const cVector<cSwordTypeData>& types = g_Database.m_vSwordType;
        if (m_Param.m_cMoveKind < 0 || m_Param.m_cMoveKind >= types.Size()) m_Param.m_cMoveKind = 0;
        const cSwordPartData* first = SwordPart(m_Param.m_cMoveKind, 0);
        w = first ? StageBoxSize(first->m_nWidth) : 0;
        h = first ? StageBoxSize(first->m_nHeight) : 0;
    }
    m_bIsShot = sword ? 0 : 1;
    m_nShooterId = shooter.m_nId;
    InitBase(id, shooter.m_nKind, shooter.m_nInputNo, m_Param.m_cFaction, m_Param.m_sGraphic, nullptr, 0, 0, 0, w, h,
             kShotCell, kShotCell, right, kMoveFlyThrough, s.spawnIndex);
    m_Anime.Load(ShotPatterns());
    m_Anime.SetPattern(sword ? kSwordPattern : kShotPattern, true);
    if (m_Param.m_cUserGroup) {
        m_Param.m_cFaction = static_cast<int8_t>(shooter.m_nFaction);
        m_nFaction = shooter.m_nFaction;
    }

    if (sword) {
        m_Box.offsetX = m_Box.offsetY = 0;
        m_Box.width = w;
        m_Box.height = h;
    } else {
        const bool heroShot = m_nKind == 0;
        m_Box.width = StageBoxSize(heroShot ? g_Stage.m_nHeroShotBoxW : g_Stage.m_nCharaShotBoxW);
        m_Box.height = StageBoxSize(heroShot ? g_Stage.m_nHeroShotBoxH : g_Stage.m_nCharaShotBoxH);
        m_Box.offsetX = kShotCell / 2 - m_Box.width / 2;
        m_Box.offsetY = kShotCell / 2 - m_Box.height / 2;
    }
    m_Box.baseOffsetX = m_Box.offsetX;
    m_Box.baseOffsetY = m_Box.offsetY;
    m_Box.baseWidth = m_Box.width;
    m_Box.baseHeight = m_Box.height;
    SetScale(m_Param.m_cGiantScale, 1, 1);

    m_dX = s.X;
    ClampX();
    m_dY = s.Y;
    ClampY();

    const double n = g_Stage.m_dSubSteps;
    m_dBaseVX = s.vX / n;
    m_dBaseVY = s.vY / n;
    if (m_Param.m_cAccelOn) {
        m_bAccel = 1;
        m_dAccel = (m_Param.m_sAccel + static_cast<double>(m_Param.m_sAccelInc) * s.spawnIndex) * 0.1 / n;
        SplitAccel(s.vX, s.vY);
    } else {
        m_bAccel = 0;
        m_dAccel = 0;
        m_dInertiaX = m_dInertiaY = 0;
    }
    m_dSpeedX = m_dSpeedY = 0;
    m_bFollowScroll = m_Param.m_cFollowScroll;

    if (m_Param.m_cLifetimeOn) m_nLifeSteps = SaturateInt(int64_t{s.lifetime} * g_Stage.SubSteps() * 6);
    if (m_Param.m_cRangeOn) {
        // Dots still to travel, and the way of one sub-step.
        const double way = std::max<int64_t>(int64_t{s.range} * 32 / 2 - m_nWidth, 0);
        const double c = std::fabs(s.speed / n);
        if (way > 0 && c > 0) {
            m_nRangeSteps = TruncateToInt(way / c);
        } else {
            m_nRangeSteps = TruncateToInt(n);
            if (TruncateToInt(c * n) > m_nWidth) m_nRangeSteps = TruncateToInt(m_nWidth / c);
        }
        if (m_nRangeSteps < n) {
            // Shorter than one frame of travel: the range is covered in one
            // frame. A volley that was given no velocity keeps standing
            // instead of dividing 0 by 0.
            const double across = std::fabs(s.vX) + std::fabs(s.vY);
            if (across > 0) {
                m_dBaseVX = (way / n) * s.vX / across;
                m_dBaseVY = (way / n) * s.vY / across;
            }
            m_nRangeSteps = TruncateToInt(n);
        }
    }

    m_nStep = m_nPart = m_nTurnStep = m_nEndStep = m_bCourseDone = 0;
    m_dWaveAngle = m_dWaveSin = m_dWaveCos = 0;
    m_HitList.clear();
    m_pTarget = shooter.m_Targets.At(m_Param.m_cShotTarget);
    m_pOwner = &shooter;
    m_bRemove = 0;
    m_bReportHits = m_Param.m_cCreditUser;
    m_cReportGroup = m_Param.m_cTriggerFlowId;
    m_cLayer = m_Param.m_cZ;
}

void cShot::SplitAccel(double vx, double vy) {
    const double a = m_dAccel;
    m_dInertiaX = m_dInertiaY = 0;
    if (vx != 0 && vy != 0) {
        const double length = std::sqrt(vx * vx + vy * vy);
        m_dInertiaX = PerSubStep(vx / length * a);
        m_dInertiaY = PerSubStep(vy / length * a);
    } else if (vx != 0) {
        m_dInertiaX = vx > 0 ? PerSubStep(a) : -PerSubStep(a);
    } else if (vy != 0) {
        m_dInertiaY = vy >= 0 ? PerSubStep(a) : -PerSubStep(a);
    }
}

// ---------------------------------------------------------------------------
// Hit box and scale

void cShot::ScaleHitboxes(int scale) {
    m_Box.offsetX = scale * m_Box.baseOffsetX;
    m_Box.offsetY = scale * m_Box.baseOffsetY;
    m_Box.width = scale * m_Box.baseWidth;
    m_Box.height = scale * m_Box.baseHeight;
    ClampX();
    ClampY();
}

void cShot::OnScaleChange(int newScale, int oldScale, int) {
    if (newScale == oldScale) return;
    m_dY -= (newScale - oldScale) * (m_nBaseHeight / 2);
    ClampY();
}

void cShot::UpdateHitboxX() {
    m_Box.left = TruncDot(m_dX) + m_Box.offsetX;
    m_Box.right = m_Box.left + m_Box.width - 1;
}

void cShot::UpdateHitboxY() {
    m_Box.top = TruncDot(m_dY) + m_Box.offsetY;
    m_Box.bottom = m_Box.top + m_Box.height - 1;
}

SHOTSTEPENV SHOTSTEPENV::Now() {
    const cGameScene& scene = *g_pGameScene;
    SHOTSTEPENV e;
    if (!IsSwitchOn(kSysSwitch214)) {
        e.followX = ScrollOf(scene.m_ScrollX);
        e.followY = ScrollOf(scene.m_ScrollY);
    }
    e.gravity = g_Stage.m_dGravityStep;
    e.stepLimit = g_Stage.m_dStepLimit;
    e.marginX = scene.m_ScrollX.m_nMargin * 32;
    e.marginY = scene.m_ScrollY.m_nMargin * 32;
    e.rangeX = scene.m_ScrollX.m_nRange;
    e.rangeY = scene.m_ScrollY.m_nRange;
    e.pairMoves = e.stepLimit >= 0;
    e.activity = scene.m_nShotActivity;
    e.viewX = scene.m_dShotViewX;
    e.viewY = scene.m_dShotViewY;
    return e;
}

namespace {

// The map as the last sweep of the shots saw it, and its stamp.
struct SeenMap {
    cGameScene::MapGrid grid;
    uint32_t epoch = 0;
    uint64_t stamp = 0;
};
SeenMap g_SeenMap;

}  // namespace

SHOTSTEPENV SHOTSTEPENV::ForSweep() {
    SHOTSTEPENV e = Now();
    const cGameScene::MapGrid g = g_pGameScene->TakeMapGrid();
    SeenMap& seen = g_SeenMap;
    const uint32_t epoch = cGameScene::MapEpoch();
    if (epoch != seen.epoch || g != seen.grid) {
        seen.grid = g;
        seen.epoch = epoch;
        ++seen.stamp;
    }
    e.mapStamp = seen.stamp;
    e.cells = g.cells;
    e.cellCount = g.count;
    e.lastCol = g.lastX >> 5;
    e.lastRow = g.lastY >> 5;
    e.shift = g.shift;
    return e;
}

int cShot::ClampX() { return ClampXIn(SHOTSTEPENV::Now()); }
void cShot::ClampY() { ClampYIn(SHOTSTEPENV::Now()); }

inline int cShot::ClampXIn(const SHOTSTEPENV& env) {
    return ClampSpan(m_dX, m_dRight, m_Box.left, m_Box.right, m_Box.offsetX, m_Box.width, m_nTileL, m_nTileR,
                     m_nWidth, env.marginX, env.rangeX)
               ? 3
               : 0;
}

inline void cShot::ClampYIn(const SHOTSTEPENV& env) {
    ClampSpan(m_dY, m_dBottom, m_Box.top, m_Box.bottom, m_Box.offsetY, m_Box.height, m_nTileT, m_nTileB, m_nHeight,
              env.marginY, env.rangeY);
}

// ---------------------------------------------------------------------------
// One sub-step

inline void cShot::ScrollSpeeds(const SHOTSTEPENV& env) {
    m_dSpeedX = m_bFollowScroll ? env.followX : 0;
    // A falling shot keeps the speed its gravity gathers.
    if (m_bFly) m_dSpeedY = m_bFollowScroll ? env.followY : 0;
}

void cShot::TakeActivity() {
    const cGameScene* scene = g_pGameScene;
    if (!scene) return;
    SHOTSTEPENV env;
    env.activity = scene->m_nShotActivity;
    env.viewX = scene->m_dShotViewX;
    env.viewY = scene->m_dShotViewY;
    TakeActivityIn(env);
}

inline void cShot::TakeActivityIn(const SHOTSTEPENV& env) {
    if (m_nActivity == env.activity) return;
    m_nActivity = env.activity;
    m_bActive = 1;
    m_bInView = IsOnScreenAt(env.viewX, env.viewY);
}

int cShot::Step(const SHOTSTEPENV& env, bool firstSubStep) { return StepIn(env, firstSubStep); }

[[gnu::always_inline]] inline int cShot::StepIn(const SHOTSTEPENV& env, bool firstSubStep) {
    TakeActivityIn(env);
    if (FliesPlain()) {
        if (FlyPlainIn(env)) return 1;
    } else {
        if (MoveIn(env)) return 1;
        if (!m_bFly) m_dSpeedY += env.gravity;
        MoveAxesIn(env);
    }
    if (firstSubStep && m_bIsShot &&
        IsOutOfRange(g_Stage.m_OutRange[m_nKind == 0 ? kOutRangeHeroShot : kOutRangeShot]))
        return 1;
    return HitsBlockIn(env) ? 1 : 0;
}

int cShot::Move() { return MoveIn(SHOTSTEPENV::Now()); }
void cShot::MoveX() { MoveXIn(SHOTSTEPENV::Now()); }
void cShot::MoveY() { MoveYIn(SHOTSTEPENV::Now()); }

inline int cShot::MoveIn(const SHOTSTEPENV& env) {
    if (!m_bIsShot) return FollowWielder();
    ScrollSpeeds(env);
    // Straight shots, the most, have no course to steer.
    if (m_Param.m_cMoveKind != 0) StepCourse();
    if (m_bAccel) {
        m_dBaseVX += m_dInertiaX;
        if (m_bFly)
            m_dBaseVY += m_dInertiaY;
        else
            m_dSpeedY += m_dInertiaY;
    }
    m_dSpeedX += m_dBaseVX;
    if (m_bFly) m_dSpeedY += m_dBaseVY;
    return CountFlight(env);
}

inline int cShot::CountFlight(const SHOTSTEPENV& env) {
    if (m_Param.m_cLifetimeOn) {
        if (m_nLifeSteps <= 0) return 1;
        --m_nLifeSteps;
    }
    if (m_dSpeedX != 0) m_bRight = m_dSpeedX >= 0;
    if (m_Param.m_cRangeOn) {
        if (m_nRangeSteps > 0) {
            --m_nRangeSteps;
        } else {
            if (!m_Param.m_cStopAtRangeEnd) return 1;
            // It stays where its range ended, as a straight shot.
            m_dBaseVX = m_dBaseVY = 0;
            m_Param.m_cMoveKind = 0;
            ScrollSpeeds(env);
        }
    }
    return 0;
}

inline bool cShot::FliesPlain() const {
    return m_bIsShot && m_bFly && !m_bFollowScroll && !m_bAccel && m_Param.m_cMoveKind == 0;
}

// MoveIn and MoveAxesIn for such a shot: the same writes, with what its
// flags make constant left out.
[[gnu::always_inline]] inline int cShot::FlyPlainIn(const SHOTSTEPENV& env) {
#if defined(__SSE2__)
    // The speeds stay in registers from the base velocity to the move (a
    // pair stored as halves and read back whole would wait for the stores).
    // A range at its end changes the course: the general count below.
    if (!m_Param.m_cRangeOn || m_nRangeSteps > 0) {
        const __m128d speed = _mm_add_pd(_mm_setzero_pd(), _mm_loadu_pd(&m_dBaseVX));
        if (m_Param.m_cLifetimeOn) {
            if (m_nLifeSteps <= 0) {
                _mm_storeu_pd(&m_dSpeedX, speed);
                return 1;
            }
            --m_nLifeSteps;
        }
        // Facing where it flies: a speed of 0 keeps the facing, one that is
        // not a number faces left.
        const double vx = _mm_cvtsd_f64(speed);
        m_bRight = vx == 0 ? m_bRight : (vx > 0 ? 1 : 0);
        if (m_Param.m_cRangeOn) --m_nRangeSteps;
        // A sum 0.0 + v is never -0.0, and adding a zero to anything else
        // changes nothing: the inertia is added without its test.
        MoveSpeedsIn(env, _mm_add_pd(speed, _mm_loadu_pd(&m_dInertiaX)));
        return 0;
    }
#endif
    m_dSpeedX = 0.0 + m_dBaseVX;
    m_dSpeedY = 0.0 + m_dBaseVY;
    if (CountFlight(env)) return 1;
    MoveAxesIn(env);
    return 0;
}

inline void cShot::MoveXIn(const SHOTSTEPENV& env) {
    if (m_dInertiaX != 0) m_dSpeedX += m_dInertiaX;
    if (m_dSpeedX == 0) return;
    m_dSpeedX = StepLimited(m_dSpeedX, env.stepLimit);
    m_dX += m_dSpeedX;
    ClampXIn(env);
}

inline void cShot::MoveYIn(const SHOTSTEPENV& env) {
    if (m_dInertiaY != 0) m_dSpeedY += m_dInertiaY;
    if (m_dSpeedY == 0) return;
    // The step clamps into the map; clamping once more would find nothing
    // left to change.
    m_dSpeedY = StepLimited(m_dSpeedY, env.stepLimit);
    m_dY += m_dSpeedY;
    ClampYIn(env);
}

inline void cShot::MoveAxesIn(const SHOTSTEPENV& env) {
    // Neither axis reads what the other one writes.
    if (m_dInertiaY != 0) m_dSpeedY += m_dInertiaY;
    if (m_dInertiaX != 0) m_dSpeedX += m_dInertiaX;
#if defined(__SSE2__)
    MoveSpeedsIn(env, _mm_set_pd(m_dSpeedY, m_dSpeedX));
#else
    if (env.pairMoves && m_dSpeedX != 0 && m_dSpeedY != 0) {
        if (!MovePairIn(env)) {
            ClampYIn(env);
            ClampXIn(env);
        }
        return;
    }
    if (m_dSpeedY != 0) {
        m_dSpeedY = StepLimited(m_dSpeedY, env.stepLimit);
        m_dY += m_dSpeedY;
        ClampYIn(env);
    }
    if (m_dSpeedX != 0) {
        m_dSpeedX = StepLimited(m_dSpeedX, env.stepLimit);
        m_dX += m_dSpeedX;
        ClampXIn(env);
    }
#endif
}

#if defined(__SSE2__)
// The pair move reads and writes each X field with its Y field beside it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ORV_PAIRED(a, b) static_assert(offsetof(cShot, b) == offsetof(cShot, a) + sizeof(cShot::a))
ORV_PAIRED(m_dX, m_dY);
ORV_PAIRED(m_dRight, m_dBottom);
ORV_PAIRED(m_dSpeedX, m_dSpeedY);
ORV_PAIRED(m_dInertiaX, m_dInertiaY);
ORV_PAIRED(m_dBaseVX, m_dBaseVY);
ORV_PAIRED(m_nWidth, m_nHeight);
ORV_PAIRED(m_nTileL, m_nTileT);
ORV_PAIRED(m_nTileR, m_nTileB);
#undef ORV_PAIRED
#pragma GCC diagnostic pop
static_assert(offsetof(HITBOX, top) == offsetof(HITBOX, left) + sizeof(double));
static_assert(offsetof(HITBOX, bottom) == offsetof(HITBOX, right) + sizeof(double));
static_assert(offsetof(HITBOX, offsetY) == offsetof(HITBOX, offsetX) + sizeof(int32_t));
static_assert(offsetof(HITBOX, height) == offsetof(HITBOX, width) + sizeof(int32_t));
static_assert(offsetof(SHOTSTEPENV, marginY) == offsetof(SHOTSTEPENV, marginX) + sizeof(int32_t));
static_assert(offsetof(SHOTSTEPENV, rangeY) == offsetof(SHOTSTEPENV, rangeX) + sizeof(int32_t));

namespace {
__m128i LoadIntPair(const int32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void StoreIntPair(int32_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
}  // namespace

// The tail of MoveAxesIn from the speeds after the inertia (lane 0 X,
// lane 1 Y).
[[gnu::always_inline]] inline void cShot::MoveSpeedsIn(const SHOTSTEPENV& env, __m128d speed) {
    const int moving = _mm_movemask_pd(_mm_cmpneq_pd(speed, _mm_setzero_pd()));
    if (env.pairMoves && moving == 3) {
        if (!MovePairIn(env, speed)) {
            ClampYIn(env);
            ClampXIn(env);
        }
        return;
    }
    _mm_storeu_pd(&m_dSpeedX, speed);
    if (moving & 2) {
        m_dSpeedY = StepLimited(m_dSpeedY, env.stepLimit);
        m_dY += m_dSpeedY;
        ClampYIn(env);
    }
    if (moving & 1) {
        m_dSpeedX = StepLimited(m_dSpeedX, env.stepLimit);
        m_dX += m_dSpeedX;
        ClampXIn(env);
    }
}

// The same sums as StepLimited, the move and ClampSpan without a hold, lane
// by lane.
[[gnu::always_inline]] inline bool cShot::MovePairIn(const SHOTSTEPENV& env, __m128d speed) {
    const __m128d one = _mm_set1_pd(1.0);
    // v > limit gives limit, else v < -limit gives -limit (a NaN stays).
    speed = _mm_min_pd(_mm_set1_pd(env.stepLimit), speed);
    speed = _mm_max_pd(_mm_set1_pd(-env.stepLimit), speed);
    _mm_storeu_pd(&m_dSpeedX, speed);
    const __m128d pos = _mm_add_pd(_mm_loadu_pd(&m_dX), speed);
    _mm_storeu_pd(&m_dX, pos);
    const __m128i size = LoadIntPair(&m_nWidth);
    const __m128d far = _mm_sub_pd(_mm_add_pd(pos, _mm_cvtepi32_pd(size)), one);
    const __m128d range = _mm_cvtepi32_pd(LoadIntPair(&env.rangeX));
    const __m128i low = _mm_cvttpd_epi32(pos), high = _mm_cvttpd_epi32(far);
    // Both edges inside the map and below 2^29, the usual case: the clamp
    // holds nothing and TruncDot is the machine's truncation. Else the two
    // tests one by one.
    const __m128d zero = _mm_setzero_pd(), limit = _mm_min_pd(range, _mm_set1_pd(536870912.0));
    const __m128d inside = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(pos, zero), _mm_cmpge_pd(far, zero)),
                                      _mm_and_pd(_mm_cmplt_pd(pos, limit), _mm_cmplt_pd(far, limit)));
    if (_mm_movemask_pd(inside) != 3) [[unlikely]] {
        // A body that the clamp would hold.
        const int heldable = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(size, LoadIntPair(&env.marginX)))) & 3;
        const __m128d outside = _mm_or_pd(_mm_cmplt_pd(pos, zero), _mm_cmpge_pd(far, range));
        if (heldable & _mm_movemask_pd(outside)) return false;
        // TruncDot's usual case, the machine's truncation inside +-2^29.
        const __m128i both = _mm_unpacklo_epi64(low, high);
        const __m128i beyond = _mm_srli_epi32(_mm_add_epi32(both, _mm_set1_epi32(536870912)), 30);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(beyond, _mm_setzero_si128())) != 0xFFFF) return false;
    }
    _mm_storeu_pd(&m_dRight, far);
    const __m128d boxLow = _mm_cvtepi32_pd(_mm_add_epi32(low, LoadIntPair(&m_Box.offsetX)));
    _mm_storeu_pd(&m_Box.left, boxLow);
    _mm_storeu_pd(&m_Box.right, _mm_sub_pd(_mm_add_pd(boxLow, _mm_cvtepi32_pd(LoadIntPair(&m_Box.width))), one));
    StoreIntPair(&m_nTileL, _mm_srai_epi32(low, 5));
    StoreIntPair(&m_nTileR, _mm_srai_epi32(high, 5));
    return true;
}
#else
inline bool cShot::MovePairIn(const SHOTSTEPENV& env) {
    m_dSpeedY = StepLimited(m_dSpeedY, env.stepLimit);
    m_dY += m_dSpeedY;
    m_dSpeedX = StepLimited(m_dSpeedX, env.stepLimit);
    m_dX += m_dSpeedX;
    return false;
}
#endif

bool cShot::MeetsBlockIn(const SHOTSTEPENV& env) {
    if (m_nWidth > 32) return HitsBlock();
    if (cGameObj::HitsBlock()) return true;
    RememberFree(env);
    return false;
}

void cShot::RememberFree(const SHOTSTEPENV& env) {
    if (env.mapStamp == 0) return;
    // Inside the grid the corner test reads these four cells, nothing
    // clamped; a cell with conditions may change without a write.
    const int32_t cols[2] = {m_nTileL, m_nTileR}, rows[2] = {m_nTileT, m_nTileB};
    for (const int32_t col : cols) {
        if (col < 0 || col > env.lastCol) return;
        for (const int32_t row : rows) {
            if (row < 0 || row > env.lastRow) return;
            const size_t cell = static_cast<size_t>(col) + (static_cast<size_t>(row) << env.shift);
            if (cell >= env.cellCount || !env.cells[cell].m_vCond.empty()) return;
        }
    }
    m_nFreeStamp = env.mapStamp;
    m_nFreeTiles[0] = m_nTileL;
    m_nFreeTiles[1] = m_nTileT;
    m_nFreeTiles[2] = m_nTileR;
    m_nFreeTiles[3] = m_nTileB;
    m_nFreeFaction = m_nFaction;
}

bool cShot::HitsBlock() {
    if (m_Param.m_cPassBlocks == 1) return false;
    if (m_nWidth <= 32) return cGameObj::HitsBlock();
    // A wide shot tests a grid of points over its body; a point outside the
    // map's grid meets no block.
    cGameScene& scene = *g_pGameScene;
    const int pitch = scene.m_ScrollX.m_nPitch, rows = scene.m_ScrollY.m_nCells, shift = scene.m_ScrollX.m_nShift;
    return AnyPoint(m_nHeight, [&](int oy) {
        const int row = TruncDot(m_dY + oy) >> 5;
        if (row < 0 || row >= rows) return false;
        return AnyPoint(m_nWidth, [&](int ox) {
            const int col = TruncDot(m_dX + ox) >> 5;
            if (col < 0 || col >= pitch) return false;
            return scene.CellHitKind(col + (row << shift), m_nFaction) != 0;
        });
    });
}

// ---------------------------------------------------------------------------
// Swords

int cShot::FollowWielder() {
    cChara* wielder = FindCharaById(m_nShooterId);
    if (!wielder) return 1;
    wielder->UpdateScreenRect();
    m_bRight = wielder->m_bRight;
    const int type = m_Param.m_cMoveKind;
    const cSwordPartData* part = SwordPart(type, m_nPart);
    if (!part) return 1;
    const int scale = ValidScale(m_Param.m_cGiantScale);
    if (m_nStep == 0) {
        // A part's size from a damaged database is held to what a box can be.
        const int w = StageBoxSize(part->m_nWidth), h = StageBoxSize(part->m_nHeight);
        m_nBaseSpriteW = m_nBaseWidth = m_Box.baseWidth = w;
        m_nBaseSpriteH = m_nBaseHeight = m_Box.baseHeight = h;
        m_nSpriteW = m_nWidth = m_Box.width = scale * w;
        m_nSpriteH = m_nHeight = m_Box.height = scale * h;
    }

    const double camX = g_pGameScene->m_ScrollX.m_dPos, camY = g_pGameScene->m_ScrollY.m_dPos;
    const int L = wielder->m_nScreenL, T = wielder->m_nScreenT, R = wielder->m_nScreenR, B = wielder->m_nScreenB;
    const int SW = wielder->m_nSpriteW, SH = wielder->m_nSpriteH;
    const int sw = m_nSpriteW, sh = m_nSpriteH;
    const bool right = wielder->m_bRight != 0;
    switch (part->m_nSide) {
    case kSwordFront:
        m_dX = right ? camX + R + 1 : camX + L - sw;
        m_dY = T + SH / 2 + camY - sh / 2;
        break;
    case kSwordBehind:
        m_bRight = !right;
        m_dX = right ? camX + L - sw : camX + R + 1;
        m_dY = T + SH / 2 + camY - sh / 2;
        break;
    case kSwordAbove:
        m_dX = L + SW / 2 + camX - sw / 2;
        m_dY = T + camY - sh;
        break;
    case kSwordBelow:
        m_dX = L + SW / 2 + camX - sw / 2;
        m_dY = camY + B + 1;
        break;
    default: break;
    }
    // Offsets are given for a wielder facing left.
    const double ox = static_cast<double>(part->m_nOffsetX) * scale;
    const double oy = static_cast<double>(part->m_nOffsetY) * scale;
    m_dX += right && part->m_nMirrorX ? -ox : ox;
    m_dY += right && part->m_nMirrorY ? -oy : oy;
    ClampX();
    ClampY();

    if (m_nStep < INT_MAX) ++m_nStep;
    if (m_nStep <= int64_t{part->m_nTime} * g_Stage.SubSteps() * 6) return 0;
    m_nStep = 0;
    ++m_nPart;
    return SwordPart(type, m_nPart) ? 0 : 1;
}

void cShot::SteerTo(cChara& chara) {
    double vx = 0, vy = 0;
    int dir = 0;
    CalcStepToward(vx, vy, dir, &chara, ScreenCenterX(), ScreenCenterY(), chara.ScreenCenterX(),
                   chara.ScreenCenterY(), m_dSteerSpeed, m_bFollowScroll, 1, 0);
    if (m_bAccel) {
        if (m_nStep == m_nTurnStep) m_dBaseVX = vx, m_dBaseVY = vy;
        SplitAccel(vx, vy);
    } else {
        m_dBaseVX = vx;
        m_dBaseVY = vy;
    }
}

// ---------------------------------------------------------------------------
// Drawing

int AdjustSysBmpIndex(int index, int preferAlternative) {
    if (!lpDDCon || index < 0 || index + kAlternativeRows >= kSysBmpCount) return index;
    if (!preferAlternative) return g_SysBmp[index].lpDDS ? index : index + kAlternativeRows;
    return g_SysBmp[index + kAlternativeRows].lpDDS ? index + kAlternativeRows : index;
}

void cShot::Draw(DDSURFACEDATA* surface, int paused) {
    if (m_Param.m_cHidden) return;
    const int scale = ValidScale(m_Param.m_cGiantScale);
    const int facing = m_bRight ? 1 : 0;
    if (!m_bIsShot) {
        const cSwordPartData* part = SwordPart(m_Param.m_cMoveKind, m_nPart);
        // Four pictures a sword type: facing left and right, then their
        // system-memory twins for stretching.
        const int64_t picture = int64_t{4} * m_Param.m_cMoveKind + facing + (scale > 1 && !VideoStretch() ? 2 : 0);
        if (!part || picture < 0 || picture >= static_cast<int64_t>(g_SwordSurfaces.size())) return;
        DDSURFACEDATA* source = &g_SwordSurfaces[static_cast<size_t>(picture)];
        if (scale <= 1)
            DDBlt(surface, m_nScreenL, m_nScreenT, m_nSpriteW, m_nSpriteH, source, part->m_nSrcX, part->m_nSrcY,
                  DDBLT_KEYED);
        else
            DDStretchBlt(surface, m_nScreenL, m_nScreenT, m_nSpriteW, m_nSpriteH, source, part->m_nSrcX,
                         part->m_nSrcY, m_nBaseSpriteW, m_nBaseSpriteH, DDBLT_KEYED);
        return;
    }
    const int frame = paused ? m_Anime.GetFrame() : m_Anime.Advance();
    // A column pair of two frames for every 30 graphics, a row a graphic.
    const int64_t g = m_nGraphic;
    const int srcX = SaturateInt(kShotCell * (frame + 2 * (g / kShotsPerColumn)));
    const int srcY = SaturateInt(kShotCell * (g % kShotsPerColumn));
    if (scale <= 1) {
        DDBlt(surface, m_nScreenL, m_nScreenT, m_nSpriteW, m_nSpriteH,
              &g_SysBmp[AdjustSysBmpIndex(kSysBmpShot + facing, 0)], srcX, srcY, DDBLT_KEYED);
    } else {
        DDStretchBlt(surface, m_nScreenL, m_nScreenT, m_nSpriteW, m_nSpriteH,
                     &g_SysBmp[AdjustSysBmpIndex(kSysBmpShot + facing, VideoStretch() ? 0 : 1)], srcX, srcY,
                     m_nBaseSpriteW, m_nBaseSpriteH, DDBLT_KEYED);
    }
}

// ---------------------------------------------------------------------------
// The scene's lists

// One step of every shot; kept out of line, so that what StepShotList does
// around it leaves its code as it is.
struct ShotSweep {
    [[gnu::noinline]] static void Run(cShotList& shots, bool firstSubStep) {
        const SHOTSTEPENV env = SHOTSTEPENV::ForSweep();
        shots.Sweep(
            [firstSubStep, &env](cShot& shot) {
                const bool ends = shot.StepIn(env, firstSubStep) != 0;
                if (ends) UnfileShot(shot);
                return ends;
            },
            ShotStepAhead());
    }
};

void StepShotList(cShotList& shots, bool firstSubStep) {
    // The shots that end leave the faction lists' arrays in one pass after
    // the sweep, rather than each closing up its array on the spot.
    std::vector<cShotGroup>* groups = g_pGameScene ? &g_pGameScene->m_vShotGroups : nullptr;
    if (groups)
        for (cShotGroup& group : *groups) group.Hold();
    ShotSweep::Run(shots, firstSubStep);
    if (groups)
        for (cShotGroup& group : *groups) group.Release();
}

cShot& AddShot(cShotList& shots, const cShot& shot) {
    cShot& added = shots.emplace_back(shot);
    // Its flags stay as they came until the next activity update.
    added.m_nActivity = g_pGameScene->m_nShotActivity;
    std::vector<cShotGroup>& groups = g_pGameScene->m_vShotGroups;
    int faction = added.m_Param.m_cFaction;
    if (faction < 0 || faction >= static_cast<int>(groups.size())) {
        // The size an element of the faction lists has in the stored game's
        // program, as its report gave it.
        container_detail::ReportBadIndex("err V[%d] ( %d , %d )", faction, static_cast<int>(groups.size()), 12);
        faction = 0;
    }
    if (!groups.empty()) groups[static_cast<size_t>(faction)].push_back(&added);
    return added;
}

void UnfileShot(cShot& shot) {
    if (!g_pGameScene) return;
    std::vector<cShotGroup>& groups = g_pGameScene->m_vShotGroups;
    cShot* self = &shot;
    // Its own faction's list first, where AddShot put it.
    const size_t own = static_cast<uint8_t>(shot.m_Param.m_cFaction);
    auto eraseFrom = [self](cShotGroup& group) {
        auto it = std::find(group.begin(), group.end(), self);
        if (it == group.end()) return false;
        group.erase(it);
        return true;
    };
    if (own >= groups.size() || !eraseFrom(groups[own]))
        for (cShotGroup& group : groups)
            if (eraseFrom(group)) break;
}

cShotList::iterator RemoveShot(cShotList& shots, cShotList::iterator node) {
    UnfileShot(*node);
    // Its destructor takes it out of its target's and its owner's links.
    return shots.erase(node);
}
