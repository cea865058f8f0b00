// The player's way through every place that uses the play record, taken a
// frame at a time through the scene manager with keys, for the tests and
// the fuzz target of the story slots and the challenge file: a small
// project (a world map of one stage, two challenge stages, the pictures
// the scenes make), the window's thread answering the game thread, and
// the two drives, the story from CONTINUE and the challenge from STAGE
// SELECT. What they leave (close requests, report lines, boxes) is the
// caller's to check. Needs the drawing layer started and the report log
// open, in a folder of its own.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "app/input_state.h"
#include "app/requests.h"
#include "audio/sound_slots.h"
#include "core/shell_link.h"
#include "frontend/map_menu_scene.h"
#include "frontend/menu.h"
#include "frontend/ranking.h"
#include "frontend/replay.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/stage_select_scene.h"
#include "frontend/title_scene.h"
#include "frontend/world_map_scene.h"
#include "gfx/dd.h"
#include "gfx/system_bitmaps.h"
#include "objects/effect_state.h"
#include "objects/hero.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "project/database.h"
#include "project/option.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/world_map.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "file_bytes.h"
#include "run_time_tables.h"

namespace playdrive {

// The world map: 6 x 5 cells, the stage at (2, 2), the start at (1, 1).
constexpr int kMapWidth = 6;
constexpr int kMapHeight = 5;
constexpr int kStageX = 2;
constexpr int kStageY = 2;
constexpr int kChallengeStages = 2;
// Stage music records of the project.
constexpr int kBgmRecords = 3;

// A 24-bit bitmap of one colour, written to the disk.
inline void WriteBmp(const std::string& name, int width, int height, uint32_t rgb) {
    const std::string b = orvtest::Bmp24Bytes(width, height, [rgb](int, int) { return rgb; });
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

// The keys of the default key settings.
constexpr int kKeyDecide = 'Z';
constexpr int kKeyCancel = 'X';
constexpr int kKeyRankView = 'C';
constexpr int kKeyRankType = 'V';

// A stage of 20 x 15 tiles with the hero, carrying its status into the
// next stage and taking it at set-up, with no banners to wait through.
inline bool SaveStage(const char* path, const char* name) {
    cStageInfo stage;
    stage.m_strName = name;
    stage.m_nWidth = 20;
    stage.m_nHeight = 15;
    stage.m_nViewExtX = 20 * 32;
    stage.m_nViewExtY = 15 * 32;
    stage.m_bBannerA = stage.m_bBannerB = stage.m_bClearBanner = 0;
    stage.m_nSetupOption = stage.m_nNextOption = 1;
    stage.m_bTimeLimit = 1;
    stage.m_nTimeLimit = 300;
    stage.m_nBgm = 1;
    cCharaDef hero;
    hero.m_cOperatedBy = 0;
    hero.m_sChip = 1;
    hero.m_sCol = 3;
    hero.m_sRow = 10;
    hero.m_nCarryItem = -1;
    hero.m_nMaxHP = hero.m_nMaxSP = 50;
    stage.m_vChara.push_back(hero);
    // The ground it stands on.
    for (int x = 0; x < stage.m_nWidth; ++x) {
        cPltBlock block;
        block.m_sChip = 1;
        block.m_cHit = 1;
        block.m_sCol = static_cast<int16_t>(x);
        block.m_sRow = 11;
        stage.m_vBlock.push_back(block);
    }
    return stage.SaveFile(path) == 1;
}

// The program's side of the project, as start-up leaves it: the database,
// the world map, the ranked play modes, every hero part carried, the
// scenes registered, the clock virtual. Again after ResetProgramObjects.
inline void SetUpProgram() {
    g_DDConfig.lpGameDefs = g_SysBmpDef;
    g_DDConfig.nGameSurfaceCount = kSysBmpCount;
    // The texture device shares the copies of the sheets, as at start-up.
    if (lpDTCon) LinkSharedSurfaces();
    // A database with no entries of its own.
    g_Database.SetDefault();
    g_Database.ResetNoneEffects();
    g_Database.m_vBgm.assign(kBgmRecords, cBgmData());
    g_Database.m_vBmpCharaExc.At(1).m_strFile = "bmp\\Exc.bmp";
    g_Database.m_vSwordType.At(0).m_strFileL = g_Database.m_vSwordType.At(0).m_strFileR = "bmp\\Sword.bmp";
    g_Database.m_vEffect.At(1).m_strFile = "bmp\\Effect.bmp";
    orvtest::MakeRunTimeTables();

    g_WorldMap.SetDefault();
    g_WorldMap.SetSize(kMapWidth, kMapHeight);
    g_WorldMap.m_nStartX = 1;
    g_WorldMap.m_nStartY = 1;
    cWorldPoint point;
    point.SetDefault();
    point.m_nX = kStageX;
    point.m_nY = kStageY;
    cWorldLink& link = point.m_vLink[0];
    link.m_nKind = kLinkStage;
    link.m_nStageNo = 1;
    link.m_nPass = 1;
    link.m_nReplay = 1;  // decide always asks, cleared or not
    link.m_nKeyed = 1;
    link.m_nKeyA = 7;
    link.m_nKeyB = 30;
    link.m_strStageFile = "data\\stg4\\first.stg4";
    g_WorldMap.m_vPoint.push_back(point);

    g_SystemData.Set(kSysStageCount, kChallengeStages);
    g_SystemData.Set(kSysSaveSlots, 1);
    g_SystemData.Set(kSysChallengeAllOpen, 0);
    g_SystemData.Set(kSysMapBestScore, 1);
    g_SystemData.Set(kSysMapMenuTotal, 1);
    g_SystemData.Set(kSysChallengeBestTotal, 1);
    g_SystemData.Set(kSysChallengeBestScores, 1);
    g_SystemData.Set(kSysLivesBox, 1);
    g_SystemData.Set(kSysReplayRecording, 1);
    for (cCmd& cmd : g_SystemData.m_vTitleMenu) cmd.m_nEnabled = 1;
    for (cCmd& cmd : g_SystemData.m_vMapMenu) cmd.m_nEnabled = 1;
    for (cPlayMode& mode : g_SystemData.m_vPlayMode) {
        mode.m_nEnabled = 1;
        mode.m_vRankFlag = cVector<uint8_t>(kRankTypes, 1);
    }
    g_SystemData.m_vInfiniteLives = cVector<int32_t>{0, 0, 0, 0};
    g_SystemData.m_vLives = cVector<int32_t>{3, 3, 3, 3};
    g_SystemData.m_vCarryPart = cVector<uint8_t>(kCarryPartCount, 1);
    g_SystemData.m_vMissClearPart = cVector<uint8_t>(kCarryPartCount, 0);
    // The name is asked for after Z on the result panel.
    g_Option.m_nRankEntry = 2;
    g_SceneMgr.m_nFadeSpeed = 90;
    // The system sounds' slots, as start-up makes them.
    g_SoundSlots.resize(17);
    // The window has the focus: modal waits go on.
    g_bActive = 1;
    // Frames as fast as they are drawn.
    plat::testing::UseVirtualTime(0);
    RegisterGameScene();
    RegisterFrontEndScenes();
    for (cInputState& input : g_InputStates) input.SetRepeat(18, 6);
}

// Everything a drive made goes: its scenes, the pictures they loaded, the
// keys and the program objects; SetUpProgram makes the program anew.
inline void ReleaseDrive() {
    g_SceneMgr.DeleteScenes();
    ReleaseMenuSurfaces();
    for (DDSURFACEDATA& surface : g_SysBmp) DDReleaseSurface(&surface);
    plat::testing::ClearInputScript();
    plat::ClearKeys();
    ResetProgramObjects();
}

// The program's side and the files: pictures and stage files. False when
// a stage file cannot be written.
inline bool SetUpProject() {
    SetUpProgram();
    const char* pictures[] = {"Title", "GameMode", "Accessory", "Window", "WorldMapChip", "WorldEvent", "Block",
                              "Character1", "Shot", "Item", "Item_Mini", "Mark", "StatusWindow", "Symbol", "Word",
                              "Exc", "Sword", "Effect"};
    for (const char* p : pictures) WriteBmp(std::string("bmp/") + p + ".bmp", 64, 64, 0x204060);
    std::filesystem::create_directories("data/stg4");
    std::filesystem::create_directories("user_data/story");
    std::filesystem::create_directories("user_data/challenge");
    return SaveStage("data\\stg4\\first.stg4_000", "first") && SaveStage("data\\stg4\\c01-1.stg4_000", "c01") &&
           SaveStage("data\\stg4\\c02-1.stg4_000", "c02");
}

// The window's thread, which the drives need running: it owns the main
// window while it runs and answers what the game thread asks of it as the
// player's does when nobody types (a name dialog closed as it opened, file
// dialogs cancelled), and takes the stage music by its record as the
// player's window does. Close requests stay in the window's queue for the
// caller. Given a replay's path, it answers the replay's open dialog as the
// player's window does when that file is chosen: it loads it. Given a
// window procedure, every request goes to that procedure instead (the
// program's own, with its dialogs answered from the script). Run does a
// piece of work on this thread, as start-up does on the player's window
// thread before the game thread runs.
class WindowThread {
public:
    explicit WindowThread(std::string replay = {}, plat::WindowProc serve = nullptr) {
        s_replay = std::move(replay);
        s_serve = serve;
        m_thread = std::thread([this] {
            plat::SetWindowProc(g_hMainWnd, Proc);
            m_owned = true;
            while (!m_stop) {
                plat::HandleSentMessages(g_hMainWnd);
                plat::WaitWindowMessage(g_hMainWnd, 2);
            }
        });
        while (!m_owned) std::this_thread::yield();
    }
    ~WindowThread() {
        m_stop = true;
        m_thread.join();
        // The caller's thread owns it again, with no procedure: a send
        // comes back at once.
        plat::SetWindowProc(g_hMainWnd, nullptr);
    }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // Runs `work` on the window's thread; returns when it is done.
    static void Run(const std::function<void()>& work) {
        plat::SendWindowMessage(g_hMainWnd, kWmRun, 0, reinterpret_cast<intptr_t>(&work));
    }

private:
    // Beyond every request number of the program.
    static constexpr uint32_t kWmRun = plat::kWmUser + 0x3F0;

    static intptr_t Proc(plat::WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
        if (id == kWmRun) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
        }
        if (s_serve) return s_serve(window, id, wParam, lParam);
        switch (id) {
        case WM_REQ_NAME: g_bNameEntryDone = 1; break;
        case WM_REQ_LOADREPLAY:
            g_bFileRequestResult = !s_replay.empty() && LoadChosenReplay(s_replay.c_str()) ? 1 : 0;
            g_bFileRequestDone = 1;
            break;
        case WM_REQ_OPENSTAGE:
        case WM_REQ_SAVEREPLAY:
            g_bFileRequestResult = 0;
            g_bFileRequestDone = 1;
            break;
        case WM_REQ_BGM:
            if (wParam == 4) {
                const int n = lParam >= 0 && lParam <= INT32_MAX ? static_cast<int>(lParam) : -1;
                g_PlayData.m_nStageBgm = n;
                (void)g_Database.m_vBgm.At(n);
            }
            break;
        default: break;
        }
        return 0;
    }
    inline static std::string s_replay;
    inline static plat::WindowProc s_serve = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_owned = false;
    std::atomic<bool> m_stop = false;
};

// A window thread for the rest of the process, started by the first call
// (later calls change nothing). It is ended at the program's exit before the
// message queues it waits on are gone, which a thread left running would
// read after they were freed.
inline void ServeWindowUntilExit(std::string replay = {}, plat::WindowProc serve = nullptr) {
    static WindowThread thread(std::move(replay), serve);
}

// The places a drive reached, and the hero as the stage's first frames of
// play left it: alive, and shown.
struct Reached {
    bool worldMap = false, mapMenu = false, stageSelect = false;
    bool stage = false, resultPanel = false, rankingWindow = false, backFromStage = false;
    bool heroAlive = false, heroShown = false;
};

// Frames of the scene manager: the keys read, the scene changed when asked
// and run. Nobody looks at the window, so nothing is presented.
inline void Frames(int n) {
    for (int i = 0; i < n; ++i) {
        g_SceneMgr.PollInput(g_InputStates);
        g_SceneMgr.ChangeScene(g_SceneMgr.m_nScene);
        if (cScene* scene = g_SceneMgr.Scene(g_SceneMgr.m_nScene)) scene->Frame();
    }
}

// A key held for one frame and let go for the next.
inline void Tap(int vk) {
    plat::SetKeyDown(vk, true);
    Frames(1);
    plat::SetKeyDown(vk, false);
    Frames(1);
}

inline cScene* Current() { return g_SceneMgr.Scene(g_SceneMgr.m_nScene); }

// Frames until scene `type` runs state `state`; false after `limit`.
inline bool RunUntil(int type, int state, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
        const cScene* scene = Current();
        if (g_SceneMgr.m_nScene == type && scene && scene->m_nState == state) return true;
        Frames(1);
    }
    return false;
}

// The hero walked cell by cell onto the stage's point.
inline void WalkToStage() {
    for (int i = 0; i < kMapWidth + kMapHeight; ++i) {
        const CURSORDATA& c = g_CursorStack.Current();
        if (c.column < kStageX)
            Tap(plat::kVkRight);
        else if (c.column > kStageX)
            Tap(plat::kVkLeft);
        else if (c.row < kStageY)
            Tap(plat::kVkDown);
        else if (c.row > kStageY)
            Tap(plat::kVkUp);
        else
            return;
    }
}

// Whether the hero shows: drawn alone over a screen of one colour, as the
// stage draws it, it changes a pixel of its own rectangle. The next frame
// draws the whole screen again.
inline bool HeroShows(cHero& hero) {
    DDSURFACEDATA* back = &g_BackBufferSD;
    auto pixel = [](const cSurfaceLock& lock, int x, int y) {
        uint32_t raw = 0;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(lock.PitchPixels()) + static_cast<size_t>(x);
        if (lock.Bits() && lock.BytesPerPixel() == 4) std::memcpy(&raw, lock.Bits() + at * 4, 4);
        return raw;
    };
    DDFillSurface(back, 1);
    const uint32_t fill = pixel(cSurfaceLock(back), 0, 0);
    hero.UpdateScreenRect();
    hero.Draw(back, 1);
    const cSurfaceLock lock(back);
    for (int y = std::max(hero.m_nScreenT, 0); y <= std::min(hero.m_nScreenB, back->nHeight - 1); ++y)
        for (int x = std::max(hero.m_nScreenL, 0); x <= std::min(hero.m_nScreenR, back->nWidth - 1); ++x)
            if (pixel(lock, x, y) != fill) return true;
    return false;
}

// The hero after the stage's first frames: still in play with HP, and shown.
inline void LookAtHero(Reached& reached) {
    if (!g_pGameScene || g_Heroes.empty()) return;
    cHero& hero = g_Heroes[0];
    reached.heroAlive = g_pGameScene->m_nState == cGameScene::kStatePlay && !hero.m_bDefeated && hero.m_nHP > 0;
    reached.heroShown = HeroShows(hero);
}

// From the stage's first frame of play: walk, jump and fire, clear it,
// look at the result panel, and enter the places with Z, which asks the
// name and shows the ranking window, where V turns to the next ranking
// and Z closes it. Then the scene after the stage.
inline void PlayAndClearStage(Reached& reached) {
    reached.stage = true;
    plat::SetKeyDown(plat::kVkRight, true);
    Frames(4);
    plat::SetKeyDown(plat::kVkRight, false);
    Tap(kKeyCancel);
    Tap(kKeyDecide);
    LookAtHero(reached);
    if (g_pGameScene) g_pGameScene->m_nStageEnd = 1;
    if (!RunUntil(kSceneStage, cGameScene::kStateStageEnd, 10)) return;
    reached.resultPanel = true;
    Frames(2);
    // The ranking window reads the keys on its own thread, frame by frame.
    const int64_t f = plat::FramesBegun().frames;
    plat::testing::ScriptInput(static_cast<int>(f + 1), kKeyDecide, false);
    plat::testing::ScriptInput(static_cast<int>(f + 2), kKeyRankType, true);
    plat::testing::ScriptInput(static_cast<int>(f + 3), kKeyRankType, false);
    plat::testing::ScriptInput(static_cast<int>(f + 4), kKeyDecide, true);
    plat::testing::ScriptInput(static_cast<int>(f + 5), kKeyDecide, false);
    Tap(kKeyDecide);
    reached.rankingWindow = plat::FramesBegun().frames > f + 4;
    Frames(2);
}

// CONTINUE on the title, the first slot: the world map, its keys, its
// menu with the slot list and auto-save, the stage entered from the map,
// cleared, and the map again.
inline Reached DriveStory() {
    Reached reached;
    g_SceneMgr.m_nTitleCmd = kTitleContinue;
    g_SceneMgr.m_nScene = kSceneTitle;
    if (!RunUntil(kSceneTitle, cTitleScene::kStateMain)) return reached;
    Tap(kKeyDecide);
    Frames(1);
    Tap(kKeyDecide);
    if (!RunUntil(kSceneWorldMap, cWorldMapScene::kStateMove)) return reached;
    reached.worldMap = true;
    for (int vk : {kKeyRankView, kKeyRankType, plat::kVkRight, plat::kVkDown, plat::kVkLeft, plat::kVkUp, kKeyRankView})
        Tap(vk);
    Tap(kKeyCancel);
    if (!RunUntil(kSceneMapMenu, cMapMenuScene::kStateMain)) return reached;
    reached.mapMenu = true;
    // The slot list and a row down; auto-save's question or notice,
    // answered as it stands; back to the map.
    for (int vk : {kKeyDecide, plat::kVkDown, kKeyCancel, plat::kVkDown, kKeyDecide, kKeyDecide, kKeyCancel}) Tap(vk);
    if (!RunUntil(kSceneWorldMap, cWorldMapScene::kStateMove)) return reached;
    WalkToStage();
    Tap(kKeyDecide);
    Tap(plat::kVkUp);
    Tap(kKeyDecide);
    if (!RunUntil(kSceneStage, cGameScene::kStatePlay)) return reached;
    PlayAndClearStage(reached);
    reached.backFromStage = RunUntil(kSceneWorldMap, cWorldMapScene::kStateMove);
    if (reached.backFromStage) Tap(kKeyRankView);
    return reached;
}

// STAGE SELECT on the title: the list, its keys, the first stage played
// and cleared, and the list again.
inline Reached DriveChallenge() {
    Reached reached;
    g_SceneMgr.m_nTitleCmd = kTitleStageSelect;
    g_SceneMgr.m_nSelCursor = g_SceneMgr.m_nSelTop = 0;
    g_SceneMgr.m_nScene = kSceneTitle;
    if (!RunUntil(kSceneTitle, cTitleScene::kStateMain)) return reached;
    Tap(kKeyDecide);
    if (!RunUntil(kSceneStageSelect, cStageSelectScene::kStateMain)) return reached;
    reached.stageSelect = true;
    // The rankings stay shown.
    for (int vk : {kKeyRankView, kKeyRankType, plat::kVkDown, plat::kVkUp}) Tap(vk);
    Tap(kKeyDecide);
    if (!RunUntil(kSceneStage, cGameScene::kStatePlay)) return reached;
    PlayAndClearStage(reached);
    reached.backFromStage = RunUntil(kSceneStageSelect, cStageSelectScene::kStateMain);
    if (reached.backFromStage) Tap(kKeyRankType);
    return reached;
}

}  // namespace playdrive
