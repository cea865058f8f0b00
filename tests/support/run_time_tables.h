// The run-time tables start-up builds from the database's lists, built
// the same way for tests and fuzz targets that fill the lists themselves.
#pragma once
#include "objects/effect_state.h"
#include "project/database.h"

namespace orvtest {

inline void MakeRunTimeTables() {
    g_Database.m_vCharaEffectRev = g_Database.m_vCharaEffect;
    g_Database.m_vScrEffectRev = g_Database.m_vScrEffect;
    BuildAnimePatterns(g_AnimePatterns);
    BuildEffectPatterns(g_EffectPatterns);
    InitCharaEffectStates(g_CharaEffectProtos, g_CharaEffectProtosRev);
    InitScrEffectStates(g_ScrEffectProtos, g_ScrEffectProtosRev);
}

}  // namespace orvtest
