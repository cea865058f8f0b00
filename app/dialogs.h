// The program's three dialogs: the start-up question of the drawing mode
// with its stored answer "user_data\Boot.dat", the name dialog (the
// options' player name or a ranking entry's name, three characters), and
// the host of the file dialogs for stage files and replays.
#pragma once
#include <cstdint>
#include <string>

#include "app/window.h"
#include "core/program_object.h"
#include "core/record.h"

// The start-up choice: drawing mode 1 the textured-quad device, 0 the
// blit display; and whether to ask again at the next start.
class cBootData : public cRecord {
public:
    cBootData();
    void RegisterFields(int version) override;
    // Reads the file; 0 when it is missing, too new, short or holds values
    // other than 0 and 1, and the defaults (1, 0) stand then.
    int Load(const char* path);
    // 1, or 0 with a report line when it cannot be written.
    int Save(const char* path);

    int32_t m_nDrawMode = 1;
    int32_t m_bNoAsk = 0;
};
PROGRAM_OBJECT_DECLARE(g_BootData, cBootData);

// Dialog resources.
enum : int {
    kDlgName = 102,
    kDlgStart = 103,
    kDlgFile = 104,
};
// Item ids of the resources.
enum : int {
    kIdcOk = 1000,
    kIdcCancel = 1001,
    kIdcRadioD3D = 1002,
    kIdcRadioDD = 1003,
    kIdcName = 1003,
    kIdcNoAsk = 1004,
    kIdcNote = 1005,
    kIdcDrawGroup = 1006,
    kIdcNameLabel = 1007,
    kIdcPicture = 1075,
};

class cStartDlg : public cDialog {
public:
    explicit cStartDlg(cWindow* parent);
    void OnInit(uintptr_t wParam, intptr_t lParam) override;
    int OnCommand(uintptr_t wParam, intptr_t lParam) override;
};

class cNameDialog : public cDialog {
public:
    explicit cNameDialog(cWindow* parent);
    void OnInit(uintptr_t wParam, intptr_t lParam) override;
    int OnCommand(uintptr_t wParam, intptr_t lParam) override;
};

// Modes: 0 open a stage file, 1 open a replay, 2 save a replay.
class cFileDialog : public cDialog {
public:
    cFileDialog(cWindow* parent, std::string* path, int mode);
    void OnInit(uintptr_t wParam, intptr_t lParam) override;

    std::string* m_pPath;
    int m_nMode;
};

// The start-up question, when "Direct3D" asks for it: false when the user
// cancelled (the program ends); "Direct3D" then holds the choice.
bool AskDrawingMode();
