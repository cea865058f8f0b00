// Arbitrary bytes as a replay file chosen on the title. A replay that
// loads holds a stage with a hero and input whose every run plays, every
// word one a frame can have; it saves, loads back and saves to the same
// bytes, and a small one is set up and played as the stage scene plays it,
// its input to the end and on into the attempt that starts again from the
// file, for a few frames. One that does not load leaves the live stage,
// input and play as they were, having told the user why in one box;
// reading it never asks the player to close.
#include <cstdint>
#include <string>

#include "core/shell_link.h"
#include "frontend/play_data.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "fuzz_game_support.h"
#include "fuzz_stage_support.h"
#include "platform/dialogs.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;
using orvfuzz::kMaxFuzzCells;

// Frames played: a short input ends and starts again within them.
constexpr int kPlayFrames = 8;

// What a refused replay must leave as it is.
void MarkLiveState() {
    g_Stage.m_strPath = "before";
    g_ReplayInput.Reset();
    g_ReplayInput.m_nSeed = 5;
    g_PlayData.Reset(0);
    g_PlayData.m_nLives = 7;
    plat::testing::ClearDialogTranscript();
}

// The bundled game started: the display, pictures and sounds a stage plays
// with.
bool Prepare() {
    if (!orvfuzz::StartBundledGame()) return false;
    g_bEditorLaunch = 0;
    MarkLiveState();
    return true;
}

struct ResetAfterRun {
    ~ResetAfterRun() {
        g_SceneMgr.m_nTitleCmd = 0;
        MarkLiveState();
    }
    orvfuzz::ResetStageAfterRun stage;  // then the stage, whose path stays the mark
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    Check(ready);
    const ResetAfterRun reset;
    orvfuzz::ServeInput("user_data\\rpl4\\in.rpl4_901", data, size);
    orvfuzz::ClosePosted();
    const int loaded = LoadChosenReplay("user_data\\rpl4\\in.rpl4_901");
    Check(!orvfuzz::ClosePosted());
    if (!loaded) {
        Check(g_Stage.m_strPath == "before" && g_ReplayInput.m_nSeed == 5 && g_ReplayInput.Empty());
        Check(g_PlayData.m_nLives == 7);
        Check(plat::testing::DialogTranscript().size() == 1);
        return 0;
    }
    Check(g_Stage.HasHero() && !g_ReplayInput.Empty());
    Check(g_StageSettings.m_vChara.empty());
    for (int16_t word : g_ReplayInput.m_vDirValue) Check((word & ~0xF) == 0);
    for (int16_t word : g_ReplayInput.m_vButtonValue) Check((word & ~0xFF) == 0);

    // Saved and read back, it saves the same bytes.
    g_PlayDataStart = g_PlayData;
    Check(SaveChosenReplay(0, "a.rpl4_901") == 1);
    Check(LoadChosenReplay("a.rpl4_901") == 1);
    g_PlayDataStart = g_PlayData;
    Check(SaveChosenReplay(0, "b.rpl4_901") == 1);
    Check(FileBytes("a.rpl4_901") == FileBytes("b.rpl4_901"));

    if (g_Stage.MapCells() > kMaxFuzzCells) return 0;
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    cGameScene scene;
    g_pGameScene = &scene;
    scene.SetStage(0, 1);
    if (!scene.m_bStageReady) return 0;
    scene.m_nState = cGameScene::kStatePlay;
    for (int i = 0; i < kPlayFrames && !g_Heroes.empty() && scene.m_bStageReady; ++i) {
        if (scene.m_nState != cGameScene::kStatePlay) scene.m_nState = cGameScene::kStatePlay;
        scene.StatePlay();
        Check(!orvfuzz::ClosePosted());
    }
    return 0;
}
