// A stage file on disk for tests that load one: 20 x 15 tiles with the
// hero on it, named by its program path, with the folders it needs.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/chara_def.h"
#include "project/stage_info.h"

namespace orvtest {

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
