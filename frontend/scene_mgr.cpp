/*
 * Runs the program one frame at a time: it waits for the frame's turn, restores lost surfaces,
 * polls player 0's input, makes the current scene if it is missing, steps that scene's state
 * function, adds the frame-rate figures and presents the back buffer. Scenes come from makers
 * registered per type and are kept one per storage slot; a change deletes every other scene in a
 * fixed order. The stage scene is also reached through g_pGameScene, which the window's thread
 * uses to ask the stage to quit, so that pointer is set and cleared only under g_StageSceneLock.
 * Frame pacing, the 8-bit blend table and palette schemes, and the palette animation live here
 * too.
 */
#include "frontend/scene_mgr.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/message_box.h"
#include "core/report_log.h"
#include "core/timing.h"
#include "frontend/menu.h"
#include "gfx/dd_blend.h"
#include "gfx/dd_fade.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "project/path_table.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "stage/game_scene.h"
#include "stage/stage_resources.h"

PROGRAM_OBJECT_DEFINE(g_SceneMgr, cSceneMgr);
cGameScene* g_pGameScene = nullptr;
FpsRing g_FpsRing;
FlashColor g_FlashColors[kFlashColorCount];

namespace {

// Indexed by scene type; an empty entry means ChangeScene makes nothing for that type.
SceneMaker g_makers[kSceneTypeCount] = {};

// The window's thread asks the stage to quit while the game thread may be
// making or deleting it: the stage scene is set and deleted under this lock.
std::mutex g_StageSceneLock;

// Storage slot of each scene type: the stage keeps the last slot.
constexpr int kSlotOfType[kSceneTypeCount] = {0, 1, 2, 3, 5, 4};
// The order in which scenes are deleted on a change.
constexpr int kDeleteOrder[kSceneTypeCount] = {0, 2, 1, 3, 4, 5};

// Text thrown while a scene is made or entered closes the program through
// the main window; the frame itself goes on.
template <typename F>
void CatchSceneText(F&& f) {
    try {
        f();
    } catch (const char* text) {
        // A null text pointer is logged as an empty string.
        WriteDebugLogAndClose(g_hMainWnd, "%s", text ? text : "");
    } catch (const std::string& text) {
        WriteDebugLogAndClose(g_hMainWnd, "%s", text.c_str());
    }
}

}  // namespace

// Types outside the range are ignored; registering a type again replaces its maker.
void RegisterSceneMaker(int type, SceneMaker maker) {
    if (type >= 0 && type < kSceneTypeCount) g_makers[type] = maker;
}

// ---------------------------------------------------------------------------
// Scenes

void cScene::Frame() {
    cInputState& input = g_InputStates.At(0);
    input.ApplyDirRepeat();
    input.ApplyButtonEdge(3);
    // State -1 means the scene has not been entered; Enter runs once, and the state becomes 0 even
    // when Enter threw.
    if (m_nState == -1) {
        CatchSceneText([this] { Enter(); });
        m_nState = 0;
    }
    // A state index out of range, or one with no function, does nothing this frame.
    if (m_nState >= 0 && static_cast<size_t>(m_nState) < m_apState.size() && m_apState[m_nState])
        m_apState[m_nState]();
}

void cScene::FadeInStep() {
    // The scene moves to state 1 only on the frame the fade-in reports done.
    if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, g_SceneMgr.m_nFadeSpeed, g_BasePalette, 0)) m_nState = 1;
}

// False while the fade-out runs. Once it ends, the back buffer is cleared, the leaving type
// becomes the previous scene and m_nScene takes m_nNextScene, which the next frame's ChangeScene
// makes.
bool cScene::LeaveStep(int type, bool keepCursor) {
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, g_SceneMgr.m_nFadeSpeed, g_BasePalette, 0)) return false;
    DDFillRect(&g_BackBufferSD, 0, 0, 640, 480, 16);
    if (!keepCursor) g_CursorStack.Reset();
    g_SceneMgr.m_nPrevScene = type;
    g_SceneMgr.m_nScene = g_SceneMgr.m_nNextScene;
    return true;
}

// ---------------------------------------------------------------------------
// Manager

cSceneMgr::~cSceneMgr() { DeleteScenes(); }

void cSceneMgr::DeleteScenes() {
    // The lock covers the stage's deletion together with clearing g_pGameScene.
    const std::lock_guard lock(g_StageSceneLock);
    for (int slot = 0; slot < kSceneTypeCount; ++slot) m_apScene[slot].reset();
    g_pGameScene = nullptr;
}

cScene* cSceneMgr::Scene(int type) const {
    if (type < 0 || type >= kSceneTypeCount) return nullptr;
    return m_apScene[kSlotOfType[type]].get();
}

// Called every frame with m_nScene, so it usually deletes nothing and keeps the existing scene.
// The stage is deleted under the lock with g_pGameScene cleared, so RequestStageQuit cannot reach
// a deleted stage. An out-of-range type still deletes every scene before returning.
void cSceneMgr::ChangeScene(int type) {
    for (int t : kDeleteOrder) {
        if (t == type) continue;
        std::unique_ptr<cScene>& slot = m_apScene[kSlotOfType[t]];
        if (!slot) continue;
        if (t != kSceneStage) {
            slot.reset();
            continue;
        }
        const std::lock_guard lock(g_StageSceneLock);
        slot.reset();
        g_pGameScene = nullptr;
    }
    if (type < 0 || type >= kSceneTypeCount) return;
    std::unique_ptr<cScene>& slot = m_apScene[kSlotOfType[type]];
    if (slot || !g_makers[type]) return;
    // Only an allocation failure is caught here; thrown text goes on to CatchSceneText in Frame.
    try {
        slot = g_makers[type]();
    } catch (const std::bad_alloc&) {
        OutOfMemoryExit();
    }
    if (type == kSceneStage) {
        const std::lock_guard lock(g_StageSceneLock);
        // The cast leaves g_pGameScene null when the stage maker's scene is not a cGameScene.
        g_pGameScene = dynamic_cast<cGameScene*>(slot.get());
    }
}

// Does nothing while no stage scene exists.
void RequestStageQuit() {
    const std::lock_guard lock(g_StageSceneLock);
    if (g_pGameScene) g_pGameScene->m_bQuit = 1;
}

// 0 when lost surfaces could not be restored: that frame draws and presents nothing. 1 otherwise.
int cSceneMgr::Frame() {
    WaitNextFrame();
    StartTimer();
    if (lpDDCon && !CheckSurfaces()) return 0;
    PollInput(g_InputStates);
    CatchSceneText([this] { ChangeScene(m_nScene); });
    // Without a scene nothing draws the frame: what the frames before left,
    // their frame-rate figures among it, is cleared rather than drawn over.
    if (cScene* scene = Scene(m_nScene))
        scene->Frame();
    else
        DDFillSurface(&g_BackBufferSD, 16);

    const uint32_t fps = CountFps(true);
    const uint32_t workMs = MeasureTime(true);
    if (g_pGameScene) g_pGameScene->m_nFps = static_cast<int>(fps);
    if (g_SystemIni.ShowFps != 0) {
        // A ring of 16 work-time samples; the average is refreshed only when the ring wraps, once
        // every 16 frames, as the sum shifted right by 4. Samples summing to 160 ms give an
        // average of 10.
        g_FpsRing.sample[g_FpsRing.index] = workMs;
        if (++g_FpsRing.index >= 16) {
            g_FpsRing.index = 0;
            uint32_t sum = 0;
            for (uint32_t s : g_FpsRing.sample) sum += s;
            g_FpsRing.average = sum >> 4;
        }
        // ShowFps 2 prints in the small font at the lower right; any other non-zero value uses the
        // 16-point window text.
        if (g_SystemIni.ShowFps == 2)
            Font10.Printf(&g_BackBufferSD, 549, 469, "FPS%2d(%2d)", static_cast<int>(fps),
                          static_cast<int>(g_FpsRing.average));
        else
            Font16.WindowPrintf(&g_BackBufferSD, 495, 463, 0, 0, "FPS%2d(%2d)", static_cast<int>(fps),
                                static_cast<int>(g_FpsRing.average));
    }
    Present();
    return 1;
}

void cSceneMgr::RequestBgm(int id, int loop, int index) {
    const int loopByte = loop & 0xFF;
    // Only the low byte of loop counts (0x101 gives 1). A request for the looping id already
    // looping is dropped so the piece does not start again; id 0 or a non-looping request is
    // always sent.
    if (id != 0 && loopByte != 0 && id == m_nBgmId && m_bBgmLoop != 0) return;
    m_nBgmId = id;
    m_bBgmLoop = loopByte;
    SendSceneBgmRequest(index);
}

void cSceneMgr::RequestSceneBgm(int index) {
    const cSystemData& sd = g_SystemData;
    // An index past either list plays id 0, looping.
    const int id = index < sd.m_vSceneBgm.Size() ? sd.m_vSceneBgm.At(index) : 0;
    const int loop = index < sd.m_vSceneBgmLoop.Size() ? sd.m_vSceneBgmLoop.At(index) : 1;
    RequestBgm(id, loop, index);
}

void cSceneMgr::SetPlayMode(int mode) {
    m_nPlayMode = mode;
    // Ranking is on only for a mode within the list whose entry is enabled.
    m_bRanking = mode >= 0 && mode < g_SystemData.m_vPlayMode.Size() &&
                 g_SystemData.m_vPlayMode[static_cast<size_t>(mode)].m_nEnabled != 0;
}

void cSceneMgr::PollInput(cVector<cInputState>& inputs) {
    plat::BeginInputFrame();
    cInputState& input = inputs.At(0);
    if (g_KeyConfig.m_nUseMapping)
        input.PollKeyConfig(1, 60);
    else
        input.Poll(0, 3, 60);
}

void cSceneMgr::Present() {
    // A stage faster than the display cannot wait for its blanks.
    const bool fastStage = g_pGameScene && m_nFrameRate > 60;
    if (lpDTCon) {
        // The window's thread restores the device while this one waits:
        // after a failed present in a window, and when the window came back
        // to the front in full screen.
        bool asked = TakeRestoreAsk();
        // A failed present in a window asks for a restore even when no ask was pending.
        if (!DDPresent(m_nFrameRate, 0, nullptr) && g_bWindowMode) asked = true;
        if (asked) SendRestoreRequest();
        return;
    }
    // Without a device or a back buffer nothing is presented.
    if (!lpDDCon || !g_lpDD || !g_BackBufferSD.lpDDS) return;
    plat::BlitSurface* back = g_BackBufferSD.lpDDS->lpSurface;
    if (g_bWindowMode) {
        if (!fastStage) g_lpDD->WaitForVerticalBlank();
        g_lpDD->PresentWindow(back);
    } else if (g_bNoFlip || fastStage) {
        DDBlt(&g_PrimarySD, 0, 0, 640, 480, &g_BackBufferSD, 0, 0, DDBLT_OPAQUE);
        g_lpDD->PresentWindow(g_PrimarySD.lpDDS->lpSurface);
    } else {
        g_lpDD->Flip();
    }
}

// 1 when the primary surface is not lost. Otherwise the device is restored, then each group of
// surfaces in this order; the first failure answers 0 and leaves the later groups lost.
int cSceneMgr::CheckSurfaces() {
    if (!lpDDCon) return 1;
    if (!g_PrimarySD.lpDDS || !g_PrimarySD.lpDDS->lpSurface || !g_PrimarySD.lpDDS->lpSurface->IsLost()) return 1;
    if (!DDRestore()) return 0;
    if (!RestoreSurface(g_CharaExcSurfaces) || !RestoreSurface(g_SwordSurfaces) || !RestoreSurface(g_EffectSurfaces))
        return 0;
    if (!RestoreSurface(g_PictureSD)) return 0;
    if (!RestoreSurface(g_MenuSurfaces)) return 0;
    if (!RestoreSurface(Off_Msg)) {
        if (!Off_Msg.empty()) WriteDebugLog("if ( !RestoreSurface(Off_Msg) ) Off_Msg[0].bLost = %d", Off_Msg.front().bLost);
        return 0;
    }
    return RestoreNumberSurfaces(g_FontNumberSD, 3) ? 1 : 0;
}

bool cSceneMgr::RestoreSurface(DDSURFACEDATA* surface) {
    // Surfaces that are not lost are left alone. System-memory ones only need Restore; the others
    // are marked lost and reloaded from their bitmap at the current depth.
    if (!surface->lpDDS || !surface->lpDDS->lpSurface || !surface->lpDDS->lpSurface->IsLost()) return true;
    surface->lpDDS->lpSurface->Restore();
    if (surface->bSystemMemory) return true;
    surface->bLost = 1;
    return DDReloadBitmap(surface, g_nBpp);
}

bool cSceneMgr::RestoreSurface(cVector<DDSURFACEDATA>& surfaces) {
    for (size_t i = 0; i < surfaces.size(); ++i)
        if (!RestoreSurface(&surfaces[i])) return false;
    return true;
}

bool cSceneMgr::RestoreSurface(cList<DDSURFACEDATA>& surfaces) {
    for (DDSURFACEDATA& s : surfaces)
        if (!RestoreSurface(&s)) return false;
    return true;
}

// Number surfaces are redrawn from g_Font[i] rather than reloaded; this always answers true.
bool cSceneMgr::RestoreNumberSurfaces(DDSURFACEDATA* surfaces, int count) {
    for (int i = 0; i < count; ++i) {
        DDSURFACEDATA& s = surfaces[i];
        if (!s.lpDDS || !s.lpDDS->lpSurface || !s.lpDDS->lpSurface->IsLost()) continue;
        s.lpDDS->lpSurface->Restore();
        if (!s.bSystemMemory) DrawNumberSurface(&s, &g_Font[i]);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Services every scene uses

void WaitNextFrame() {
    // No wait here with lpDTCon or without lpDDCon; otherwise it sleeps a millisecond at a time
    // until RateLimit allows the frame.
    if (lpDTCon || !lpDDCon) return;
    while (!RateLimit(static_cast<uint32_t>(g_SceneMgr.m_nFrameRate))) plat::SleepMs(1);
}

// Where the drawing-layer choice came from, worded for the failure message of LoadHbtPalette.
std::string DrawingLayerSource() {
    if (g_nDrawModeFrom == kDrawModeAsked) return "chosen at the start-up question";
    if (g_nDrawModeFrom == kDrawModeStored)
        return std::string("kept in ") + g_PathTable[kPathBoot] +
               " without asking: delete that file to be asked at the next start";
    return "set by Direct3D in System.ini";
}

int LoadHbtPalette(int n) {
    // Only DirectDraw at 8 bits uses blend tables and palette schemes; any other setup succeeds
    // without loading.
    if (!lpDDCon || g_nBpp != 8) return 1;
    char name[64];
    std::snprintf(name, sizeof name, "bmp\\hbt\\hbt%02d.dat", n);
    if (!DDLoadBlendTable(g_BlendTable, name)) {
        // The log says which choice asked for the table, so that whoever
        // reads it can choose otherwise; the box stays as the kit's.
        WriteReportDebug("%s の読み込みに失敗！ (DirectDraw at %d bits in %s; the drawing layer %s)", name,
                         g_nBpp, g_bWindowMode ? "a window" : "full screen", DrawingLayerSource().c_str());
        ErrorPrintf("%s の読み込みに失敗！", name);
        return 0;
    }
    if (!DDLoadPaletteFromFile(g_BasePalette, g_SysBmpDef[kSysBmpPalette].szFile, 0)) {
        WriteDebugLog("DDLoadPaletteFromFile失敗 (%s)", g_SysBmpDef[kSysBmpPalette].szFile);
        return 0;
    }
    if (n < 12) {
        // Schemes below 12 pass n * 16 as the rotation of entries 16 through 207.
        DDRotatePalette(g_BasePalette, 16, 207, n * 16, 1, g_BasePalette);
    } else {
        // Scheme n paints every group with group n - 11 of the loaded file.
        const int source = n - 11;
        // n 12 gives source 1: entries 16 to 31 are copied into every group from 16 to 207. A
        // source past 15 leaves the loaded palette unchanged.
        if (source <= 15) {
            PALETTEENTRY group[16];
            std::copy(g_BasePalette + source * 16, g_BasePalette + source * 16 + 16, group);
            for (int first = 16; first < 208; first += 16) std::copy(group, group + 16, g_BasePalette + first);
        }
    }
    std::copy(g_BasePalette, g_BasePalette + 256, g_Palette);
    if (g_lpDD) g_lpDD->SetPaletteEntries(0, 255, g_Palette);
    return 1;
}

// The value never rests on min or max: a step that reaches one is undone and the direction turns.
// With step 100 between 0 and 255 it goes 100, 200, 200 (turning down), 100, then 100 again with 1
// returned on the turn up. Only that turn answers 1.
int PingPongStep(int& value, int& down, int step, int min, int max) {
    if (!down) {
        value += step;
        if (value >= max) {
            value -= step;
            down = 1;
        }
        return 0;
    }
    value -= step;
    if (value <= min) {
        value += step;
        down = 0;
        return 1;
    }
    return 0;
}

namespace {

// Slots 1 to 9 of value and down are used; mode picks slot 9's colour and calls counts the calls
// between palette rotations.
struct CycleState {
    int value[10] = {};
    int down[10] = {};
    int mode = 0;
    int calls = 0;
};
CycleState g_cycle;

uint32_t Argb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           static_cast<uint32_t>(b & 0xFF);
}

}  // namespace

// Every slot starts at 0 rising, mode 0, call count 0.
void RestartPaletteAnimation() { g_cycle = CycleState{}; }

void AnimatePalette() {
    // Flash colours are built from the values before this call's step. Slot 9 changes colour each
    // time its cycle turns up at the bottom, through four modes, wrapping to the first.
    if (lpDTCon) {
        const int step = g_SystemData.Get(kSysColourCycleStep);
        int c[10];
        for (int i = 1; i <= 9; ++i) c[i] = g_cycle.value[i];
        constexpr int kAdd = 7, kSubtract = 10;
        g_FlashColors[1] = {Argb(c[1], c[1], c[1]), kAdd};
        g_FlashColors[2] = {Argb(c[2], c[2], c[2]), kSubtract};
        g_FlashColors[3] = {Argb(c[3], 0, 0), kAdd};
        g_FlashColors[4] = {Argb(0, c[4], 0), kAdd};
        g_FlashColors[5] = {Argb(0, 0, c[5]), kAdd};
        g_FlashColors[6] = {Argb(c[6], c[6], 0), kAdd};
        g_FlashColors[7] = {Argb(c[7], 0, c[7] >> 2), kAdd};
        g_FlashColors[8] = {Argb(c[8] >> 2, 0, c[8]), kAdd};
        switch (g_cycle.mode) {
        case 0: g_FlashColors[9] = {Argb(c[9], 0, 0), kAdd}; break;
        case 1: g_FlashColors[9] = {Argb(0, c[9], 0), kAdd}; break;
        case 2: g_FlashColors[9] = {Argb(0, 0, c[9]), kAdd}; break;
        default: g_FlashColors[9] = {Argb(c[9], c[9], 0), kAdd}; break;
        }
        for (int i = 1; i <= 8; ++i) PingPongStep(g_cycle.value[i], g_cycle.down[i], step, 0, 255);
        if (PingPongStep(g_cycle.value[9], g_cycle.down[9], step, 0, 255) && ++g_cycle.mode >= 4) g_cycle.mode = 0;
        return;
    }
    if (!PaletteCycles()) return;
    // Only every sixth call rotates the eight groups of four entries from 208 to 239 and sends
    // those 32 entries to the device.
    if (++g_cycle.calls < 6) return;
    g_cycle.calls = 0;
    for (int first = 208; first < 240; first += 4) DDRotatePalette(g_Palette, first, first + 3, 1, 1, g_Palette);
    if (g_lpDD) g_lpDD->SetPaletteEntries(208, 32, g_Palette + 208);
}

void ShowLoadingScreen() {
    DDSURFACEDATA& loading = g_SysBmp[kSysBmpLoading];
    // Skipped when the loading bitmap has neither surface; presenting at once shows it before the
    // load that follows.
    if (!loading.lpDT && !loading.lpDDS) return;
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &loading, 0, 0, DDBLT_KEYED);
    g_SceneMgr.Present();
}

// Cycling needs DirectDraw at 8 bits and the colour-cycling switch on.
bool PaletteCycles() { return lpDDCon && g_nBpp == 8 && g_SystemData.Get(kSysColourCycling); }
