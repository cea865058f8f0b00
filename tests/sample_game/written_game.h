// The bundled game's database, common palette and stages written into the
// test's own folder, for tests that read them through the player's loaders.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/sample_game/sample_game.h"

namespace orvtest {

inline void WriteSampleGameData() {
    std::string error;
    ASSERT_TRUE(sample::WriteDatabase("", &error)) << error;
    ASSERT_TRUE(sample::WriteCommonPalette("", &error)) << error;
    ASSERT_TRUE(sample::WriteStages("", &error)) << error;
}

}  // namespace orvtest
