// Arbitrary bytes as the text of a code command, run by a chara of a small
// stage with a hero and a target: the evaluation ends, whatever it assigns
// stays inside the assigned value's range, and the same text from the same
// state gives the same result.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "core/timing.h"
#include "flow/expr.h"
#include "frontend/play_data.h"
#include "objects/hero.h"
#include "objects/stage_chara.h"
#include "platform/random.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

// A stage of 40 x 30 tiles in its margin of 10, the view inside it.
void LayOut(cGameScene& scene) {
    cScrollAxis& x = scene.m_ScrollX;
    x.m_nAxis = 0, x.m_nView = 640, x.m_nMargin = 10, x.m_dPos = 640;
    x.m_nBaseLow = 320, x.m_nBaseHigh = 1600, x.m_nRange = 1920, x.m_nLow = 640, x.m_nHigh = 1280;
    x.m_nCells = 60, x.m_nShift = 6, x.m_nPitch = 64;
    cScrollAxis& y = scene.m_ScrollY;
    y.m_nAxis = 1, y.m_nView = 480, y.m_nMargin = 10, y.m_dPos = 400;
    y.m_nBaseLow = 320, y.m_nBaseHigh = 1280, y.m_nRange = 1600, y.m_nLow = 400, y.m_nHigh = 1200;
    y.m_nCells = y.m_nPitch = 50, y.m_nShift = 0;
    g_Map.resize(static_cast<size_t>(50 * 64));
    for (cMapCell& cell : g_Map) cell.m_cHit = 0;
    scene.m_vStageVars.assign(20, 0);
}

struct Outcome {
    int result;
    int hp, maxHp;
    cVector<int32_t> vars, stageVars;
    double x, y;
    bool operator==(const Outcome&) const = default;
};

Outcome RunOnce(const std::string& text) {
    cGameScene scene;
    g_pGameScene = &scene;
    LayOut(scene);
    g_PlayData.m_vVar.Fill(0);
    g_PlayData.m_nLives = 3;
    g_PlayData.m_nScore = 0;
    g_Heroes.clear();
    g_Charas.clear();
    cCharaDef heroDef;
    heroDef.m_cOperatedBy = 0;
    heroDef.m_nCarryItem = -1;
    g_Heroes.emplace_back().Init(1, heroDef, 800, 600, 0);
    cCharaDef def;
    def.m_nCarryItem = -1;
    def.m_nMaxHP = 50;
    g_Charas.emplace_back();
    cStageChara& c = g_Charas.back();
    c.Init(2, def, nullptr, 900, 600, 0, 0);
    c.m_dX = 900, c.m_dY = 600;
    c.CheckBoundsX();
    c.CheckBoundsY();
    c.UpdateScreenRect();
    plat::testing::ClearDialogTranscript();
    plat::SeedRand(7);

    Outcome o{ExecCode(text, c), c.m_nHP, c.m_Def.m_nMaxHP, g_PlayData.m_vVar, scene.m_vStageVars, c.m_dX, c.m_dY};
    plat::testing::ClearDialogTranscript();
    g_Charas.clear();
    g_Heroes.clear();
    g_pGameScene = nullptr;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every substitution shortens the text by a pair of parentheses, so
    // long texts cost time in proportion to their square; a code line is
    // far shorter.
    if (size > 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Outcome first = RunOnce(text);
    orvfuzz::Check(first.result == 0 || first.result == 1);
    for (int32_t v : first.vars) orvfuzz::Check(v >= -999999 && v <= 999999);
    for (int32_t v : first.stageVars) orvfuzz::Check(v >= -999999 && v <= 999999);
    orvfuzz::Check(first.maxHp >= 1 && first.maxHp <= 999999);
    // HP is held to the maximum read with it; a later maximum in the same
    // line does not hold it again.
    orvfuzz::Check(first.hp >= 0 && first.hp <= 999999);
    orvfuzz::Check(RunOnce(text) == first);
    return 0;
}
