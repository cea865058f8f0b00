// Arbitrary bytes as a stage file, played as STAGE FILE plays one with the
// sample game's databases and settings: a stage that loads and has a hero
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
#include "core/thread.h"
#include "core/timing.h"
#include "flow/arrange.h"
#include "frontend/play_data.h"
#include "frontend/scene_mgr.h"
#include "frontend/title_scene.h"
#include "objects/effect_state.h"
#include "fuzz_stage_support.h"
#include "fuzz_support.h"
#include "../support/run_time_tables.h"
#include "platform/input.h"
#include "platform/threads.h"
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
// Charas and shots moved, sub-step by sub-step: crowds as heavy as the
// benchmark stage's are the benchmarks' own, and the fuzzer keeps its pace
// by playing fewer frames of them.
constexpr int64_t kWorkBudget = int64_t{kFrameBudget} * 10 * 15;
constexpr char kBudgetScript[] = "fuzz_budget.script";

plat::WindowHandle g_keyWindow = plat::kNoWindow;

// The key window's messages are the input script's: its close, at the end
// of the budget, does what the main window's close does to a stage, from
// whichever thread polled the frame (the game's, or the wait's).
void OnKeyWindowMessage() {
    plat::Message m;
    bool close = false;
    while (plat::PeekWindowMessage(g_keyWindow, m)) close = close || m.id == plat::kWmClose;
    if (!close) return;
    RequestStageQuit();
    if (thPause.Running() && plat::CurrentThreadId() == thPause.ThreadId())
        plat::PostThreadMessage(plat::CurrentThreadId(), plat::kWmQuit);
}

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
    g_keyWindow = plat::CreateMessageWindow();
    plat::SetWindowWakeup(g_keyWindow, OnKeyWindowMessage);
    plat::SetKeyMessageWindow(g_keyWindow);
    plat::testing::SetMemoryFile(kBudgetScript, std::to_string(kFrameBudget) + " close\n");
    setenv("ORV_INPUT_SCRIPT", kBudgetScript, 1);
    for (cInputState& input : g_InputStates) input.SetRepeat(18, 6);
    return true;
}

// A small generator of the run's keys, seeded by the input.
struct KeyChooser {
    uint32_t state;
    explicit KeyChooser(const uint8_t* data, size_t size) : state(2166136261u) {
        for (size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 16777619u;
    }
    uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    bool OneIn(uint32_t n) { return Next() % n == 0; }
};

// The keys of every frame of the budget: a direction held for a stretch,
// the decide key (fire, and the end of a wait for the key) pressed and let
// go often, the other buttons now and then. The pause, replay and quit keys
// are left alone.
void ScriptKeys(KeyChooser& keys) {
    plat::testing::ClearInputScript();
    // Decide (fire), cancel (jump), then the others.
    constexpr int kButtons[] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
    constexpr int kDirs[] = {plat::kVkRight, plat::kVkLeft, plat::kVkUp, plat::kVkDown};
    bool down[256] = {};
    auto set = [&](int frame, int vk, bool on) {
        if (down[vk] == on) return;
        down[vk] = on;
        plat::testing::ScriptInput(frame, vk, on);
    };
    int stretch = 0, dir = -1;
    for (int frame = 0; frame < kFrameBudget; ++frame) {
        if (stretch-- <= 0) {
            stretch = 4 + static_cast<int>(keys.Next() % 40);
            const uint32_t pick = keys.Next() % 10;
            dir = pick < 5 ? 0 : pick < 7 ? 1 : pick < 9 ? 2 + static_cast<int>(pick - 7) : -1;
        }
        for (int d = 0; d < 4; ++d) set(frame, kDirs[d], d == dir);
        set(frame, kButtons[0], keys.OneIn(2));
        set(frame, kButtons[1], down[kButtons[1]] ? !keys.OneIn(8) : keys.OneIn(12));
        for (int b = 2; b < 8; ++b) set(frame, kButtons[b], down[kButtons[b]] ? !keys.OneIn(3) : keys.OneIn(40));
    }
}

// What a run changes beyond the stage: the play, the scene manager's mode,
// the keys and the frame counters.
struct ResetPlayAfterRun {
    ~ResetPlayAfterRun() {
        g_SceneMgr.m_nPlayMode = 0;
        g_SceneMgr.m_nTitleCmd = 0;
        g_PlayData.Reset(0);
        plat::ClearKeys();
        plat::testing::ClearInputScript();
        plat::testing::ClearDialogTranscript();
        for (cInputState& input : g_InputStates) {
            input.ClearHistory();
            input.ResetSequences();
            input.ClearDir();
            input.ClearButtons();
        }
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

void Play(cGameScene& scene) {
    int64_t work = 0;
    for (;;) {
        if (scene.m_nState == cGameScene::kStatePause || scene.m_nState == cGameScene::kStateStart)
            scene.m_nState = cGameScene::kStatePlay;
        if (scene.m_nState != cGameScene::kStatePlay || scene.m_bQuit || g_Heroes.empty()) return;
        work += static_cast<int64_t>(g_Charas.size() + scene.m_lShots.size() + 1) * g_Stage.SubSteps();
        if (work > kWorkBudget) return;
        g_SceneMgr.PollInput(g_InputStates);
        scene.StatePlay();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const ResetPlayAfterRun reset;
    orvfuzz::ServeInput("in.stg4", data, size);
    if (g_Stage.LoadFile("in.stg4") != 1) return 0;
    const int hero = g_Stage.FindHero();
    if (hero < 0 || g_Stage.MapCells() > kMaxFuzzCells) return 0;
    g_StageSettings.MakeSettingsCopyOf(g_Stage);
    g_HeroDef = g_Stage.m_vChara.At(hero);
    StartPlay();
    KeyChooser keys(data, size);
    ScriptKeys(keys);
    cGameScene scene;
    g_pGameScene = &scene;
    scene.SetStage(0, 1);
    if (!scene.m_bStageReady) return 0;
    scene.Draw(1, 0, 1, 1);
    scene.m_nState = cGameScene::kStatePlay;
    Play(scene);
    scene.m_bQuit = 0;
    scene.SetStage(1, 0);
    orvfuzz::Check(scene.m_bStageReady == 1);
    scene.Draw(0, 1, 0, 1);
    return 0;
}
