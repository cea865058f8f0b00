/*
 * Sets up, moves and draws the stage charas other than the hero. Init sizes the body and shot
 * hitboxes from the chara definition and the stage's picture sizes, storing each box's base
 * values. ScaleHitboxes multiplies those base values. The Place functions then turn the current
 * values into edges around the chara's position. Each bounds check and each move step clamps the
 * position first and then re-places both boxes, so the boxes always follow the final m_dX and
 * m_dY.
 */
#include "objects/stage_chara.h"

#include <cstdint>

#include "app/requests.h"
#include "core/containers.h"
#include "objects/chip_src.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"

void CentreBox(HITBOX& box, int w, int h, int offX, int offY) {
    // The offset centres the box in the 32-dot cell, less the sprite's own offset: w 20 with offX
    // 0 gives 16 - 10 = 6, so the box covers dots 6 to 25.
    box.offsetX = box.baseOffsetX = 16 - w / 2 - offX;
    box.offsetY = box.baseOffsetY = 16 - h / 2 - offY;
    box.width = box.baseWidth = w;
    box.height = box.baseHeight = h;
}

void ScaleBox(HITBOX& box, int scale) {
    // Multiplies the base values rather than the current ones, so repeated calls never compound: a
    // base offset of 6 at scale 2 gives 12.
    box.offsetX = scale * box.baseOffsetX;
    box.offsetY = scale * box.baseOffsetY;
    box.width = scale * box.baseWidth;
    box.height = scale * box.baseHeight;
}

void PlaceBoxX(HITBOX& box, double x) {
    box.left = TruncDot(x) + box.offsetX;
    // Edges are inclusive: a width of 20 with left at 106 puts right at 125.
    box.right = box.left + box.width - 1;
}

void PlaceBoxY(HITBOX& box, double y) {
    box.top = TruncDot(y) + box.offsetY;
    box.bottom = box.top + box.height - 1;
}

void cStageChara::Init(int id, cCharaDef& def, const cItem* item, double originX, double originY, int16_t copyIndex,
                       int /*extra*/) {
    // Written into the caller's definition before Reset, so later scaling never multiplies by
    // zero.
    if (def.m_cGiantScale == 0) def.m_cGiantScale = 1;
    Reset(&def, originX, originY, copyIndex);

    const cStageInfo& st = g_Stage;
    const bool flying = def.m_cFlight != 0;
    int offX = 0, offY = 0, w = 32, h = 32;
    if (!def.m_cBlockChara) {
        w = StageBoxSize(flying ? st.m_nCharaFlyPicW : st.m_nCharaPicW);
        h = StageBoxSize(flying ? st.m_nCharaFlyPicH : st.m_nCharaPicH);
        offX = (32 - w) / 2;
        // An aligned picture sits on the cell's bottom: h 24 gives offY 8, where centring gives 4.
        offY = (flying ? st.m_nCharaFlyPicAlign : st.m_nCharaPicAlign) ? 32 - h : (32 - h) / 2;
    }
    InitBase(id, def.m_cOperatedBy, def.m_cPlayerNo, def.m_cBlockClass, def.m_sChip, nullptr, 0, offX, offY, w, h,
             32, 32, def.m_cFacing, def.m_cFlight, copyIndex);

    const int shotW = StageBoxSize(st.m_nCharaShotHitW), shotH = StageBoxSize(st.m_nCharaShotHitH);
    // Map box 1 uses the shot hit size, 2 the shot box size and 3 the picture size; any other
    // value uses the stage's body size, chosen by flight.
    switch (def.m_cMapBox) {
    case 1: SetBodyBox(0, shotW, shotH); break;
    case 2: SetBodyBox(0, StageBoxSize(st.m_nCharaShotBoxW), StageBoxSize(st.m_nCharaShotBoxH)); break;
    case 3: SetBodyBox(0, w, h); break;
    default:
        if (flying)
            SetBodyBox(st.m_nCharaFlyBodyAlign, StageBoxSize(st.m_nCharaFlyBodyW), StageBoxSize(st.m_nCharaFlyBodyH));
        else
            SetBodyBox(st.m_nCharaBodyAlign, StageBoxSize(st.m_nCharaBodyW), StageBoxSize(st.m_nCharaBodyH));
        break;
    }
    if (def.m_cBlockChara) {
        // Others stand on a block chara; its whole cell takes the shots.
        m_BodyBox = HITBOX();
        CentreBox(m_ShotBox, 32, 32, 0, 0);
    } else {
        CentreBox(m_ShotBox, shotW, shotH, offX, offY);
    }

    SetScale(def.m_cGiantScale, 1, 1);

    m_nItemIconTimer = 0;
    if (item) {
        m_Item = *item;
    } else {
        m_Item = cItem();
        m_Item.m_Def.m_sChip = 0;
    }

    // Activity range 2 ignores the view on X, 1 on Y and 3 on both.
    m_bIgnoreViewX = def.m_cActivityRange == 2 || def.m_cActivityRange == 3;
    m_bIgnoreViewY = def.m_cActivityRange == 1 || def.m_cActivityRange == 3;
    m_bActivated = 0;

    m_Anime.SetPattern(flying ? 0 : 1, true);
    BuildFlows(m_Def.m_vFlow.Edit(), 0, -1);
}

void cStageChara::PlaceAtTile(int tx, int ty) {
    // Margin tiles come before the stage's own tiles: tx 3 with a margin of 1 gives 4 x 32 = 128,
    // plus the base offset and half a dot on X only.
    m_dX = (tx + g_pGameScene->m_ScrollX.m_nMargin) * 32 + m_nBaseOffsetX + 0.5;
    m_dY = (ty + g_pGameScene->m_ScrollY.m_nMargin) * 32 + m_nBaseOffsetY;
    RecenterForScale(m_Def.m_cGiantScale, 1, 1);
    CheckBoundsX();
    CheckBoundsY();
}

void cStageChara::ScaleHitboxes(int scale) {
    if (m_Def.m_cBlockChara) {
        // A block chara's boxes cover its whole current size at offset 0, so the scale reaches
        // them only through m_nWidth and m_nHeight.
        for (HITBOX* box : {&m_BodyBox, &m_ShotBox}) {
            box->offsetX = box->offsetY = 0;
            box->width = m_nWidth;
            box->height = m_nHeight;
        }
    } else {
        ScaleBox(m_BodyBox, ValidScale(scale));
        ScaleBox(m_ShotBox, ValidScale(scale));
    }
    CheckBoundsX();
    CheckBoundsY();
}

void cStageChara::UpdateHitboxX() {
    PlaceBoxX(m_BodyBox, m_dX);
    PlaceBoxX(m_ShotBox, m_dX);
}

void cStageChara::UpdateHitboxY() {
    PlaceBoxY(m_BodyBox, m_dY);
    PlaceBoxY(m_ShotBox, m_dY);
}

void cStageChara::CheckBoundsX() {
    // The clamp comes first so that the boxes are placed at the clamped position.
    ClampBodyX(2);
    UpdateHitboxX();
}

void cStageChara::CheckBoundsY() {
    ClampBodyY(2);
    UpdateHitboxY();
}

namespace {

// Stage flag `no` of the appearance flags, or null for a number outside
// them: a damaged definition is reported and its flag is left alone.
const char* AppearanceFlag(const std::vector<char>& flags, int no) {
    // The index is checked before the cast, so negative numbers are caught too.
    if (no >= 0 && no < static_cast<int>(flags.size())) return &flags[static_cast<size_t>(no)];
    container_detail::ReportBadIndex("err V[%d] ( %d , %d )", no, static_cast<int>(flags.size()), sizeof(char));
    return nullptr;
}

// The carried-item icon shows for the last 33 of every 96 calls.
constexpr int kIconShowFrom = 64;
constexpr int kIconCycle = 96;

}  // namespace

void cStageChara::MarkAppearanceFlag(std::vector<char>& flags) const {
    if (AppearanceFlag(flags, m_Def.m_sFlagNo)) flags[static_cast<size_t>(m_Def.m_sFlagNo)] = 1;
}

bool cStageChara::AppearanceFlagSet(const std::vector<char>& flags) const {
    const char* flag = AppearanceFlag(flags, m_Def.m_sFlagNo);
    return flag && *flag == 1;
}

int cStageChara::MoveX() {
    // An impact replaces the speed outright; inertia applies only without one, with friction taken
    // off before it is added.
    if (m_dImpactX != 0) {
        m_dSpeedX = m_dImpactX;
    } else if (m_dInertiaX != 0) {
        ApplyFriction(m_dInertiaX, m_bFrictionX);
        m_dSpeedX += m_dInertiaX;
    }
    const int code = StepBodyX(2);
    UpdateHitboxX();
    // The step's clamp already holds the chara in the map; only a chara it
    // moved (3) can be held again, when it is wider than the map.
    if (code == 3) CheckBoundsX();
    return code == 3 ? 4 : code;
}

int cStageChara::MoveY() {
    ApplyImpactY();
    if (m_dImpactY == 0 && m_bFly && m_dInertiaY != 0) {
        ApplyFriction(m_dInertiaY, m_bFrictionY);
        m_dSpeedY += m_dInertiaY;
    }
    const int code = StepBodyY(2);
    UpdateHitboxY();
    // As on X: only a chara the step's clamp moved (3, 6) is held again.
    if (code == 3 || code == 6) CheckBoundsY();
    if (m_bFly) return code == 3 || code == 6 ? 8 : code;  // flew out of the stage
    return code == 5 || code == 6 ? 7 : code;              // fell out of it
}

void cStageChara::Jump(cCmdRun* run) {
    if (!run) return;
    const cFlowCmd* cmd = run->m_pCmd;
    // Begins the command, sets the upward speed and the rising and jumped flags, and leaves any
    // ride; the sound plays only when asked for and a command is present.
    auto takeOff = [&](bool sound) {
        run->m_bBegun = 1;
        if (sound && cmd) PlayDataSe(cmd->m_sSound);
        m_dSpeedY = run->m_dSpeed;
        m_bJumpRising = m_bJumped = 1;
        m_bRiding = 0;
    };

    // Under this switch the chara takes off only when it is grounded and unhindered, and the
    // command is never ended here.
    if (IsSwitchOn(kSysSwitch749)) {
        if (!m_bAirborne && !m_bHeadBlocked && !m_bImpacted && !m_nAirSteps) takeOff(true);
        return;
    }
    if (run->m_bBegun) {
        // The command ends on landing.
        if (IsOnGround()) {
            m_bHeadBlocked = m_bImpacted = 0;
            run->m_nRemain = 0;
        }
        return;
    }
    // Switch 845b decides whether pending air steps or the rising flag counts as still being in
    // the air.
    const bool held = m_bAirborne || m_bHeadBlocked || m_bImpacted ||
                      (IsSwitchOn(kSysSwitch845b) ? m_nAirSteps != 0 : m_bJumpRising != 0);
    if (held) {
        // Four frames without ground to jump from: the command ends unjumped.
        if (run->m_nCount >= int64_t{4} * g_Stage.m_nSubSteps) {
            run->m_bBegun = 1;
            m_bHeadBlocked = m_bImpacted = 0;
            run->m_nRemain = 0;
        }
        return;
    }
    // The sound is skipped when the command asks for it only in view and the chara is out of view.
    takeOff(!(cmd && cmd->m_cSoundInView && !m_bInView));
}

void cStageChara::DrawItemIcon(DDSURFACEDATA* surface) {
    if (!m_Item.m_bCarried || !m_bInView || m_Def.m_cTransparent || m_Item.m_Def.m_cHidden) return;
    // The timer advances only while the icon could show; it draws at counts 64 through 96 and
    // restarts from 0 after 96.
    ++m_nItemIconTimer;
    if (m_nItemIconTimer < kIconShowFrom) return;
    // The icon sits over the chara's middle, shifted left by a quarter of its own width, with its
    // top half a sprite height above the chara.
    const int x = m_nScreenL + m_nSpriteW / 2 - m_Item.m_nSpriteW / 4;
    const int y = m_nScreenT - m_Item.m_nSpriteH / 2;
    DrawChipIcon(surface, x, y, m_Item.m_Def.m_cSheet, m_Item.m_nGraphic, m_Item.m_Def.m_sSheetSub);
    if (m_nItemIconTimer >= kIconCycle) m_nItemIconTimer = 0;
}
