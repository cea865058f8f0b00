/*
 * Runs the menu opened from the world map as a state machine: m_apState holds one handler per
 * state and m_nState selects which one runs. Enter gathers the enabled entries of the project's
 * map menu into m_nCmd, and Main turns the chosen entry into a state by adding its command number
 * to kStateSaveSlots. The save, auto-save and return-to-title handlers each step through
 * m_nSubState, which starts at 0 on entry. They share g_CursorStack with Main: Main pushes a
 * cursor level when an entry is chosen, and ReturnToMain pops it again. Leaving sets the next
 * scene and hands over to LeaveStep until it reports completion.
 */
#include "frontend/map_menu_scene.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/ranking.h"
#include "frontend/system_text.h"
#include "gfx/dd_frame.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "project/system_data.h"

const MapMenuLayout g_MapMenuLayout;

namespace {

// Sound numbers passed to PlaySystemSe; kSeSaved plays only after a save succeeds and kSeRefused
// after one fails.
constexpr int kSeCursor = 0;
constexpr int kSeDecide = 1;
constexpr int kSeCancel = 2;
constexpr int kSeRefused = 3;
constexpr int kSeSaved = 5;
constexpr int kMusicSlot = 1;
// At most ten save slots are shown at once; m_nSlotRows is the smaller of this and the number of
// slots.
constexpr int kSlotRows = 10;
// The pictures are created in Enter and released in the destructor.
constexpr int kMenuPictures[] = {kSysBmpWindow, kSysBmpAccessory};

DDSURFACEDATA& Picture(int row) { return g_SysBmp[row]; }

void FillScreen() { DDFillRect(&g_BackBufferSD, 0, 0, 640, 480, 16); }

}  // namespace

cMapMenuScene::cMapMenuScene() {
    // The order must match the state numbers, since Main derives a state by adding a command
    // number to kStateSaveSlots and commands map in order onto the handlers from SaveSlots onward.
    m_apState = {
        [this] { FadeIn(); },    [this] { Main(); },      [this] { SaveSlots(); }, [this] { AutoSave(); },
        [this] { BackToMap(); }, [this] { ToTitle(); },   [this] { Leave(); },
    };
    m_nState = -1;
}

cMapMenuScene::~cMapMenuScene() {
    for (int row : kMenuPictures) DDReleaseSurface(&Picture(row));
}

void cMapMenuScene::Enter() {
    // The world map's music, going on when it loops.
    g_SceneMgr.RequestSceneBgm(kMusicSlot);
    // If the pictures cannot be created, a fatal close is requested.
    if (!DDCreateGameSurfaces(g_SysBmp, kMenuPictures, static_cast<int>(std::size(kMenuPictures))))
        PostFatalClose();
    const cVector<cCmd>& menu = g_SystemData.m_vMapMenu;
    m_nCmdCount = 0;
    // Enabled entries are kept in menu order, up to kMapMenuCmdCount of them, as indices into
    // m_vMapMenu.
    for (int i = 0; i < menu.Size() && m_nCmdCount < kMapMenuCmdCount; ++i)
        if (menu[static_cast<size_t>(i)].m_nEnabled) m_nCmd[m_nCmdCount++] = i;
    // With nothing enabled the menu still offers saving, so the list is never empty and Main's
    // clamp always has a row.
    if (m_nCmdCount == 0) {
        m_nCmd[0] = kMapMenuSave;
        m_nCmdCount = 1;
    }
    // The cursors are reset on entry, because Leave leaves them as they are.
    g_CursorStack.Reset();
}

void cMapMenuScene::Draw() {
    FillScreen();
    DrawMenu();
    DrawTotal();
    AnimatePalette();
}

void cMapMenuScene::DrawMenu() {
    // The window is one 16-dot column wider than the longest entry and 16 dots high per entry; a
    // longest entry of 6 characters gives a width of 112.
    int widest = 0;
    for (int i = 0; i < m_nCmdCount; ++i)
        widest = std::max(widest, CountChars(g_SystemData.m_vMapMenu.At(m_nCmd[i]).m_strText.c_str()));
    const MapMenuLayout& l = g_MapMenuLayout;
    DDBltWithFrame(&g_BackBufferSD, l.menuX, l.menuY, 16 * (widest + 1), 16 * m_nCmdCount, &Picture(kSysBmpWindow), 1,
                   240);
    for (int i = 0; i < m_nCmdCount; ++i)
        Font16.Printf(&g_BackBufferSD, l.menuX + 16, l.menuY + 16 * i, "%s",
                      g_SystemData.m_vMapMenu.At(m_nCmd[i]).m_strText.c_str());
}

void cMapMenuScene::DrawTotal() {
    const int total = g_PlayData.m_nBestTotal;
    // The total is shown only when the switch is on and the best total is positive.
    if (!IsSwitchOn(kSysMapMenuTotal) || total <= 0) return;
    const std::string& label = g_SystemData.m_vText.At(4);
    const int width = 16 * (CountChars(label.c_str()) + CountDigits(total));
    const int x = 320 - width / 2;
    Font16.WindowPrintf(&g_BackBufferSD, x, g_MapMenuLayout.totalY, width, 16, "%s%d", label.c_str(), total);
}

void cMapMenuScene::DrawCursor(int x, int y, bool active) {
    DDBlt(&g_BackBufferSD, x, y, 16, 16, &Picture(kSysBmpAccessory), active ? 64 : 80, 0, DDBLT_KEYED);
}

void cMapMenuScene::FadeIn() {
    Draw();
    DrawCursor(g_MapMenuLayout.menuX, g_MapMenuLayout.menuY, true);
    FadeInStep();
}

void cMapMenuScene::Main() {
    cInputState& input = g_InputStates.At(0);
    g_CursorStack.MoveGrid(input, g_MapMenuLayout.menuX, g_MapMenuLayout.menuY, 0, 16, 1, m_nCmdCount);
    PlayCursorSound(input, 2, kSeCursor);
    if (input.m_sButton & kButtonDecide) {
        PlaySystemSe(kSeDecide);
        // The cursor row is clamped into the command list and mapped to its command. The cursor
        // level pushed here is popped by ReturnToMain.
        m_nState = m_nCmd[std::clamp(g_CursorStack.Current().row, 0, m_nCmdCount - 1)] + kStateSaveSlots;
        m_nSubState = 0;
        g_CursorStack.Push(0);
        return;
    }
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        m_nState = kStateBackToMap;
        return;
    }
    Draw();
    const CURSORDATA& c = g_CursorStack.Current();
    DrawCursor(c.x, c.y, true);
}

void cMapMenuScene::DrawSlotList() {
    FillScreen();
    DrawSaveSlots(&g_BackBufferSD, g_MapMenuLayout.slotsX, g_MapMenuLayout.slotsY, g_SaveSlots, m_nSlotTop,
                  m_nSlotRows);
}

// Sub-state 0 prepares once, 1 browses the slots, and 2 asks whether to save. The question's
// cursor level is pushed above the list's, so Below() gives the chosen slot.
void cMapMenuScene::SaveSlots() {
    cInputState& input = g_InputStates.At(0);
    const MapMenuLayout& l = g_MapMenuLayout;
    if (m_nSubState == 0) {
        g_CursorStack.Current() = CURSORDATA();
        g_CursorStack.Current().row = g_PlayData.m_nSlot;
        m_nSubState = 1;
        RefreshSaveSlots(g_SaveSlots);
        m_nSlotRows = std::min(g_SaveSlots.Size(), kSlotRows);
        // The list starts scrolled to the slot last saved to, with the cursor on that slot.
        m_nSlotTop = g_PlayData.m_nSlot;
    }
    if (m_nSubState == 1) {
        g_CursorStack.MoveList(input, 1, m_nSlotTop, l.slotsY, 16, l.slotsX, m_nSlotRows, g_SaveSlots.Size(), 1);
        PlayCursorSound(input, 3, kSeCursor);
        if (input.m_sButton & kButtonDecide) {
            PlaySystemSe(kSeDecide);
            g_CursorStack.Push(0);
            // The question's cursor starts on row 1; only row 0 saves.
            g_CursorStack.Current().row = 1;
            m_nSubState = 2;
            DrawSlotList();
            return;
        } else if (input.m_sButton & kButtonCancel) {
            PlaySystemSe(kSeCancel);
            ReturnToMain();
            return;
        } else {
            DrawSlotList();
            const CURSORDATA& c = g_CursorStack.Current();
            DrawCursor(c.x, c.y, true);
            return;
        }
    }
    // The question: save to the slot chosen below it?
    const int x = CenterTextX(320, 12, 2, 1);
    g_CursorStack.MoveGrid(input, x, l.saveY, 16, 16, 1, 2);
    PlayCursorSound(input, 2, kSeCursor);
    bool done = true;
    if (input.m_sButton & kButtonDecide) {
        if (g_CursorStack.Current().row == 0) {
            const int slot = g_CursorStack.Below().row;
            // The file keeps the slot it was saved to. Only a slot that was
            // written is remembered and sounds saved; a failure has told the
            // user why.
            const int before = g_PlayData.m_nSlot;
            g_PlayData.m_nSlot = slot;
            if (g_PlayData.SaveToSlot(slot)) {
                PlaySystemSe(kSeSaved);
            } else {
                g_PlayData.m_nSlot = before;
                PlaySystemSe(kSeRefused);
            }
        } else {
            PlaySystemSe(kSeDecide);
        }
    } else if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
    } else {
        done = false;
    }
    // Any answer pops the question's level and returns to browsing the list.
    if (done) {
        g_CursorStack.Pop(1);
        m_nSubState = 1;
    }
    DrawSlotList();
    // While the question is open, the list cursor is drawn inactive beneath it.
    if (!done) {
        DrawTextList(x, l.saveY, 12, 2, 1);
        const CURSORDATA& below = g_CursorStack.Below();
        DrawCursor(below.x, below.y, false);
    }
    const CURSORDATA& c = g_CursorStack.Current();
    DrawCursor(c.x, c.y, true);
}

void cMapMenuScene::AutoSave() {
    cInputState& input = g_InputStates.At(0);
    cPlayData& play = g_PlayData;
    if (m_nSubState == 0) {
        g_CursorStack.Current() = CURSORDATA();
        // Row 0 means auto-save on and row 1 off, so the cursor starts on the current setting.
        g_CursorStack.Current().row = play.m_bAutoSave ? 0 : 1;
        // A slot of -1 means nothing has been saved yet, so a notice is shown instead of the
        // question.
        m_nSubState = play.m_nSlot == -1 ? 2 : 1;
        return;
    }
    if (m_nSubState == 2) {
        // No slot saved to yet: a notice that any button closes.
        const int x = CenterTextX(320, 16, 1, 0);
        const int buttons = input.m_sButton & (kButtonDecide | kButtonCancel);
        if (buttons) {
            PlaySystemSe(buttons & kButtonDecide ? kSeDecide : kSeCancel);
            ReturnToMain();
            return;
        }
        FillScreen();
        DrawTextList(x, g_MapMenuLayout.noSlotY, 16, 1, 0);
        return;
    }
    const int x = CenterTextX(320, 14, 2, 1);
    g_CursorStack.MoveGrid(input, x, g_MapMenuLayout.autoSaveY, 16, 16, 1, 2);
    PlayCursorSound(input, 2, kSeCursor);
    const int buttons = input.m_sButton & (kButtonDecide | kButtonCancel);
    if (buttons) {
        if (buttons & kButtonDecide) {
            PlaySystemSe(kSeDecide);
            if (g_CursorStack.Current().row == 0) {
                // Turning auto-save on also saves now to the current slot, if that slot is in
                // range.
                if (play.m_nSlot >= 0 && play.m_nSlot < kSaveSlots) play.SaveToSlot(play.m_nSlot);
                play.m_bAutoSave = 1;
            } else {
                play.m_bAutoSave = 0;
            }
        } else {
            PlaySystemSe(kSeCancel);
        }
        ReturnToMain();
        return;
    }
    DrawQuestion(x, g_MapMenuLayout.autoSaveY, 14);
}

// Closes a question or list and shows the menu again.
void cMapMenuScene::ReturnToMain() {
    // Pops the level Main pushed; a handler with its own level above that one pops it first.
    g_CursorStack.Pop(1);
    m_nSubState = 0;
    m_nState = kStateMain;
    Draw();
}

// A yes/no question of system text `text` alone on the screen.
void cMapMenuScene::DrawQuestion(int x, int y, int text) {
    FillScreen();
    DrawTextList(x, y, text, 2, 1);
    const CURSORDATA& c = g_CursorStack.Current();
    DrawCursor(c.x, c.y, true);
}

void cMapMenuScene::BackToMap() {
    m_nSubState = 0;
    // Chooses the world map as the next scene and switches to Leave.
    g_SceneMgr.m_nNextScene = kSceneWorldMap;
    m_nState = kStateLeave;
    Draw();
}

void cMapMenuScene::ToTitle() {
    cInputState& input = g_InputStates.At(0);
    if (m_nSubState == 0) {
        g_CursorStack.Current() = CURSORDATA();
        g_CursorStack.Current().row = 1;
        m_nSubState = 1;
    }
    const int x = CenterTextX(320, 17, 2, 1);
    g_CursorStack.MoveGrid(input, x, g_MapMenuLayout.titleY, 16, 16, 1, 2);
    PlayCursorSound(input, 2, kSeCursor);
    if (input.m_sButton & kButtonDecide) {
        PlaySystemSe(kSeDecide);
        // Row 0 is the answer that leaves for the title.
        if (g_CursorStack.Current().row == 0) {
            // The title resets the cursors.
            m_nState = kStateLeave;
            g_SceneMgr.m_nNextScene = kSceneTitle;
            FillScreen();
            return;
        }
        ReturnToMain();
        return;
    }
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        ReturnToMain();
        return;
    }
    DrawQuestion(x, g_MapMenuLayout.titleY, 17);
}

void cMapMenuScene::Leave() {
    // The cursors stay: the next scene resets them.
    if (LeaveStep(kSceneMapMenu, true)) m_nState = -1;
}

void RegisterMapMenuScene() {
    // The scene manager creates a fresh scene through this maker for kSceneMapMenu.
    RegisterSceneMaker(kSceneMapMenu, []() -> std::unique_ptr<cScene> { return std::make_unique<cMapMenuScene>(); });
}
