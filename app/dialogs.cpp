/*
 * Holds the three dialog resources and the lookup that hands them out by id, the stored start-up
 * choice, and the dialogs built on them. AskDrawingMode loads g_BootData and, unless its no-ask
 * flag is set, shows cStartDlg, whose radios and check are bound to g_BootData's fields. OK copies
 * the controls back and saves the file, and the choice then becomes g_SystemIni.Direct3D.
 * cNameDialog binds its edit box to a name string picked when it is built. cFileDialog opens the
 * platform open or save dialog from its own init, writes the result to the caller's string and
 * ends at once.
 */
#include "app/dialogs.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/requests.h"
#include "core/message_box.h"
#include "core/record_file.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/scene_mgr.h"
#include "frontend/title_scene.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "stage/game_scene.h"

PROGRAM_OBJECT_DEFINE(g_BootData, cBootData);

namespace {

using plat::DialogItem;
using plat::ItemKind;

// The dialog resources: sizes in dialog units, texts as stored.
const plat::DialogTemplate kNameDialog{
    "name",
    "",
    110,
    65,
    {
        DialogItem{kIdcPicture, ItemKind::Picture, 0, 0, 0, 0, "", false, ""},
        DialogItem{kIdcNameLabel, ItemKind::Label, 8, 6, 94, 10, "登録名(3文字まで)", false, ""},
        DialogItem{kIdcName, ItemKind::Edit, 8, 19, 94, 14, "", false, ""},
        DialogItem{kIdcOk, ItemKind::DefaultButton, 30, 41, 50, 15, "OK", false, "ok"},
    },
    "",
};

const plat::DialogTemplate kStartDialog{
    "startup",
    "",
    222,
    171,
    {
        DialogItem{kIdcPicture, ItemKind::Picture, 0, 0, 0, 0, "", false, ""},
        DialogItem{kIdcDrawGroup, ItemKind::GroupBox, 10, 8, 202, 52, "描画モード", false, ""},
        DialogItem{kIdcRadioD3D, ItemKind::Radio, 24, 22, 150, 12, "Direct3D", true, "direct3d"},
        DialogItem{kIdcRadioDD, ItemKind::Radio, 24, 38, 150, 12, "DirectDraw", false, "directdraw"},
        DialogItem{kIdcNote, ItemKind::Label, 10, 72, 202, 22,
                   "詳細な設定は環境設定ファイル「System.ini」で行って下さい。", false, ""},
        DialogItem{kIdcNoAsk, ItemKind::Check, 10, 104, 202, 12, "次回からこのダイアログを表示しない", false,
                   "noask"},
        DialogItem{kIdcOk, ItemKind::DefaultButton, 36, 140, 66, 18, "ゲーム開始", false, "start"},
        DialogItem{kIdcCancel, ItemKind::Button, 120, 140, 66, 18, "ゲーム中止", false, "cancel"},
    },
    "",
};

// Only a picture item: the host shows nothing itself, and the platform file dialog it opens in
// OnInit does the work.
const plat::DialogTemplate kFileHostDialog{
    "file",
    "ファイルの選択",
    53,
    35,
    {DialogItem{kIdcPicture, ItemKind::Picture, 0, 0, 0, 0, "", false, ""}},
    "close",
};

// Where the dialogs go: the game picture's corner is the main window's
// stored place, so the places the dialogs are given relative to it fall
// inside the picture.
constexpr int kStartOffsetX = 320 - 187, kStartOffsetY = 240 - 136;
constexpr int kNameX = 240, kNameY = 220;

}  // namespace

// Maps a resource id to its template, e.g. kDlgStart (103) to kStartDialog; any other id gives
// null.
const plat::DialogTemplate* FindDialogResource(int id) {
    switch (id) {
    case kDlgName: return &kNameDialog;
    case kDlgStart: return &kStartDialog;
    case kDlgFile: return &kFileHostDialog;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Boot.dat

cBootData::cBootData() { RegisterFields(g_DataVersion); }

// The version argument is ignored, so every version reads the same two ints in this order: draw
// mode, then no-ask. ClearFields first makes each call start from an empty field list.
void cBootData::RegisterFields(int) {
    ClearFields();
    AddInt(&m_nDrawMode);
    AddInt(&m_bNoAsk);
}

int cBootData::Load(const char* path) {
    // A file that is short, broken or holds what no choice is counts as
    // missing: the question is asked again.
    cBootData read;
    // Reading into a temporary keeps this object's values untouched until both fields pass the
    // 0-or-1 check.
    const bool loaded = read.LoadFile(path, cRecord::Owner::User);
    // E.g. a complete file holding draw mode 2 loads but fails here: it is named unused, the
    // defaults are set and 0 is returned.
    if (!loaded || (read.m_nDrawMode != 0 && read.m_nDrawMode != 1) || (read.m_bNoAsk != 0 && read.m_bNoAsk != 1)) {
        const char* instead = "the start-up question is asked; the file is left as it is until its answer is saved";
        if (!loaded)
            ReportUserFileUnused(path, instead);
        else
            NameUserFileUnused(path, "it holds no start-up choice", instead);
        // Draw mode 1 with no-ask 0 means the dialog is shown and Direct3D is preselected.
        m_nDrawMode = 1;
        m_bNoAsk = 0;
        return 0;
    }
    m_nDrawMode = read.m_nDrawMode;
    m_bNoAsk = read.m_bNoAsk;
    return 1;
}

int cBootData::Save(const char* path) {
    if (SaveFile(path)) return 1;
    WriteReport("%s: the start-up choice could not be saved", path);
    return 0;
}

// ---------------------------------------------------------------------------
// The start-up dialog

cStartDlg::cStartDlg(cWindow* parent) : cDialog(kDlgStart, parent, 1, &g_WindowGroup) {
    m_bTitled = 1;  // it takes the game's title
    m_nFirstX = kStartOffsetX;
    m_nFirstY = kStartOffsetY;
    // Both radios write the same m_nDrawMode, the Direct3D one storing 1 and the DirectDraw one 0,
    // so at most one of them matches the loaded value.
    m_vDesc = {
        ControlDesc{kCtrlRadio, kIdcRadioD3D, &g_BootData.m_nDrawMode, 1, nullptr, {}},
        ControlDesc{kCtrlRadio, kIdcRadioDD, &g_BootData.m_nDrawMode, 0, nullptr, {}},
        ControlDesc{kCtrlCheck, kIdcNoAsk, &g_BootData.m_bNoAsk, 0, nullptr, {}},
        ControlDesc{kCtrlStatic, kIdcNote, nullptr, 0, nullptr, {}},
    };
}

void cStartDlg::OnInit(uintptr_t, intptr_t) {
    OnInitDialog();
    plat::SetDialogTitle(m_hWnd, g_SystemData.m_strTitle);
    CreateControls();
    // Controls are filled from g_BootData before the English texts replace the labels; the
    // relabelling does not touch the bound values.
    LoadControls();
    if (g_SystemIni.English) {
        SetDlgItemString(m_hWnd, kIdcDrawGroup, "Drawing mode");
        SetDlgItemString(m_hWnd, kIdcOk, "Start");
        SetDlgItemString(m_hWnd, kIdcCancel, "Cancel");
        const std::pair<int, const char*> wrapped[] = {
            {kIdcNote, "Configure the detail settings at \"System.ini\"."},
            {kIdcNoAsk, "Do not ask this dialog again"},
        };
        for (const auto& [id, text] : wrapped) {
            // A missing control is reported and a close is posted to the main window, but the loop
            // goes on to relabel the rest.
            if (!FindControl(id)) {
                DebugErrorPrintf("コントロールID 【%u】 が見つかりません！", static_cast<unsigned>(id));
                PostMainWindowClose();
                continue;
            }
            SetDlgItemString(m_hWnd, id, text);
        }
    }
    m_bKeepFocus = 1;
    plat::PointAtDialogItem(m_hWnd, kIdcOk);
}

int cStartDlg::OnCommand(uintptr_t wParam, intptr_t lParam) {
    // The low 16 bits of wParam carry the control id.
    switch (wParam & 0xFFFF) {
    case kIdcOk:
        // Only OK stores the controls and saves Boot.dat. Cancel ends with 0 and leaves g_BootData
        // as it was loaded.
        StoreControls();
        g_BootData.Save(g_PathTable[kPathBoot]);
        End(1);
        return 1;
    case kIdcCancel: End(0); return 1;
    default: return cDialog::OnCommand(wParam, lParam);
    }
}

bool AskDrawingMode() {
    g_nDrawModeFrom = kDrawModeBySettings;
    // A Direct3D setting below 2 is used as it stands, and Boot.dat is never read.
    if (g_SystemIni.Direct3D < 2) return true;
    g_BootData.Load(g_PathTable[kPathBoot]);
    g_nDrawModeFrom = kDrawModeStored;
    if (!g_BootData.m_bNoAsk) {
        cStartDlg dialog(&g_MainWnd);
        // A cancelled dialog returns false before Direct3D is changed.
        if (dialog.DoModal(0) != 1) return false;
        g_nDrawModeFrom = kDrawModeAsked;
    }
    // E.g. Direct3D 2 with no Boot.dat: the defaults force the dialog; choosing DirectDraw and OK
    // sets Direct3D to 0, and the source becomes kDrawModeAsked.
    g_SystemIni.Direct3D = g_BootData.m_nDrawMode == 1 ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------------------
// The name dialog

cNameDialog::cNameDialog(cWindow* parent) : cDialog(kDlgName, parent, 1, &g_WindowGroup) {
    m_nFirstX = kNameX;
    m_nFirstY = kNameY;
    // Three characters on one line, a double-byte character counting once.
    const EditLimits limits{4, 3, 1, 1};
    std::string* name = nullptr;
    // The options command on the title scene edits the option name; otherwise the running game
    // scene's ranking name is edited. With neither, no edit is described, and OK stores nothing.
    if (g_SceneMgr.m_nTitleCmd == kTitleOptions)
        name = &g_Option.m_strName;
    else if (g_pGameScene)
        name = &g_pGameScene->m_strRankName;
    if (name) m_vDesc.push_back(ControlDesc{kCtrlEdit, kIdcName, nullptr, 0, name, limits});
}

void cNameDialog::OnInit(uintptr_t, intptr_t) {
    OnInitDialog();
    CreateControls();
    LoadControls();
    plat::SetDialogFocus(m_hWnd, kIdcName);
    // Selecting from 0 to the int maximum covers any length of text, so typing replaces the whole
    // name.
    plat::SetEditSelection(m_hWnd, kIdcName, 0, 2147483647);
    if (g_SystemIni.English) SetDlgItemString(m_hWnd, kIdcNameLabel, "     Name");
    m_bKeepFocus = 1;
    plat::PointAtDialogItem(m_hWnd, kIdcOk);
}

// Same as the start dialog's handler but with no file save: StoreControls writes straight into the
// bound name string.
int cNameDialog::OnCommand(uintptr_t wParam, intptr_t lParam) {
    switch (wParam & 0xFFFF) {
    case kIdcOk:
        StoreControls();
        End(1);
        return 1;
    case kIdcCancel: End(0); return 1;
    default: return cDialog::OnCommand(wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// The file dialogs' host

cFileDialog::cFileDialog(cWindow* parent, std::string* path, int mode)
    : cDialog(kDlgFile, parent, 1, &g_WindowGroup), m_pPath(path), m_nMode(mode) {
    m_bTitled = 1;
}

void cFileDialog::OnInit(uintptr_t, intptr_t) {
    OnInitDialog();
    LoadControls();
    const int en = g_SystemIni.English;
    char buffer[kMaxPath] = {};
    int chosen = 0;
    // Modes 0 and 1 open existing files with fixed filters; any other mode saves.
    switch (m_nMode) {
    case 0:
        chosen = OpenFileDialog(m_hWnd, buffer, sizeof buffer, "data\\stg4\\",
                                en ? "load stage file" : "ステージファイルの読み込み",
                                "StageFile ( *.stg4_*;*.rpl4_* )", "*.stg4_*;*.rpl4_*", "stg4_*;rpl4_*", "open_stage", en);
        break;
    case 1:
        chosen = OpenFileDialog(m_hWnd, buffer, sizeof buffer, "user_data\\rpl4",
                                en ? "load replay file" : "リプレイファイルの読み込み", "ReplayFile ( *.rpl4_* )",
                                "*.rpl4_*", "rpl4_*", "open_replay", en);
        break;
    default: {
        char ext[32];
        // E.g. if g_DataVersion were 5, the extension would be "rpl4_5", the filter "ReplayFile (
        // *.rpl4_5 )" and the pattern "*.rpl4_5".
        std::snprintf(ext, sizeof ext, "rpl4_%d", g_DataVersion);
        char filter[64];
        std::snprintf(filter, sizeof filter, "ReplayFile ( *.%s )", ext);
        char pattern[40];
        std::snprintf(pattern, sizeof pattern, "*.%s", ext);
        // The save dialog starts with the caller's current path; snprintf cuts it to kMaxPath - 1
        // characters.
        std::snprintf(buffer, sizeof buffer, "%s", m_pPath ? m_pPath->c_str() : "");
        chosen = SaveFileDialog(m_hWnd, buffer, sizeof buffer, "user_data\\rpl4\\",
                                en ? "save replay file" : "リプレイファイルの保存", filter, pattern, ext, 1,
                                "save_replay", en);
        break;
    }
    }
    // The caller's string receives the buffer in every mode, but only a nonzero result from the
    // file dialog ends this host with 1.
    if (m_pPath) *m_pPath = buffer;
    End(chosen ? 1 : 0);
}
