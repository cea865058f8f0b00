// The bundled game's stages: written once into a scratch folder by the same
// generator the player's game folder comes from, then opened as the game
// opens them, and played: the heavy stage (Swarm: the hero shut in, every
// other chara in view and acting), and the same stage with 50 to 800
// walkers, which shows how play grows with the charas.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "objects/hero.h"
#include "objects/stage_chara.h"
#include "platform/run_mode.h"
#include "project/common_palette.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace {

std::string g_game;

void RemoveGame() {
    std::error_code ec;
    std::filesystem::remove_all(g_game, ec);
}

// The numbered name of stage `index` inside the scratch game.
std::string StageName(int index) {
    static const bool made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvgame-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        g_game = pattern;
        std::atexit(RemoveGame);
        std::string error;
        if (!sample::WriteDatabase(g_game, &error) || !sample::WriteCommonPalette(g_game, &error) ||
            !sample::WriteStages(g_game, &error))
            std::abort();
        return true;
    }();
    (void)made;
    std::string name = sample::GamePath(g_game, "default\\stg4\\") + sample::kStageFiles[index];
    name.resize(name.size() - 4);
    return name;
}

}  // namespace

static void BM_OpenSwarmStage(benchmark::State& state) {
    const std::string name = StageName(sample::kHeavyStage);
    for (auto _ : state) {
        if (OpenStageFile(name.c_str(), 1, &g_StageSettings, &g_HeroDef) != 1) {
            state.SkipWithError("the stage did not load");
            break;
        }
    }
    state.counters["charas"] = static_cast<double>(g_Stage.m_vChara.Size());
}
BENCHMARK(BM_OpenSwarmStage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each bundled stage opened by its numbered name, as the game opens it.
static void BM_OpenBundledStage(benchmark::State& state) {
    const std::string name = StageName(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (OpenStageFile(name.c_str(), 1, &g_StageSettings, &g_HeroDef) != 1) {
            state.SkipWithError("the stage did not load");
            break;
        }
    }
}
BENCHMARK(BM_OpenBundledStage)->DenseRange(0, sample::kStages - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A retry of each bundled stage: the attempt set up again from the stage's
// settings, as after a death. The grid keeps its storage, so a retry costs
// one pass over it and the placements.
static void BM_RetryBundledStage(benchmark::State& state) {
    const std::string name = StageName(static_cast<int>(state.range(0)));
    if (OpenStageFile(name.c_str(), 1, &g_StageSettings, &g_HeroDef) != 1) {
        state.SkipWithError("the stage did not load");
        return;
    }
    cGameScene scene;
    g_pGameScene = &scene;
    scene.SetStage(0, 1);
    for (auto _ : state) scene.SetStage(1, 0);
    state.counters["cells"] = static_cast<double>(g_Map.size());
    state.counters["charas"] = static_cast<double>(g_Charas.size());
    g_pGameScene = nullptr;
}
BENCHMARK(BM_RetryBundledStage)->DenseRange(0, sample::kStages - 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Play

namespace {

// Play without its drawing: the play step alone, as the player's
// repeatable runs give it with ORV_SKIP_STAGE_DRAWING.
void PlayWithoutDrawing() {
    static const bool chosen = [] {
        setenv("ORV_VIRTUAL_TIME", "1", 1);
        setenv("ORV_SKIP_STAGE_DRAWING", "1", 1);
        plat::ChooseRunMode(true);
        return true;
    }();
    (void)chosen;
}

// The heavy stage opened; with walkers >= 0 its charas are replaced by that
// many walkers, placed over its floor's columns from the fourth row down,
// several to a tile once the tiles run out. False when it cannot be opened.
bool OpenHeavyStage(int walkers) {
    const std::string name = StageName(sample::kHeavyStage);
    if (OpenStageFile(name.c_str(), 1, &g_StageSettings, &g_HeroDef) != 1) return false;
    if (walkers < 0) return true;
    cVector<cCharaDef> charas;
    const cCharaDef* walker = nullptr;
    for (const cCharaDef& c : g_Stage.m_vChara) {
        if (c.m_cOperatedBy == 0) charas.push_back(c);
        if (c.m_sInheritIdx == sample::kCharaWalker) walker = &c;
    }
    if (!walker) return false;
    for (int i = 0; i < walkers; ++i) {
        cCharaDef w = *walker;
        w.m_sCol = static_cast<int16_t>(1 + i % 18);
        w.m_sRow = static_cast<int16_t>(3 + i / 18 % 11);
        charas.push_back(w);
    }
    g_Stage.m_vChara = charas;
    return true;
}

// Charas acting now, or -1 once the hero has died.
int ActingCharas() {
    if (g_Heroes.At(0).m_bDefeated) return -1;
    int n = 0;
    for (const cStageChara& c : g_Charas) n += c.m_bActive && c.m_bActing && !c.m_bDefeated && !c.m_bRemoved;
    return n;
}

// A scene playing the stage opened, past its first `settle` frames (the
// charas have landed).
struct Play {
    cGameScene scene;
    explicit Play(int settle) {
        PlayWithoutDrawing();
        g_pGameScene = &scene;
        scene.SetStage(0, 1);
        scene.m_nState = cGameScene::kStatePlay;
        Frames(settle);
    }
    ~Play() { g_pGameScene = nullptr; }
    void Frames(int n) {
        for (int i = 0; i < n && scene.m_nState == cGameScene::kStatePlay; ++i) scene.StatePlay();
    }
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

constexpr int kSettleFrames = 120;

// Frames of play, one an iteration, on the heavy stage with that many
// walkers (-1: as the bundled game has it).
void PlayFrames(benchmark::State& state, int walkers) {
    if (!OpenHeavyStage(walkers)) {
        state.SkipWithError("the stage did not load");
        return;
    }
    Play play(kSettleFrames);
    int acting = 0;
    for (auto _ : state) {
        play.Frames(1);
        acting = ActingCharas();
        if (acting < 0 || play.scene.m_nState != cGameScene::kStatePlay) {
            state.SkipWithError("the hero died or the stage ended");
            break;
        }
    }
    state.counters["acting"] = acting;
}

}  // namespace

static void BM_PlayHeavyStage(benchmark::State& state) { PlayFrames(state, -1); }
BENCHMARK(BM_PlayHeavyStage)->Unit(benchmark::kMicrosecond);

static void BM_PlayWalkers(benchmark::State& state) { PlayFrames(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_PlayWalkers)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// How the play grows with the walkers, in one run: each count's CPU time a
// frame (the best of three rounds of 200 frames), and the ratios 800 to
// 200 and 200 to 50; four times the walkers costing four times as much is
// linear.
static void BM_PlayWalkersGrowth(benchmark::State& state) {
    const int counts[] = {50, 200, 800};
    double ms[3] = {1e9, 1e9, 1e9};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            if (!OpenHeavyStage(counts[i])) {
                state.SkipWithError("the stage did not load");
                return;
            }
            Play play(kSettleFrames);
            for (int round = 0; round < 3; ++round) {
                const double t0 = ThreadCpuMs();
                play.Frames(200);
                ms[i] = std::min(ms[i], (ThreadCpuMs() - t0) / 200);
            }
            if (ActingCharas() < counts[i]) {
                state.SkipWithError("a walker stopped acting or the hero died");
                return;
            }
        }
    }
    state.counters["ms_50"] = ms[0];
    state.counters["ms_200"] = ms[1];
    state.counters["ms_800"] = ms[2];
    state.counters["x200_50"] = ms[1] / ms[0];
    state.counters["x800_200"] = ms[2] / ms[1];
}
BENCHMARK(BM_PlayWalkersGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);
