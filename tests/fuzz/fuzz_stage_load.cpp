// Arbitrary bytes as a stage file, opened as the player opens one: read on
// the loader thread, every bad list index reported to the report log and
// posting a close to the main window, whose close handler stops the loader
// and the game thread in their order. Twice for each input: once owned by
// the window's thread (the start stage, the stage-file request) and once by
// the game thread (stage select, the next stage), with the window's thread
// serving the main window meanwhile. Whatever the file and the close do, no
// thread is left running, and a refused stage leaves the stage loaded
// before exactly as it was.
// The last four bytes of an input are the file's end mark, so the fuzzer
// works on what lies before it rather than on files refused unread.
#include <atomic>
#include <cstdint>
#include <string>

#include "app/main_window.h"
#include "app/requests.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/thread.h"
#include "fuzz_support.h"
#include "platform/byte_order.h"
#include "platform/dialogs.h"
#include "platform/testing.h"
#include "project/chara_def.h"
#include "project/stage_file.h"
#include "project/stage_info.h"

namespace {

using orvfuzz::Check;

bool Prepare() {
    orvfuzz::EnterScriptedScratch();
    // The program builds its main window object before anything runs.
    g_WindowGroupObject.Build();
    g_MainWndObject.Build();
    g_bEditorLaunch = 0;
    // A start stage file is being played: a close asks no question.
    g_bStartStageFile = 1;
    return true;
}

// The stage loaded before: the default stage with a mark of its own.
void LoadPrevious() {
    g_Stage.SetDefault();
    g_Stage.m_strPath = "previous.stg4";
    g_Stage.m_nWidth = 33;
    g_Stage.Validate();
}

std::string StageBytes(const char* name) {
    Check(g_Stage.SaveFile(name) == 1);
    return orvfuzz::FileBytes(name);
}

// The game thread's part: it opens the stage and ends.
std::atomic<int> g_gameResult{-1};
unsigned GameThreadOpens(void*) {
    g_gameResult = OpenStageFile("in.stg4", 0, &g_StageSettings, &g_HeroDef);
    return 0;
}

// The window's loop while the game thread loads: the main window's
// messages, the close among them, until the game thread has ended.
void ServeWindowUntilGameEnds() {
    while (!thGame.WaitEnded(1)) {
        plat::Message m;
        while (g_MainWnd.m_hWnd != plat::kNoWindow && plat::PeekWindowMessage(g_MainWnd.m_hWnd, m))
            DispatchMainWindowMessage(m);
    }
    thGame.Wait();
}

void OpenOnce(bool onGameThread) {
    Check(InitReportLog("Report_Game.txt") == 1);
    Check(g_MainWnd.Create());
    g_hMainWnd = g_MainWnd.m_hWnd;
    LoadPrevious();
    const std::string before = StageBytes("before.stg4");
    g_HeroDef.m_strName = "hero before";

    int result = 0;
    if (onGameThread) {
        g_gameResult = -1;
        Check(thGame.Start(GameThreadOpens, nullptr) == 1);
        ServeWindowUntilGameEnds();
        result = g_gameResult;
    } else {
        result = OpenStageFile("in.stg4", 0, &g_StageSettings, &g_HeroDef);
    }

    // Nothing is left reading, whatever stopped the load.
    Check(!thLoad.Running() && !thGame.Running());
    Check(plat::RunningDetachedThreads() == 0);
    if (result == 0) {
        Check(StageBytes("after.stg4") == before);
        Check(g_HeroDef.m_strName == "hero before");
    } else {
        Check(result == 1 && g_Stage.HasHero());
    }
    g_MainWnd.Destroy();
    g_hMainWnd = plat::kNoWindow;
    plat::testing::ClearDialogTranscript();
}

struct ResetAfterRun {
    ~ResetAfterRun() {
        g_Stage.SetDefault();
        g_Stage.Validate();
        g_StageSettings.SetDefault();
        g_HeroDef = cCharaDef();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const ResetAfterRun reset;
    std::string file(reinterpret_cast<const char*>(data), size);
    if (file.size() >= 8) plat::StoreLe32(reinterpret_cast<uint8_t*>(file.data() + file.size() - 4), kStageTrailer);
    plat::testing::SetMemoryFile("in.stg4", file);
    OpenOnce(false);
    OpenOnce(true);
    return 0;
}
