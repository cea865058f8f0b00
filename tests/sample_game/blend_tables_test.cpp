// The bundled game's blend tables, read the way a 256-colour display reads
// them for each colour scheme of the options: every one is whole, and each
// entry is the colour of that scheme's palette nearest the even mix of its
// two colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/program_objects.h"
#include "frontend/scene_mgr.h"
#include "gfx/dd.h"
#include "gfx/dd_blend.h"
#include "platform/presenter.h"
#include "support/logged_test.h"
#include "tools/sample_game/sample_game.h"

namespace {

class SampleBlendTablesTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        std::string error;
        ASSERT_TRUE(sample::WriteSystemBitmaps("", &error)) << error;
        ASSERT_TRUE(sample::WriteBlendTables("", &error)) << error;
        plat::OpenFrameWindow("test", 640, 480, true);
        ASSERT_TRUE(DDInit(0, 0, 640, 480, 8, 0, 0, 1, 60, 0, nullptr, nullptr, 0, 0));
    }
    void TearDown() override {
        DDRelease();
        plat::CloseFrameWindow();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
};

TEST_F(SampleBlendTablesTest, EachSchemeMixesTheColoursItShows) {
    for (int n = 0; n < 24; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "bmp/hbt/hbt%02d.dat", n);
        EXPECT_EQ(orvtest::ReadHostFile(name).size(), static_cast<size_t>(kBlendTableSize)) << name;
        ASSERT_EQ(LoadHbtPalette(n), 1) << n;
        const PALETTEENTRY* p = g_BasePalette;
        // Twice the mix against twice each colour: whole numbers.
        auto distance = [p](int i, int r, int g, int b) {
            const int dr = 2 * p[i].r - r, dg = 2 * p[i].g - g, db = 2 * p[i].b - b;
            return dr * dr + dg * dg + db * db;
        };
        int wrong = 0;
        for (int a = 0; a < 256; ++a)
            for (int b = a % 5; b < 256; b += 5) {
                const int r = p[a].r + p[b].r, g = p[a].g + p[b].g, bl = p[a].b + p[b].b;
                const int chosen = g_BlendTable[a + b * 256];
                int best = distance(1, r, g, bl);
                for (int i = 2; i < 256; ++i) best = std::min(best, distance(i, r, g, bl));
                // The transparent colour is never a mix.
                if (chosen == 0 || distance(chosen, r, g, bl) != best || g_BlendTable[b + a * 256] != chosen) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "scheme " << n << ": colours " << a << " and " << b << " gave " << chosen;
                }
            }
        EXPECT_EQ(wrong, 0) << "scheme " << n;
    }
}

}  // namespace
