// Arbitrary bytes as a stage file, played as STAGE FILE plays one with the
// sample game's databases and settings, read on the loader thread and
// played on the game thread (this one): a stage that loads and has a hero
// is set up, drawn and played with keys (walking, jumping, every button)
// frame by frame, its deaths and retries, messages and pictures that hold
// the game and wait for the decide key among them, until the stage ends or
// the frames run out; a pause goes back to play. The frames of the waits
// count too, and when they run out the window closes, as a person might
// close it, which ends any wait; a crowd of charas and shots plays fewer
// frames. Then the stage is set up again from its start-of-play copy as a
// retry is, and drawn again. Whatever the file holds, set-up, play and
// drawing end without touching anything outside what they made, and
// nothing overflows. The keys of a run follow from its bytes, and the
// clock starts alike in every run, so a run is repeated exactly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/shell_link.h"
#include "core/timing.h"
#include "flow/arrange.h"
#include "frontend/play_data.h"
#include "frontend/scene_mgr.h"
#include "frontend/title_scene.h"
#include "objects/effect_state.h"
#include "fuzz_stage_support.h"
#include "fuzz_support.h"
#include "../support/run_time_tables.h"
#include "project/database.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "tools/sample_game/sample_game.h"

namespace {

using orvfuzz::kMaxFuzzCells;

// Frames of play and of the waits together, about five seconds.
constexpr int kFrameBudget = 300;
// Charas and shots moved, sub-step by sub-step.
constexpr int64_t kWorkBudget = int64_t{kFrameBudget} * 10 * 15;

bool Prepare() {
    // The databases the sample stages name, written to the scratch folder
    // before the files move to memory.
    orvfuzz::EnterScratchFolder();
    std::string error;
    if (!sample::WriteDatabase("game", &error) || !sample::LoadSampleDatabase("game", &error)) std::abort();
    sample::FillSystemData(g_SystemData);
    // The run-time tables the start makes of them, as it makes them.
    InitArrangeParamTable();
    orvtest::MakeRunTimeTables();
    orvfuzz::EnterScriptedScratch();
    g_bEditorLaunch = 0;
    g_bActive = 1;
    orvfuzz::UseFrameBudget(kFrameBudget);
    for (cInputState& input : g_InputStates) input.SetRepeat(18, 6);
    return true;
}

// What a run changes beyond the stage: the play, the scene manager's mode,
// the keys and the frame counters.
struct ResetPlayAfterRun {
    ~ResetPlayAfterRun() {
        g_SceneMgr.m_nPlayMode = 0;
        g_SceneMgr.m_nTitleCmd = 0;
        g_PlayData.Reset(0);
        plat::testing::ClearDialogTranscript();
        orvfuzz::ReleaseKeys();
    }
    orvfuzz::ResetStageAfterRun stage;
};

// The play of a stage file chosen on the title, lives without end.
void StartPlay() {
    g_SceneMgr.m_nPlayMode = 2;
    g_SceneMgr.m_nTitleCmd = kTitleStageFile;
    g_PlayData.Reset(0);
    g_PlayData.m_bSeries = 0;
    g_PlayData.m_nStageNo = g_PlayData.m_nSeriesNo = 1;
    g_PlayData.m_nStartLives = g_PlayData.m_nLives = kInfiniteLives;
    // The clock the stage seeds its random numbers from, and the time
    // limit's counter, start alike in every run.
    plat::testing::UseVirtualTime(1000);
    CountEvery(0, 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const ResetPlayAfterRun reset;
    orvfuzz::ServeInput("in.stg4", data, size);
    if (!orvfuzz::ReadOnLoaderThread([] { return g_Stage.LoadFile("in.stg4") == 1; })) return 0;
    const int hero = g_Stage.FindHero();
    if (hero < 0 || g_Stage.MapCells() > kMaxFuzzCells) return 0;
    g_StageSettings.MakeSettingsCopyOf(g_Stage);
    g_HeroDef = g_Stage.m_vChara.At(hero);
    StartPlay();
    orvfuzz::KeyChooser keys(data, size);
    orvfuzz::ScriptKeys(keys, kFrameBudget);
    cGameScene scene;
    g_pGameScene = &scene;
    scene.SetStage(0, 1);
    if (!scene.m_bStageReady) return 0;
    scene.Draw(1, 0, 1, 1);
    scene.m_nState = cGameScene::kStatePlay;
    orvfuzz::PlayWithinBudget(scene, kWorkBudget);
    scene.m_bQuit = 0;
    scene.SetStage(1, 0);
    orvfuzz::Check(scene.m_bStageReady == 1);
    scene.Draw(0, 1, 0, 1);
    return 0;
}
