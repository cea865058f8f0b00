// Arbitrary bytes as the ranking files of the bundled game's challenge
// stages, used as the player uses them, on the player's threads: this
// thread is the game thread, and the main window's requests (the name
// dialog, sounds, music) are served on a window thread of their own. The
// files are loaded as a stage start loads them; then, when they load, in the
// stage select, whose ranking window is shown and turned through every
// ranking type with V while the cursor moves from stage to stage (each move
// loads them again); and at clears, loaded or not, whose values take their
// places, are saved and are shown with their place marked in the ranking
// window on the ranking thread, turned with V and closed with Z (or by the
// window's close at the end of a frame budget, so no run can hang).
// Whatever a file holds, the rankings are five tables of twenty places (the
// file's, or empty ones when it cannot be used, which is then never saved
// over), every value in its range as it loads and as it is saved; what
// loaded saves, loads back and saves to the same bytes. No file ever asks
// the player to close.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "frontend/play_data.h"
#include "frontend/ranking.h"
#include "frontend/stage_select_scene.h"
#include "fuzz_game_support.h"
#include "gfx/dd.h"
#include "project/option.h"
#include "project/system_data.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;
using orvfuzz::Tap;

constexpr int kStages = 2;
// Frames of a ranking window: it closes with Z on its third.
constexpr int kFrameBudget = 30;

// The ranking file of challenge stage n (from 1), as the stage select
// names it.
std::string RankingPath(int n) {
    cPlayData play;
    play.SetCurrentStage(ChallengeStageName(n).c_str(), 0, 0, 0);
    std::string path;
    Check(MakeRankingPath(path, kModeChallenge, play.m_strStage, 0, 0, 0) == 1);
    return path;
}

void CheckShape(const cRankingDb& db) {
    Check(db.m_vTables.Size() == kRankTypes);
    for (const cRankTable& t : db.m_vTables) Check(t.m_vEntries.Size() == kRankPlaces);
}

// Every value as a play leaves it: flags 0 or 1, each table ranked the way
// of its type (only the time lower first), its used places first and in
// order, no value below 0, names the name dialog could have typed.
void CheckInRange(const cRankingDb& db) {
    for (int type = 0; type < db.m_vTables.Size(); ++type) {
        const cRankTable& t = db.m_vTables[static_cast<size_t>(type)];
        Check(t.m_bHighFirst == (type == kRankTypeTime ? 0 : 1));
        const cRankEntry* above = nullptr;
        for (const cRankEntry& e : t.m_vEntries) {
            Check(e.m_bUsed == 0 || e.m_bUsed == 1);
            if (above) {
                Check(above->m_bUsed >= e.m_bUsed);
                if (e.m_bUsed)
                    Check(t.m_bHighFirst ? above->m_nValue >= e.m_nValue : above->m_nValue <= e.m_nValue);
            }
            above = &e;
            Check(e.m_nValue >= 0);
            std::string name = e.m_strName;
            KeepRankName(name);
            Check(name == e.m_strName);
        }
    }
}

bool Prepare() {
    if (!orvfuzz::StartBundledGame()) return false;
    orvfuzz::ServeWindowOnItsThread();
    orvfuzz::UseFrameBudget(kFrameBudget);
    orvfuzz::ClearedStage();
    g_SceneMgr.SetPlayMode(kModeChallenge);
    g_PlayData.Reset(g_SystemData.Get(kSysStageCount));
    g_PlayData.m_nOpenStages = kStages;
    return g_SceneMgr.m_bRanking != 0;
}

// The stage select, entered once (its pictures are the game's), its cursor
// on the first stage.
void EnterStageSelect() {
    g_SceneMgr.m_nScene = kSceneStageSelect;
    for (int i = 0; i < 3; ++i) g_SceneMgr.Frame();
    const cScene* scene = g_SceneMgr.Scene(kSceneStageSelect);
    Check(scene && scene->m_nState == 1);
}

// The second stage and back, the ranking window shown on the way and
// turned through every type, then hidden.
void BrowseRankings() {
    if (!g_SceneMgr.Scene(kSceneStageSelect)) EnterStageSelect();
    Tap({plat::kVkDown});
    Tap({'C'});
    for (int t = 0; t < kRankTypes; ++t) {
        Tap({});
        Tap({'V'});
    }
    Tap({plat::kVkUp});
    Tap({'C'});
    Tap({});
    Check(g_SceneMgr.m_nScene == kSceneStageSelect);
}

// Clears of the first stage that enter every one of these values in every
// table where it takes a place, each ranking window drawn with its places
// marked; the last one's is turned before it is closed.
void ClearWithValues() {
    static const int kValues[] = {INT32_MIN, -1, 0, 500, INT32_MAX};
    constexpr int kClears = static_cast<int>(std::size(kValues));
    for (int c = 0; c < kClears; ++c) {
        int values[kRankTypes];
        for (int t = 0; t < kRankTypes; ++t) values[t] = kValues[(c + t) % kClears];
        orvfuzz::RegisterClear(values, c == kClears - 1);
        CheckShape(g_RankingDb);
    }
    // Back to the stage select's play.
    g_PlayData.m_nOpenStages = kStages;
}

// Each input is met as in a run of its own, and the names of the damaged
// files it reported go with it: a run that leaves more blocks than it
// found has the fuzzer play it again to look for a leak.
struct ForgetNamesAfterRun {
    ~ForgetNamesAfterRun() { ForgetNamedUserFiles(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    Check(ready);
    const ForgetNamesAfterRun forget;
    static const std::string first = RankingPath(1), second = RankingPath(2);
    plat::testing::SetMemoryFiles({first, second}, std::string_view(reinterpret_cast<const char*>(data), size));
    plat::testing::ClearDialogTranscript();
    orvfuzz::ClosePosted();

    cRankingDb& db = g_RankingDb;
    cPlayData play;
    play.SetCurrentStage(ChallengeStageName(1).c_str(), 0, 0, 0);
    const int loaded = LoadRanking(db, kModeChallenge, play.m_strStage, 0, 0, 0);
    Check(!orvfuzz::ClosePosted());
    CheckShape(db);
    CheckInRange(db);
    if (!loaded) {
        for (const cRankTable& t : db.m_vTables)
            for (const cRankEntry& e : t.m_vEntries) Check(!e.m_bUsed);
        // A clear does not save over the file it could not use.
        ClearWithValues();
        Check(FileBytes(first.c_str()) == std::string(reinterpret_cast<const char*>(data), size));
        Check(!orvfuzz::ClosePosted());
        return 0;
    }

    BrowseRankings();
    Check(!orvfuzz::ClosePosted());
    CheckShape(db);

    Check(SaveRanking(db, kModeSingle, "x.", 0, 0, 0) == 1);
    cRankingDb again;
    Check(LoadRanking(again, kModeSingle, "x.", 0, 0, 0) == 1);
    Check(SaveRanking(again, kModeSingle, "y.", 0, 0, 0) == 1);
    Check(FileBytes("user_data\\free\\x.rkg") == FileBytes("user_data\\free\\y.rkg"));

    // What is saved is what the tables hold once it is written.
    ClearWithValues();
    CheckInRange(db);
    Check(!orvfuzz::ClosePosted());
    Check(LoadRanking(again, kModeChallenge, play.m_strStage, 0, 0, 0) == 1);
    CheckShape(again);
    CheckInRange(again);
    return 0;
}
