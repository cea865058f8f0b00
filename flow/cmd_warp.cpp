// Commands that change a chara or its relations at once: the warp, the
// target, the state and the vanish commands.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <vector>

#include "core/containers.h"
#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "objects/chara.h"
#include "objects/hero.h"
#include "objects/movement.h"
#include "objects/shot.h"
#include "project/flow.h"
#include "project/move_shot.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

// Direction codes that DirStep turns into a step; any other code that ResolveMoveDir returns makes
// the direction warp leave the chara where it is.
constexpr int kCodeLeft = 2, kCodeRight = 3, kCodeUp = 6, kCodeDown = 7;
constexpr int kCodeUpLeft = 8, kCodeDownLeft = 9, kCodeUpRight = 10, kCodeDownRight = 11;
// The value of m_cMoveBy that picks WarpToPoint; 0 steps in the chara's own direction and 1 to
// kTargetSlots pick a target slot.
constexpr int kWarpToPoint = 5;
constexpr int kCoordRelative = 0, kCoordAbsolute = 1, kCoordScreen = 2;
// Deepest level of summons that VanishChildrenRec descends to; charas summoned below it are left
// in play.
constexpr int kVanishDepth = 1000;

// The step of direction `code` by `d` on each axis; false for a code that
// does not move.
bool DirStep(int code, double d, double& dx, double& dy) {
    // Each axis of a diagonal gets d/√2, so the whole step is still d: d = 32 gives about 22.6
    // dots on each axis.
    const double diagonal = d / std::sqrt(2.0);
    dx = dy = 0;
    switch (code) {
    case kCodeLeft: dx = -d; break;
    case kCodeRight: dx = d; break;
    case kCodeUp: dy = -d; break;
    case kCodeDown: dy = d; break;
    case kCodeUpLeft: dx = -diagonal, dy = -diagonal; break;
    case kCodeDownLeft: dx = -diagonal, dy = diagonal; break;
    case kCodeUpRight: dx = diagonal, dy = -diagonal; break;
    case kCodeDownRight: dx = diagonal, dy = diagonal; break;
    default: return false;
    }
    return true;
}

// A new place on one axis, held by the chara's bounds.
void WarpX(cChara& c, double x) {
    c.m_dX = x;
    c.CheckBoundsX();
}

void WarpY(cChara& c, double y) {
    c.m_dY = y;
    c.CheckBoundsY();
}

// Diagonals keep their two axes under the older projects only for flyers.
int KeepDiagonals(const cChara& c) { return g_SystemData.Get(kSysSwitch721) ? c.m_bFly : 1; }

// Mode 5: the destination from the command's offsets and coordinates.
void WarpToPoint(cChara& c, const cEdMove& m, int statusFlag) {
    const cGameScene& scene = *g_pGameScene;
    const bool useX = m.m_cUseX != 0, useY = m.m_cUseY != 0;
    // In block units the point is the centre of the block, half a block (16 dots) in; in dot units
    // it is the point itself. In blocks, DestXBl 3 and DestXDot 4 give ox 100 and cx 16. In dots,
    // the two fields are simply added.
    int ox = 0, oy = 0, cx = 16, cy = 16;
    const bool inBlocks = m.m_cDestUnit == 0;
    if (useX) {
        ox = inBlocks ? m.m_sDestXBl * 32 + m.m_sDestXDot : m.m_sDestXDot + m.m_sDestXBl;
        cx = inBlocks ? 16 : 0;
    }
    if (useY) {
        oy = inBlocks ? m.m_sDestYBl * 32 + m.m_sDestYDot : m.m_sDestYDot + m.m_sDestYBl;
        cy = inBlocks ? 16 : 0;
    }
    // Under switch 822, or under switch 895 when a status operation runs the warp, absolute points
    // are placed by tile through SetTileX/SetTileY and then moved by the dot offsets.
    const bool oldTiles = g_SystemData.Get(kSysSwitch822) || (statusFlag && g_SystemData.Get(kSysSwitch895));
    const bool feet = UseFootAnchor(m.m_cAnchor, c.m_bFly);
    switch (m.m_cCoordMode) {
    case kCoordRelative:
        // Relative offsets flip for a chara facing right when the command's mirror flags ask for
        // it.
        if (c.m_bRight) {
            if (m.m_cMirrorX) ox = -ox;
            if (m.m_cMirrorY) oy = -oy;
        }
        if (useX) WarpX(c, c.m_dX + ox);
        if (useY) WarpY(c, c.m_dY + oy);
        break;
    case kCoordAbsolute:
        if (oldTiles) {
            if (useX) {
                c.SetTileX(m.m_sDestXBl);
                WarpX(c, c.m_dX + m.m_sDestXDot);
            }
            if (useY) {
                c.SetTileY(m.m_sDestYBl, 1);
                WarpY(c, c.m_dY + m.m_sDestYDot);
            }
            break;
        }
        // The origin is the stage's left edge past the scroll margin, and the chara is centred on
        // the point. Margin 2, ox 100, cx 16 and width 32 give 64 + 100 + 16 - 16 + 0.5 = 164.5.
        if (useX) WarpX(c, scene.m_ScrollX.m_nMargin * 32 + ox - c.m_nWidth / 2 + cx + 0.5);
        if (useY) {
            const int origin = scene.m_ScrollY.m_nMargin * 32;
            // With the foot anchor the chara's bottom goes to the point plus 16 + cy. Height 32,
            // oy 96, cy 16 and origin 0 give y 96.5, so its bottom lies at the bottom of block row
            // 3.
            WarpY(c, feet ? origin + oy - c.m_nHeight + 16 + cy + 0.5 : origin + oy - c.m_nHeight / 2 + cy + 0.5);
        }
        break;
    case kCoordScreen: {
        const double px = scene.m_ScrollX.m_dPos, py = scene.m_ScrollY.m_dPos;
        // Under switch 822 the point gives the chara's offset corner, with no centring.
        if (g_SystemData.Get(kSysSwitch822)) {
            if (useX) WarpX(c, c.m_nOffsetX + px + ox);
            if (useY) WarpY(c, c.m_nOffsetY + py + oy);
            break;
        }
        if (useX) WarpX(c, px + ox - c.m_nWidth / 2 + cx + 0.5);
        if (useY) {
            // Switch 894 sets the feet 16 dots lower. For height 32, oy 0 and cy 16, the bottom
            // lands at py + 48 with it and at py + 32 without.
            const int lift = g_SystemData.Get(kSysSwitch894) ? c.m_nHeight - 32 : c.m_nHeight - 16;
            WarpY(c, feet ? oy + py - lift + cy + 0.5 : py + oy - c.m_nHeight / 2 + cy + 0.5);
        }
        break;
    }
    default: break;
    }
}

// A chara asked to go: the computer's charas are removed, the player's
// lose their HP; the HP check runs when another chara was asked.
void VanishChara(cChara& c, const cChara& by) {
    // Charas of any kind other than 0 and 1 are left as they are.
    if (c.m_nKind == 1)
        c.m_bRemoveReq = 1;
    else if (c.m_nKind == 0)
        c.m_nHP = 0;
    // A chara that asks itself to go sets no HP check.
    if (&c != &by) g_pGameScene->m_bCheckHeroHP = 1;
}

// A shot taken out of play, or only marked while the attacks are resolved
// (the resolution walks the shot lists and removes marked shots after).
void VanishShot(cShot* shot) {
    cGameScene& scene = *g_pGameScene;
    if (scene.m_bResolvingAttacks) {
        // A shot marked twice is counted once, so m_nMarkedShots counts distinct marked shots.
        if (!shot->m_bRemove) ++scene.m_nMarkedShots;
        shot->m_bRemove = 1;
        return;
    }
    auto it = scene.m_lShots.find(shot);
    // A shot no longer in the scene's list is left alone.
    if (it != scene.m_lShots.end()) RemoveShot(scene.m_lShots, it);
}

// Faction list `f` of the charas or the shots through the guarded access.
// The report gives the size of a plain list of the pointers for both.
template <class List>
List& FactionList(std::vector<List>& lists, int f) {
    // A faction number out of range is reported and the first faction's list is used instead, so
    // the command still acts on that list.
    if (f >= 0 && f < static_cast<int>(lists.size())) return lists[static_cast<size_t>(f)];
    container_detail::ReportBadIndex("err V[%d] ( %d , %d )", f, static_cast<int>(lists.size()),
                                     sizeof(std::list<typename List::value_type>));
    return lists.front();
}

}  // namespace

// Shots the chara owns go (or are marked, see VanishShot).
void RemoveOwnedShots(cChara& c) {
    // The shots are gathered before any is vanished, so the walk over the chara's links ends
    // before shots are removed or marked.
    std::vector<cShot*> owned;
    for (const SHOTLINK& link : c.m_ShotLinks) {
        if (link.kind != kShotOwnerLink || !link.shot) continue;
        link.shot->TakeActivity();
        // Only shots still active after TakeActivity are vanished.
        if (link.shot->m_bActive) owned.push_back(link.shot);
    }
    for (cShot* shot : owned) VanishShot(shot);
}

// Every chara that `c` summoned, and theirs in turn, vanishes; with
// `withShots` their own shots go first.
void VanishChildrenRec(cChara& c, int depth, int withShots) {
    if (depth > kVanishDepth) return;
    std::vector<cChara*> children;
    for (const CHARALINK& link : c.m_BackRefs)
        if (link.slot == kParentLink && link.chara && link.chara->m_bActive) children.push_back(link.chara);
    // For each child its own shots go first, then its summons depth first, then the child itself,
    // so the deepest summons go before their parents. The child is asked by `c`, so the HP check
    // is set.
    for (cChara* child : children) {
        if (withShots) RemoveOwnedShots(*child);
        VanishChildrenRec(*child, depth + 1, withShots);
        VanishChara(*child, c);
    }
}

int CmdWarp(cChara& chara, cFlowCmd& cmd, int statusFlag) {
    const cEdMove* move = cmd.m_pMove.get();
    if (!move || !g_pGameScene) return 0;
    const cEdMove& m = *move;
    // The pins are cleared first, and only a successful screen-mode warp sets them again at the
    // end. An early return for a missing target keeps them cleared.
    chara.m_bFixedX = chara.m_bFixedY = 0;
    // The place and tiles are saved so that a warp out of the stage or into a blocked place can be
    // undone.
    const Extent saved{chara.m_dX, chara.m_dY, chara.m_dRight, chara.m_dBottom};
    const int tiles[4] = {chara.m_nTileL, chara.m_nTileT, chara.m_nTileR, chara.m_nTileB};
    // The distance counts in half blocks and grows with the spawn index: distance 2, increase 1
    // and index 3 give (2 + 3) × 16 = 80 dots.
    const double d = (m.m_sDistance + m.m_sDistanceInc * static_cast<double>(chara.m_sSpawnIndex)) * 16;

    double dx = 0, dy = 0;
    if (m.m_cMoveBy == 0) {
        const int code = chara.ResolveMoveDir(m.m_cDirCode, 1, 0, KeepDiagonals(chara));
        if (DirStep(code, d, dx, dy)) {
            // A vertical code leaves X and its bounds check alone, and a horizontal code does the
            // same for Y; a diagonal moves both.
            if (code != kCodeUp && code != kCodeDown) WarpX(chara, chara.m_dX + dx);
            if (code != kCodeLeft && code != kCodeRight) WarpY(chara, chara.m_dY + dy);
        }
    } else if (m.m_cMoveBy >= 1 && m.m_cMoveBy <= kTargetSlots) {
        // Slot m_cMoveBy - 1 of the chara's targets; an empty or missing slot ends the warp with
        // nothing moved.
        const int slot = m.m_cMoveBy - 1;
        cChara* target = slot < chara.m_Targets.Size() ? chara.m_Targets[static_cast<size_t>(slot)] : nullptr;
        if (!target) return 0;
        // "Front" and "back" are the target's, as is flying.
        if (!DirStep(target->ResolveMoveDir(m.m_cDirCode, 1, 0, KeepDiagonals(*target)), d, dx, dy)) return 0;
        // Sprite centre on the target's sprite centre.
        const double x = target->m_dX - target->m_nOffsetX + target->m_nSpriteW / 2 + chara.m_nOffsetX -
                         chara.m_nSpriteW / 2;
        const double y = target->m_dY - target->m_nOffsetY + target->m_nSpriteH / 2 + chara.m_nOffsetY -
                         chara.m_nSpriteH / 2;
        WarpX(chara, x + dx);
        WarpY(chara, y + dy);
    } else if (m.m_cMoveBy == kWarpToPoint) {
        WarpToPoint(chara, m, statusFlag);
    }

    // The screen rect is brought up to date before the stage and blocking checks, which may read
    // it.
    chara.cGameObj::UpdateScreenRect();
    // Undoing restores the saved extent and tiles, then reruns both bounds checks and the screen
    // rect from them.
    if (!chara.IsInStage(0) || g_pGameScene->IsPlaceBlocked(chara)) {
        chara.m_dX = saved.x, chara.m_dY = saved.y, chara.m_dRight = saved.right, chara.m_dBottom = saved.bottom;
        chara.m_nTileL = tiles[0], chara.m_nTileT = tiles[1], chara.m_nTileR = tiles[2], chara.m_nTileB = tiles[3];
        chara.CheckBoundsY();
        chara.CheckBoundsX();
        chara.cGameObj::UpdateScreenRect();
        return 0;
    }
    // A walking chara arrives with no vertical speed, so it does not carry a jump or fall into its
    // new place.
    if (!chara.m_bFly) chara.m_dSpeedY = 0;
    // Held at its place on the screen until the next frame or movement; a
    // refused warp leaves the chara as it was, unpinned.
    if (m.m_cMoveBy == kWarpToPoint && m.m_cCoordMode == kCoordScreen) {
        chara.m_nFixedX = chara.m_nScreenL;
        chara.m_nFixedY = chara.m_nScreenT;
        chara.m_bFixedX = chara.m_bFixedY = 1;
    }
    return 0;
}

int CmdSetTarget(cChara& chara, cFlowCmd& cmd) {
    const cVector<int32_t>& p = cmd.m_vParam;
    // Params 0 to 15 are all read, so shorter lists do nothing.
    if (p.Size() < 16 || !g_pGameScene) return 0;
    auto& groups = g_pGameScene->m_vCharaGroups;
    // Params 5 to 14 form the filter used by the finding modes (2, 3 and 6).
    CHARAFILTER f;
    f.byCharaId = p[9];
    f.charaId = p[10];
    f.byVar = p[11];
    f.varIndex = p[12];
    f.value = p[13];
    f.op = p[14];
    f.excludeId = p[5];
    f.excludeInvincible1 = p[6];
    f.excludeInvincible2 = p[7];
    f.excludeBlockCharas = p[8];
    f.id = chara.m_nId;
    const bool everyFaction = p[3] != 0;

    cChara* found = nullptr;
    // The source mode: 0 the first hero, 1 the chara, 2 the nearest to its screen centre, 3 the
    // first match, 4 the parent, 5 the last parent back-reference, 6 a linked chara, and 7 to 10
    // the chara's target slots 0 to 3.
    switch (p[1]) {
    case 0: found = g_Heroes.empty() ? nullptr : &g_Heroes[0]; break;
    case 1: found = &chara; break;
    case 2: {
        const int x = chara.ScreenCenterX(), y = chara.ScreenCenterY();
        if (!everyFaction) {
            found = FindTarget(x, y, FactionList(groups, p[2]), p[4], f);
            break;
        }
        // The nearest of each faction, then the nearest of those.
        std::list<cChara*> winners;
        for (std::list<cChara*>& group : groups)
            if (!group.empty())
                if (cChara* c = FindTarget(x, y, group, p[4], f)) winners.push_back(c);
        // The winners pass through the same filter and distance rule a second time.
        found = FindTarget(x, y, winners, p[4], f);
        break;
    }
    case 3:
        if (!everyFaction) {
            found = FindCharaFirst(FactionList(groups, p[2]), f);
            break;
        }
        // Factions are searched in order, and the first one with a match gives the target.
        for (std::list<cChara*>& group : groups)
            if ((found = FindCharaFirst(group, f))) break;
        break;
    case 4: found = chara.m_pParent; break;
    case 5:
        for (auto it = chara.m_BackRefs.rbegin(); it != chara.m_BackRefs.rend(); ++it)
            if (it->slot == kParentLink) {
                found = it->chara;
                break;
            }
        break;
    case 6: found = FindCharaLinked(chara.m_BackRefs, kParentLink, p[2], p[3], f); break;
    case 7:
    case 8:
    case 9:
    case 10:
        if (p[1] - 7 < chara.m_Targets.Size()) found = chara.m_Targets[static_cast<size_t>(p[1] - 7)];
        break;
    default: break;
    }

    // Param 15 picks the third argument of SetTarget; any value other than 0 or 1 leaves slot p[0]
    // unchanged. When nothing was found, null is passed.
    if (p[15] == 0)
        chara.SetTarget(p[0], found, 1);
    else if (p[15] == 1)
        chara.SetTarget(p[0], found, 0);
    return 0;
}

int CmdStatusOperation2(cChara& chara, cFlowCmd& cmd) {
    const cVector<int32_t>& p = cmd.m_vParam;
    if (p.Size() < 5 || !g_pGameScene) return 0;
    const int a = p[2];
    // Value 5 of param 0 sets the auto-scroll mode of the axis in param 1 (0 X, 1 Y) to param 2,
    // with the stage's speed for that axis.
    if (p[0] == 5) {
        if (p[1] == 0) {
            g_Stage.m_nScrollModeX = a;
            g_pGameScene->m_ScrollX.SetAutoScroll(a, g_Stage.m_nScrollSpeedX);
        } else if (p[1] == 1) {
            g_Stage.m_nScrollModeY = a;
            g_pGameScene->m_ScrollY.SetAutoScroll(a, g_Stage.m_nScrollSpeedY);
        }
        return 0;
    }
    cChara* c = &chara;
    // Values 1 to kTargetSlots act on that target slot and end quietly if it is empty; the other
    // values act on the chara itself.
    if (p[0] >= 1 && p[0] <= kTargetSlots) {
        c = p[0] - 1 < chara.m_Targets.Size() ? chara.m_Targets[static_cast<size_t>(p[0] - 1)] : nullptr;
        if (!c) return 0;
    }
    cCharaDef& def = c->m_Def;
    switch (p[1]) {
    case 0: VanishChara(*c, chara); break;
    case 1: def.m_cTransparent = static_cast<int8_t>(a); break;
    case 2: def.m_cFixedFacing = static_cast<int8_t>(a); break;
    case 3:
        // Only a hero changes its move type, with params 3 and 4 as the extra values.
        if (auto* hero = dynamic_cast<cHero*>(c)) hero->SetMoveType(a, 1, p[3], p[4]);
        break;
    case 4: def.m_cInvincible = static_cast<int8_t>(a); break;
    case 5: {
        const auto scale = static_cast<int8_t>(a);
        const int old = def.m_cGiantScale;
        // Unless switch 831 is set, a real change of scale sets a type-change wait of 2.
        if (!g_SystemData.Get(kSysSwitch831) && scale != old) c->m_nTypeChangeWait = 2;
        c->SetScale(scale, old, 0);
        def.m_cGiantScale = scale;
        // A hero's hitbox overlays are rebuilt to match its new scale.
        if (auto* hero = dynamic_cast<cHero*>(c)) hero->BuildHitboxOverlays();
        break;
    }
    case 6:
        def.m_cScrollSync = static_cast<int8_t>(a);
        c->m_bFollowScroll = a;
        break;
    default: break;
    }
    return 0;
}

int CmdVanish(cChara& chara, cFlowCmd& cmd) {
    const cVector<int32_t>& p = cmd.m_vParam;
    // Param 0 picks what goes, param 1 the faction for modes 0 and 1, and param 2 whether things
    // out of view go too.
    if (p.Size() < 3 || !g_pGameScene) return 0;
    const bool everywhere = p[2] != 0;
    switch (p[0]) {
    case 0: {
        // Copied: a vanished chara may leave its group.
        const std::list<cChara*> group = FactionList(g_pGameScene->m_vCharaGroups, p[1]);
        for (cChara* c : group)
            if (c && c->m_bActive && (everywhere || c->m_bInView)) VanishChara(*c, chara);
        break;
    }
    case 1: {
        // The shot group is copied for the same reason as the chara group.
        const cShotGroup group = FactionList(g_pGameScene->m_vShotGroups, p[1]);
        for (cShot* shot : group) {
            if (!shot) continue;
            shot->TakeActivity();
            if (shot->m_bActive && (everywhere || shot->m_bInView)) VanishShot(shot);
        }
        break;
    }
    // Mode 2 removes the summons only, 3 the chara's own shots, 4 its shots and then the summons
    // with theirs, and 5 the summons with their shots.
    case 2: VanishChildrenRec(chara, 0, 0); break;
    case 3: RemoveOwnedShots(chara); break;
    case 4:
        RemoveOwnedShots(chara);
        VanishChildrenRec(chara, 0, 1);
        break;
    case 5: VanishChildrenRec(chara, 0, 1); break;
    default: break;
    }
    return 0;
}
