// What the fuzz targets that play a stage share: the size of the grids
// they play, and the program-wide stage containers emptied after every
// run, so no run leaves anything to the next.
#pragma once
#include <cstdint>

#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace orvfuzz {

// Large grids are the set-up's own limit, tested on their own; the fuzzer
// keeps its pace on stages of every other kind.
constexpr int64_t kMaxFuzzCells = int64_t{1} << 16;

struct ResetStageAfterRun {
    ResetStageAfterRun() = default;
    ResetStageAfterRun(const ResetStageAfterRun&) = delete;
    ResetStageAfterRun& operator=(const ResetStageAfterRun&) = delete;
    ~ResetStageAfterRun() {
        g_pGameScene = nullptr;
        g_Charas.clear();
        g_Items.clear();
        g_Heroes.clear();
        g_Map.clear();
        g_Stage.SetDefault();
        g_Stage.Validate();
    }
};

}  // namespace orvfuzz
