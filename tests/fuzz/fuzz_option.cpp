// Arbitrary bytes as "user_data\Option.dat", read as the bundled game's
// start reads it, on the window's thread before the game runs, then used as
// the player uses the options, on the game thread (this one) with the main
// window's requests served on the window's thread: the options screen shows
// them, a row is changed up and down past its ends, put back, changed and
// kept (or the name asked in the name dialog of the window's thread), and
// the screen is left, which applies the music switch and saves them; then a
// clear is entered in the rankings by the options' entry mode, under their
// name or the one the name dialog gives, and shown in the ranking window on
// the ranking thread. Options that load are inside the ranges the screen
// offers, their name one the name dialog could have typed, and what the
// screen saves loads back as it left them; the entry is made under the
// name; a file that does not load leaves the options exactly as they were.
// No file ever asks the player to close.
#include <cstdint>
#include <string>

#include "frontend/menu.h"
#include "frontend/options_scene.h"
#include "frontend/ranking.h"
#include "frontend/title_scene.h"
#include "fuzz_game_support.h"
#include "gfx/dd.h"
#include "project/option.h"
#include "project/path_table.h"

namespace {

using orvfuzz::Check;
using orvfuzz::Tap;

bool Same(const cOption& a, const cOption& b) {
    return a.m_nTone == b.m_nTone && a.m_nMusic == b.m_nMusic && a.m_nVolume == b.m_nVolume &&
           a.m_nRankEntry == b.m_nRankEntry && a.m_strName == b.m_strName;
}

// The numbers inside the ranges the screen offers, the name one the name
// dialog could have typed.
bool InRange(const cOption& o) {
    std::string name = o.m_strName;
    KeepRankName(name);
    return o.m_nTone >= 0 && o.m_nTone <= kOptionToneMax && o.m_nMusic >= 0 && o.m_nMusic <= kOptionMusicMax &&
           o.m_nVolume >= 0 && o.m_nVolume <= kOptionVolumeMax && o.m_nRankEntry >= 0 &&
           o.m_nRankEntry <= kOptionRankEntryMax && name == o.m_strName;
}

// The options screen, as the player comes back to it from the title. It is
// entered once (its pictures are the game's, not the file's) and shows each
// file's options afresh.
cOptionScene& OptionsScreen() {
    g_SceneMgr.m_nTitleCmd = kTitleOptions;
    g_SceneMgr.m_nScene = kSceneOptions;
    auto* scene = static_cast<cOptionScene*>(g_SceneMgr.Scene(kSceneOptions));
    if (!scene) {
        g_SceneMgr.Frame();
        scene = static_cast<cOptionScene*>(g_SceneMgr.Scene(kSceneOptions));
        Check(scene != nullptr);
    } else {
        scene->m_nState = cOptionScene::kStateMain;
        scene->m_nSubState = cOptionScene::kSubStart;
        Check(!g_MenuSurfaces.empty());
        scene->DrawItems(&g_MenuSurfaces.front());
    }
    for (int i = 0; i < 3 && scene->m_nState != cOptionScene::kStateMain; ++i) g_SceneMgr.Frame();
    Check(scene->m_nState == cOptionScene::kStateMain);
    return *scene;
}

// Row `row` worked as a player works it, then the screen left with cancel.
void WorkRow(const cOptionScene& scene, int row) {
    for (int i = 0; i < row; ++i) {
        Tap({plat::kVkDown});
        Tap({});
    }
    const int item = scene.m_vItem[static_cast<size_t>(row)];
    if (item >= kOptionTone && item <= kOptionRankEntry) {
        // Up and down past whichever end the value stands at, put back;
        // then a step up kept.
        for (int vk : {int{'Z'}, plat::kVkUp, plat::kVkDown, 0, plat::kVkDown, int{'X'}, 0, int{'Z'}, plat::kVkUp,
                       int{'Z'}, 0}) {
            if (vk)
                Tap({vk});
            else
                Tap({});
        }
    } else if (item == kOptionName) {
        Tap({'Z'});
        Tap({});
    }
    Tap({'X'});
    for (int i = 0; i < 3 && g_SceneMgr.m_nScene != kSceneTitle; ++i) Tap({});
    Check(g_SceneMgr.m_nScene == kSceneTitle);
}

// Frames of a ranking window: it closes with Z on its third.
constexpr int kFrameBudget = 30;

bool Prepare() {
    if (!orvfuzz::StartBundledGame()) return false;
    g_StripCR = 1;
    orvfuzz::ServeWindowOnItsThread();
    orvfuzz::UseFrameBudget(kFrameBudget);
    orvfuzz::ClearedStage();
    return true;
}

// As the start reads the file, on the window's thread.
int LoadAtStart(cOption& option, const char* path) {
    int loaded = 0;
    playdrive::WindowThread::Run([&] { loaded = LoadOption(option, path); });
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    Check(ready);
    orvfuzz::ReleaseKeys();
    const char* path = g_PathTable[kPathOption];
    orvfuzz::ServeInput(path, data, size);
    orvfuzz::ClosePosted();
    plat::testing::ClearDialogTranscript();

    cOption& option = g_Option;
    option = cOption();
    option.m_nTone = 5;  // not the defaults, so a half-read file would show
    option.m_strName = "before";
    const cOption before = option;
    const int loaded = LoadAtStart(option, path);
    Check(!orvfuzz::ClosePosted());
    if (loaded != 1) {
        Check(Same(option, before));
        return 0;
    }
    Check(InRange(option));
    Check(option.m_strName.find('\0') == std::string::npos);

    // As the start and the screen use them; one row a file, chosen by its
    // size, so every row meets every kind of file.
    Check(LoadHbtPalette(option.m_nTone) == 1);
    const cOptionScene& scene = OptionsScreen();
    WorkRow(scene, static_cast<int>(size % static_cast<size_t>(scene.m_nItemCount)));
    Check(!orvfuzz::ClosePosted());
    Check(InRange(option));
    cOption saved;
    Check(LoadAtStart(saved, path) == 1);
    Check(Same(saved, option));

    // A clear's ranking entry by the options' entry mode, on a stage without
    // rankings yet, shown; under the options' name unless the mode asks for
    // one.
    g_RankingDb.Reset();
    g_PlayData.m_strName = "pla";
    const int values[kRankTypes] = {100, 100, 100, 100, 100};
    orvfuzz::RegisterClear(values);
    Check(!orvfuzz::ClosePosted());
    // Entry with F3 or Z that asks for the name (modes 0 and 2) takes the
    // dialog's, kept as the play's name.
    const bool asked = option.m_nRankEntry == 0 || option.m_nRankEntry == 2;
    const std::string& name = asked ? g_PlayData.m_strName : option.m_strName;
    Check(g_RankingDb.m_vTables[0].m_vEntries[0].m_strName == name);
    cRankingDb db;
    Check(LoadRanking(db, kModeChallenge, g_PlayData.m_strStage, 0, 0, 0) == 1);
    Check(db.m_vTables[0].m_vEntries[0].m_bUsed == 1 && db.m_vTables[0].m_vEntries[0].m_strName == name);
    return 0;
}
