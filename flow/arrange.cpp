// Applying arrangements, and the arrange command that queues them.
#include "flow/arrange.h"

#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "flow/status.h"
#include "frontend/play_data.h"
#include "objects/chara.h"
#include "objects/hero.h"
#include "project/command_tables.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/flow.h"
#include "project/move_shot.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

// ---------------------------------------------------------------------------
// The field each slot reaches

using Field = StatusRef;  // address and width; null for an unknown slot

Field Param(cFlowCmd& cmd, int index) {
    if (index < 0 || index >= cmd.m_vParam.Size()) return {};
    return {&cmd.m_vParam[static_cast<size_t>(index)], 4};
}
Field Sound(cFlowCmd& cmd) { return {&cmd.m_sSound, 2}; }
template <class T>
Field Of(T& member) {
    return {&member, static_cast<int>(sizeof(T))};
}

// Kinds 2 and 5 (straight and charge moves).
Field MoveFieldA(int slot, cFlowCmd& cmd) {
    cEdMove* m = cmd.m_pMove.get();
    if (!m) return {};
    switch (slot) {
    case 0: return Of(m->m_sDestXBl);
    case 1: return Of(m->m_sDestXDot);
    case 2: return Of(m->m_sDestYBl);
    case 3: return Of(m->m_sDestYDot);
    case 4: return Of(m->m_sAngle);
    case 5: return Of(m->m_sAngleInc);
    default: return {};
    }
}

// Kind 6 (homing move).
Field MoveFieldHoming(int slot, cFlowCmd& cmd) {
    cEdMove* m = cmd.m_pMove.get();
    if (!m) return {};
    switch (slot) {
    case 0: return Of(m->m_sExtra);
    case 1: return Of(m->m_sExtraInc);
    case 2: return Of(m->m_sDestXBl);
    case 3: return Of(m->m_sDestXDot);
    case 4: return Of(m->m_sDestYBl);
    case 5: return Of(m->m_sDestYDot);
    default: return {};
    }
}

// Kind 20 (warp).
Field MoveFieldWarp(int slot, cFlowCmd& cmd) {
    cEdMove* m = cmd.m_pMove.get();
    if (!m) return {};
    switch (slot) {
    case 0: return Of(m->m_sDistance);
    case 1: return Of(m->m_sDistanceInc);
    case 2: return Of(m->m_sDestXBl);
    case 3: return Of(m->m_sDestYBl);
    case 4: return Of(m->m_sDestXDot);
    case 5: return Of(m->m_sDestYDot);
    default: return {};
    }
}

// Kinds 9 and 10 (change direction, jump).
Field SoundField(int slot, cFlowCmd& cmd) { return slot == 0 ? Sound(cmd) : Field{}; }

// Kind 11 (shot).
Field ShotField(int slot, cFlowCmd& cmd) {
    if (slot == 14) return Sound(cmd);
    cEdShot* s = cmd.m_pShot.get();
    if (!s) return {};
    if (slot >= 2 && slot <= 4) return Of(s->m_sFormParam[slot - 2]);
    if (slot >= 16 && slot <= 18) return Of(s->m_sMoveParam[slot - 16]);
    switch (slot) {
    case 0: return Of(s->m_sGraphic);
    case 1: return Of(s->m_cZ);
    case 5: return Of(s->m_cCount);
    case 6: return Of(s->m_cClonesPerShot);
    case 7: return Of(s->m_sAngle);
    case 8: return Of(s->m_sAngleInc);
    case 9: return Of(s->m_sSpread);
    case 10: return Of(s->m_sOffsetX);
    case 11: return Of(s->m_sOffsetXInc);
    case 12: return Of(s->m_sOffsetY);
    case 13: return Of(s->m_sOffsetYInc);
    case 15: return Of(s->m_cFaction);
    case 19: return Of(s->m_sSpeed);
    case 20: return Of(s->m_sSpeedInc);
    case 21: return Of(s->m_sAccel);
    case 22: return Of(s->m_sAccelInc);
    case 23: return Of(s->m_sRange);
    case 24: return Of(s->m_sRangeInc);
    case 25: return Of(s->m_sLifetime);
    case 26: return Of(s->m_sLifetimeInc);
    case 27: return Of(s->m_cVanishValue);
    case 28: return Of(s->m_nPower);
    case 29: return Of(s->m_cImpact);
    case 30: return Of(s->m_sEffect);
    case 31: return Of(s->m_sItemIndex);
    default: return {};
    }
}

// Kind 12 (sword).
Field SwordField(int slot, cFlowCmd& cmd) {
    if (slot == 6) return Sound(cmd);
    cEdShot* s = cmd.m_pShot.get();
    if (!s) return {};
    switch (slot) {
    case 0: return Of(s->m_cFaction);
    case 1: return Of(s->m_cZ);
    case 2: return Of(s->m_nPower);
    case 3: return Of(s->m_cImpact);
    case 4: return Of(s->m_sEffect);
    case 5: return Of(s->m_sItemIndex);
    default: return {};
    }
}

// Kinds 13 to 15 (summons): the summoned object, for charas and items the
// lifetime (kept in the range member) and for charas the faction, then the
// three formation values, the count, the offsets and the sound.
template <int kFirstForm, bool kLifetime, bool kFaction>
Field SummonField(int slot, cFlowCmd& cmd) {
    if (slot == kFirstForm + 6) return Sound(cmd);
    cEdShot* s = cmd.m_pShot.get();
    if (!s) return {};
    if (slot == 0) return Of(s->m_sSummonIndex);
    if (kLifetime && slot == 1) return Of(s->m_sRange);
    if (kFaction && slot == 2) return Of(s->m_cFaction);
    if (slot >= kFirstForm && slot < kFirstForm + 3) return Of(s->m_sFormParam[slot - kFirstForm]);
    if (slot == kFirstForm + 3) return Of(s->m_cCount);
    if (slot == kFirstForm + 4) return Of(s->m_sOffsetX);
    if (slot == kFirstForm + 5) return Of(s->m_sOffsetY);
    return {};
}

// Kinds whose slots are parameters: the parameter of each slot.
template <int... kParams>
Field ParamField(int slot, cFlowCmd& cmd) {
    constexpr int params[] = {kParams...};
    if (slot < 0 || slot >= static_cast<int>(sizeof...(kParams))) return {};
    return Param(cmd, params[slot]);
}

Field NoField(int, cFlowCmd&) { return {}; }

}  // namespace

// Null where the kind has nothing to arrange.
const ArrangeField g_ArrangeFields[kArrangeKinds] = {
    nullptr,                            // 0
    nullptr,                            // 1 wait
    MoveFieldA,                         // 2 straight move
    NoField,                            // 3 ground turn move
    NoField,                            // 4 circle move
    MoveFieldA,                         // 5 charge move
    MoveFieldHoming,                    // 6 homing move
    NoField,                            // 7 avoid screen out
    nullptr,                            // 8 disable movement
    SoundField,                         // 9 change direction
    SoundField,                         // 10 jump
    ShotField,                          // 11
    SwordField,                         // 12
    SummonField<1, false, false>,       // 13 summon block
    SummonField<3, true, true>,         // 14 summon chara
    SummonField<2, true, false>,        // 15 summon item
    nullptr,                            // 16 flow operation
    ParamField<1, 6, 7, 3, 4>,          // 17 stage clear
    nullptr,                            // 18 game wait
    ParamField<13, 1, 2, 3, 4>,         // 19 message
    MoveFieldWarp,                      // 20
    ParamField<2, 10, 13>,              // 21 set target
    ParamField<2, 7, 8, 9, 11>,         // 22 status operation
    nullptr,                            // 23 state
    ParamField<1>,                      // 24 vanish
    ParamField<1>,                      // 25 get item
    ParamField<1, 2>,                   // 26 change graphic
    nullptr,                            // 27 anime set
    nullptr,                            // 28 run anime
    ParamField<0, 2, 3, 4, 5, 6>,       // 29 run effect
    ParamField<0>,                      // 30 chara effect
    ParamField<0>,                      // 31 screen effect
    ParamField<0, 13, 2, 3, 4, 5, 7>,   // 32 show picture
    ParamField<0, 1, 2, 3>,             // 33 screen colour
    ParamField<0>,                      // 34 background
    ParamField<0>,                      // 35 sound
    ParamField<0>,                      // 36 music
    nullptr,                            // 37 code
    nullptr,                            // 38 arrange
    nullptr,                            // 39 loop
};

namespace {

constexpr int kItemKindOffset = 15;  // item kind k >= 2 is flow kind k + 15
constexpr int kPass = -1;            // the value indexes no list
constexpr int kRefuse = -2;          // the value is never written

int PaletteItems(int source) {
    if (source == 1) return g_CommonPalette.m_vItem.Size();
    if (source == 2) return g_Stage.m_vPltItem.Size();
    return kPass;
}

int VarListSize(int area) {
    if (area == 0) return g_PlayData.m_vVar.Size();
    if (area == 1) return StageVars().Size();
    return kPass;
}

// The size of the list an arranged value of slot `slot` must index,
// kPass when it indexes none and kRefuse when it may never be written.
int IndexedListSize(int kind, int slot, const cFlowCmd& cmd, const cChara& chara) {
    const cEdShot* shot = cmd.m_pShot.get();
    const cVector<int32_t>& p = cmd.m_vParam;
    auto param = [&p](int i) { return i < p.Size() ? p[static_cast<size_t>(i)] : 0; };
    const cDatabase& db = g_Database;
    switch (kind) {
    case 9:
    case 10:
    case 35:
        if (slot == 0) return db.m_vSound.Size();
        break;
    case 11:
        if (slot == 14) return db.m_vSound.Size();
        if (slot == 30) return db.m_vEffect.Size();
        if (slot == 31) return !shot || shot->m_cItemSource == 0 ? kRefuse : PaletteItems(shot->m_cItemSource);
        break;
    case 12:
        if (slot == 6) return db.m_vSound.Size();
        if (slot == 4) return db.m_vEffect.Size();
        if (slot == 5) return !shot || shot->m_cItemSource == 0 ? kRefuse : PaletteItems(shot->m_cItemSource);
        break;
    case 13:
    case 14:
    case 15: {
        const int soundSlot = kind == 13 ? 7 : (kind == 14 ? 9 : 8);
        if (slot == soundSlot) return db.m_vSound.Size();
        if (slot != 0 || !shot) break;
        const int source = shot->m_cSummonPalette;
        if (source != 0 && source != 1) break;
        if (kind == 13) return source == 0 ? g_CommonPalette.m_vBlock.Size() : g_Stage.m_vPltBlock.Size();
        if (kind == 14) return source == 0 ? g_CommonPalette.m_vChara.Size() : g_Stage.m_vPltChara.Size();
        return source == 0 ? g_CommonPalette.m_vItem.Size() : g_Stage.m_vPltItem.Size();
    }
    case 22:
        // The variable indexes of the status operation, by what each side is.
        if (slot == 0) {
            if (param(0) == 0 && param(3) != kStatusSystem && param(4) == kCharaItemVar) return chara.m_Vars.Size();
            if (param(0) == 1) return VarListSize(param(1));
        } else if (slot == 4) {
            if (param(6) == 2 && param(12) != kStatusSystem && param(13) == kCharaItemVar) return chara.m_Vars.Size();
            if (param(6) == 3) return VarListSize(param(10));
        }
        break;
    case 25:
        if (slot == 0) return param(0) == 0 ? g_CommonPalette.m_vItem.Size()
                                            : (param(0) == 1 ? g_Stage.m_vPltItem.Size() : kPass);
        break;
    case 26:
        if (slot == 0 && param(0) == 4) return db.m_vBmpCharaExc.Size();
        break;
    case 29:
        if (slot == 0) return db.m_vEffect.Size();
        break;
    case 30:
        if (slot == 0) return db.m_vCharaEffect.Size();
        break;
    case 31:
        if (slot == 0) return db.m_vScrEffect.Size();
        break;
    case 32:
        if (slot == 0) return db.m_vPicture.Size();
        break;
    case 36:
        if (slot == 0) return db.m_vBgm.Size();
        break;
    default: break;
    }
    return kPass;
}

// The operand variable of an arrangement; null when its list lacks the
// index (index 0 of the common and stage lists is never an operand).
const int32_t* ArrangeOperand(int source, int index, const cChara& chara) {
    switch (source) {
    case 0:
        if (index >= 1 && index < g_PlayData.m_vVar.Size()) return &g_PlayData.m_vVar[static_cast<size_t>(index)];
        return nullptr;
    case 1:
        if (index >= 1 && index < StageVars().Size()) return &StageVars()[static_cast<size_t>(index)];
        return nullptr;
    case 2:
        if (index >= 0 && index < chara.m_Vars.Size()) return &chara.m_Vars[static_cast<size_t>(index)];
        return nullptr;
    default: return nullptr;
    }
}

}  // namespace

void ApplyArrange(cFlowCmd& cmd, const PendingArrange& arrange, cChara& chara) {
    if (arrange.Size() < 5) return;
    int kind = cmd.m_cKind;
    if (cmd.m_cCategory == kCmdCategoryItem) {
        // Item kinds 0 and 1 have no flow kind.
        if (kind < 2) return;
        kind += kItemKindOffset;
    }
    if (kind != arrange[0] || kind < 0 || kind >= kArrangeKinds) return;
    const ArrangeField field = g_ArrangeFields[kind];
    if (!field) return;
    const int slot = arrange[1];

    // The slot is checked against the descriptors before its field is read:
    // a slot the kind lacks is a bad index and changes nothing.
    const cVector<ARRANGEPARAM>& params = g_ArrangeParams.At(kind);
    if (slot < 0 || slot >= params.Size()) {
        container_detail::ReportBadIndex("err V[%d] ( %d , %d )", slot, params.Size(), sizeof(ARRANGEPARAM));
        return;
    }
    const StatusRef f = field(slot, cmd);
    if (!f.ptr) return;

    const int32_t* operand = ArrangeOperand(arrange[3], arrange[4], chara);
    if (!operand) return;

    int32_t min = params[static_cast<size_t>(slot)].minimum;
    int32_t max = params[static_cast<size_t>(slot)].maximum;
    // Formation and movement values take the limits of the command's own
    // formation and movement kind.
    if (const cEdShot* shot = cmd.m_pShot.get())
        if (const PARAMRANGE* r = ArrangeShotRange(kind, slot, shot->m_cFormation, shot->m_cMoveKind))
            min = r->sMin, max = r->sMax;

    const auto value = static_cast<int32_t>(AssignOpValue(f.Get(), *operand, arrange[2], min, max));
    const int listSize = IndexedListSize(kind, slot, cmd, chara);
    if (listSize == kRefuse) return;
    if (listSize != kPass && static_cast<uint32_t>(value) >= static_cast<uint32_t>(listSize)) return;
    f.Set(value);
}

void ApplyFlowArranges(cFlowCmd& cmd, cChara& chara, cFlowRun& run) {
    for (const PendingArrange& arrange : run.m_lArranges) ApplyArrange(cmd, arrange, chara);
}

void ApplyHeroArranges(cFlowCmd& cmd, cHero& hero) {
    for (const PendingArrange& arrange : hero.m_PendingArranges) ApplyArrange(cmd, arrange, hero);
}

int CmdArrange(cChara& chara, cFlowCmd& cmd) {
    std::list<PendingArrange>* list = nullptr;
    if (cmd.m_cCategory == kCmdCategoryItem) {
        cHero* hero = dynamic_cast<cHero*>(&chara);
        if (!hero && !g_Heroes.empty()) hero = &g_Heroes[0];
        if (hero) list = &hero->m_PendingArranges;
    } else if (g_pGameScene && g_pGameScene->m_pCurFlowRun) {
        list = &g_pGameScene->m_pCurFlowRun->m_lArranges;
    }
    if (!list) return 0;
    PendingArrange arrange(5, 0);
    for (int i = 0; i < 5 && i < cmd.m_vParam.Size(); ++i) arrange[static_cast<size_t>(i)] = cmd.m_vParam[static_cast<size_t>(i)];
    list->push_back(arrange);
    return 0;
}
