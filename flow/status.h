// The numbers that describe a chara and the running stage, as the status
// condition, the status commands and the expressions read and change them:
// the status items, the assignment operators with their limits, percents,
// and the reading and setting of a chara's position.
//
// Chara items (objects 0 the chara itself, 1..4 its target slots):
// 0 variable, 1 HP, 2 SP, 3 maximum HP, 4 maximum SP, 5 chara id, 6 X,
// 7 Y, 8 Z layer, 9 mark, 10 sight (half blocks), 11 power, 12 impact,
// 13 defence, 14 impact resistance, 15 ease of stopping, 16 score on
// defeat. System items (object 5): 0 time, 1 and 2 the auto-scroll speeds,
// 3 score, 4 lives.
#pragma once
#include <cstdint>

#include "core/containers.h"

class cChara;
class cCondition;

constexpr int kStatusSystem = 5;  // the object of the system items
constexpr int kCharaItems = 17;
constexpr int kSystemItems = 5;
enum : int {
    kCharaItemVar = 0,
    kCharaItemHP = 1,
    kCharaItemSP = 2,
    kCharaItemMaxHP = 3,
    kCharaItemMaxSP = 4,
    kCharaItemCharaId = 5,
    kCharaItemX = 6,
    kCharaItemY = 7,
    kCharaItemZ = 8,
    kCharaItemMark = 9,
    kCharaItemSight = 10,
    kCharaItemPower = 11,
    kCharaItemImpact = 12,
    kCharaItemDefence = 13,
    kCharaItemResist = 14,
    kCharaItemStop = 15,
    kCharaItemScore = 16,
};
enum : int {
    kSysItemTime = 0,
    kSysItemScrollX = 1,
    kSysItemScrollY = 2,
    kSysItemScore = 3,
    kSysItemLives = 4,
};

// The storage of a chara item other than X and Y: its address and width
// in bytes (4, 2 or 1). Null for X, Y and items outside 0..16; the
// variable item takes chara variable `index` (null outside the list).
struct StatusRef {
    void* ptr = nullptr;
    int width = 4;

    int32_t Get() const;
    // `value` must lie inside the width; narrow items are given values
    // already limited to their range.
    void Set(int32_t value) const;
};
StatusRef CharaStatusRef(cChara& chara, int item, int index);

// The range a status operation limits a chara item to; the range a
// percent operand of a status condition is limited to.
struct StatusRange {
    int32_t min, max;
};
StatusRange CharaItemRange(int item);
StatusRange CharaItemCondRange(int item);

// The live stage's variables; an empty list without a stage.
cVector<int32_t>& StageVars();

// A new sight range of a chara takes effect: its sight in dots and the
// sight overlay made again.
void ApplySight(cChara& chara);

// The chara in slot `object` as a status object: 0 the chara itself, 1..4
// its targets (null when empty), anything else null.
cChara* StatusObject(cChara& chara, int object);

// `v op a`, computed in 64 bits, then limited to [min, max]. Operators:
// 0 set, 1 add, 2 subtract, 3 multiply, 4 divide (truncated; by 0 keeps
// v), 5 remainder (sign of v; by 0 keeps v), 6 percent (v x a / 100,
// rounded half away from zero); others keep v. INT_MIN / -1 is INT_MIN and
// INT_MIN % -1 is 0, as in 32 bits without the trap.
int64_t AssignOpValue(int64_t v, int64_t a, int op, int64_t min, int64_t max);
// The operators on a stored value: the result limited to [min, max], which
// for the narrow forms lies inside their width, so the operand is never
// cut to the width first.
void ApplyAssignOp(int32_t* target, int32_t operand, int op, int32_t min, int32_t max);
void ApplyAssignOp16(int16_t* target, int32_t operand, int op, int32_t min, int32_t max);
void ApplyAssignOp8(int8_t* target, int32_t operand, int op, int32_t min, int32_t max);
// base x percent / 100, rounded half away from zero, in 64 bits; an int's
// bounds hold the result.
int32_t PercentOf(int64_t base, int64_t percent);
// Raised to the minimum, else lowered to the maximum.
void ClampInt(int32_t* value, int32_t min, int32_t max);

// Position of a chara's centre for the status items: kind 0 relative to
// `ref`'s centre, 1 absolute in the stage, 2 on the screen. The Y of the
// feet (the screen rectangle's bottom - 15) replaces the centre by
// UseFootAnchor(anchor, flying). False without a chara, or for kind 0
// without `ref`; another kind is true and leaves `out` alone.
bool GetCharaPosX(int* out, const cChara* chara, int kind, const cChara* ref);
bool GetCharaPosY(int* out, const cChara* chara, int kind, int anchor, const cChara* ref);
// Warps the chara to `value` on one axis in coordinate kind `kind` (the
// warp's relative, absolute or screen coordinates); nothing without a
// chara.
void MoveCharaToX(int value, cChara* chara, int kind);
void MoveCharaToY(int value, cChara* chara, int kind, int anchor);

// The value of system item `item` as a status operand or expression read:
// time (0 without a time limit), scroll speeds, score, lives (infinite
// lives read as 100, or 0 under the older rule). 0 for other items.
int32_t SystemItemOperand(int item);

// The status condition (condition kind 4) for `chara`.
bool EvalStatusCondition(const cCondition& cond, cChara* chara);
