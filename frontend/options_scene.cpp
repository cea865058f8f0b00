/*
 * Runs the options screen as a scene whose three states, fade in, main and leave, are called
 * through m_apState. Enter creates two system pictures, builds the row list from the enabled
 * entries of the options menu and draws the whole screen once into a menu surface; Draw then only
 * copies that surface to the back buffer, and it is redrawn after each change or when lost. Main
 * switches between choosing a row and editing a number, which pushes a second cursor and pops it
 * when done. Leaving saves the options at once and applies the music switch only after the fade.
 */
#include "frontend/options_scene.h"

#include <iterator>
#include <memory>

#include "app/input_state.h"
#include "app/requests.h"
#include "audio/bgm_player.h"
#include "audio/sound_slots.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/title_scene.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/system_data.h"
#include "project/system_ini.h"

const OptionLayout g_OptionLayout;

namespace {

constexpr int kSeCursor = 0;
constexpr int kSeDecide = 1;
constexpr int kSeCancel = 2;
constexpr int kMusicSlot = 3;
// The system pictures this scene creates in Enter and releases in its destructor.
constexpr int kOptionPictures[] = {kSysBmpAccessory, kSysBmpWindow};

DDSURFACEDATA& Picture(int row) { return g_SysBmp[row]; }

// Row 2 stands at 96 + 16 * 2 = 128.
int RowY(int row) { return g_OptionLayout.itemY + g_OptionLayout.rowStep * row; }

void SetVolumeOfEverySound(int step) {
    // A step outside the table uses its first entry; every buffer of every sound slot gets the
    // volume.
    const int volume = g_SeVolumeTable[step >= 0 && step < kSeVolumeSteps ? step : 0];
    for (DSSOUNDDATA& slot : g_SoundSlots)
        for (int b = 0; b < slot.nCount; ++b) DS_SetVolume(&slot, b, volume, 0);
}

}  // namespace

cOptionScene::cOptionScene() {
    // The order must match kStateFadeIn, kStateMain and kStateLeave.
    m_apState = {[this] { FadeIn(); }, [this] { Main(); }, [this] { Leave(); }};
    m_nState = -1;
}

cOptionScene::~cOptionScene() {
    for (int row : kOptionPictures) DDReleaseSurface(&Picture(row));
    ReleaseMenuSurfaces();
}

void cOptionScene::Enter() {
    g_SceneMgr.RequestSceneBgm(kMusicSlot);
    // Without its pictures the program is asked to close.
    if (!DDCreateGameSurfaces(g_SysBmp, kOptionPictures, static_cast<int>(std::size(kOptionPictures))))
        PostFatalClose();
    g_CursorStack.Reset();
    m_vItem.clear();
    const cVector<cCmd>& menu = g_SystemData.m_vOptionMenu;
    for (size_t i = 0; i < menu.size(); ++i)
        if (menu[i].m_nEnabled) m_vItem.push_back(static_cast<int>(i));
    // With no enabled entry a single Tone row is kept, so the cursor always has a row.
    if (m_vItem.empty()) m_vItem.push_back(kOptionTone);
    m_nItemCount = static_cast<int>(m_vItem.size());
    CreateSurface();
    // kSubStart makes the first Main call reset the cursor.
    m_nSubState = kSubStart;
}

void cOptionScene::CreateSurface() {
    DDSURFACEDATA* surface = MakeMenuSurface(640, 480);
    if (!surface) {
        // Without a surface Draw returns at once, so the screen shows nothing of this scene.
        PostMainWindowClose();
        return;
    }
    DrawItems(surface);
}

void cOptionScene::DrawItems(DDSURFACEDATA* surface) {
    Font32.DrawWindow(surface, 1, 1, 638, 478);
    const std::string& heading = g_SystemData.m_vTitleMenu.At(kTitleOptions).m_strText;
    // 320 minus 16 per character: a heading of 4 characters starts at 256.
    Font32.Printf(surface, 320 - 16 * CountChars(heading.c_str()), 32, "%s", heading.c_str());
    for (int row = 0; row < m_nItemCount; ++row) {
        const int item = m_vItem[static_cast<size_t>(row)];
        const int y = RowY(row);
        Font16.Printf(surface, g_OptionLayout.itemX, y, "%s", g_SystemData.m_vOptionMenu.At(item).m_strText.c_str());
        const int x = g_OptionLayout.valueX;
        switch (item) {
        case kOptionTone: Font16.Printf(surface, x, y, "%d", g_Option.m_nTone); break;
        case kOptionMusic: Font16.Printf(surface, x, y, "%s", g_Option.m_nMusic ? "ON" : "OFF"); break;
        case kOptionVolume: Font16.Printf(surface, x, y, "%d", g_Option.m_nVolume); break;
        case kOptionRankEntry:
            // The rank entry value picks one of the project's mode names, read through At.
            Font16.Printf(surface, x, y, "%s", g_SystemData.m_vRankEntryMode.At(g_Option.m_nRankEntry).c_str());
            break;
        case kOptionName: {
            // A name is letters, never the icons they stand for elsewhere.
            const int icons = Font16.m_bIcon;
            Font16.m_bIcon = 0;
            Font16.Printf(surface, x, y, "%s", g_Option.m_strName.c_str());
            Font16.m_bIcon = icons;
            break;
        }
        default: break;
        }
    }
}

void cOptionScene::Draw() {
    if (g_MenuSurfaces.empty()) return;
    DDSURFACEDATA& surface = g_MenuSurfaces.front();
    // A surface made again after the display lost it comes back blank.
    if (surface.bLost) {
        DrawItems(&surface);
        surface.bLost = 0;
    }
    // The opaque copy covers the whole back buffer, so nothing from the previous frame shows
    // through.
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &surface, 0, 0, DDBLT_OPAQUE);
    AnimatePalette();
}

void cOptionScene::DrawCursor(int x, int y, bool active) {
    // The two cursor images sit side by side on the accessory picture: 64 for the active one, 80
    // for the dimmed one.
    DDBlt(&g_BackBufferSD, x, y, 16, 16, &Picture(kSysBmpAccessory), active ? 64 : 80, 0, DDBLT_KEYED);
}

void cOptionScene::FadeIn() {
    // The palette of an 8-bit display fades whatever the surfaces hold.
    if (g_nBpp == 8 && !g_MenuSurfaces.empty()) DrawItems(&g_MenuSurfaces.front());
    Draw();
    FadeInStep();
}

void cOptionScene::Main() {
    if (m_nSubState == kSubStart) {
        // The cursor starts on the first row each time the screen starts choosing.
        g_CursorStack.Current() = CURSORDATA();
        m_nSubState = kSubChoose;
    }
    if (m_nSubState == kSubChoose)
        Choose();
    else
        Edit();
}

void cOptionScene::Choose() {
    cInputState& input = g_InputStates.At(0);
    // One column with one row per item, rowStep apart, wrapping from last to first.
    g_CursorStack.MoveGrid(input, g_OptionLayout.cursorX, g_OptionLayout.itemY, 0, g_OptionLayout.rowStep, 1,
                           m_nItemCount);
    PlayCursorSound(input, 2, kSeCursor);
    // Cancel is checked before decide, so pressing both leaves the screen.
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        StartLeaving();
        return;
    }
    if (!(input.m_sButton & kButtonDecide)) {
        Draw();
        const CURSORDATA& c = g_CursorStack.Current();
        DrawCursor(c.x, c.y, true);
        return;
    }
    PlaySystemSe(kSeDecide);
    const int row = g_CursorStack.Current().row;
    // A row outside the list gives -1, which the switch ignores.
    m_nEditItem = row >= 0 && row < m_nItemCount ? m_vItem[static_cast<size_t>(row)] : -1;
    // Both tables are indexed by item number and only items 0 to 3 reach them, which the switch
    // guards.
    int32_t* values[] = {&g_Option.m_nTone, &g_Option.m_nMusic, &g_Option.m_nVolume, &g_Option.m_nRankEntry};
    const int maxima[] = {kOptionToneMax, kOptionMusicMax, kOptionVolumeMax, kOptionRankEntryMax};
    switch (m_nEditItem) {
    case kOptionTone:
    case kOptionMusic:
    case kOptionVolume:
    case kOptionRankEntry:
        m_pValue = values[m_nEditItem];
        m_nMin = 0;
        m_nMax = maxima[m_nEditItem];
        m_nOldValue = *m_pValue;
        // A fresh cursor goes on top while the row cursor stays below, where Edit reads it through
        // Below.
        g_CursorStack.Push(0);
        m_nSubState = kSubEdit;
        break;
    case kOptionName: {
        // The name dialog of the window's thread edits the options' name.
        g_bNameEntryDone = 0;
        plat::SendWindowMessage(g_hMainWnd, WM_REQ_NAME, 0, 0);
        // The game thread polls every millisecond until the window's thread reports the dialog
        // closed or a stop is requested.
        while (!g_bNameEntryDone && !plat::StopRequested()) {
            plat::FreezePoint();
            plat::SleepMs(1);
        }
        // Redrawn so the new name shows on the screen.
        if (!g_MenuSurfaces.empty()) DrawItems(&g_MenuSurfaces.front());
        Draw();
        const CURSORDATA& c = g_CursorStack.Current();
        DrawCursor(c.x, c.y, true);
        break;
    }
    case kOptionBack: StartLeaving(); break;
    default: break;
    }
}

void cOptionScene::ApplyValue() {
    // Only tone and volume act at once; the music switch and rank entry are just stored here.
    if (m_nEditItem == kOptionTone) LoadHbtPalette(*m_pValue);
    if (m_nEditItem == kOptionVolume) SetVolumeOfEverySound(*m_pValue);
}

void cOptionScene::Edit() {
    cInputState& input = g_InputStates.At(0);
    // Values wrap: up from the maximum gives 0 and down from 0 gives the maximum, so music with a
    // maximum of 1 toggles.
    auto change = [this](int step) {
        int32_t v = *m_pValue + step;
        if (v < m_nMin) v = m_nMax;
        if (v > m_nMax) v = m_nMin;
        *m_pValue = v;
        ApplyValue();
        if (!g_MenuSurfaces.empty()) DrawItems(&g_MenuSurfaces.front());
    };
    // Up and down held together change the value twice, ending where it was.
    if (input.m_sDir & kDirUp) change(1);
    if (input.m_sDir & kDirDown) change(-1);
    PlayCursorSound(input, 2, kSeCursor);
    if (input.m_sButton & kButtonDecide) {
        PlaySystemSe(kSeDecide);
        // Pop(1) keeps the row cursor as it was, so choosing resumes on the edited row.
        g_CursorStack.Pop(1);
        m_nSubState = kSubChoose;
        return;
    }
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        *m_pValue = m_nOldValue;
        ApplyValue();
        g_CursorStack.Pop(1);
        m_nSubState = kSubChoose;
        if (!g_MenuSurfaces.empty()) DrawItems(&g_MenuSurfaces.front());
        return;
    }
    Draw();
    // The row cursor is drawn dimmed on its row, the active one on the value beside it.
    const CURSORDATA& row = g_CursorStack.Below();
    DrawCursor(row.x, row.y, false);
    DrawCursor(g_OptionLayout.valueCursorX, row.y, true);
}

void cOptionScene::StartLeaving() {
    g_SceneMgr.m_nNextScene = kSceneTitle;
    m_nSubState = kSubStart;
    m_nState = kStateLeave;
    // Saved at the press that leaves, once: a close during the fade, or on
    // the title that follows (which quits without asking), comes after the
    // person's leave and finds the options kept.
    SaveUserFile(g_Option, g_PathTable[kPathOption]);
}

void cOptionScene::Leave() {
    // The music switch is applied only once LeaveStep returns true.
    if (!LeaveStep(kSceneOptions)) return;
    ApplyBgmSetting();
}

void cOptionScene::ApplyBgmSetting() {
    const bool on = g_Option.m_nMusic != 0;
    // Nothing changes when the player's state already matches the switch.
    if (g_BgmPlayer.Initialised() == on) return;
    g_BgmPlayer.Release();
    if (on) g_BgmPlayer.Init(1, g_OggTracks, g_MidiTracks, kBgmSlotCount, g_SystemIni.Midi_DirectMusic);
    // The next scene's music is asked for again.
    g_SceneMgr.m_nBgmId = 0;
}

void RegisterOptionScene() {
    RegisterSceneMaker(kSceneOptions, []() -> std::unique_ptr<cScene> { return std::make_unique<cOptionScene>(); });
}
