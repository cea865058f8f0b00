// The run-screen-effect command: starts an entry of the screen-effect list
// on the stage, replacing any effect running.
#include <cstdint>

#include "flow/cmd_handlers.h"
#include "gfx/dd.h"
#include "project/flow.h"
#include "stage/game_scene.h"

int CmdRunScreenEffect(cChara&, cFlowCmd& cmd) {
    if (!g_pGameScene) return 0;
    cScreenEffectState& effect = g_pGameScene->m_ScrEffect;
    effect.Start(static_cast<int16_t>(cmd.m_vParam.At(0)), cmd.m_vParam.At(1), cmd.m_vParam.At(2));
    // Entry 0 stops the effect: the stage is drawn straight again.
    if (effect.m_sEffect == 0 && lpDTCon && lpDTCon->bVirBackBuffer) DDSetVirBackBuffer(0);
    return 0;
}
