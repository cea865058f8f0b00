// Status items, the assignment operators and the status condition.
#include "flow/status.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/numeric.h"
#include "core/timing.h"
#include "flow/cmd_handlers.h"
#include "frontend/play_data.h"
#include "gfx/system_bitmaps.h"
#include "objects/chara.h"
#include "project/condition.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_resources.h"

namespace {

// The general limit of a status value: variables, HP, SP and most other items stay within plus or
// minus 999999, and items outside the tables fall back to this range.
constexpr int kMaxStatus = 999999;
// Positions are clamped to plus or minus 16384, both as item ranges and before MoveCharaToX or
// MoveCharaToY builds a warp.
constexpr int kMaxPos = 16384;

// Operation range and condition range of each chara item.
constexpr StatusRange kItemRanges[kCharaItems] = {
    {-kMaxStatus, kMaxStatus}, {0, kMaxStatus}, {0, kMaxStatus}, {0, kMaxStatus}, {0, kMaxStatus},
    {0, 99},  {-kMaxPos, kMaxPos}, {-kMaxPos, kMaxPos}, {0, 7}, {0, 119}, {0, 40},
    {-kMaxStatus, kMaxStatus}, {-20, 20}, {0, kMaxStatus}, {0, 20}, {0, 200}, {-kMaxStatus, kMaxStatus},
};
// Differs from kItemRanges only at items 11 (power) and 16 (score on defeat), whose lower bound is
// 0 here. It limits a percent operand in EvalStatusCondition, never a stored value.
constexpr StatusRange kItemCondRanges[kCharaItems] = {
    {-kMaxStatus, kMaxStatus}, {0, kMaxStatus}, {0, kMaxStatus}, {0, kMaxStatus}, {0, kMaxStatus},
    {0, 99},  {-kMaxPos, kMaxPos}, {-kMaxPos, kMaxPos}, {0, 7}, {0, 119}, {0, 40},
    {0, kMaxStatus}, {-20, 20}, {0, kMaxStatus}, {0, 20}, {0, 200}, {0, kMaxStatus},
};
// Indexed by system item. These ranges clamp the results of status operations and also the percent
// operands of conditions on system items.
constexpr StatusRange kSystemRanges[kSystemItems] = {
    {0, kMaxTimeLimit}, {-480, 480}, {-480, 480}, {0, kMaxStatus}, {0, 99},
};

// A value as the narrow field of `width` bytes holds it, sign-extended.
int32_t InWidth(int64_t v, int width) {
    // Truncation keeps the low bytes, so 200 at width 1 becomes -56 and 70000 at width 2 becomes
    // 4464.
    if (width == 1) return static_cast<int8_t>(v);
    if (width == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
}

// Both sides are narrowed to the field's width before comparing, so a condition on a one-byte item
// compares signed bytes. The operator code is passed through unchanged.
bool CompareInWidth(int32_t a, int32_t b, int op, int width) {
    if (width == 1) return CompareByOp8(static_cast<int8_t>(a), static_cast<int8_t>(b), op);
    if (width == 2) return CompareByOp16(static_cast<int16_t>(a), static_cast<int16_t>(b), op);
    return CompareByOp(a, b, op);
}

// Variable `index` of area 0 (common) or 1 (stage); null for another area.
int32_t* VariableOf(int area, int index) {
    // Common variables live in g_PlayData and stage variables in StageVars(), which is an empty
    // list when no scene is running.
    if (area == 0) return &g_PlayData.m_vVar.At(index);
    if (area == 1) return &StageVars().At(index);
    return nullptr;
}

// When lives equal the kInfiniteLives sentinel, both operand reads and condition reads handle
// lives as a special case.
bool InfiniteLives() { return g_PlayData.m_nLives == kInfiniteLives; }

// A chara item read as an operand: false when the status cannot be read
// (no chara, a failed position, the sight of a computer-operated chara).
bool ReadCharaOperand(int32_t& out, cChara* object, int item, int index, int coordKind, int anchor,
                      const cChara& self) {
    // A null object comes from an empty or out-of-range slot in StatusObject; the caller then
    // gives up on the whole condition or command.
    if (!object) return false;
    switch (item) {
    // X and Y are not stored fields. GetCharaPosX and GetCharaPosY compute them, and a failure
    // there is returned as this function's failure.
    case kCharaItemX: return GetCharaPosX(&out, object, coordKind, &self);
    case kCharaItemY: return GetCharaPosY(&out, object, coordKind, anchor, &self);
    case kCharaItemSight:
        if (object->m_nKind == 1) return false;
        break;
    case kCharaItemStop:
        // Reading the ease of stopping brings the friction in line with it.
        object->m_dFriction = FrictionFromStopRate(object->m_Def.m_sStopEase);
        // Control continues to the common read below, so the friction is already recomputed when
        // the value is taken.
        break;
    default: break;
    }
    // Every other item is read at its own width. A null reference reads as 0 but still counts as
    // success.
    const StatusRef ref = CharaStatusRef(*object, item, index);
    out = ref.ptr ? ref.Get() : 0;
    return true;
}

// Writes a value the caller has already limited. Scroll speed is stored in g_Stage even without a
// scene, while the time limit exists only on a live scene.
void SetSystemItem(int item, int32_t value) {
    switch (item) {
    case kSysItemTime:
        if (g_pGameScene) g_pGameScene->m_nTimeLimit = value;
        break;
    case kSysItemScrollX:
        g_Stage.m_nScrollSpeedX = value;
        // The scene's scroll axis gets the new speed together with the stage's scroll mode for
        // that axis.
        if (g_pGameScene) g_pGameScene->m_ScrollX.SetAutoScroll(g_Stage.m_nScrollModeX, value);
        break;
    case kSysItemScrollY:
        g_Stage.m_nScrollSpeedY = value;
        if (g_pGameScene) g_pGameScene->m_ScrollY.SetAutoScroll(g_Stage.m_nScrollModeY, value);
        break;
    case kSysItemScore: g_PlayData.m_nScore = value; break;
    case kSysItemLives: g_PlayData.m_nLives = value; break;
    default: break;
    }
}

// Returns the stored values without the adjustments SystemItemOperand makes for no time limit and
// for infinite lives; time reads 0 without a scene.
int32_t SystemItemValue(int item) {
    switch (item) {
    case kSysItemTime: return g_pGameScene ? g_pGameScene->m_nTimeLimit : 0;
    case kSysItemScrollX: return g_Stage.m_nScrollSpeedX;
    case kSysItemScrollY: return g_Stage.m_nScrollSpeedY;
    case kSysItemScore: return g_PlayData.m_nScore;
    case kSysItemLives: return g_PlayData.m_nLives;
    default: return 0;
    }
}

// The flag is raised only for a change made to another chara whose HP is now below 1; a chara
// changing its own HP does not set m_bCheckHeroHP here.
void FlagHpZero(const cChara& object, const cChara& self) {
    if (&object != &self && object.m_nHP < 1 && g_pGameScene) g_pGameScene->m_bCheckHeroHP = 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Items

cVector<int32_t>& StageVars() {
    // The function-local static lets callers always get a reference; anything written without a
    // stage goes into this shared list.
    static cVector<int32_t> none;
    return g_pGameScene ? g_pGameScene->m_vStageVars : none;
}

// Reads through the pointer at the recorded width with sign extension; ptr must not be null.
int32_t StatusRef::Get() const {
    if (width == 1) return *static_cast<const int8_t*>(ptr);
    if (width == 2) return *static_cast<const int16_t*>(ptr);
    return *static_cast<const int32_t*>(ptr);
}

// A value outside the width wraps here: 130 stored at width 1 reads back as -126. For that reason
// CmdStatusOperation clamps to the item's range first.
void StatusRef::Set(int32_t value) const {
    if (width == 1)
        *static_cast<int8_t*>(ptr) = static_cast<int8_t>(value);
    else if (width == 2)
        *static_cast<int16_t*>(ptr) = static_cast<int16_t>(value);
    else
        *static_cast<int32_t*>(ptr) = value;
}

// Maps each item to the field behind it and that field's size. X, Y and unknown items fall to the
// default and give a null pointer with width 4. Variables, HP and SP sit on the chara; the other
// items sit in its m_Def, so a change to them edits that copy of the definition.
StatusRef CharaStatusRef(cChara& c, int item, int index) {
    cCharaDef& d = c.m_Def;
    switch (item) {
    case kCharaItemVar: return {&c.m_Vars.At(index), 4};
    case kCharaItemHP: return {&c.m_nHP, 4};
    case kCharaItemSP: return {&c.m_nSP, 4};
    case kCharaItemMaxHP: return {&d.m_nMaxHP, 4};
    case kCharaItemMaxSP: return {&d.m_nMaxSP, 4};
    case kCharaItemCharaId: return {&d.m_cSide, 1};
    case kCharaItemZ: return {&d.m_cLayer, 1};
    case kCharaItemMark: return {&d.m_sEmblem, 2};
    case kCharaItemSight: return {&d.m_cSightRange, 1};
    case kCharaItemPower: return {&d.m_nBodyPower, 4};
    case kCharaItemImpact: return {&d.m_cBodyImpact, 1};
    case kCharaItemDefence: return {&d.m_nDefence, 4};
    case kCharaItemResist: return {&d.m_cImpactResist, 1};
    case kCharaItemStop: return {&d.m_sStopEase, 2};
    case kCharaItemScore: return {&d.m_nScore, 4};
    default: return {};
    }
}

// Items outside 0..16 get the general range rather than an error.
StatusRange CharaItemRange(int item) {
    return item >= 0 && item < kCharaItems ? kItemRanges[item] : StatusRange{-kMaxStatus, kMaxStatus};
}

StatusRange CharaItemCondRange(int item) {
    return item >= 0 && item < kCharaItems ? kItemCondRanges[item] : StatusRange{-kMaxStatus, kMaxStatus};
}

// Reads m_cSightRange, so a new sight value must be stored before this is called, as
// CmdStatusOperation does.
void ApplySight(cChara& chara) {
    chara.m_nSight = HblToDot(chara.m_Def.m_cSightRange);
    ResizeWorkSurfaces(&g_SysBmp[kSysBmpSightOverlay], &g_SysBmp[kSysBmpSightStamp]);
}

// Slot n maps to m_Targets[n-1], bounded both by kTargetSlots and by the list's current size; for
// example, object 3 with two targets gives null.
cChara* StatusObject(cChara& chara, int object) {
    if (object == 0) return &chara;
    if (object >= 1 && object <= kTargetSlots && object <= chara.m_Targets.Size())
        return chara.m_Targets[static_cast<size_t>(object - 1)];
    return nullptr;
}

// Only time and lives differ from SystemItemValue; the other items fall through to it unchanged.
int32_t SystemItemOperand(int item) {
    switch (item) {
    case kSysItemTime: return g_pGameScene && !g_pGameScene->m_bNoTimeLimit ? g_pGameScene->m_nTimeLimit : 0;
    case kSysItemLives:
        if (InfiniteLives()) return g_SystemData.Get(kSysSwitch819) ? 0 : 100;
        return g_PlayData.m_nLives;
    default: return SystemItemValue(item);
    }
}

// ---------------------------------------------------------------------------
// Operators

int64_t AssignOpValue(int64_t v, int64_t a, int op, int64_t min, int64_t max) {
    // v and a come from 32-bit values, so sums, differences and products fit in 64 bits and the
    // final clamp decides the result. For example, 900000 times 900000 gives 810000000000, which
    // clamps to 999999 under the usual limits.
    switch (op) {
    case 0: v = a; break;
    case 1: v += a; break;
    case 2: v -= a; break;
    // Operands are int-sized, so the product is exact; beyond the range it
    // meets the limit of its sign, as the 32-bit saturation gives.
    case 3: v *= a; break;
    case 4:
        // Dividing INT_MIN by -1 would leave the 32-bit range, so v stays INT_MIN and the clamp
        // then turns it into -999999 under the usual limits.
        if (a == -1 && v == INT_MIN) break;
        if (a != 0) v /= a;
        break;
    case 5:
        // A remainder by 1 or -1 is always 0, so it is set directly and INT_MIN % -1 never
        // divides.
        if (a == -1 || a == 1) v = 0;
        else if (a != 0) v %= a;
        break;
    // With operand 40, a value of 250 becomes 100.
    case 6: v = PercentOf(v, a); break;
    default: break;
    }
    // The clamp runs for every operator, including unknown ones, so an out-of-range v is pulled
    // into [min, max] even when nothing else changed.
    return std::clamp(v, min, max);
}

void ApplyAssignOp(int32_t* target, int32_t operand, int op, int32_t min, int32_t max) {
    *target = static_cast<int32_t>(AssignOpValue(*target, operand, op, min, max));
}

// The 16-bit value is widened before the operation. The cast back only preserves the result when
// min and max fit 16 bits, as the mark's 0..119 does.
void ApplyAssignOp16(int16_t* target, int32_t operand, int op, int32_t min, int32_t max) {
    *target = static_cast<int16_t>(AssignOpValue(*target, operand, op, min, max));
}

void ApplyAssignOp8(int8_t* target, int32_t operand, int op, int32_t min, int32_t max) {
    *target = static_cast<int8_t>(AssignOpValue(*target, operand, op, min, max));
}

// base times percent is formed in 64 bits before the conversion to double. Adding or subtracting
// 0.5 and then truncating rounds half away from zero: 15 at 10 percent is 1.5, which becomes 2,
// and -15 becomes -2.
int32_t PercentOf(int64_t base, int64_t percent) {
    const double d = static_cast<double>(base * percent) * 0.01;
    return TruncateToInt(d >= 0 ? d + 0.5 : d - 0.5);
}

void ClampInt(int32_t* value, int32_t min, int32_t max) {
    if (*value < min)
        *value = min;
    else if (*value > max)
        *value = max;
}

// ---------------------------------------------------------------------------
// Positions

bool GetCharaPosX(int* out, const cChara* chara, int kind, const cChara* ref) {
    // Each kind needs its own input: kind 0 needs a reference chara and kind 1 needs a live scene
    // for the scroll position. A missing input fails before out is touched.
    if (!chara || (kind == 0 && !ref) || (kind == 1 && !g_pGameScene)) return false;
    switch (kind) {
    case 0: *out = chara->ScreenCenterX() - ref->ScreenCenterX(); break;
    case 1: {
        const cScrollAxis& a = g_pGameScene->m_ScrollX;
        *out = chara->ScreenCenterX() + TruncDot(a.m_dPos) - a.m_nMargin * 32;
        break;
    }
    case 2: *out = chara->ScreenCenterX(); break;
    default: break;
    }
    return true;
}

bool GetCharaPosY(int* out, const cChara* chara, int kind, int anchor, const cChara* ref) {
    if (!chara || (kind == 0 && !ref) || (kind == 1 && !g_pGameScene)) return false;
    // The anchor rule chooses between the centre and a point 15 dots above the bottom of the
    // screen rectangle; the flying state is passed so the rule can depend on it.
    const int y = UseFootAnchor(anchor, chara->m_bFly) ? chara->m_nScreenB - 15 : chara->ScreenCenterY();
    switch (kind) {
    case 0: *out = y - ref->ScreenCenterY(); break;
    case 1: {
        const cScrollAxis& a = g_pGameScene->m_ScrollY;
        *out = y + TruncDot(a.m_dPos) - a.m_nMargin * 32;
        break;
    }
    case 2: *out = y; break;
    default: break;
    }
    return true;
}

namespace {

// The warp a status change of a position makes: to a destination, with
// only the moved axis in use.
cFlowCmd PositionWarp(int kind) {
    // Builds a warp with move-by 5, mirroring off and every destination field zero, so each caller
    // only fills in the axis it moves.
    cFlowCmd cmd;
    cmd.m_cKind = 20;
    cEdMove& m = *cmd.m_pMove;
    m.m_cMoveBy = 5;
    // The status change's coordinate kind becomes the warp's coordinate mode unchanged, so 0, 1
    // and 2 must mean the same in both.
    m.m_cCoordMode = static_cast<int8_t>(kind);
    m.m_cMirrorX = m.m_cMirrorY = 0;
    m.m_sDestXBl = m.m_sDestXDot = m.m_sDestYBl = m.m_sDestYDot = 0;
    return cmd;
}

// The older rule measures absolute and screen destinations from a tile's
// corner: half a block is taken off.
int16_t OldRuleDots(int value, int kind) { return static_cast<int16_t>(kind == 1 || kind == 2 ? value - 16 : value); }

}  // namespace

void MoveCharaToX(int value, cChara* chara, int kind) {
    if (!chara) return;
    // Clamping to plus or minus 16384 keeps the cast to int16_t below from wrapping.
    value = std::clamp(value, -kMaxPos, kMaxPos);
    cFlowCmd cmd = PositionWarp(kind);
    cEdMove& m = *cmd.m_pMove;
    m.m_cUseX = 1;
    m.m_cUseY = 0;
    // With kSysSwitch895 on, the value goes to the dot field, 16 less for absolute and screen
    // kinds, so absolute X 100 becomes 84. Otherwise it goes to m_sDestXBl.
    if (g_SystemData.Get(kSysSwitch895))
        m.m_sDestXDot = OldRuleDots(value, kind);
    else
        m.m_sDestXBl = static_cast<int16_t>(value);
    // For X, both rules set unit 1 and anchor 0; Y sets them only under the newer rule.
    m.m_cDestUnit = 1;
    m.m_cAnchor = 0;
    CmdWarp(*chara, cmd, 1);
}

void MoveCharaToY(int value, cChara* chara, int kind, int anchor) {
    if (!chara) return;
    value = std::clamp(value, -kMaxPos, kMaxPos);
    cFlowCmd cmd = PositionWarp(kind);
    cEdMove& m = *cmd.m_pMove;
    m.m_cUseX = 0;
    m.m_cUseY = 1;
    if (g_SystemData.Get(kSysSwitch895)) {
        // Unit and anchor keep their defaults (blocks, centre).
        m.m_sDestYDot = OldRuleDots(value, kind);
    } else {
        // Only the newer rule passes the anchor, so under the older rule a foot anchor has no
        // effect on the destination.
        m.m_cDestUnit = 1;
        m.m_cAnchor = static_cast<int8_t>(anchor);
        m.m_sDestYBl = static_cast<int16_t>(value);
    }
    CmdWarp(*chara, cmd, 1);
}

// ---------------------------------------------------------------------------
// The status condition

bool EvalStatusCondition(const cCondition& cond, cChara* chara) {
    // The right side is found first. It is a constant, RandRange of the low and high bounds,
    // another status item, or a variable; an unknown source leaves 0.
    int32_t operand = 0;
    switch (cond.m_cRightSource) {
    case 0: operand = cond.m_nValue; break;
    case 1: operand = RandRange(cond.m_nRandLow, cond.m_nRandHigh); break;
    case 2:
        if (cond.m_cRightSubject == kStatusSystem) {
            operand = SystemItemOperand(cond.m_cRightItem);
        } else {
            // Reading a chara item needs the chara that evaluates the condition; without it the
            // condition is false.
            if (!chara) return false;
            cChara* object = StatusObject(*chara, cond.m_cRightSubject);
            if (!ReadCharaOperand(operand, object, cond.m_cRightItem, cond.m_sRightIndex, cond.m_cRightXYMode,
                                  cond.m_cRightYPoint, *chara))
                return false;
        }
        break;
    case 3:
        // A variable in an unknown area leaves the operand at 0, whereas on the left side it makes
        // the condition false.
        if (const int32_t* v = VariableOf(cond.m_cRightArea, cond.m_sRightIndex)) operand = *v;
        break;
    default: break;
    }

    // The left side, its width, its percent base and the range a percent
    // operand is limited to.
    int32_t left = 0;
    // Width stays 4 except for stored chara items, so positions, variables and system items
    // compare as full ints.
    int width = 4;
    int64_t base = 0;
    StatusRange range{-kMaxStatus, kMaxStatus};
    if (cond.m_cLeftSource == 1) {
        const int32_t* v = VariableOf(cond.m_cLeftArea, cond.m_sVarIndex);
        if (!v) return false;
        left = *v;
    } else if (cond.m_cLeftSource == 0) {
        const int item = cond.m_cLeftItem;
        if (cond.m_cSubject == kStatusSystem) {
            if (item < 0 || item >= kSystemItems) return false;
            // Infinite lives compare as 100, but under kSysSwitch819 any condition on them is
            // false.
            if (item == kSysItemLives && InfiniteLives()) {
                if (g_SystemData.Get(kSysSwitch819)) return false;
                left = 100;
            } else {
                left = SystemItemValue(item);
            }
            range = kSystemRanges[item];
        } else {
            if (!chara) return false;
            cChara* object = StatusObject(*chara, cond.m_cSubject);
            if (!object) return false;
            if (item < 0 || item >= kCharaItems) return true;
            if (item == kCharaItemX) {
                if (!GetCharaPosX(&left, object, cond.m_cLeftXYMode, chara)) return false;
            } else if (item == kCharaItemY) {
                if (!GetCharaPosY(&left, object, cond.m_cLeftXYMode, cond.m_cLeftYPoint, chara)) return false;
            } else {
                const StatusRef ref = CharaStatusRef(*object, item, cond.m_sVarIndex);
                left = ref.Get();
                width = ref.width;
            }
            // HP and SP percents are taken of the object's maximum: with maximum HP 250, a 40
            // percent operand becomes 100 and HP is compared with 100.
            if (item == kCharaItemHP) base = object->m_Def.m_nMaxHP;
            if (item == kCharaItemSP) base = object->m_Def.m_nMaxSP;
            // The condition range, not the operation range, bounds the percent operand.
            range = kItemCondRanges[item];
        }
    } else {
        return false;
    }

    // Without a base the percent is of 0: such items compare with 0.
    if (cond.m_cPercent)
        operand = std::clamp(PercentOf(base, operand), range.min, range.max);
    else
        operand = InWidth(operand, width);
    // A non-percent operand is cut to the left side's width like the left value, so a one-byte
    // item compared with 300 is compared with 44.
    return CompareInWidth(left, operand, cond.m_cOperator, width);
}

// ---------------------------------------------------------------------------
// The status operation

int CmdStatusOperation(cChara& chara, cFlowCmd& cmd) {
    // Parameters are read by position: 0 left source, 1 and 2 variable area and index, 3 object, 4
    // item, 5 operator, 6 right source, 7 constant, 8 and 9 random bounds, 10 and 11 right area
    // and index, 12 and 13 right object and item, 14 percent, 15 HP and SP percent base, 16 passed
    // to AddHP or AddSP, 17 spare invincible charas, 18 coordinate kind, 19 right coordinate kind,
    // 20 left anchor, 21 right anchor. Every path returns 0.
    const cVector<int32_t>& p = cmd.m_vParam;
    if (p.Size() < 22) return 0;
    const int op = p[5];

    int32_t operand = 0;
    switch (p[6]) {
    case 0: operand = p[7]; break;
    case 1: operand = RandRange(p[8], p[9]); break;
    case 2:
        // A right-side chara item that cannot be read cancels the whole operation.
        if (p[12] == kStatusSystem)
            operand = SystemItemOperand(p[13]);
        else if (!ReadCharaOperand(operand, StatusObject(chara, p[12]), p[13], p[11], p[19], p[21], chara))
            return 0;
        break;
    case 3:
        if (const int32_t* v = VariableOf(p[10], p[11])) operand = *v;
        break;
    default: break;
    }
    const bool percent = p[14] != 0;

    // For a variable target, the percent is taken of the variable's current value and the result
    // stays within plus or minus 999999.
    if (p[0] == 1) {
        int32_t* v = VariableOf(p[1], p[2]);
        if (!v) return 0;
        if (percent) operand = PercentOf(*v, operand);
        ApplyAssignOp(v, operand, op, -kMaxStatus, kMaxStatus);
        return 0;
    }
    if (p[0] != 0) return 0;

    const int item = p[4];
    if (p[3] == kStatusSystem) {
        if (item < 0 || item >= kSystemItems) return 0;
        // Infinite lives are left unchanged by any operation.
        if (item == kSysItemLives && InfiniteLives()) return 0;
        int32_t v = SystemItemValue(item);
        if (percent) operand = PercentOf(v, operand);
        // The operation runs on a copy, and SetSystemItem writes it back so that time and scroll
        // changes reach the scene.
        ApplyAssignOp(&v, operand, op, kSystemRanges[item].min, kSystemRanges[item].max);
        SetSystemItem(item, v);
        return 0;
    }

    cChara* c = StatusObject(chara, p[3]);
    if (!c) return 0;
    if (p[17] && c->IsInvincible()) return 0;
    if (item < 0 || item >= kCharaItems) return 0;
    const StatusRange range = kItemRanges[item];
    switch (item) {
    case kCharaItemHP:
    case kCharaItemSP: {
        const bool hp = item == kCharaItemHP;
        const int32_t current = hp ? c->m_nHP : c->m_nSP;
        const int32_t maximum = hp ? c->m_Def.m_nMaxHP : c->m_Def.m_nMaxSP;
        // p[15] chooses the percent base for HP and SP, 1 the maximum and 2 the current value;
        // p[14] is not consulted here. With maximum 200, mode 1 and operand 25, the operand
        // becomes 50.
        if (p[15] == 1) operand = PercentOf(maximum, operand);
        else if (p[15] == 2) operand = PercentOf(current, operand);
        int32_t v = current;
        ApplyAssignOp(&v, operand, op, range.min, range.max);
        // The change is applied as a difference through AddHP or AddSP rather than written
        // directly, and the difference is saturated to an int.
        const int delta = SaturateInt(int64_t{v} - current);
        if (hp) {
            // Forced: an invincible definition loses HP to a status change too.
            c->AddHP(delta, 1, p[16]);
            // The flag is checked after the change, so a target brought below 1 HP raises the
            // scene's HP check.
            FlagHpZero(*c, chara);
        } else {
            c->AddSP(delta, p[16]);
        }
        return 0;
    }
    case kCharaItemX:
    case kCharaItemY: {
        // The current value in the coordinates of the change: a relative
        // change moves by its value, so it starts from 0.
        const int kind = p[18];
        int32_t v = 0;
        // Kind 1 reads the absolute position, and a failed read without a scene leaves v at 0. Any
        // other nonzero kind starts from the screen centre, ignoring the anchor.
        if (kind == 1) {
            if (item == kCharaItemX) GetCharaPosX(&v, c, 1, &chara);
            else GetCharaPosY(&v, c, 1, 0, &chara);
        } else if (kind != 0) {
            v = item == kCharaItemX ? c->ScreenCenterX() : c->ScreenCenterY();
        }
        if (percent) operand = PercentOf(v, operand);
        // The result is clamped to plus or minus 16384 and then used as the warp destination; a
        // relative add of 32 warps the chara by 32.
        ApplyAssignOp(&v, operand, op, range.min, range.max);
        if (item == kCharaItemX)
            MoveCharaToX(v, c, kind);
        else
            MoveCharaToY(v, c, kind, p[20]);
        return 0;
    }
    case kCharaItemSight:
        // The sight of a kind-1 chara is never changed.
        if (c->m_nKind == 1) return 0;
        break;
    default: break;
    }

    // The remaining items are read at their width, a percent is taken of the current value, and
    // the result is clamped and stored. Every range fits its field width, so Set does not wrap.
    const StatusRef ref = CharaStatusRef(*c, item, p[2]);
    int32_t v = ref.Get();
    if (percent) operand = PercentOf(v, operand);
    ref.Set(static_cast<int32_t>(AssignOpValue(v, operand, op, range.min, range.max)));
    // Follow-up steps keep dependent state in line: a lowered maximum cuts current HP or SP down
    // to it, sight is reapplied, and friction is recomputed from the stop value.
    switch (item) {
    case kCharaItemMaxHP:
        if (c->m_nHP > c->m_Def.m_nMaxHP) c->m_nHP = c->m_Def.m_nMaxHP;
        // Lowering maximum HP to 0 also cuts HP to 0, so the HP check can be raised here too.
        FlagHpZero(*c, chara);
        break;
    case kCharaItemMaxSP:
        if (c->m_nSP > c->m_Def.m_nMaxSP) c->m_nSP = c->m_Def.m_nMaxSP;
        break;
    case kCharaItemSight: ApplySight(*c); break;
    case kCharaItemStop: c->m_dFriction = FrictionFromStopRate(c->m_Def.m_sStopEase); break;
    default: break;
    }
    return 0;
}
