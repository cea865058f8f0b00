// What the fuzz targets that set a stage up and play it share: the size of
// the grids they play (large ones are the set-up's own limit, tested on
// their own, and the fuzzer keeps its pace on stages of every other kind),
// how many frames they play, and the stage they leave behind them.
#pragma once
#include <cstdint>

#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace orvfuzz {

constexpr int64_t kMaxFuzzCells = int64_t{1} << 16;
constexpr int kPlayFrames = 4;

// The cells of the grid the set-up makes for the stage.
inline int64_t GridCells(const cStageInfo& s) {
    const int64_t w = int64_t{s.m_nWidth} + 20, h = int64_t{s.m_nHeight} + 20;
    if (w < 1 || h < 1) return 0;
    int64_t pitch = 1;
    while (pitch < w) pitch <<= 1;
    return pitch * h;
}

// No scene, none of the stage's objects, and a default live stage.
inline void ClearPlayedStage() {
    g_pGameScene = nullptr;
    g_Charas.clear();
    g_Items.clear();
    g_Heroes.clear();
    g_Map.clear();
    g_Stage.SetDefault();
    g_Stage.Validate();
}

}  // namespace orvfuzz
