#include "project/stage_file.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/message_box.h"
#include "core/record_file.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "core/thread.h"
#include "platform/byte_order.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "project/chara_def.h"
#include "project/stage_info.h"

namespace {

std::atomic<StageLoadMessageHandler> s_messageHandler{nullptr};
// The loader was asked to stop and left the file half read.
std::atomic<bool> s_loadStopped{false};
// The file reported bad indexes while it was read, each asking the main
// window to close: a close that stops the load may be the file's own doing.
std::atomic<bool> s_loadDamaged{false};

// True the first time this run that the stage file at path is refused for
// a map that cannot be played. Such a file reads whole, which would have it
// named again at each choice, so the report names it here, once.
bool FirstUnplayableMeeting(const std::string& path) {
    static std::mutex lock;
    static std::set<std::string> met;
    std::lock_guard<std::mutex> hold(lock);
    return met.insert(path).second;
}

// The first and the last int32 of the file at path, and the byte the last
// starts at; false when the file cannot be opened or holds less than one.
bool ReadEndInts(const std::string& path, int32_t& first, int32_t& last, long& at) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    unsigned char a[4] = {}, b[4] = {};
    bool ok = std::fread(a, 1, 4, f) == 4 && std::fseek(f, -4, SEEK_END) == 0 && (at = std::ftell(f)) >= 0 &&
              std::fread(b, 1, 4, f) == 4;
    std::fclose(f);
    first = static_cast<int32_t>(plat::LoadLe32(a));
    last = static_cast<int32_t>(plat::LoadLe32(b));
    return ok;
}

// Keeps the asking thread's messages flowing until the loader has ended.
// True when a WM_QUIT was taken meanwhile (its exit code in quitCode).
bool PumpUntilLoaded(uintptr_t& quitCode) {
    const bool workerThread = plat::CurrentThreadId() != 0;
    // A worker thread has no window to hand its messages to; they wait here
    // and go back to its queue afterwards, so no request is lost.
    std::vector<plat::Message> keep;
    bool quit = false;
    for (;;) {
        plat::Message msg;
        if (workerThread) {
            while (!quit && plat::PeekThreadMessage(msg)) {
                if (msg.id == plat::kWmQuit) {
                    quit = true;
                    quitCode = msg.wParam;
                } else {
                    keep.push_back(msg);
                }
            }
        } else if (StageLoadMessageHandler handler = s_messageHandler.load()) {
            while (!quit && plat::PeekWindowMessage(g_hMainWnd, msg)) {
                if (msg.id == plat::kWmQuit) {
                    quit = true;
                    quitCode = msg.wParam;
                } else {
                    handler(msg);
                }
            }
        }
        // The messages are looked at every millisecond; the end of the load
        // is taken at once.
        if (quit || thLoad.WaitEnded(1)) break;
    }
    for (const plat::Message& m : keep) plat::PostThreadMessage(plat::CurrentThreadId(), m.id, m.wParam, m.lParam);
    return quit;
}

// The quit taken by the pump is given back to the loop that owns the queue,
// so the program still ends.
void RepostQuit(uintptr_t code) {
    if (plat::CurrentThreadId() != 0)
        plat::PostThreadMessage(plat::CurrentThreadId(), plat::kWmQuit, code);
    else
        plat::PostWindowMessage(g_hMainWnd, plat::kWmQuit, code);
}

}  // namespace

void SetStageLoadMessageHandler(StageLoadMessageHandler handler) { s_messageHandler = handler; }

unsigned LoadStageThreadProc(void*) {
    const uint64_t reported = BadIndexesReported();
    if (g_Stage.LoadFile(g_Stage.m_strPath.c_str())) g_Stage.m_bLoaded = 1;
    s_loadDamaged = BadIndexesReported() != reported;
    if (plat::StopRequested()) {
        g_Stage.m_bLoaded = 0;
        s_loadStopped = true;
    }
    return 0;
}

int CheckStageTrailer(const char* path, StageRefusal refusal) {
    int32_t version = 0, last = 0;
    long at = 0;
    // A file the version word refuses, or that does not open, is the load's
    // to report.
    if (!ReadEndInts(path && *path ? path : "err", version, last, at)) return 1;
    if (version < kStageTrailerCheckedFrom || version > g_DataVersion || last == kStageTrailer) return 1;
    std::string why;
    StrFormat(why, "broken at byte %ld (the end trailer %d)", at, last);
    ReportDataFileBroken(path, why.c_str());
    ErrorPrintf("ステージファイル %s が破損しています！", path);
    if (refusal == StageRefusal::kClose) PostMainWindowClose();
    return 0;
}

namespace {

thread_local bool t_stoppedByClose = false;

}  // namespace

bool StageLoadStoppedByClose() { return t_stoppedByClose; }

int OpenStageFile(const char* name, int numbered, cStageInfo* settings, cCharaDef* hero, StageRefusal refusal) {
    t_stoppedByClose = false;
    std::string path = name ? name : "";
    if (numbered && !FindNumberedFile(path, path, "stg4")) return 0;
    MakeRelativePath(path);
    if (!CheckStageTrailer(path.c_str(), refusal)) return 0;

    // A loader that an earlier close asked to stop may still be writing
    // g_Stage; nothing touches it before that one has ended.
    thLoad.Wait();
    // The stage is read into g_Stage itself (its palette is the one entries
    // inherit from while they are read); the stage before waits aside and
    // comes back whenever the new one is refused.
    cStageInfo previous = std::move(g_Stage);
    g_Stage.m_bNumbered = numbered;
    g_Stage.m_strPath = path;
    g_Stage.m_bLoaded = 0;
    s_loadStopped = false;
    s_loadDamaged = false;

    uintptr_t quitCode = 0;
    bool quit = false;
    if (thLoad.Start(LoadStageThreadProc, nullptr)) {
        quit = PumpUntilLoaded(quitCode);
        // A quit stops the loader at its next record. Either way the stage
        // before comes back only after the loader has ended: it writes
        // g_Stage until then, whoever else asked it to stop.
        if (quit) thLoad.Exit();
        thLoad.Wait();
    }
    if (quit || s_loadStopped) {
        // A load stopped by the close that is under way says nothing more,
        // unless the file's own bad indexes asked for that close: then the
        // player ends because of the file, and the box names it, as it
        // names a file whose read failed before any close came.
        g_Stage = std::move(previous);
        t_stoppedByClose = !s_loadDamaged;
        if (s_loadDamaged) ErrorPrintf("ステージファイル %s の読み込みに失敗しました！", path.c_str());
        if (quit) {
            WriteDebugLog("msg.message == WM_QUIT");
            RepostQuit(quitCode);
        }
        return 0;
    }
    if (!g_Stage.m_bLoaded) {
        g_Stage = std::move(previous);
        ErrorPrintf("ステージファイル %s の読み込みに失敗しました！", path.c_str());
        return 0;
    }
    if (!g_Stage.HasHero()) {
        g_Stage = std::move(previous);
        ErrorPrintf("主人公が配置されていないのでプレイできません！");
        if (refusal == StageRefusal::kClose) PostMainWindowClose();
        return 0;
    }
    // A map of no size, or larger than any the editor makes, is damage:
    // refused here, so the stage before stays in play.
    if (const std::string why = g_Stage.Unplayable(); !why.empty()) {
        g_Stage = std::move(previous);
        if (FirstUnplayableMeeting(path))
            WriteReport("data file %s is a stage that cannot be played: %s", path.c_str(), why.c_str());
        ErrorPrintf("ステージファイル %s が破損しています！", path.c_str());
        if (refusal == StageRefusal::kClose) PostMainWindowClose();
        return 0;
    }

    if (settings) settings->MakeSettingsCopyOf(g_Stage);
    if (hero) *hero = g_Stage.m_vChara.At(g_Stage.FindHero());
    return 1;
}
