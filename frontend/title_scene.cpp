/*
 * Runs the title as a five-state scene: fade in, the command menu, the new-game slot list, the
 * continue slot list and leave. Enter gathers the project's enabled title commands into m_nCmd,
 * row by row, and draws the menu once into a menu surface sized to its text or to the command
 * picture; Draw copies it over the title picture every frame. Deciding a row sets g_SceneMgr's
 * title command and play mode, then either pushes a cursor level for a slot list or sets the next
 * scene and leaves. Both slot states share SlotListFrame, which pops the level again on cancel,
 * and they hand over to the world map with g_PlayData set up.
 */
#include "frontend/title_scene.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/map_menu_scene.h"
#include "frontend/menu.h"
#include "frontend/options_scene.h"
#include "frontend/play_data.h"
#include "frontend/replay.h"
#include "frontend/stage_select_scene.h"
#include "frontend/world_map_scene.h"
#include "gfx/dd_frame.h"
#include "gfx/dd_text.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "platform/dialogs.h"
#include "project/system_data.h"

const TitleLayout g_TitleLayout;

namespace {

// System sound numbers for PlaySystemSe.
constexpr int kSePlainCursor = 0;
constexpr int kSeDecide = 1;
constexpr int kSeCancel = 2;
constexpr int kSeRefused = 3;

// System bitmap rows made in Enter and released by the destructor.
constexpr int kTitlePictures[] = {kSysBmpTitle, kSysBmpGameMode, kSysBmpAccessory, kSysBmpWindow};
// Slots shown at once; the list scrolls through the rest.
constexpr int kSlotRows = 10;

DDSURFACEDATA& Picture(int row) { return g_SysBmp[row]; }

// Asks before a new game takes a slot whose file is there but unreadable; the
// answer is No unless the person says Yes. Full screen, the layer's box
// would not tell the answer: the desktop's is shown in dialog mode.
bool AskOverwriteDamaged(const std::string& path) {
    std::string text;
    StrFormat(text, "%s を読み込めません！\n新しいゲームで上書きしますか？\n", path.c_str());
    // Dialog mode is left only when this call entered it, so a caller already in dialog mode stays
    // there.
    const int entered = DDSetDialogMode(1);
    const int answer = plat::ShowMessageBox(text, "上書き確認", plat::kMbYesNo | plat::kMbDefButton2);
    if (entered) DDSetDialogMode(0);
    return answer == plat::kIdYes;
}

// The slot list over the title picture, with its cursor.
void DrawSlotList(int top, int rows) {
    // The title picture is copied whole each frame, so the list needs no erasing; the cursor here
    // is the 16x16 picture.
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &Picture(kSysBmpTitle), 0, 0, DDBLT_OPAQUE);
    AnimatePalette();
    DrawSaveSlots(&g_BackBufferSD, g_TitleLayout.slotsX, g_TitleLayout.slotsY, g_SaveSlots, top, rows);
    const CURSORDATA& c = g_CursorStack.Current();
    DDBlt(&g_BackBufferSD, c.x, c.y, 16, 16, &Picture(kSysBmpAccessory), 64, 0, DDBLT_KEYED);
}

}  // namespace

cTitleScene::cTitleScene() {
    m_apState = {
        [this] { FadeIn(); }, [this] { Main(); }, [this] { NewGameSlots(); },
        [this] { ContinueSlots(); }, [this] { Leave(); },
    };
    m_nState = -1;
}

cTitleScene::~cTitleScene() {
    for (int row : kTitlePictures) DDReleaseSurface(&Picture(row));
    ReleaseMenuSurfaces();
}

void cTitleScene::Enter() {
    g_SceneMgr.RequestSceneBgm(0);
    if (!DDCreateGameSurfaces(g_SysBmp, kTitlePictures, static_cast<int>(std::size(kTitlePictures))))
        PostFatalClose();
    g_CursorStack.Reset();

    const cVector<cCmd>& menu = g_SystemData.m_vTitleMenu;
    m_nCmdCount = 0;
    // Row i runs command m_nCmd[i]: with entries 0, 2 and 5 enabled, m_nCmd starts {0, 2, 5} and
    // the count is 3.
    for (int i = 0; i < menu.Size() && m_nCmdCount < kTitleCmdCount; ++i)
        if (menu[static_cast<size_t>(i)].m_nEnabled) m_nCmd[m_nCmdCount++] = i;
    // A project with no enabled entry still gets a new-game row.
    if (m_nCmdCount == 0) {
        m_nCmd[0] = kTitleNewGame;
        m_nCmdCount = 1;
    }

    int& row = g_CursorStack.Current().row;
    if (g_bStartStageToTitle) {
        // Both start-stage flags are cleared, so the cursor goes to row 0 only once.
        row = 0;
        g_bStartStageToTitle = 0;
        g_bStartStageFile = 0;
    } else {
        // The command chosen last, on its row when it is shown.
        row = g_SceneMgr.m_nTitleCmd;
        // With m_nCmd {0, 2, 4} and a last command of 4, the cursor goes to row 2.
        for (int i = 0; i < m_nCmdCount; ++i)
            if (m_nCmd[i] == g_SceneMgr.m_nTitleCmd) row = i;
    }

    m_nMenuX = g_TitleLayout.menuX;
    // The picture menu is centred on x 288: a 200-pixel picture puts it at 188.
    if (IsSwitchOn(kSysTitleMenuDrawing)) m_nMenuX = 288 - Picture(kSysBmpGameMode).nWidth / 2;
    CreateMenuSurface();
    m_nSubState = 0;
}

void cTitleScene::CreateMenuSurface() {
    int width = 0;
    if (IsSwitchOn(kSysTitleMenuDrawing)) {
        // The 32 extra pixels are the cursor's column, as DrawMenu starts each band at x 32.
        width = Picture(kSysBmpGameMode).nWidth + 32;
    } else {
        int widest = 0;
        for (int i = 0; i < m_nCmdCount; ++i)
            widest = std::max(widest, CountChars(g_SystemData.m_vTitleMenu.At(m_nCmd[i]).m_strText.c_str()));
        // Text menus are 32 per character plus the cursor's column and a 1-pixel frame each side:
        // a widest entry of 6 characters gives 226.
        width = 32 * widest + 34;
    }
    // Each row is 32 high plus the frame: 3 commands make a surface 98 high.
    DDSURFACEDATA* surface = MakeMenuSurface(width, 32 * m_nCmdCount + 2);
    if (!surface) {
        PostMainWindowClose();
        return;
    }
    DrawMenu(surface);
}

void cTitleScene::DrawMenu(DDSURFACEDATA* surface) {
    if (IsSwitchOn(kSysTitleMenuDrawing)) {
        DDSURFACEDATA& bands = Picture(kSysBmpGameMode);
        DDFillRect(surface, 0, 0, surface->nWidth, surface->nHeight, 0);
        for (int i = 0; i < m_nCmdCount; ++i)
            DDBlt(surface, 32, 32 * i, bands.nWidth, 32, &bands, 0, 32 * m_nCmd[i], DDBLT_OPAQUE);
        return;
    }
    // The text menu is a framed window from the window picture, with its rows at x 32.
    DDBltWithFrame(surface, 1, 1, surface->nWidth - 2, surface->nHeight - 2, &Picture(kSysBmpWindow), 1, 240);
    for (int i = 0; i < m_nCmdCount; ++i)
        Font32.Printf(surface, 32, 32 * i, "%s", g_SystemData.m_vTitleMenu.At(m_nCmd[i]).m_strText.c_str());
}

void cTitleScene::Draw() {
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &Picture(kSysBmpTitle), 0, 0, DDBLT_OPAQUE);
    if (!g_MenuSurfaces.empty()) {
        DDSURFACEDATA& menu = g_MenuSurfaces.front();
        // A surface made again after the display lost it comes back blank.
        if (menu.bLost) {
            DrawMenu(&menu);
            menu.bLost = 0;
        }
        DDBlt(&g_BackBufferSD, m_nMenuX, g_TitleLayout.menuY, menu.nWidth, menu.nHeight, &menu, 0, 0, DDBLT_KEYED);
    }
    AnimatePalette();
}

void cTitleScene::FadeIn() {
    // The palette of an 8-bit display fades whatever the surfaces hold.
    if (g_nBpp == 8 && !g_MenuSurfaces.empty()) DrawMenu(&g_MenuSurfaces.front());
    Draw();
    FadeInStep();
}

void cTitleScene::Main() {
    cInputState& input = g_InputStates.At(0);
    // One column of m_nCmdCount rows, 32 apart, from the menu's corner.
    g_CursorStack.MoveGrid(input, m_nMenuX, g_TitleLayout.menuY, 0, 32, 1, m_nCmdCount);
    PlayCursorSound(input, 2, kSePlainCursor);
    // Without decide the menu and its 32x32 cursor are drawn; a decided frame draws nothing here.
    if (!(input.m_sButton & kButtonDecide)) {
        Draw();
        const CURSORDATA& c = g_CursorStack.Current();
        DDBlt(&g_BackBufferSD, c.x, c.y, 32, 32, &Picture(kSysBmpAccessory), 0, 0, DDBLT_KEYED);
        return;
    }
    PlaySystemSe(kSeDecide);
    // The clamp keeps a row taken from an old command inside m_nCmd.
    const int cmd = m_nCmd[std::clamp(g_CursorStack.Current().row, 0, m_nCmdCount - 1)];
    // Stored so Enter can put the cursor back on it and replay playback can be told apart.
    g_SceneMgr.m_nTitleCmd = cmd;
    switch (cmd) {
    case kTitleNewGame:
        g_SceneMgr.SetPlayMode(kModeStory);
        // A new cursor level for the slot list; cancel pops it, returning to this menu row.
        g_CursorStack.Push(0);
        m_nSubState = 0;
        m_nState = kStateNewGameSlots;
        break;
    case kTitleContinue:
        g_SceneMgr.SetPlayMode(kModeStory);
        g_CursorStack.Push(0);
        m_nSubState = 0;
        m_nState = kStateContinueSlots;
        break;
    case kTitleStageSelect:
        g_SceneMgr.SetPlayMode(kModeChallenge);
        // Without a challenge record the play data starts afresh for the project's stage count.
        if (!g_PlayData.LoadChallenge()) g_PlayData.Reset(g_SystemData.Get(kSysStageCount));
        g_SceneMgr.m_nNextScene = kSceneStageSelect;
        m_nState = kStateLeave;
        break;
    case kTitleStageFile:
        g_SceneMgr.SetPlayMode(kModeSingle);
        // A cancelled or failed dialog leaves the title in its menu.
        if (OpenStageFile()) {
            g_SceneMgr.m_nNextScene = kSceneStage;
            m_nState = kStateLeave;
        }
        break;
    case kTitleReplay:
        g_SceneMgr.SetPlayMode(kModeReplay);
        if (RequestReplayLoad()) {
            g_SceneMgr.m_nNextScene = kSceneStage;
            m_nState = kStateLeave;
        }
        break;
    case kTitleOptions:
        g_SceneMgr.m_nNextScene = kSceneOptions;
        m_nState = kStateLeave;
        break;
    // Quitting only asks the main window to close; the state does not change.
    case kTitleQuit: PostMainWindowClose(); break;
    default: break;
    }
}

int cTitleScene::SlotListFrame() {
    // On the first frame of a slot state the slots are read again and the list starts at slot 0 at
    // the top.
    if (m_nSubState == 0) {
        RefreshSaveSlots(g_SaveSlots);
        g_CursorStack.Current() = CURSORDATA();
        m_nSlotTop = 0;
        m_nSubState = 1;
    }
    cInputState& input = g_InputStates.At(0);
    // Fewer than 10 slots are all shown: 4 slots give 4 rows.
    m_nSlotRows = std::min(g_SaveSlots.Size(), kSlotRows);
    g_CursorStack.MoveList(input, 1, m_nSlotTop, g_TitleLayout.slotsY, 16, g_TitleLayout.slotsX, m_nSlotRows,
                           g_SaveSlots.Size(), 1);
    PlayCursorSound(input, 3, kSePlainCursor);
    // A decided slot returns without drawing; the calling state draws or leaves.
    if (input.m_sButton & kButtonDecide) return g_CursorStack.Current().row;
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        g_CursorStack.Pop(1);
        m_nState = kStateMain;
        m_nSubState = 0;
        return -1;
    }
    DrawSlotList(m_nSlotTop, m_nSlotRows);
    return -1;
}

void cTitleScene::NewGameSlots() {
    // Without save slots a new game starts at once with no slot and no autosave.
    if (m_nSubState == 0 && !IsSwitchOn(kSysSaveSlots)) {
        StartNewGame();
        g_SceneMgr.m_nNextScene = kSceneWorldMap;
        m_nState = kStateLeave;
        return;
    }
    const int slot = SlotListFrame();
    if (slot < 0) return;
    const cSaveSlotInfo& info = g_SaveSlots.At(slot);
    // A slot with a file is refused; a damaged one is taken only when the overwrite is answered
    // Yes, and an empty one at once.
    if (info.m_bExists || (info.m_bDamaged && !AskOverwriteDamaged(MakeSlotFileName(slot)))) {
        PlaySystemSe(kSeRefused);
        DrawSlotList(m_nSlotTop, m_nSlotRows);
        return;
    }
    PlaySystemSe(kSeDecide);
    StartNewGame();
    // The world map saves to this slot on each return from stage play.
    g_PlayData.m_bAutoSave = 1;
    g_PlayData.m_nSlot = slot;
    g_SceneMgr.m_nNextScene = kSceneWorldMap;
    m_nState = kStateLeave;
}

void cTitleScene::ContinueSlots() {
    const int slot = SlotListFrame();
    if (slot < 0) return;
    const cSaveSlotInfo& info = g_SaveSlots.At(slot);
    // An empty slot is refused; a damaged one is still tried below.
    if (!info.m_bExists && !info.m_bDamaged) {
        PlaySystemSe(kSeRefused);
        DrawSlotList(m_nSlotTop, m_nSlotRows);
        return;
    }
    // A file that cannot be read is named in a box and refused (one gone
    // since the list was read as an empty slot is); the list stays.
    if (!g_PlayData.LoadFromSlot(slot)) {
        PlaySystemSe(kSeRefused);
        DrawSlotList(m_nSlotTop, m_nSlotRows);
        return;
    }
    PlaySystemSe(kSeDecide);
    g_SceneMgr.m_nNextScene = kSceneWorldMap;
    m_nState = kStateLeave;
}

void cTitleScene::Leave() { LeaveStep(kSceneTitle); }

// True when the window's thread reported a chosen and loaded file.
int cTitleScene::OpenStageFile() { return SendFileRequest(WM_REQ_OPENSTAGE); }

void RegisterFrontEndScenes() {
    RegisterSceneMaker(kSceneTitle, []() -> std::unique_ptr<cScene> { return std::make_unique<cTitleScene>(); });
    RegisterWorldMapScene();
    RegisterOptionScene();
    RegisterMapMenuScene();
    RegisterStageSelectScene();
}
