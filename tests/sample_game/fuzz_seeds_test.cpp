// Writes the seeds of the stage, stage-play, common-palette, wave and
// shot-flow fuzz targets when ORV_WRITE_FUZZ_SEEDS names the seeds folder
// (tests/fuzz/seeds): the bundled game's common palette and stages, and
// small files holding one entry of one list kind each, so the fuzzer
// starts from every kind of list with real entries in it; for play, the
// stages again and copies of them with values no editor writes in their
// settings, their charas and their blocks and items; three of the bundled
// game's sounds; the flow lists of its charas that shoot, swing and
// summon. The seeds are kept with the sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "core/record_file.h"
#include "fuzz/fuzz_stage_support.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/stage_info.h"
#include "support/logged_test.h"
#include "support/test_support.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace {

namespace fs = std::filesystem;
using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

class FuzzSeeds : public orvtest::LoggedTest {
protected:
    void TearDown() override {
        g_Database.SetDefault();
        LoggedTest::TearDown();
    }
};

// A palette list of the nothing entry and one real one.
template <class T>
cVector<T> Two(const T& entry) {
    cVector<T> list;
    list.push_back(T());
    list.push_back(entry);
    return list;
}

// Puts values no editor writes into the numbers of records: each number
// stored has a chance of one in `oneIn` to become the largest or smallest
// of its size, -1, or for a double an infinity, a huge value or NaN.
class WildValues {
public:
    WildValues(uint32_t seed, uint32_t oneIn) : m_state(seed), m_oneIn(oneIn) {}

    void Record(cRecord& record) {
        for (RECORDFIELD& f : record.Fields())
            for (int32_t i = 0; i < f.count; ++i) Number(static_cast<char*>(f.data) + i * f.size, f.size);
    }
    template <class T>
    void Numbers(cVector<T>& list) {
        for (T& value : list) Number(&value, sizeof value);
    }
    void Conditions(cVector<cCondition>& list) {
        for (cCondition& c : list) Record(c);
    }
    void Flows(cVector<cFlow>& flows) {
        for (cFlow& flow : flows) {
            Record(flow);
            Conditions(flow.m_vCond);
            for (cKeyCond& key : flow.m_vKeyCond) Record(key), Numbers(key.m_vKey);
            Commands(flow.m_vCmd);
        }
    }
    void Commands(cVector<cFlowCmd>& commands) {
        for (cFlowCmd& cmd : commands) {
            Record(cmd);
            Numbers(cmd.m_vParam);
            if (cmd.m_pMove) Record(*cmd.m_pMove);
            if (cmd.m_pShot) Record(*cmd.m_pShot);
            if (cmd.m_pCond) Record(*cmd.m_pCond), Conditions(cmd.m_pCond->m_vCond);
            Flows(cmd.m_vFlow);
        }
    }
    // The hero keeps its chip and its player, so the stage stays playable.
    void Chara(cCharaDef& chara) {
        const int16_t chip = chara.m_sChip;
        const int8_t operatedBy = chara.m_cOperatedBy;
        Record(chara);
        Numbers(chara.m_vInheritFlag);
        Conditions(chara.m_vCond);
        Flows(chara.m_vFlow.Edit());
        if (operatedBy == 0 && chip != 0) chara.m_sChip = chip, chara.m_cOperatedBy = operatedBy;
    }
    void Block(cPltBlock& block) {
        Record(block);
        Numbers(block.m_vInheritFlag);
        Conditions(block.m_vCond);
    }
    void Item(cPltItem& item) {
        Record(item);
        Numbers(item.m_vInheritFlag);
        Conditions(item.m_vCond);
        Commands(item.m_vCmd);
    }

private:
    uint32_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return m_state >> 8;
    }
    void Number(void* at, int size) {
        if (Next() % m_oneIn != 0) return;
        const uint32_t pick = Next() % 3;
        switch (size) {
        case 1: {
            const int8_t v[] = {INT8_MAX, INT8_MIN, -1};
            std::memcpy(at, &v[pick], 1);
            break;
        }
        case 2: {
            const int16_t v[] = {INT16_MAX, INT16_MIN, -1};
            std::memcpy(at, &v[pick], 2);
            break;
        }
        case 4: {
            const int32_t v[] = {INT32_MAX, INT32_MIN, -1};
            std::memcpy(at, &v[pick], 4);
            break;
        }
        case 8: {
            const double v[] = {std::numeric_limits<double>::infinity(), -1e300,
                                std::numeric_limits<double>::quiet_NaN()};
            std::memcpy(at, &v[pick], 8);
            break;
        }
        default: break;
        }
    }
    uint32_t m_state;
    uint32_t m_oneIn;
};

template <class T>
T Placed(T entry) {
    entry.m_sCol = 3;
    entry.m_sRow = 2;
    return entry;
}

TEST_F(FuzzSeeds, WrittenWhenAsked) {
    const char* folder = std::getenv("ORV_WRITE_FUZZ_SEEDS");
    if (!folder) GTEST_SKIP() << "set ORV_WRITE_FUZZ_SEEDS to the seeds folder to write the seeds";
    const std::string stageSeeds = std::string(folder) + "/fuzz_stage/";
    const std::string paletteSeeds = std::string(folder) + "/fuzz_common_palette/";

    std::string error;
    ASSERT_TRUE(sample::WriteGame("game", &error)) << error;
    WriteHostFile(paletteSeeds + "sample_CommonPalette", ReadHostFile("game/default/CommonPalette.cplt4"));
    // The heavy stages hold only more of the same lists, at a hundred times
    // the bytes a run would then cost.
    auto heavy = [](int i) {
        return i == sample::kHeavyStage || fs::path(sample::kStageFiles[i]).stem() == "SwarmScreen";
    };
    for (int i = 0; i < sample::kStages; ++i) {
        if (heavy(i)) continue;
        const char* name = sample::kStageFiles[i];
        WriteHostFile(stageSeeds + "sample_" + fs::path(name).stem().string(),
                      ReadHostFile(std::string("game/default/stg4/") + name));
    }

    // A blip, a sweep and noise.
    for (const char* name : {sample::kSystemSoundFiles[0], sample::kEffectSoundFiles[sample::kSoundJump],
                             sample::kSystemSoundFiles[9]}) {
        const std::string file = std::string(name).substr(5);  // after the folder
        WriteHostFile(std::string(folder) + "/fuzz_wave/sample_" + fs::path(file).stem().string(),
                      ReadHostFile("game/wave/" + file));
    }

    ASSERT_TRUE(sample::LoadSampleDatabase("game", &error)) << error;

    // Play starts from every stage but the heavy ones, as they are and
    // with wild values. A copy is kept only when it still loads with a hero
    // on a grid the play target takes: another seed of its pattern is
    // tried until one does.
    const std::string playSeeds = std::string(folder) + "/fuzz_stage_setup/";
    for (int i = 0; i < sample::kStages; ++i) {
        if (heavy(i)) continue;
        const std::string stem = fs::path(sample::kStageFiles[i]).stem().string();
        const std::string bytes = ReadHostFile(std::string("game/default/stg4/") + sample::kStageFiles[i]);
        WriteHostFile(playSeeds + "sample_" + stem, bytes);
        struct Pattern {
            const char* name;
            uint32_t oneIn;
            void (*apply)(WildValues&, cStageInfo&);
        };
        const Pattern patterns[] = {
            {"settings", 3,
             [](WildValues& w, cStageInfo& s) {
                 const int32_t width = s.m_nWidth, height = s.m_nHeight;
                 w.Record(s);
                 s.m_nWidth = width, s.m_nHeight = height;
                 w.Numbers(s.m_vExtra);
                 for (cOutRange& rule : s.m_OutRange) w.Record(rule);
                 for (cBackground& b : s.m_vBackground) w.Record(b);
             }},
            {"charas", 12,
             [](WildValues& w, cStageInfo& s) {
                 for (cCharaDef& c : s.m_vPltChara) w.Chara(c);
                 for (cCharaDef& c : s.m_vChara) w.Chara(c);
             }},
            {"blocks_items", 6,
             [](WildValues& w, cStageInfo& s) {
                 for (cPltBlock& b : s.m_vPltBlock) w.Block(b);
                 for (cPltBlock& b : s.m_vBlock) w.Block(b);
                 for (cPltItem& item : s.m_vPltItem) w.Item(item);
                 for (cPltItem& item : s.m_vItem) w.Item(item);
             }},
        };
        for (const Pattern& pattern : patterns) {
            bool kept = false;
            for (uint32_t seed = 1; seed <= 50 && !kept; ++seed) {
                orvtest::WriteHostFile("wild", bytes);
                cStageInfo stage;
                ASSERT_EQ(stage.LoadFile("wild"), 1) << stem;
                WildValues wild(seed * 7919u + static_cast<uint32_t>(i), pattern.oneIn);
                pattern.apply(wild, stage);
                ASSERT_EQ(stage.SaveFile("wild"), 1) << stem;
                // Read as the target reads it: into the live stage.
                kept = g_Stage.LoadFile("wild") == 1 && g_Stage.HasHero() &&
                       g_Stage.MapCells() <= orvfuzz::kMaxFuzzCells;
                g_Stage.SetDefault();
                if (kept) WriteHostFile(playSeeds + "wild_" + pattern.name + "_" + stem, ReadHostFile("wild"));
            }
            EXPECT_TRUE(kept) << stem << " " << pattern.name;
        }
    }

    cCommonPalette common;
    sample::FillCommonPalette(common);
    const cPltBlock& block = common.m_vBlock[sample::kBlockItemBlock];
    const cCharaDef& chara = common.m_vChara[sample::kCharaShooter];
    const cPltItem& item = common.m_vItem[sample::kItemPower];

    auto saveStage = [&](const char* name, auto fill) {
        cStageInfo stage;
        fill(stage);
        ASSERT_EQ(stage.SaveFile("seed"), 1) << name;
        WriteHostFile(stageSeeds + name, ReadHostFile("seed"));
    };
    saveStage("list_palette_block", [&](cStageInfo& s) { s.m_vPltBlock = Two(block); });
    saveStage("list_palette_chara", [&](cStageInfo& s) { s.m_vPltChara = Two(chara); });
    saveStage("list_palette_item", [&](cStageInfo& s) { s.m_vPltItem = Two(item); });
    saveStage("list_block", [&](cStageInfo& s) { s.m_vBlock.push_back(Placed(block)); });
    saveStage("list_chara", [&](cStageInfo& s) { s.m_vChara.push_back(Placed(chara)); });
    saveStage("list_item", [&](cStageInfo& s) { s.m_vItem.push_back(Placed(item)); });
    saveStage("list_background", [&](cStageInfo& s) {
        cBackground background;
        background.m_strPicture = "bmp\\back.bmp";
        background.m_bAutoX = 1;
        background.m_dSpeedX = 0.5;
        s.m_vBackground.push_back(background);
    });
    saveStage("list_var_name", [&](cStageInfo& s) {
        cVarName name;
        name.m_strName = "coins";
        s.m_vVarName.push_back(name);
    });

    auto savePalette = [&](const char* name, auto fill) {
        cCommonPalette palette;
        fill(palette);
        ASSERT_EQ(palette.SaveFile("seed"), 1) << name;
        WriteHostFile(paletteSeeds + name, ReadHostFile("seed"));
    };
    savePalette("list_block", [&](cCommonPalette& p) { p.m_vBlock = Two(block); });
    savePalette("list_chara", [&](cCommonPalette& p) { p.m_vChara = Two(chara); });
    savePalette("list_item", [&](cCommonPalette& p) { p.m_vItem = Two(item); });

    // The flows of the charas that shoot, swing and summon, as the shot
    // fuzzer reads a chara's flow list, their waits left out so that they
    // fire in the few frames a run plays.
    const std::string flowSeeds = std::string(folder) + "/fuzz_shot_flows/";
    auto saveFlows = [&](const char* name, int index) {
        DataFile* file = CreateDataFile("seed");
        ASSERT_NE(file, nullptr) << name;
        cVector<cFlow> flows = common.m_vChara[static_cast<size_t>(index)].m_vFlow.Get();
        for (cFlow& flow : flows) std::erase_if(flow.m_vCmd, [](const cFlowCmd& c) { return c.m_cKind == 1; });
        EXPECT_TRUE(WriteRecordVector(flows, file)) << name;
        EXPECT_TRUE(CloseDataFile(file)) << name;
        WriteHostFile(flowSeeds + name, ReadHostFile("seed"));
    };
    saveFlows("sample_hero", sample::kCharaHero);
    saveFlows("sample_boss", sample::kCharaBoss);
    saveFlows("sample_flyer", sample::kCharaFlyer);
    saveFlows("sample_spreader", sample::kCharaSpreader);
    saveFlows("sample_sniper", sample::kCharaSniper);
    saveFlows("sample_gunner", sample::kCharaGunner);
}

}  // namespace
