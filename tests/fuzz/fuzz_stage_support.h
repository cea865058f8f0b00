// What the fuzz targets that play a stage share: the size of the grids
// they play, the program-wide stage containers emptied after every run, so
// no run leaves anything to the next, a stage file's read on the loader
// thread, as the player reads every stage file, and play on the game thread
// with keys and a frame limit: the keys of a run chosen from its bytes, and
// a close at the last frame of the budget that ends any wait, as a person
// might close the window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/input_state.h"
#include "core/record_file.h"
#include "core/thread.h"
#include "frontend/scene_mgr.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace orvfuzz {

// Large grids are the set-up's own limit, tested on their own; the fuzzer
// keeps its pace on stages of every other kind.
constexpr int64_t kMaxFuzzCells = int64_t{1} << 16;

struct ResetStageAfterRun {
    ResetStageAfterRun() = default;
    ResetStageAfterRun(const ResetStageAfterRun&) = delete;
    ResetStageAfterRun& operator=(const ResetStageAfterRun&) = delete;
    ~ResetStageAfterRun() {
        g_pGameScene = nullptr;
        g_Charas.clear();
        g_Items.clear();
        g_Heroes.clear();
        g_Map.clear();
        g_Stage.SetDefault();
        g_Stage.Validate();
        // The names of the damaged files this run reported go with it: a
        // run that leaves more blocks than it found has the fuzzer play it
        // again and search the heap for a leak.
        ForgetNamedUserFiles();
    }
};

// Runs `read` on the loader thread, where the player reads every stage file
// (with the charas' flows in it) while the asking thread waits; its result.
inline bool ReadOnLoaderThread(const std::function<bool()>& read) {
    struct Job {
        const std::function<bool()>* read;
        bool result = false;
    } job{&read};
    const plat::ThreadProc proc = [](void* arg) -> unsigned {
        auto* j = static_cast<Job*>(arg);
        j->result = (*j->read)();
        return 0;
    };
    if (thLoad.Start(proc, &job) != 1) std::abort();
    thLoad.Wait();
    return job.result;
}

// The window the input script's key messages go to.
inline plat::WindowHandle& BudgetWindow() {
    static plat::WindowHandle window = plat::kNoWindow;
    return window;
}

// Its close, at the end of the budget, does what the main window's close
// answered yes does to a stage, from whichever thread polled the frame (the
// game's, a wait's, or the ranking window's): the stage quits, its step the
// last, and a modal loop ends.
inline void CloseAtBudget() {
    plat::Message m;
    bool close = false;
    while (plat::PeekWindowMessage(BudgetWindow(), m)) close = close || m.id == plat::kWmClose;
    if (!close) return;
    RequestStageQuit();
    const plat::ThreadId self = plat::CurrentThreadId();
    if (self == 0) return;
    if ((thPause.Running() && self == thPause.ThreadId()) || (thRanking.Running() && self == thRanking.ThreadId()))
        plat::PostThreadMessage(self, plat::kWmQuit);
}

// From now on the key messages go to a window of their own, and the input
// script (in memory) closes it at frame `frames` of every run.
inline void UseFrameBudget(int frames) {
    constexpr char kBudgetScript[] = "fuzz_budget.script";
    BudgetWindow() = plat::CreateMessageWindow();
    plat::SetWindowWakeup(BudgetWindow(), CloseAtBudget);
    plat::SetKeyMessageWindow(BudgetWindow());
    plat::testing::SetMemoryFile(kBudgetScript, std::to_string(frames) + " close\n");
    setenv("ORV_INPUT_SCRIPT", kBudgetScript, 1);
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

// The keys of every frame of the budget, counted from this run's first: a
// direction held for a stretch, the decide key (fire, and the end of a wait
// for the key) pressed and let go often, the other buttons now and then.
// The pause, replay and quit keys are left alone.
inline void ScriptKeys(KeyChooser& keys, int frames) {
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
    for (int frame = 0; frame < frames; ++frame) {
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

// The keys and every player's input state as a run found them.
inline void ReleaseKeys() {
    plat::ClearKeys();
    plat::testing::ClearInputScript();
    for (cInputState& input : g_InputStates) {
        input.ClearHistory();
        input.ResetSequences();
        input.ClearDir();
        input.ClearButtons();
        // A button the run left held (the decide key that closed a ranking
        // window) would swallow the next run's first press.
        input.m_nButtonLatch = 0;
    }
}

// Play frames of a scene set up and in its play state, on this thread, the
// game's: a pause or a start banner goes back to play. Until the budget's
// close, the play state left (the stage ended), or `work` charas and shots
// moved sub-step by sub-step: crowds as heavy as the benchmark stage's are
// the benchmarks' own, and the fuzzer keeps its pace by playing fewer
// frames of them. `afterFrame` looks at the scene after each frame.
inline void PlayWithinBudget(cGameScene& scene, int64_t work, const std::function<void()>& afterFrame = {}) {
    int64_t done = 0;
    for (;;) {
        if (scene.m_nState == cGameScene::kStatePause || scene.m_nState == cGameScene::kStateStart)
            scene.m_nState = cGameScene::kStatePlay;
        if (scene.m_nState != cGameScene::kStatePlay || scene.m_bQuit || g_Heroes.empty() || !scene.m_bStageReady)
            return;
        done += static_cast<int64_t>(g_Charas.size() + scene.m_lShots.size() + 1) * g_Stage.SubSteps();
        if (done > work) return;
        g_SceneMgr.PollInput(g_InputStates);
        // The budget's close came with this frame's keys: the play step
        // would play nothing more, as for a person who quit.
        if (scene.m_bQuit) return;
        scene.StatePlay();
        if (afterFrame) afterFrame();
    }
}

}  // namespace orvfuzz
