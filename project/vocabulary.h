// The editor's vocabulary compiled in: the labels of every stored value of
// the palette entries, the stage settings and the flows, conditions and
// commands, in the order of the values they name. Each list is a fixed
// array of labels closed by an empty string (a few carry a second one, as
// the editor declares them); the list of condition kinds alone has no
// closing string and starts with an empty label for kind 0.
//
// Beside them: the chara state properties the state command switches
// (PROPDESC) and the descriptors of the chara and system statuses
// (STATUSDESC).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The lists, in the order they are built.
enum VocabId : int {
    // Palette entries and stage settings.
    kVocOffOnA,
    kVocPalettePair,
    kVocInheritSource,
    kVocInheritCommonOnly,
    kVocInheritStageOnly,
    kVocInheritNone,
    kVocSheetKindA,
    kVocSheetKindB,
    kVocOffOnB,
    kVocIconDisplay,
    kVocHitKind,
    kVocPassThrough,
    kVocStandingEffect,
    kVocItemSource,
    kVocItemSourceCommonOnly,
    kVocScrollMode,
    kVocExtendX,
    kVocExtendY,
    kVocHitLevel,
    kVocAttackLevel,
    kVocAlignA,
    kVocAlignB,
    kVocBoxDisplay,
    kVocBoxColour,
    kVocDirection,
    // Flows, conditions and commands.
    kVocConditionKind,
    kVocCondListMode,
    kVocDistanceTarget,
    kVocDistanceShape,
    kVocDistanceSide,
    kVocRangeDisplay,
    kVocOperatedBy,
    kVocPlayerNo,
    kVocFlight,
    kVocInvincibility,
    kVocOnOff,
    kVocGiantScale,
    kVocGiantScaleNoFirst,
    kVocSightShape,
    kVocRangeBox,
    kVocViewTest,
    kVocActivation,
    kVocFlowId,
    kVocFlowIdFilter,
    kVocExclusiveGroup,
    kVocTrigger,
    kVocFlowOpSubject,
    kVocFlowOperation,
    kVocFlowsOperated,
    kVocStatusSubjectA,
    kVocStatusSubjectB,
    kVocStatusSubjectSysA,
    kVocStatusSubjectSysB,
    kVocStatusSubjectHero,
    kVocStatusSubjectHeroSys,
    kVocLeftSource,
    kVocRightSource,
    kVocVariableArea,
    kVocStatusCalc,
    kVocCoordSystem,
    kVocVanishedProperty,
    kVocStateCond3,
    kVocKeyCondMode,
    kVocKeyState,
    kVocClearDestination,
    kVocClearFacing,
    kVocMessagePosition,
    kVocMessageDuration,
    kVocTargetChosen,
    kVocTargetSearch,
    kVocNoTarget,
    kVocVanishObjects,
    kVocVanishRange,
    kVocPalette,
    kVocPaletteCommonOnly,
    kVocPicturePosition,
    kVocPictureDuration,
    kVocEffectRunMode,
    kVocShowHide,
    kVocVariableAreaChara,
    kVocStraightDestMode,
    kVocWarpDestMode,
    kVocMoveDirection,
    kVocPlacementCoord,
    kVocCoordUnit,
    kVocMoveCoordSystem,
    kVocReferencePoint,
    kVocTargetSlot,
    kVocRotation,
    kVocAnimeChoice,
    kVocNewFacing,
    kVocSpeedMode,
    kVocCircleSpeedMode,
    kVocJumpHeight,
    kVocDistanceUnit,
    kVocCharaEffectKind,
    kVocCharaEffectNote,
    kVocScrEffectKind,
    kVocScrEffectNote,
    kVocItemTakeMode,
    kVocChangeFlowOp,
    kVocChangeFlowId,
    kVocShotFormation,
    kVocFormationCentre,
    kVocShotMoveKind,
    kVocBlockSummonMode,
    kVocSummonPalette,
    kVocSummonPaletteCommonOnly,
    kVocSummonGroup,
    kVocCharaVariable,
    kVocAssignOperator,
    kVocCompareOperator,
    kVocConditionSense,
    kVocListCount
};

// One list: its strings (the closing empty ones included) and, where a
// label's position is not its value, the value of each position.
struct VocabList {
    const char* const* labels;
    int count;
    const int* values;  // null: the value is the position
};

extern const VocabList g_VocabLists[kVocListCount];

// The label of `value` in a list; "" for a value it does not name.
const char* VocabLabel(VocabId list, int value);
// The visible labels of a list, up to its closing empty string.
std::vector<std::string> VocabChoices(VocabId list);

// Editor descriptor of a chara state property: what the state command
// ("ステータスの操作2") switches and the status condition 2 tests.
struct PROPDESC {
    std::string label;
    int32_t minimum = 0;
    int32_t maximum = 0;
    std::vector<std::string> choices;
    int32_t defaultValue = 0;

    PROPDESC(const char* label, int32_t minimum, int32_t maximum, int32_t defaultValue, VocabId choices);
};

constexpr int kCharaStateProps = 7;
// In property order: 消滅, 透明, 向き固定, 飛行, 無敵, 巨大化, オートスクロールとシンクロ.
extern const PROPDESC g_CharaStateProps[kCharaStateProps];

// Editor descriptor of a status: its label, the range of its value and of
// an operand, whether a percentage may be given, and the editor's flag.
struct STATUSDESC {
    const char* label;
    int32_t valueMin, valueMax;
    int32_t operandMin, operandMax;
    int32_t zero;
    int32_t percentAllowed;
    int32_t flag;
};

constexpr int kCharaStatusDescs = 17;
constexpr int kSystemStatusDescs = 5;
extern const STATUSDESC g_CharaStatusDescs[kCharaStatusDescs];
extern const STATUSDESC g_SystemStatusDescs[kSystemStatusDescs];
