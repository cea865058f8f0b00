// Shots and swords. A shot flies from the chara that fired it; a sword is
// a shot object that follows its wielder through the parts of its sword
// type. Both live in the stage scene's shot list and in the scene's list
// of their faction, move every sub-step, meet the block map, are hit-tested
// against charas by the hit resolution and drawn in their layer.
//
// A chara that a shot aims at, or that fired it, records the shot in its
// shot links; the chara's end clears the shot's pointer, and the shot's end
// takes its records out of both charas, so neither side ever reaches the
// other after it is gone.
//
// The shot and summon commands lay out each volley through one of six
// formations (objects/shot_form.cpp) and create every object of it
// through SpawnObject; a shot's movement kind (objects/shot_move.cpp)
// steers it while it flies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>

#include "core/ordered_list.h"
#include "core/pointer_list.h"
#include "gfx/dd.h"
#include "objects/game_obj.h"
#include "project/move_shot.h"

class cChara;
class cCmdRun;
class cMapCell;

// Direction codes of shots and summons.
enum : int {
    kShotDirNone = 0,
    kShotDirLeft = 2,
    kShotDirRight = 3,
    kShotDirUp = 6,
    kShotDirDown = 7,
    kShotDirUpLeft = 8,
    kShotDirDownLeft = 9,
    kShotDirUpRight = 10,
    kShotDirDownRight = 11,
};

// The flow command kinds that create objects.
enum : int {
    kCmdKindShot = 11,
    kCmdKindSword = 12,
    kCmdKindSummonBlock = 13,
    kCmdKindSummonChara = 14,
    kCmdKindSummonItem = 15,
};

// The values of one object of a volley, written by the entry points and
// the formations and read by SpawnObject and cShot::Init. Positions are
// map dots; speeds dots per frame.
struct SPAWNSLOT {
    int16_t spawnIndex = 0;
    double speed = 0;
    int32_t angle = 0;         // degrees added to the formation's direction
    int32_t range = 0;         // half blocks
    int32_t lifetime = 0;      // tenths of a second
    double vX = 0, vY = 0;
    int32_t X = 0, Y = 0;      // the object's sprite
    int32_t rowX = 0, rowY = 0;
    int32_t stepX = 0, stepY = 0;
    int32_t colStepX = 0, colStepY = 0;
    int32_t objW = 0, objH = 0;  // one object at its giant scale
    int32_t offX = 0, offY = 0;  // the command's offsets for this index
    int32_t dir = 0;             // direction code
};

// The angle of direction code `code`: 0 left, 90 up, 180 right, 270 down,
// the diagonals between; any other code 0.
int DirAngle(int code);
// The velocity of `speed` at `degrees`: 0 leftwards, 90 upwards.
void VelocityAt(double degrees, double speed, double& vx, double& vy);

// What the sub-step of a shot reads of the stage and the view. Nothing a
// shot does while it moves changes it, so a walk over the shots reads it
// once.
struct SHOTSTEPENV {
    double followX = 0, followY = 0;  // the speeds of a shot that moves with the view
    double gravity = 0;
    double stepLimit = 0;
    int32_t marginX = 0, marginY = 0;  // dots
    int32_t rangeX = 0, rangeY = 0;    // the map's size in dots
    // The step limit holds a speed the same way whichever bound it meets
    // first (it is neither negative nor NaN), so both axes can be held in
    // one go.
    bool pairMoves = false;
    uint64_t activity = 0;             // the scene's last activity update
    double viewX = 0, viewY = 0;       // and its camera
    // The map as the block tests of a sweep read it: a stamp that changes
    // whenever its cells are written or its grid changes (0: a place found
    // free serves no later test), its cells and its last tile across and
    // down.
    uint64_t mapStamp = 0;
    const cMapCell* cells = nullptr;
    size_t cellCount = 0;
    int32_t lastCol = -1, lastRow = -1, shift = 0;
    static SHOTSTEPENV Now();
    // Now, with the map, for a sweep of the shot steps.
    static SHOTSTEPENV ForSweep();
};

class cShot final : public cGameObj {
public:
    cShot() = default;
    // A copy is not recorded with any chara; whoever keeps it records it.
    cShot(const cShot&) = default;
    cShot& operator=(const cShot&) = default;
    // Takes the shot's records out of its target and its owner.
    ~cShot() override;

    void ScaleHitboxes(int scale) override;                              // 3
    // The vertical centre stays where it was.
    void OnScaleChange(int newScale, int oldScale, int flag) override;   // 4
    void UpdateHitboxX() override;                                       // 5
    void UpdateHitboxY() override;                                       // 6

    // Set-up from the command's parameters `p` and the slot: kind 12 makes
    // a sword, any other kind a shot. A giant scale below 1 becomes 1 in
    // `p` itself.
    void Init(int id, cChara& shooter, int kind, cEdShot& p, const SPAWNSLOT& s);
    // One sub-step of the shot in play: its course, gravity and the moves
    // down and across; 1 when it ends there, or leaves the out-of-range
    // bounds (tested on the frame's first sub-step), or meets a block.
    int Step(const SHOTSTEPENV& env, bool firstSubStep);
    // One sub-step of the shot's own course: 1 when it ends (its lifetime
    // or its range is over, a sword's last part, a vanished wielder).
    int Move();
    void MoveX();
    void MoveY();
    // The shot stands in a block its faction does not pass.
    bool HitsBlock();
    // HitsBlock in a sweep: a shot whose body covers the tiles where it
    // last found no block, under the same stamp of the map, finds none
    // again without reading the cells.
    bool HitsBlockIn(const SHOTSTEPENV& env) {
        if (m_Param.m_cPassBlocks == 1) return false;
        if (m_nWidth <= 32 && StillFree(env)) return false;
        return MeetsBlockIn(env);
    }
    // Brings m_bActive and m_bInView up to the scene's last activity update:
    // active, and in view where the camera of that update saw it. Nothing
    // but a step moves a shot in the list, and each step takes it first, so
    // the position it reads is the one the update saw. Every reader of the
    // two flags of a shot in the list takes it first.
    void TakeActivity();
    void TakeActivityIn(const SHOTSTEPENV& env);
    // At the screen rectangle; nothing for a hidden shot.
    void Draw(DDSURFACEDATA* surface, int paused);
    // One sub-step of a sword: placed by its wielder; 1 when it ends.
    int FollowWielder();
    // The base velocity towards the chara (the homing kinds).
    void SteerTo(cChara& chara);
    // Holds the shot inside the map across, unless it is as wide as the
    // margin; the code of cGameObj::ClampPosX.
    int ClampX();
    // ClampPosY into the map (mode 2) with the same rule for a shot as tall
    // as the margin; it moves the shot as ClampPosY would.
    void ClampY();
    // The inertial speeds: the acceleration along (vx, vy).
    void SplitAccel(double vx, double vy);

    // The movement kind's sub-step (objects/shot_move.cpp); kind 0 and
    // kinds outside the table do nothing.
    void StepCourse();
    void AimHero();
    void AimNearest();
    void AimTarget();
    void HomeHero();
    void HomeNearest();
    void HomeTarget();
    void Wave();
    void Fall();

    // What every sub-step of every shot reads, together, right after the
    // base's own (see ShotStepAhead): the flags of its parameters, then its
    // own moving fields and its box.
    cEdShot m_Param;                // its own copy of the command's parameters
    uint64_t m_nActivity = 0;       // the activity update its flags belong to
    int32_t m_bIsShot = 1;          // a shot; 0 a sword
    int32_t m_nRangeSteps = 0;      // sub-steps until the range is used up
    int32_t m_nLifeSteps = 0;
    int32_t m_bAccel = 0;
    double m_dBaseVX = 0, m_dBaseVY = 0;  // its own velocity per sub-step
    HITBOX m_Box;                   // against charas
    // Where the block test of a step last found no block: the map's stamp
    // (0 none), the tiles of the body and the faction.
    uint64_t m_nFreeStamp = 0;
    int32_t m_nFreeTiles[4] = {};   // left, top, right, bottom
    int32_t m_nFreeFaction = 0;
    int32_t m_nShooterId = 0;
    int32_t m_nStep = 0;            // sub-steps of the movement kind; a sword's in its part
    int32_t m_nPart = 0;            // a sword's part
    double m_dAccel = 0;
    double m_dSteerSpeed = 0;       // per sub-step, when aiming or homing
    int32_t m_nTurnStep = 0;        // aims, starts homing or falls here
    int32_t m_nEndStep = 0;         // homing ends here
    int32_t m_bCourseDone = 0;
    double m_dWaveAngle = 0;
    double m_dWaveSin = 0, m_dWaveCos = 0;
    int8_t m_cLayer = 0;            // drawing layer 0..7
    // Object ids of the charas it has hit: never the same chara twice.
    std::list<int32_t> m_HitList;
    cChara* m_pTarget = nullptr;    // what it aims or homes at (kinds 3 and 6)
    cChara* m_pOwner = nullptr;     // the shooter
    int32_t m_bRemove = 0;          // used up by a hit, removed after the hits
    int32_t m_bReportHits = 0;      // hits start the owner's attack-hit flows
    int8_t m_cReportGroup = 0;      // flow group of those starts

private:
    friend struct ShotSweep;
    // Whom a steering kind follows.
    enum class Whom { kHero, kNearest, kTarget };
    // The shared start of the steering kinds, at their first sub-step.
    void StartSteering(bool homing);
    cChara* CourseChara(Whom whom, int faction);
    void Aim(Whom whom, int faction);
    void Home(Whom whom, int faction);
    // The speeds a sub-step starts from: the view's own scroll for a shot
    // that moves with it, else 0.
    void ScrollSpeeds(const SHOTSTEPENV& env);
    // Move, MoveX, MoveY and the clamps with the walk's reading of the stage.
    int MoveIn(const SHOTSTEPENV& env);
    // The end of MoveIn: the lifetime, the facing and the range; 1 when
    // the shot ends.
    int CountFlight(const SHOTSTEPENV& env);
    void MoveXIn(const SHOTSTEPENV& env);
    void MoveYIn(const SHOTSTEPENV& env);
    int ClampXIn(const SHOTSTEPENV& env);
    void ClampYIn(const SHOTSTEPENV& env);
    // A shot on its own straight course: it flies, neither speeds up nor
    // steers, and does not move with the view.
    bool FliesPlain() const;
    // Step for the sweep, inlined there.
    int StepIn(const SHOTSTEPENV& env, bool firstSubStep);
    // The body covers the tiles where the last test found no block, under
    // the same stamp of the map and the same faction. All in one test: most
    // steps of most shots meet it.
    bool StillFree(const SHOTSTEPENV& env) const {
        const uint32_t tiles = static_cast<uint32_t>(m_nTileL ^ m_nFreeTiles[0]) |
                               static_cast<uint32_t>(m_nTileT ^ m_nFreeTiles[1]) |
                               static_cast<uint32_t>(m_nTileR ^ m_nFreeTiles[2]) |
                               static_cast<uint32_t>(m_nTileB ^ m_nFreeTiles[3]) |
                               static_cast<uint32_t>(m_nFaction ^ m_nFreeFaction);
        return (tiles | (m_nFreeStamp ^ env.mapStamp)) == 0 && m_nFreeStamp != 0;
    }
    // HitsBlockIn past its first tests.
    bool MeetsBlockIn(const SHOTSTEPENV& env);
    // Keeps the tiles of a test that found no block, where the same tiles
    // will give the same answer while the map keeps its stamp.
    void RememberFree(const SHOTSTEPENV& env);
    int FlyPlainIn(const SHOTSTEPENV& env);
    // MoveYIn then MoveXIn; a shot moving on both axes inside the map moves
    // on both at once, with the same sums.
    void MoveAxesIn(const SHOTSTEPENV& env);
#if defined(__SSE2__)
    // The move of both axes at once from the speeds (lane 0 X, lane 1 Y)
    // after the inertia; false, with the speeds and the position written,
    // where the clamps must do the rest.
    bool MovePairIn(const SHOTSTEPENV& env, __m128d speed);
    // MoveAxesIn from there: both axes at once where it can.
    void MoveSpeedsIn(const SHOTSTEPENV& env, __m128d speed);
#else
    bool MovePairIn(const SHOTSTEPENV& env);
#endif
};

// The scene's shots and swords in the order they were fired.
using cShotList = cOrderedList<cShot>;
// The shots of one faction in the order they were filed.
using cShotGroup = cPointerList<cShot>;

// A walk of the shot steps asks the memory ahead for the parts of a shot
// its step reads: the base's moving fields up to the inertia, and the
// flags of its parameters up to its box's size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct ShotStepAhead {
    static constexpr size_t kBaseFrom = offsetof(cShot, m_dX);
    static constexpr size_t kBaseBytes = offsetof(cShot, m_dInertiaY) + sizeof(double) - kBaseFrom;
    static constexpr size_t kOwnFrom = offsetof(cShot, m_Param) + offsetof(cEdShot, m_cMoveKind);
    static constexpr size_t kOwnBytes = offsetof(cShot, m_Box) + offsetof(HITBOX, height) + sizeof(int32_t) - kOwnFrom;
    // Inlined: a call of a function that only asks the memory counts as
    // one without effects, and the compiler drops it.
    [[gnu::always_inline]] void operator()(const cShot& shot) const {
        const char* p = reinterpret_cast<const char*>(&shot);
        Span<kBaseBytes>(p + kBaseFrom);
        Span<kOwnBytes>(p + kOwnFrom);
    }
    // A span of a few cache lines, forwards: a request for each line.
    template <size_t Bytes>
    [[gnu::always_inline]] static void Span(const char* p) {
        static_assert(Bytes > 0 && Bytes <= 256);
        __builtin_prefetch(p);
        if constexpr (Bytes > 64) __builtin_prefetch(p + 64);
        if constexpr (Bytes > 128) __builtin_prefetch(p + 128);
        if constexpr (Bytes > 192) __builtin_prefetch(p + 192);
        __builtin_prefetch(p + Bytes - 1);
    }
};
#pragma GCC diagnostic pop

// One sub-step of every shot of the list, in order (cShot::Step); a shot
// that ends there leaves its faction list and the list.
void StepShotList(cShotList& shots, bool firstSubStep);

// Records the shot in the chara's shot links (kind 0 target, 4 owner),
// once.
void LinkShot(cChara& chara, cShot& shot, int kind);

// Copies the shot into the list and into the list of its faction; the
// copy in the list.
cShot& AddShot(cShotList& shots, const cShot& shot);
// Takes the shot out of its faction list, where it may stay in the list.
void UnfileShot(cShot& shot);
// Takes the shot out of its faction list and the list; the next node.
cShotList::iterator RemoveShot(cShotList& shots, cShotList::iterator node);

// The shot command: one volley of shots (count + 1 runs of the formation).
void FireShots(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p);
// The summon commands: one formation of summoned objects.
void SummonCharas(cChara& summoner, cCmdRun& run, cEdShot& p);
void SummonItems(cChara& summoner, cCmdRun& run, cEdShot& p);
void SummonBlocks(cChara& summoner, cCmdRun& run, cEdShot& p);
// One object of a volley, by the kind of the running command.
void SpawnObject(cShotList& shots, SPAWNSLOT& s, cChara& shooter, cCmdRun& run, cEdShot& p);
// The formations (index: the parameters' formation kind).
using ShotFormFunc = void (*)(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
constexpr int kShotForms = 6;
extern const ShotFormFunc g_ShotFormFuncs[kShotForms];
void FormStraightA(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
void FormStraightB(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
void FormSpread(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
void FormLightning(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
void FormExplosion(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
void FormEncircle(cShotList& shots, cChara& shooter, cCmdRun& run, cEdShot& p, SPAWNSLOT& s);
// The angle from (x, y) to the chara in the shooter's formation target
// slot; may set the slot's speed to intercept a chara that moves with the
// view.
int CalcAimAngle(int x, int y, cChara& shooter, cEdShot& p, SPAWNSLOT& s);

// System picture `index`, or its alternative 18 rows later where the
// blit display lacks it (prefer 0) or has the alternative (prefer 1).
int AdjustSysBmpIndex(int index, int preferAlternative);
