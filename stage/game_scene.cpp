/*
 * Runs the stage scene as a state machine. On its first call with m_nState at -1, Frame builds the
 * stage through Enter. After that, each frame calls the step in m_apState that m_nState indexes:
 * fade-in, start banner, play, pause menu, stage end, continue, game over or leave. Most steps
 * call Draw, which paints backgrounds, pictures and blocks, then per layer the hero, items, charas
 * and shots, then overlays, effects, messages and the status bar. A step moves the scene on by
 * setting m_nState and m_nSubState, where sub-state 0 marks a step's first frame. Leave sets
 * m_nState back to -1, so the next Frame runs Enter again.
 */
#include "stage/game_scene.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/ranking.h"
#include "frontend/replay.h"
#include "frontend/system_text.h"
#include "gfx/dd_fade.h"
#include "gfx/dd_frame.h"
#include "gfx/dd_layer.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "objects/chip_src.h"
#include "platform/input.h"
#include "project/option.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/stage_resources.h"
#include "stage/stage_setup.h"

// Entries 0 and 1 are used below as the pause and continue menus' positions; MenuFrame rewrites x
// on every frame, while y stays as given here.
MenuPos g_MenuPos[3] = {{320, 272, 0, 0}, {320, 272, 0, 0}, {184, 64, 0, 0}};

namespace {

// Title command compared in Leave: together with a zero m_bSeries, it makes leaving the stage
// start the stage file again.
constexpr int kTitleCmdStageFile = 3;

// The bit of a drawing layer; a layer outside 0..7 is never drawn.
unsigned LayerBit(int layer) { return layer >= 0 && layer < 8 ? 1u << layer : 0u; }

// The lines the drawing walks read first of the next chara or shot, asked
// for while this one draws: the layer and the removal mark lie apart from
// the position, and a walk that waited on each would wait on every object.
void AskAhead(const cStageChara& chara) {
    // Only hints to the processor; drawing reads the same fields whether or not they were fetched
    // ahead.
    __builtin_prefetch(&chara.m_dX);
    __builtin_prefetch(&chara.m_bRemoved);
    __builtin_prefetch(&chara.m_Def.m_cLayer);
}
void AskAhead(const cShot& shot) {
    __builtin_prefetch(&shot.m_dX);
    __builtin_prefetch(&shot.m_cLayer);
}

// Banners test a pre-incremented counter, so a banner shows while the counter runs 1..79 and gives
// way on the increment that reaches 80.
constexpr int kBannerFrames = 80;

// The system pictures a play needs; the backgrounds are made again for
// every stage.
constexpr int kPlayPictures[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                                 42, 43, 44, 46, 47, 48, 50, 52, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67,
                                 68, 69, 70, 71};
// The same eight rows as the run 56..63 in kPlayPictures; Enter creates only these when the
// previous scene was the stage, and passes their count of 8 literally.
constexpr int kBackgroundPictures[] = {56, 57, 58, 59, 60, 61, 62, 63};

// The system bitmap that the banners and the series digits are blitted from, each at its own
// source offset.
DDSURFACEDATA& Word() { return g_SysBmp[kSysBmpWord]; }

// Text centred on x 320 at y 456, 16 pixels a character.
void DrawCaption(const std::string& text) {
    // Example: a 3-character text starts at x 320 - 24 = 296 and so spans 48 pixels about the
    // centre.
    Font16.Printf(&g_BackBufferSD, 320 - 8 * CountChars(text.c_str()), 456, "%s", text.c_str());
}

void DrawCursorGlyph() {
    const CURSORDATA& c = g_CursorStack.Current();
    // Blits the 16x16 glyph at (64, 0) of the accessory bitmap at the current cursor's position.
    DDBlt(&g_BackBufferSD, c.x, c.y, 16, 16, &g_SysBmp[kSysBmpAccessory], 64, 0, DDBLT_KEYED);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life of the scene

cGameScene::cGameScene() {
    // The order must match the kState values, because Frame indexes this table with m_nState;
    // FadeIn is index 0 and Leave is the last entry.
    m_apState = {
        [this] { FadeIn(); },        [this] { StateStart(); },    [this] { StatePlay(); },
        [this] { StatePause(); },    [this] { StateStageEnd(); }, [this] { StateContinue(); },
        [this] { StateGameOver(); }, [this] { Leave(); },
    };
    // -1 means not yet entered: the first Frame runs Enter before any state step.
    m_nState = -1;
    g_PlayData.m_nStageBgm = 0;
}

cGameScene::~cGameScene() {
    for (int row : kPlayPictures) DDReleaseSurface(&g_SysBmp[row]);
    DDReleaseSurfaces(g_CharaExcSurfaces);
    DDReleaseSurfaces(g_SwordSurfaces);
    DDReleaseSurfaces(g_EffectSurfaces);
    DDReleaseSurfaceList(g_PictureSD);
    DDReleaseSurfaceList(Off_Msg);
}

void cGameScene::Frame() {
    // Enter reports failure in two ways: by throwing a C string, which is logged here, or by
    // setting m_bEnterFailed itself when the surfaces cannot be made.
    if (m_nState == -1) {
        m_bEnterFailed = 0;
        try {
            Enter();
        } catch (const char* text) {
            m_bEnterFailed = 1;
            WriteDebugLogAndClose(g_hMainWnd, "%s", text ? text : "");
        }
        // The state moves to fade-in even after a failure; the guard below then keeps the scene
        // blank.
        m_nState = kStateFadeIn;
    }
    // A stage that was not built is never drawn or played, and the screen
    // stays blank, until the close request already sent ends the program.
    if (m_bEnterFailed || !m_bStageReady || g_Heroes.empty()) {
        // Fills the whole back buffer with colour 16 instead of drawing the stage.
        DDFillSurface(&g_BackBufferSD, 16);
        return;
    }
    // During replay playback, the pause key is latched here, before any state step runs.
    if (IsReplayPlayback()) LatchPauseKey();
    // A state index outside the table runs nothing that frame.
    if (m_nState >= 0 && static_cast<size_t>(m_nState) < m_apState.size()) m_apState[m_nState]();
}

void cGameScene::Enter() {
    ShowLoadingScreen();
    // Five slots for the ranking positions and values that the result panel draws.
    m_vRankPos.resize(5);
    m_vRankValue.resize(5);
    SelectChipSurfaces();
    // Each of the eight background slots gets a picture file only when the stage defines that
    // background and it is not a fill; otherwise its file name is emptied.
    for (int i = 0; i < 8; ++i) {
        DDSURFACEDEF& def = g_SysBmpDef[kSysBmpBackground1 + i];
        const bool image = i < g_Stage.m_vBackground.Size() && g_Stage.m_vBackground[i].m_bFill == 0;
        if (!image) {
            def.szFile[0] = '\0';
            def.bSystemMemory = 0;
            continue;
        }
        const std::string& file = g_Stage.m_vBackground[i].m_strPicture;
        // snprintf cuts a path longer than szFile instead of writing past it.
        std::snprintf(def.szFile, sizeof def.szFile, "%s", file.c_str());
        int larger = 0;
        // System memory is chosen only when the size check succeeds and also sets `larger`.
        def.bSystemMemory = DDCheckBmpSize(larger, file.c_str(), 640, 480) && larger;
    }
    // Arriving from another scene creates every play picture, loads the chara, sword and effect
    // sheets, resets the counters and takes a life; arriving from the stage scene creates only the
    // eight backgrounds.
    if (g_SceneMgr.m_nPrevScene != kSceneStage) {
        if (!DDCreateGameSurfaces(g_SysBmp, kPlayPictures, static_cast<int>(std::size(kPlayPictures)))) {
            m_bEnterFailed = 1;
            PostFatalClose();
            return;
        }
        DDHoldSurfaceMemory(&g_SysBmp[kSysBmpWork]);
        BuildShotChipSheets();
        LoadCharaExcBitmaps();
        LoadSwords();
        LoadEffects();
        ResetStageCounters();
        // The result is ignored here; with no lives left, UseLife returns 0 and changes nothing.
        UseLife(g_PlayData);
    } else if (!DDCreateGameSurfaces(g_SysBmp, kBackgroundPictures, 8)) {
        m_bEnterFailed = 1;
        PostFatalClose();
        return;
    }
    // The first argument is 1 only when the previous scene was the stage scene itself.
    SetStage(g_SceneMgr.m_nPrevScene == kSceneStage ? 1 : 0, 1);
    g_CursorStack.Reset();
    m_nSubState = 0;
}

void cGameScene::FadeIn() {
    Draw(0, 1, 0, 1);
    // Draw runs on every frame of the fade; play starts only once DDFadeIn reports the fade
    // complete.
    if (DDFadeIn(g_Palette, 0, 255, 0, 0, 0, g_SceneMgr.m_nFadeSpeed, g_BasePalette, 0)) m_nState = kStateStart;
}

void cGameScene::Leave() {
    // Returns on every frame until the fade-out completes, so the scene switch below happens once.
    if (!DDFadeOut(g_Palette, 0, 255, 0, 0, 0, g_SceneMgr.m_nFadeSpeed, g_BasePalette, 0)) return;
    DDFillRect(&g_BackBufferSD, 0, 0, 640, 480, 16);
    if (g_bStartStageToTitle) g_SceneMgr.m_nNextScene = kSceneTitle;
    // With a stage-file launch, or the title's stage-file command outside a series, leaving the
    // stage starts the stage file again, and m_bSeries is cleared first.
    if (g_bStartStageFile || (g_SceneMgr.m_nTitleCmd == kTitleCmdStageFile && g_PlayData.m_bSeries == 0)) {
        g_PlayData.m_bSeries = 0;
        const std::string path = g_Stage.m_strPath;
        // The failure's box, then the one close that ends the program; a
        // load the program's close stopped is that close, no failure.
        if (!StartStageFile(path.c_str(), 0, StageRefusal::kStay) && !StageLoadStoppedByClose()) PostFatalClose();
    }
    // Switches to the chosen next scene at 60 frames a second. Setting the state to -1 makes the
    // next entry into this scene run Enter again.
    g_SceneMgr.m_nScene = g_SceneMgr.m_nNextScene;
    g_SceneMgr.m_nFrameRate = 60;
    g_SceneMgr.m_nPrevScene = kSceneStage;
    m_nState = -1;
}

// ---------------------------------------------------------------------------
// States

void cGameScene::StateStart() {
    // A replay starts again whenever its input runs out, so its hold comes
    // round every few frames of a short one: the pause menu opens here too,
    // or the replay could not be left.
    if (IsReplayPlayback() && CheckPauseKey()) {
        m_nSubState = 0;
        m_nState = kStatePause;
        return;
    }
    // Every frame of the start state first draws the frozen stage, and a banner is drawn over it.
    Draw(0, 1, 0, 1);
    bool shown = false;
    // No banner is shown when the editor launched a stage file.
    if (!(g_bEditorLaunch && g_bStartStageFile)) {
        if (IsReplayPlayback()) {
            if (++m_nBanner < kBannerFrames) {
                DDBlt(&g_BackBufferSD, 256, 224, 128, 32, &Word(), 0, 32, DDBLT_KEYED);
                shown = true;
            }
        } else if (g_Stage.m_bBannerA) {
            // Banner A shows the series number as digits to its right; banner B follows only after
            // A has run out, counting in m_nBanner2, which is not cleared when play begins, unlike
            // m_nBanner.
            if (++m_nBanner < kBannerFrames) {
                DDBlt(&g_BackBufferSD, 256, 224, 128, 32, &Word(), 0, 0, DDBLT_KEYED);
                DDDrawNumber(&g_BackBufferSD, 384, 224, 32, 32, &Word(), 0, 128, DDBLT_KEYED,
                             g_PlayData.m_nSeriesNo, 1, 0);
                shown = true;
            } else if (g_Stage.m_bBannerB && ++m_nBanner2 < kBannerFrames) {
                DDBlt(&g_BackBufferSD, 280, 224, 80, 32, &Word(), 160, 0, DDBLT_KEYED);
                shown = true;
            }
        }
    }
    // While a banner is on screen, play does not start.
    if (shown) return;
    cHero& hero = g_Heroes.At(0);
    // Before play, the hero's animation is set to pattern 2 when flying and to pattern 0
    // otherwise.
    hero.m_Anime.SetPattern(hero.m_bFly ? 2 : 0, true);
    m_nBanner = 0;
    m_nState = kStatePlay;
}

const cInputState& cGameScene::MenuFrame(MenuPos& pos, int x, int rows, int firstRow) {
    CURSORDATA& cursor = g_CursorStack.Current();
    // On a menu's first frame (sub-state 0), the cursor is placed on firstRow; later frames keep
    // the row the player moved to.
    if (m_nSubState == 0) {
        cursor.row = firstRow;
        m_nSubState = 1;
    }
    cInputState& input = g_InputStates.At(0);
    input.ApplyButtonEdge(3);
    input.ApplyDirRepeat();
    pos.x = x;
    // Moves the cursor over `rows` rows spaced 16 pixels apart and returns the input, so that the
    // caller reads decide and cancel after the move.
    g_CursorStack.MoveGrid(input, x, pos.y, 0, 16, 1, rows);
    PlayCursorSound(input, 2, 0);
    return input;
}

void cGameScene::StatePause() {
    // A frame spent on the replay-save keys skips the menu entirely.
    if (CheckReplaySaveKeys()) return;
    const cVector<std::string>& text = g_SystemData.m_vText;
    m_vPauseMenu.clear();
    // The menu is rebuilt every frame from system texts 19..22, so the enabled flags below always
    // reflect the current progress.
    for (int i = 0; i < 4; ++i) m_vPauseMenu.push_back(cCmd(1, text.At(19 + i)));
    const cPlayData& play = g_PlayData;
    const int stage = play.m_nStageNo;
    const bool progress = stage >= 0 && stage < play.m_vProgress.Size() && play.m_vProgress[stage] != 0;
    switch (g_SceneMgr.m_nPlayMode) {
    case 0:
        // In play mode 0, entries 2 and 3 each need their system switch and a nonzero progress
        // value for the current stage number.
        if (!(g_SystemData.Get(kSysPauseEntryRule1) && progress)) m_vPauseMenu[2].m_nEnabled = 0;
        if (!(g_SystemData.Get(kSysPauseEntryRule2) && progress)) m_vPauseMenu[3].m_nEnabled = 0;
        break;
    case 1: {
        // In play mode 1, entry 2 checks the result of the previous stage: stage 3 reads
        // m_vResult[2].m_nFirst. Entry 3 is always disabled.
        const int entry = stage - 1;
        const bool cleared = entry >= 0 && entry < play.m_vResult.Size() && play.m_vResult[entry].m_nFirst != 0;
        if (!(g_SystemData.Get(kSysPauseEntryRule3) && cleared)) m_vPauseMenu[2].m_nEnabled = 0;
        m_vPauseMenu[3].m_nEnabled = 0;
        break;
    }
    default: m_vPauseMenu[3].m_nEnabled = 0; break;
    }
    CURSORDATA& cursor = g_CursorStack.Current();
    const cInputState& input =
        MenuFrame(g_MenuPos[0], CenterCmdWindowX(320, m_vPauseMenu), GetCmdCount(m_vPauseMenu), 1);
    if (input.m_sButton & kButtonDecide) {
        // The chosen value is the entry index that the switch below tests, and not the raw cursor
        // row.
        const unsigned chosen = GetCmdNum(cursor.row, m_vPauseMenu);
        PlaySystemSe(1);
        switch (chosen) {
        case 0:
            m_nState = kStateLeave;
            // Quitting from a stage-file launch closes the main window; otherwise the title comes
            // next, with the cursor back on the title command.
            if (g_bStartStageFile) {
                PostMainWindowClose();
            } else {
                g_SceneMgr.m_nNextScene = kSceneTitle;
                cursor.row = g_SceneMgr.m_nTitleCmd;
                m_nSubState = 0;
            }
            break;
        case 1:
            // m_bButtonHold is raised on every path from this menu back into play.
            m_bButtonHold = 1;
            m_nState = m_nSavedState;
            m_nSubState = m_nSavedSubState;
            break;
        case 2:
            m_bButtonHold = 1;
            // Checkpoint 1 is loaded and the stage is set up again from the start state.
            g_PlayData.LoadCheckpoint(1);
            SetStage(1, 0);
            m_nState = kStateStart;
            m_nSubState = 0;
            break;
        case 3:
            m_bButtonHold = 1;
            // Checkpoint 0 is loaded, the retreat flag is set, and the scene leaves for the world
            // map.
            g_PlayData.LoadCheckpoint(0);
            g_PlayData.m_bRetreat = 1;
            g_SceneMgr.m_nNextScene = kSceneWorldMap;
            m_nSubState = 0;
            m_nState = kStateLeave;
            break;
        default: break;
        }
        return;
    }
    if (input.m_sButton & kButtonCancel) {
        // Cancel acts like entry 1, but with sound 2.
        PlaySystemSe(2);
        m_bButtonHold = 1;
        m_nState = m_nSavedState;
        m_nSubState = m_nSavedSubState;
        return;
    }
    Draw(0, 1, 0, 1);
    DrawCmdWindow(&g_BackBufferSD, g_MenuPos[0].x, g_MenuPos[0].y, m_vPauseMenu);
    DrawCursorGlyph();
}

void cGameScene::StateStageEnd() {
    const bool autoEnd = g_Stage.m_bAutoEnd != 0;
    const int entryMode = g_Option.m_nRankEntry;
    if (!autoEnd) {
        // Pause, replay saving and the F3 ranking key are offered only when the stage does not end
        // by itself.
        if (CheckPauseKey()) {
            m_nSubState = 0;
            m_nState = kStatePause;
            return;
        }
        CheckReplaySaveKeys();
        // Ranking entry modes 0 and 1 register on F3; modes 2 and 3 register on decide below.
        if ((entryMode == 0 || entryMode == 1) && plat::TakeKeyPress(plat::kVkF3)) RegisterRanking();
        // A close in the ranking's dialog or table: what comes after the
        // stage is decided (and saved) no more.
        if (Quitting()) return;
    }
    // The first frame of the stage end restarts the banner counter.
    if (m_nSubState == 0) {
        m_nBanner = 0;
        m_nSubState = 1;
    }
    cInputState& input = g_InputStates.At(0);
    input.ApplyButtonEdge(3);
    input.ApplyDirRepeat();
    bool leave = false;
    if (autoEnd) {
        // With the clear banner on, the counter gains 4 each frame and reaches 200 after 50
        // frames; without it, the counter is set to 200 at once, and the scene leaves on the
        // second frame.
        leave = m_nBanner >= 200;
    } else if ((input.m_sButton & kButtonDecide) && m_nBanner >= 200) {
        leave = true;
        // A ranked-in play in modes 2 or 3 registers on decide; otherwise decide only plays a
        // sound.
        if (m_bRankIn && (entryMode == 2 || entryMode == 3))
            RegisterRanking();
        else
            PlaySystemSe(1);
        if (Quitting()) return;
    }
    if (leave) {
        g_SceneMgr.m_nNextScene = DecideAfterStage();
        m_nBanner = 0;
        m_nSubState = 0;
        m_nState = kStateLeave;
        return;
    }
    // The registration hint replaces Draw's own caption only in modes 0 and 1, for a ranked-in
    // play that is not yet registered on a stage that does not end by itself.
    if (autoEnd || m_bRanked || !m_bRankIn || (entryMode != 0 && entryMode != 1)) {
        Draw(0, 1, 0, 1);
    } else {
        // How to register the place reached.
        Draw(0, 1, 0, 0);
        DrawCaption(g_SystemData.m_vText.At(28));
    }
    if (g_Stage.m_bClearBanner) {
        m_nBanner += 4;
        // While the counter is below 100 (25 frames), the banner is blitted interlaced with 100
        // minus the counter, which falls to 4 on the last such frame, and is blitted whole after
        // that.
        if (m_nBanner < 100)
            DDBltInterlace(&g_BackBufferSD, 256, 192, 128, 32, 4, 100 - m_nBanner, &Word(), 0, 64, DDBLT_KEYED, 0);
        else
            DDBlt(&g_BackBufferSD, 256, 192, 128, 32, &Word(), 0, 64, DDBLT_KEYED);
    } else {
        m_nBanner = 200;
    }
    // The result panel appears only once the banner has finished, and only with ranking on.
    if (m_nBanner >= 200 && g_SceneMgr.m_bRanking && !autoEnd) DrawResultPanel(&g_BackBufferSD, 336, 224, m_vRankPos);
}

void cGameScene::StateContinue() {
    if (CheckReplaySaveKeys()) return;
    CURSORDATA& cursor = g_CursorStack.Current();
    // Two rows, with the cursor starting on row 0; row 0 retries the stage, and any other row
    // retreats to the world map.
    const cInputState& input = MenuFrame(g_MenuPos[1], CenterTextX(320, 23, 2, 1), 2, 0);
    if (input.m_sButton & kButtonDecide) {
        PlaySystemSe(1);
        if (cursor.row == 0) {
            // Retrying leaves m_nSubState unchanged; only the retreat path clears it.
            SetStage(1, 0);
            m_nState = kStateStart;
        } else {
            g_PlayData.m_bRetreat = 1;
            g_SceneMgr.m_nNextScene = kSceneWorldMap;
            m_nSubState = 0;
            m_nState = kStateLeave;
        }
        return;
    }
    Draw(0, 1, 0, 1);
    DrawTextList(g_MenuPos[1].x, g_MenuPos[1].y, 23, 2, 1);
    DrawCursorGlyph();
}

void cGameScene::StateGameOver() {
    if (CheckPauseKey()) {
        m_nSubState = 0;
        m_nState = kStatePause;
        return;
    }
    if (CheckReplaySaveKeys()) return;
    cInputState& input = g_InputStates.At(0);
    input.ApplyButtonEdge(3);
    if (input.m_sButton & kButtonDecide) {
        PlaySystemSe(1);
        // Decide on the game-over screen always leads to the title.
        g_SceneMgr.m_nNextScene = kSceneTitle;
        m_nState = kStateLeave;
        return;
    }
    Draw(0, 1, 0, 1);
    if (g_Stage.m_bOverBanner) DDBlt(&g_BackBufferSD, 248, 224, 144, 32, &Word(), 0, 96, DDBLT_KEYED);
}

// ---------------------------------------------------------------------------
// Drawing

void cGameScene::Draw(int fromPlay, int frozen, int fromPlay2, int caption) {
    // Work surfaces made again after a device loss come back blank.
    if (g_SysBmp[kSysBmpShotChips].bLost || g_SysBmp[kSysBmpShotChips + 1].bLost) BuildShotChipSheets();
    // The sight surfaces are made again only when the hero defines a sight shape.
    if ((g_SysBmp[kSysBmpSightOverlay].bLost || g_SysBmp[kSysBmpSightStamp].bLost) && !g_Heroes.empty() &&
        g_Heroes[0].m_Def.m_cSightShape)
        ResizeWorkSurfaces(&g_SysBmp[kSysBmpSightOverlay], &g_SysBmp[kSysBmpSightStamp]);
    DDSURFACEDATA* back = &g_BackBufferSD;
    // A running screen effect sends drawing to virtual back buffer 1.
    if (m_ScrEffect.m_sEffect != 0) DDSetVirBackBuffer(1);
    ScrollBackgrounds();
    DrawBackgrounds(back, 0);
    // A pause with the play-screen drawing switch on shows only the background layers and the
    // screen colour, with no play field.
    if (fromPlay == 0 && m_nState == kStatePause && g_SystemData.Get(kSysPlayScreenDrawing)) {
        DrawBackgrounds(back, 1);
        DrawScreenColor(frozen);
        return;
    }
    DrawPictures(back, 0, frozen);
    DrawBlockMap(back, 0);
    const bool layered = g_Stage.m_bLayered != 0;
    const int layers = layered ? 8 : 1;
    // The charas and shots of each layer in list order, gathered in one
    // walk of each list, so that a layer draws its own and not every node
    // again. Drawing adds no chara or shot and changes no layer; a chara
    // goes only when drawn, in its own layer.
    // The lists keep their room from frame to frame; a drawing from inside
    // this one (a wait drawn while the stage is set up again) takes its own.
    struct LayerLists {
        std::vector<cStageChara*> charas[8];
        std::vector<cShot*> shots[8];
    };
    // Only the outermost Draw takes the static lists; borrow.took is false for a nested call,
    // which uses `nested`. Borrow's destructor frees the static lists on every return, including
    // the early one when the hero is gone.
    static LayerLists kept;
    static bool keptInUse = false;
    LayerLists nested;
    struct Borrow {
        bool& inUse;
        bool took;
        ~Borrow() {
            if (took) inUse = false;
        }
    } borrow{keptInUse, !keptInUse};
    keptInUse = true;
    LayerLists& lists = borrow.took ? kept : nested;
    auto& charasOf = lists.charas;
    auto& shotsOf = lists.shots;
    // The first layer's two walks draw its own and gather the others' on
    // the way, so that each list is walked once; `taken` says the lists
    // hold every layer, as they do after a hero's death end refilled them.
    bool taken = false;
    // Rebuilds all eight layers from the current lists; it does nothing when the stage is not
    // layered.
    auto takeLayers = [&] {
        if (!layered) return;
        for (int i = 0; i < 8; ++i) {
            charasOf[i].clear();
            shotsOf[i].clear();
        }
        for (cStageChara& chara : g_Charas)
            if (!chara.m_bRemoved && LayerBit(chara.m_Def.m_cLayer)) charasOf[chara.m_Def.m_cLayer].push_back(&chara);
        for (cShot& shot : m_lShots)
            if (LayerBit(shot.m_cLayer)) shotsOf[shot.m_cLayer].push_back(&shot);
        taken = true;
    };
    // Drawing a chara or a shot moves no camera: each walk reads it once.
    cGameObj::ScreenCam cam;
    // A chara taken out during the charas' step (a modal wait draws from
    // inside it) is gone already; one whose end is drawn goes now.
    auto drawChara = [&](cStageChara& chara) {
        // A nonzero result from DrawStageChara means the chara's death has been fully drawn, and
        // the chara is removed right away.
        if (chara.m_bRemoved || !DrawStageChara(chara, frozen, cam)) return;
        RemoveChara(&chara);
    };
    auto drawShot = [&](cShot& shot) {
        // A shot off screen at the read camera is not drawn at all.
        if (!shot.IsOnScreenAt(cam.x, cam.y)) return;
        shot.UpdateScreenRectAt(cam);
        shot.Draw(back, frozen);
    };
    // A layer's gathered charas or shots, in order.
    auto drawEach = [](const auto& own, const auto& draw) {
        for (size_t i = 0; i < own.size(); ++i) {
            // Fetches the next object ahead while the current one draws.
            if (i + 1 < own.size()) AskAhead(*own[i + 1]);
            draw(*own[i]);
        }
    };
    for (int layer = 0; layer < layers; ++layer) {
        // The hero's death end may set the stage up again, which refills
        // every list: nothing below holds an iterator across it.
        if (!g_Heroes.empty() && (!layered || g_Heroes[0].m_Def.m_cLayer == layer)) {
            const bool dying = g_Heroes[0].m_bDefeated;
            DrawHero(frozen);
            if (dying) takeLayers();
        }
        // The hero's death end can leave no hero, and then nothing more is drawn.
        if (g_Heroes.empty()) return;

        DDBeginLayer(1);
        for (cItem& item : g_Items) {
            if (layered && item.m_Def.m_cLayer != layer) continue;
            // Inactive items and items whose definition hides them are skipped.
            if (!item.m_bActive || item.m_Def.m_cHidden) continue;
            item.UpdateScreenRect();
            item.Draw(back, frozen);
        }
        DDEndLayer();

        DDBeginLayer(1);
        // Layer keys are added only when lpDTCon is set and the effect-drawing switch is off.
        if (lpDTCon && !g_SystemData.Get(kSysEffectDrawing)) {
            DDAddLayerKey(&g_SysBmp[kSysBmpCharacter1]);
            DDAddLayerKey(&g_SysBmp[kSysBmpShot]);
            DDAddLayerKey(&g_SysBmp[kSysBmpItem]);
            DDAddLayerKey(&g_SysBmp[kSysBmpSymbol]);
        }
        // The camera is read again before each walk.
        cam = cGameObj::CurrentScreenCam();
        if (layered && taken) {
            drawEach(charasOf[layer], drawChara);
        } else if (layered) {
            // On the first layered pass, layer 0 draws directly and layers 1..7 are gathered; the
            // layer-0 list is not used on this path.
            for (int i = 1; i < 8; ++i) charasOf[i].clear();
            for (auto it = g_Charas.begin(); it != g_Charas.end();) {
                cStageChara& chara = *it++;
                if (it != g_Charas.end()) AskAhead(*it);
                if (chara.m_bRemoved || !LayerBit(chara.m_Def.m_cLayer)) continue;
                if (chara.m_Def.m_cLayer == 0)
                    drawChara(chara);
                else
                    charasOf[chara.m_Def.m_cLayer].push_back(&chara);
            }
        } else {
            // The iterator advances before the draw, because drawChara may remove the chara it is
            // drawing.
            for (auto it = g_Charas.begin(); it != g_Charas.end();) drawChara(*it++);
        }
        DDEndLayer();

        DDBeginLayer(0);
        cam = cGameObj::CurrentScreenCam();
        if (layered && taken) {
            drawEach(shotsOf[layer], drawShot);
        } else if (layered) {
            for (int i = 1; i < 8; ++i) shotsOf[i].clear();
            m_lShots.ForEach(
                [&](cShot& shot) {
                    if (shot.m_cLayer == 0)
                        drawShot(shot);
                    else if (LayerBit(shot.m_cLayer))
                        shotsOf[shot.m_cLayer].push_back(&shot);
                },
                [](const cShot& shot) { AskAhead(shot); });
            // `taken` is set only after the shots' walk, so from layer 1 on both charas and shots
            // draw from the gathered lists.
            taken = true;
        } else {
            for (cShot& shot : m_lShots) drawShot(shot);
        }
        DDEndLayer();
    }
    DrawBlockMap(back, 1);
    DrawBackgrounds(back, 1);
    DrawDistanceRanges();
    // Safe to index the hero here, because the loop returned if g_Heroes became empty.
    g_Heroes.At(0).DrawOverlay(back);
    DrawPictures(back, 1, frozen);

    DDBeginLayer(0);
    // An effect whose Draw returns true is finished and erased; erase yields the next iterator.
    for (auto it = m_lEffects.begin(); it != m_lEffects.end();) it = it->Draw(back, frozen) ? m_lEffects.erase(it) : std::next(it);
    DDEndLayer();
    // Messages follow the same rule: Update returning true removes the window.
    for (auto it = m_lMessages.begin(); it != m_lMessages.end();)
        it = it->Update(back, frozen) ? m_lMessages.erase(it) : std::next(it);

    RunScreenEffect(frozen);
    DrawStatusBar(back);
    DrawTimeLimit(back, fromPlay2);
    if (caption) {
        // Caption 27 marks a stage-file launch and caption 26 an editor launch.
        if (g_bStartStageFile)
            DrawCaption(g_SystemData.m_vText.At(27));
        else if (g_bEditorLaunch)
            DrawCaption(g_SystemData.m_vText.At(26));
    }
    AnimatePalette();
    DrawScreenColor(frozen);
}

void cGameScene::DrawHero(int frozen) {
    cHero& hero = g_Heroes.At(0);
    hero.UpdateScreenRect();
    // A living hero draws itself and both gauges.
    if (!hero.m_bDefeated) {
        hero.Draw(&g_BackBufferSD, frozen);
        hero.DrawHPGauge(&g_BackBufferSD);
        hero.DrawSPGauge(&g_BackBufferSD);
        return;
    }
    // Nothing follows until DrawDeath reports that the death has finished.
    if (!hero.DrawDeath(&g_BackBufferSD, frozen)) return;
    // A replay restarts from checkpoint 1 and takes no life.
    if (IsReplayPlayback()) {
        g_PlayData.LoadCheckpoint(1);
        SetStage(1, 1);
        m_nState = kStateStart;
        return;
    }
    // With no life left to take, the game is over.
    if (!UseLife(g_PlayData)) {
        m_nState = kStateGameOver;
        return;
    }
    // The stage's setup option clears the carry flags before checkpoint 0 is restored.
    if (g_Stage.m_nSetupOption) g_PlayData.ClearCarryFlags();
    g_PlayData.LoadCheckpoint(0);
    // Continue is offered only in play mode 0 with the system switch on; otherwise the stage
    // starts again at once.
    if (g_SceneMgr.m_nPlayMode == 0 && g_SystemData.Get(kSysContinueOffered)) {
        m_nSubState = 0;
        m_nState = kStateContinue;
    } else {
        SetStage(1, 0);
        m_nState = kStateStart;
    }
}

int DrawStageChara(cStageChara& chara, int frozen, const cGameObj::ScreenCam& cam) {
    DDSURFACEDATA* back = &g_BackBufferSD;
    // For a defeated chara, DrawDeath's result is returned, and a nonzero value makes Draw remove
    // the chara.
    if (chara.m_bDefeated) {
        chara.UpdateScreenRectAt(cam);
        return chara.DrawDeath(back, frozen);
    }
    if (chara.m_bActive) {
        chara.UpdateScreenRectAt(cam);
        // A transparent chara still steps its animation frame and effect, but is not drawn and
        // shows no item icon.
        if (chara.m_Def.m_cTransparent) {
            chara.GetAnimeFrame(0);
            chara.StepEffect(0);
        } else {
            chara.Draw(back, frozen, true);
        }
        // A gauge whose time is out draws nothing and changes nothing.
        if (chara.m_HPGauge.timer > 0) chara.DrawHPGauge(back);
        if (chara.m_SPGauge.timer > 0) chara.DrawSPGauge(back);
        if (!chara.m_Def.m_cTransparent) chara.DrawItemIcon(back);
    }
    // A chara that is neither defeated nor active draws nothing and is never removed from here.
    return 0;
}

// ---------------------------------------------------------------------------
// Lives and counters

int cGameScene::UseLife(cPlayData& play) {
    // A replay's record holds the lives its attempt was played with.
    if (g_bStartStageFile || IsReplayPlayback()) return 1;
    // An infinite-lives value is never decremented.
    if (play.m_nLives == kInfiniteLives) return 1;
    // With 1 life, the call leaves 0 and returns 1; the next call returns 0 and leaves the count
    // unchanged.
    if (play.m_nLives <= 0) return 0;
    --play.m_nLives;
    return 1;
}

void cGameScene::ResetStageCounters() {
    cPlayData& play = g_PlayData;
    // The world-map link that leads here sets its variable as the play begins.
    if (!IsReplayPlayback() && play.m_bLinkVar && play.m_nLinkVarNo >= 0 && play.m_nLinkVarNo < play.m_vVar.Size())
        play.m_vVar[static_cast<size_t>(play.m_nLinkVarNo)] = play.m_nLinkVarValue;
    // A replay keeps the lives in its record; any other play starts with m_nStartLives.
    if (!IsReplayPlayback()) play.m_nLives = play.m_nStartLives;
    play.m_nScore = play.m_nTotalScore = 0;
    play.m_nTotalTime = play.m_nTotalPlayTime = play.m_nTotalHP = play.m_nTotalSP = 0;
    play.m_bStartPos = 0;
    m_ScrollX.m_dPos = m_ScrollY.m_dPos = 0.0;
    m_nSubState = m_nBanner = m_nBanner2 = m_bButtonHold = m_bPauseLatched = m_nTimeLimit = m_bRanked = 0;
    m_lMessages.clear();
    // A play begins with no attempt to save; a replay keeps the one it plays.
    if (!IsReplayPlayback()) {
        g_ReplayInput.Reset();
        g_ReplayInputPrev.Reset();
    }
    // A stage-file launch always counts as series number 1.
    if (g_bStartStageFile) play.m_nSeriesNo = 1;
    // The ranking table for this play mode, stage and link variable is loaded only with ranking
    // on.
    if (g_SceneMgr.m_bRanking)
        LoadRanking(g_RankingDb, g_SceneMgr.m_nPlayMode, play.m_strStage, play.m_bLinkVar, play.m_nLinkVarNo,
                    play.m_nLinkVarValue);
}

void cGameScene::EraseMessage(const cMessageWin* window) {
    for (auto it = m_lMessages.begin(); it != m_lMessages.end(); ++it) {
        // Windows are matched by address; a window that is not in the list leaves everything
        // unchanged.
        if (&*it != window) continue;
        // The window's surface is released before the node is erased.
        it->ReleaseSurface();
        m_lMessages.erase(it);
        return;
    }
}

// ---------------------------------------------------------------------------
// Camera axes

void cScrollAxis::Clamp() {
    // At or below the low end, the position is pinned there and the axis marks itself at a limit.
    if (m_dPos <= m_nLow) {
        m_dPos = m_nLow;
        m_bAtLimit = 1;
    } else if (m_dPos + m_nView < m_nHigh) {
        m_bAtLimit = 0;
    } else {
        // Otherwise the far edge is pinned to the high end, but never below low: with low 0, high
        // 640 and view 640, any position past 0 becomes 0.
        m_dPos = m_nHigh - m_nView;
        if (m_dPos < m_nLow) m_dPos = m_nLow;
        m_bAtLimit = 1;
    }
}

void cScrollAxis::Step() {
    m_dPos += m_dAutoSpeed;
    Clamp();
}

void cScrollAxis::SetAutoScroll(int on, int speed) {
    if (on) {
        m_bAuto = 1;
        // Example: speed 20 with m_dSubSteps 2 adds 20 * 0.1 / 2 = 1.0 to the position on each
        // Step.
        m_dAutoSpeed = speed * 0.1 / g_Stage.m_dSubSteps;
    } else {
        m_bAuto = 0;
        m_dAutoSpeed = 0;
    }
}

void cScrollAxis::SetRange(int a, int b, int useLow, int useHigh) {
    // Tiles far outside any map would overflow the dot values.
    constexpr int kMaxTiles = 1 << 20;
    // Clamping both tile indices to plus or minus 2^20 keeps 32 * index within int range.
    a = a < -kMaxTiles ? -kMaxTiles : (a > kMaxTiles ? kMaxTiles : a);
    b = b < -kMaxTiles ? -kMaxTiles : (b > kMaxTiles ? kMaxTiles : b);
    // Tiles are 32 dots wide, and both ends count from m_nBaseLow; a = 2 and b = 9 give low 64 and
    // high 320, so the range includes tile 9.
    m_nLow = useLow ? m_nBaseLow + 32 * a : m_nBaseLow;
    if (useHigh) {
        m_nHigh = m_nBaseLow + 32 * (b + 1);
        // A range given backwards collapses to zero width instead of inverting.
        if (m_nHigh < m_nLow) m_nHigh = m_nLow;
    } else {
        m_nHigh = m_nBaseHigh;
    }
}

// ---------------------------------------------------------------------------

void RegisterGameScene() {
    // Registers the maker that builds a fresh cGameScene for kSceneStage.
    RegisterSceneMaker(kSceneStage, []() -> std::unique_ptr<cScene> { return std::make_unique<cGameScene>(); });
}
