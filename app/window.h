// The window and dialog framework: a window object that keeps its geometry
// and places itself, modal dialogs made from the program's dialog
// resources with control wrappers bound to program variables, and the
// standard file dialogs. The layer draws the dialogs in the game window
// (platform/dialog_ui.h); this is what the program's dialogs rely on of
// them: placement, bound values, edit limits, commands and results.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/keyboard_hook.h"
#include "core/program_object.h"
#include "platform/dialog_ui.h"

class cWindow;

// The program's window objects, and the open ones by their handle: the
// dialogs' shared procedure finds its object here.
struct cWindowGroup {
    std::vector<cWindow*> m_vWindow;
    std::map<plat::WindowHandle, cWindow*> m_mEntry;

    void Join(cWindow* window);
    // Also drops its open entries.
    void Leave(cWindow* window);
    cWindow* Find(plat::WindowHandle hwnd) const;
};
PROGRAM_OBJECT_DECLARE(g_WindowGroup, cWindowGroup);

class cWindow {
public:
    cWindow() = default;
    virtual ~cWindow() = default;
    cWindow(const cWindow&) = delete;
    cWindow& operator=(const cWindow&) = delete;

    virtual int OnCommand(uintptr_t wParam, intptr_t lParam);
    // Returns 1 when it handled the message.
    virtual intptr_t PreProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual void OnInit(uintptr_t wParam, intptr_t lParam);

    // Client size, its bounds, whether a title bar frames it.
    void SetGeometry(int clientWidth, int clientHeight, int minWidth, int minHeight, int maxWidth, int maxHeight,
                     int titled);
    // The frame parts and outer size from the client size and the title.
    void UpdateGeometry();
    void MoveTo(int x, int y);
    // Aligned with a window, or centred on it, or at the first position;
    // then kept inside the area.
    void PlaceInitial();

    int OuterWidth() const { return m_nClientWidth + m_nFrameLeft + m_nFrameRight; }
    int OuterHeight() const { return m_nClientHeight + m_nFrameTop + m_nFrameBottom; }

    plat::WindowHandle m_hWnd = plat::kNoWindow;
    cWindowGroup* m_pGroup = nullptr;
    plat::WindowHandle m_hOwner = plat::kNoWindow;
    int m_bModeless = 0;
    int m_nClientWidth = 0, m_nClientHeight = 0;
    int m_nMinWidth = 0, m_nMinHeight = 0, m_nMaxWidth = 0, m_nMaxHeight = 0;
    int m_bTitled = 0;
    int m_nFrameLeft = 0, m_nFrameTop = 0, m_nFrameRight = 0, m_nFrameBottom = 0;
    int m_nX = 0, m_nY = 0;  // outer top-left, last set
    static constexpr int kUnset = -1000;
    int m_nFirstX = kUnset, m_nFirstY = kUnset;
    cWindow* m_pAlignWith = nullptr;  // placed against this window
    cWindow* m_pPlaceParent = nullptr;
    int m_bCentre = 0;
    int m_bInCommand = 0;
    int m_bKeepFocus = 0;
    cHook m_Hook;
    int m_nResult = 0;
};

// Control wrappers: a dialog item bound to a program variable.
enum ControlType : int {
    kCtrlStatic = 0,
    kCtrlEdit = 2,
    kCtrlEditMulti = 3,
    kCtrlCheck = 5,
    kCtrlRadio = 6,
};

class cDialog;

class cControl {
public:
    cControl(cDialog* owner, int id, int type) : m_pOwner(owner), m_nId(id), m_nType(type) {}
    virtual ~cControl() = default;
    cControl(const cControl&) = delete;
    cControl& operator=(const cControl&) = delete;

    virtual void Enable(bool enable);
    // Variable to control, and back.
    virtual void Load() {}
    virtual void Store() {}
    virtual void OnChange() {}
    virtual int OnNotify() { return 0; }
    virtual int OnKillFocus() { return 0; }
    virtual int OnKey(int /*vk*/, intptr_t /*lParam*/, int /*ctrlHeld*/) { return 0; }

    cDialog* m_pOwner;
    int m_nId;
    int m_nType;
};

class cStaticCtrl : public cControl {
public:
    cStaticCtrl(cDialog* owner, int id) : cControl(owner, id, kCtrlStatic) {}
};

// Limits of an edit box; 0 takes the default.
struct EditLimits {
    int total = 0;      // 4096
    int perLine = 0;    // 1024
    int lines = 0;      // 32
    int inChars = 0;    // count characters, not bytes
};

class cEditCtrl : public cControl {
public:
    cEditCtrl(cDialog* owner, int id, std::string* value, const EditLimits& limits);
    void Load() override;
    void Store() override;
    // Keeps the text within the limits: a line too long breaks, and a text
    // of too many lines takes back the change (the first fill is cut).
    void OnChange() override;

    std::string* m_pValue;
    int m_nTotal, m_nPerLine, m_nLines, m_bInChars;
    std::string m_strPrev;
    int m_nPrevFrom = 0, m_nPrevTo = 0;
    bool m_bFirstFill = false;
    bool m_bInChange = false;

private:
    // The read-back limit in bytes, as the item is asked for it.
    int ReadLimit() const { return m_bInChars ? m_nTotal * 2 - 1 : m_nTotal; }
};

class cCheckCtrl : public cControl {
public:
    cCheckCtrl(cDialog* owner, int id, int* value) : cControl(owner, id, kCtrlCheck), m_pValue(value) {}
    void Load() override;
    void Store() override;
    int* m_pValue;
};

class cRadioCtrl : public cControl {
public:
    cRadioCtrl(cDialog* owner, int id, int* value, int chosen)
        : cControl(owner, id, kCtrlRadio), m_pValue(value), m_nChosen(chosen) {}
    void Load() override;
    void Store() override;
    int* m_pValue;
    int m_nChosen;
};

// What a dialog binds before it runs; the wrappers are made from these.
struct ControlDesc {
    int type = kCtrlStatic;
    int id = 0;
    int* pInt = nullptr;
    int value = 0;
    std::string* pString = nullptr;
    EditLimits limits;
};

class cDialog : public cWindow {
public:
    // The dialog resource by id; `parent` owns it; it belongs to `group`
    // while it exists.
    cDialog(int resourceId, cWindow* parent, int modal, cWindowGroup* group);
    ~cDialog() override;

    // Runs the dialog; 0 at once when it is already running.
    int DoModal(int groupFlags);
    void End(int result);
    // The framework's start: placement, the keyboard hook.
    void OnInitDialog();
    // The pre-processing of every message; WndProc wraps it.
    intptr_t DlgProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
    int OnCommand(uintptr_t wParam, intptr_t lParam) override;
    virtual intptr_t WndProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The wrappers of the descriptors; a bound value into each.
    void CreateControls();
    void LoadControls();
    void StoreControls();
    cControl* FindControl(int id);

    int m_nResourceId;
    cWindow* m_pParent;
    int m_bModal;
    int m_nGroupFlags = 0;
    int m_bLoading = 0;
    std::vector<ControlDesc> m_vDesc;
    std::vector<std::unique_ptr<cControl>> m_vControl;

private:
    static intptr_t StaticProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
};

// The program's dialog resources.
const plat::DialogTemplate* FindDialogResource(int id);

// The standard dialogs; the chosen path (relative to the game folder) into
// the buffer. 1 when a file was chosen. `kind` names the dialog in scripts.
int OpenFileDialog(plat::WindowHandle owner, char* buffer, size_t size, const char* folder, const char* title,
                   const char* filterText, const char* patterns, const char* defaultExt, const char* kind, int english);
int SaveFileDialog(plat::WindowHandle owner, char* buffer, size_t size, const char* folder, const char* title,
                   const char* filterText, const char* patterns, const char* defaultExt, int keepBuffer,
                   const char* kind, int english);
