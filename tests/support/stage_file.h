// Stages for tests: a hero stage in memory, and a stage file on disk for
// tests that load one (20 x 15 tiles with the hero on it, named by its
// program path, with the folders it needs).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/chara_def.h"
#include "project/stage_info.h"

namespace orvtest {

// A default stage of 30 x 15 tiles whose only chara is the hero, carrying
// nothing: the least a replay or a play can start on.
inline void MakeHeroStage(cStageInfo& stage) {
    stage.SetDefault();
    stage.m_nWidth = 30;
    stage.m_nHeight = 15;
    cCharaDef hero;
    hero.m_sChip = 1;
    hero.m_cOperatedBy = 0;
    hero.m_nCarryItem = -1;
    stage.m_vChara.push_back(hero);
}

inline void SaveStageFile(const std::string& path, const char* name) {
    std::string host = path;
    for (char& c : host)
        if (c == '\\') c = '/';
    const std::filesystem::path parent = std::filesystem::path(host).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    cStageInfo stage;
    stage.m_strName = name;
    stage.m_nWidth = 20;
    stage.m_nHeight = 15;
    cCharaDef hero;
    hero.m_cOperatedBy = 0;
    hero.m_sChip = 1;
    stage.m_vChara.push_back(hero);
    ASSERT_EQ(stage.SaveFile(path.c_str()), 1) << path;
}

}  // namespace orvtest
