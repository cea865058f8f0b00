// The handlers of the screen effects, one per kind of the screen-effect
// list, in kind order.
#pragma once

#include "stage/game_scene.h"

constexpr int kScrEffectKinds = 14;

using ScrEffectFunc = int (cGameScene::*)(int frozen);
extern const ScrEffectFunc g_ScrEffectFuncs[kScrEffectKinds];
