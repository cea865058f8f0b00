// The commands that create objects (flow kinds 11 to 15): shots, swords and
// summoned blocks, charas and items. The shot and summon commands fire at
// their first sub-step and then once every tenth of a second while they
// run; a sword command makes one sword per run.
#include <bitset>
#include <climits>
#include <cstdint>

#include "app/requests.h"
#include "core/report_log.h"
#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "objects/chara.h"
#include "objects/shot.h"
#include "project/database.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"

namespace {

// The command's sound, unless it is to be heard only from a chara in view.
void PlayCmdSound(const cChara& chara, const cFlowCmd& cmd) {
    if (!cmd.m_cSoundInView || chara.m_bInView) PlayDataSe(cmd.m_sSound);
}

// Fires at the command's first sub-step and once every tenth of a second
// after it.
template <class Fire>
int FireEveryTenth(cChara& chara, cCmdRun& run, Fire fire) {
    if (!run.m_pCmd || !run.m_pCmd->m_pShot || !g_pGameScene) return 0;
    if (run.m_nCount == 0) {
        PlayCmdSound(chara, *run.m_pCmd);
        fire(*run.m_pCmd->m_pShot);
    }
    if (++run.m_nCount >= 6 * g_Stage.SubSteps()) run.m_nCount = 0;
    return 0;
}

// A sword type without parts has no size and nothing to swing: it makes no
// sword, said once per type.
void ReportSwordWithoutParts(int type) {
    static std::bitset<256> said;
    const auto key = static_cast<uint8_t>(type);
    if (said[key]) return;
    said[key] = true;
    WriteReport("sword type %d has no parts: no sword is made", type);
}

}  // namespace

int CmdShot(cChara& chara, cCmdRun& run) {
    return FireEveryTenth(chara, run, [&](cEdShot& p) { FireShots(g_pGameScene->m_lShots, chara, run, p); });
}

int CmdSummonBlock(cChara& chara, cCmdRun& run) {
    return FireEveryTenth(chara, run, [&](cEdShot& p) { SummonBlocks(chara, run, p); });
}

int CmdSummonChara(cChara& chara, cCmdRun& run) {
    return FireEveryTenth(chara, run, [&](cEdShot& p) { SummonCharas(chara, run, p); });
}

int CmdSummonItem(cChara& chara, cCmdRun& run) {
    return FireEveryTenth(chara, run, [&](cEdShot& p) { SummonItems(chara, run, p); });
}

int CmdSword(cChara& chara, cCmdRun& run) {
    if (!run.m_pCmd || !run.m_pCmd->m_pShot || !g_pGameScene) return 0;
    if (run.m_nCount == 0) {
        PlayCmdSound(chara, *run.m_pCmd);
        cEdShot& p = *run.m_pCmd->m_pShot;
        // A type outside the database is reported and the first one used.
        const cSwordTypeData& type = g_Database.m_vSwordType.At(p.m_cMoveKind);
        if (type.m_vPart.empty()) {
            ReportSwordWithoutParts(p.m_cMoveKind);
        } else {
            SPAWNSLOT s;
            s.objW = type.m_vPart[0].m_nWidth;
            s.objH = type.m_vPart[0].m_nHeight;
            s.spawnIndex = p.m_cCount;
            cGameScene& scene = *g_pGameScene;
            cShot sword;
            sword.Init(scene.m_nShotId, chara, kCmdKindSword, p, s);
            // In its faction's list like any shot, so that it hits.
            cShot& added = AddShot(scene.m_lShots, sword);
            if (scene.m_nShotId < INT32_MAX) ++scene.m_nShotId;
            added.m_pTarget = nullptr;
            if (added.m_pOwner) LinkShot(*added.m_pOwner, added, kShotOwnerLink);
        }
    }
    // One sword a run, however long the command lasts.
    if (run.m_nCount < INT_MAX) ++run.m_nCount;
    return 0;
}
