// Arbitrary bytes as a replay file chosen on the title, fed as the player
// feeds it: the title's replay request, which the window's thread serves by
// loading the file while the game thread waits. A replay that loads holds
// a stage that can be played, with a hero, and input whose every run plays,
// every word one a frame can have; it saves, loads back and saves to the
// same bytes. A small one is set up and played on the game thread as the
// stage scene plays it, its input to the end and on into the attempts that
// start again from the file, with keys pressed for the messages and
// pictures that wait for one, until its frames run out and the window
// closes, as a person might close it, which ends any wait. One that does
// not load leaves the live stage, input and play as they were, having told
// the user why in one box. Neither reading nor playing it ever asks the
// player to close.
#include <cstdint>
#include <string>

#include "../support/play_drive.h"
#include "core/shell_link.h"
#include "core/timing.h"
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

constexpr char kReplay[] = "user_data\\rpl4\\in.rpl4_901";
// Frames of play and of the waits together, a second and a half: a short
// input ends and starts again within them, and a message that waits for
// the key is closed by one.
constexpr int kFrameBudget = 90;
// Charas and shots moved, sub-step by sub-step.
constexpr int64_t kWorkBudget = int64_t{kFrameBudget} * 10 * 15;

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
// with. From then on the main window is the window thread's, which serves
// what this thread, the game's, asks of it.
bool Prepare() {
    if (!orvfuzz::StartBundledGame()) return false;
    g_bEditorLaunch = 0;
    orvfuzz::UseFrameBudget(kFrameBudget);
    playdrive::ServeWindowUntilExit(kReplay);
    MarkLiveState();
    return true;
}

struct ResetAfterRun {
    ~ResetAfterRun() {
        g_SceneMgr.m_nTitleCmd = 0;
        orvfuzz::ReleaseKeys();
        MarkLiveState();
    }
    orvfuzz::ResetStageAfterRun stage;  // then the stage, whose path stays the mark
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    Check(ready);
    const ResetAfterRun reset;
    orvfuzz::ServeInput(kReplay, data, size);
    orvfuzz::ClosePosted();
    // The title's replay command.
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    const int loaded = RequestReplayLoad();
    Check(!orvfuzz::ClosePosted());
    if (!loaded) {
        Check(g_Stage.m_strPath == "before" && g_ReplayInput.m_nSeed == 5 && g_ReplayInput.Empty());
        Check(g_PlayData.m_nLives == 7);
        Check(plat::testing::DialogTranscript().size() == 1);
        return 0;
    }
    Check(g_Stage.HasHero() && !g_ReplayInput.Empty());
    Check(g_Stage.Unplayable().empty());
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
    g_Stage.m_strPath = kReplay;

    if (g_Stage.MapCells() > kMaxFuzzCells) return 0;
    // The time limit's counter starts alike in every run, and the keys of a
    // run follow from its bytes: a run is repeated exactly.
    plat::testing::UseVirtualTime(1000);
    CountEvery(0, 60);
    orvfuzz::KeyChooser keys(data, size);
    orvfuzz::ScriptKeys(keys, kFrameBudget);
    cGameScene scene;
    g_pGameScene = &scene;
    scene.SetStage(0, 1);
    Check(scene.m_bStageReady == 1);
    scene.m_nState = cGameScene::kStatePlay;
    orvfuzz::PlayWithinBudget(scene, kWorkBudget);
    Check(!orvfuzz::ClosePosted());
    return 0;
}
