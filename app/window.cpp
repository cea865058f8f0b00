/*
 * The window framework. A cWindow keeps its client size, frame parts and outer top-left, and
 * places itself against another window or a first position, held inside the dialog area. A cDialog
 * runs a dialog resource modally through one static procedure: the first message binds the new
 * handle to the object through g_pCreating and the group's entry map, and later messages pass
 * through WndProc, DlgProc and PreProc. Wrappers made from the ControlDesc list copy bound
 * variables into items (LoadControls) and back (StoreControls), and edit wrappers refit their text
 * on each update notification. The file-dialog wrappers fill a request, run the platform dialog
 * and copy the chosen path into the caller's buffer.
 */
#include "app/window.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/message_box.h"
#include "core/text.h"
#include "platform/dialog_ui.h"
#include "platform/shell.h"

namespace {

// The dialog being made, whose window does not exist yet when its first
// message comes.
cDialog* g_pCreating = nullptr;

// A command's wParam holds the control id in its low 16 bits and the notification code in its high
// 16 bits, as OnCommand splits it.
uint16_t LowWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t HighWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

// The byte length of the first `chars` characters of a line.
size_t BytesOfChars(const std::string& line, int chars) {
    // Each step moves 2 bytes on a double-byte lead with a second byte left, else 1, and stops at
    // the line's end. For example, "a" followed by one double-byte character and "b", with chars =
    // 2, gives 3.
    size_t i = 0;
    for (int n = 0; n < chars && i < line.size(); ++n) i += i + 1 < line.size() && IsSjisDoubleByte(line.c_str() + i) ? 2 : 1;
    return i;
}

// Only "\r\n" separates. A trailing break gives a final empty line, and an empty text gives one
// empty line, so JoinLines(SplitLines(t)) equals t.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("\r\n", from);
        if (at == std::string::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows

int cWindow::OnCommand(uintptr_t, intptr_t) { return 0; }
void cWindow::OnInit(uintptr_t, intptr_t) {}

intptr_t cWindow::PreProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Taken from every message, so the handle is known before any handler below runs.
    m_hWnd = hwnd;
    switch (message) {
    case plat::kWmCommand: {
        // A command that comes while one is being handled is refused.
        if (m_bInCommand) return 0;
        m_bInCommand = 1;
        OnCommand(wParam, lParam);
        m_bInCommand = 0;
        return 1;
    }
    // Cleared so MoveTo and End stop calling into a window that is gone.
    case plat::kWmDestroy: m_hWnd = plat::kNoWindow; return 1;
    default: return 0;
    }
}

void cWindow::SetGeometry(int clientWidth, int clientHeight, int minWidth, int minHeight, int maxWidth, int maxHeight,
                          int titled) {
    m_nClientWidth = clientWidth;
    m_nClientHeight = clientHeight;
    m_nMinWidth = minWidth;
    m_nMinHeight = minHeight;
    m_nMaxWidth = maxWidth;
    m_nMaxHeight = maxHeight;
    m_bTitled = titled;
    UpdateGeometry();
}

// The frame is measured around a zero-sized client: the client offset gives left and top, and the
// outer size less them gives right and bottom. OuterWidth and OuterHeight then add the whole frame
// to the client. It has to run again whenever m_bTitled changes, as SetGeometry does.
void cWindow::UpdateGeometry() {
    int ox = 0, oy = 0, w = 0, h = 0;
    plat::DialogClientOffset(m_bTitled != 0, &ox, &oy);
    plat::DialogOuterSize(0, 0, m_bTitled != 0, &w, &h);
    m_nFrameLeft = ox;
    m_nFrameTop = oy;
    m_nFrameRight = w - ox;
    m_nFrameBottom = h - oy;
}

void cWindow::MoveTo(int x, int y) {
    // Stored even with no window yet, so a later PlaceInitial starts from it.
    m_nX = x;
    m_nY = y;
    if (m_hWnd != plat::kNoWindow) plat::MoveDialog(m_hWnd, x, y);
}

void cWindow::PlaceInitial() {
    int x = m_nX, y = m_nY;
    // m_pAlignWith wins over m_pPlaceParent. Without m_bCentre the other window's top-left is
    // copied.
    cWindow* other = m_pAlignWith ? m_pAlignWith : m_pPlaceParent;
    if (other) {
        x = other->m_nX;
        y = other->m_nY;
        if (m_bCentre) {
            // Client centred on client. Example: other at x 100, frame left 4, client 640; this
            // client 320, frame left 4 gives x = 100 + 4 + 160 - 4 = 260.
            x = other->m_nX + other->m_nFrameLeft + (other->m_nClientWidth - m_nClientWidth) / 2 - m_nFrameLeft;
            y = other->m_nY + other->m_nFrameTop + (other->m_nClientHeight - m_nClientHeight) / 2 - m_nFrameTop;
        }
    } else if (m_nFirstX != kUnset) {
        x = m_nFirstX;
        y = m_nFirstY;
    }
    // Kept inside the area: pulled back to end at its far edges.
    const int right = plat::kDialogAreaWidth, bottom = plat::kDialogAreaHeight;
    // The right-edge pull comes after the left one, so a window wider than the area ends with a
    // negative x.
    if (x < 0) x = 0;
    if (x + OuterWidth() >= right) x = right - OuterWidth();
    if (y < 0) y = 0;
    if (y + OuterHeight() >= bottom) y = bottom - OuterHeight();
    MoveTo(x, y);
}

// ---------------------------------------------------------------------------
// Control wrappers

void cControl::Enable(bool enable) { plat::EnableDialogItem(m_pOwner->m_hWnd, m_nId, enable); }

// A limit of zero or less takes its default of 4096, 1024 or 32.
cEditCtrl::cEditCtrl(cDialog* owner, int id, std::string* value, const EditLimits& limits)
    : cControl(owner, id, kCtrlEdit),
      m_pValue(value),
      m_nTotal(limits.total > 0 ? limits.total : 4096),
      m_nPerLine(limits.perLine > 0 ? limits.perLine : 1024),
      m_nLines(limits.lines > 0 ? limits.lines : 32),
      m_bInChars(limits.inChars) {}

void cEditCtrl::Load() {
    // An unbound edit shows an empty text.
    SetDlgItemString(m_pOwner->m_hWnd, m_nId, m_pValue ? *m_pValue : std::string());
    // With m_bFirstFill set, OnChange cuts an over-long stored text to m_nLines instead of
    // refusing it, and leaves the selection alone.
    m_strPrev.clear();
    m_bFirstFill = true;
    OnChange();
    m_bFirstFill = false;
}

void cEditCtrl::Store() {
    // Reads back at most ReadLimit bytes. Unlike the check and radio wrappers it does not look at
    // m_bLoading.
    if (m_pValue) GetDlgItemString(m_pOwner->m_hWnd, m_nId, *m_pValue, ReadLimit());
}

void cEditCtrl::OnChange() {
    // Setting the item's text raises another update notification, which would come back here while
    // the text is being refitted.
    if (m_bInChange) return;
    m_bInChange = true;
    const plat::WindowHandle dialog = m_pOwner->m_hWnd;
    std::string text;
    GetDlgItemString(dialog, m_nId, text, ReadLimit());
    int from = 0, to = 0;
    plat::GetEditSelection(dialog, m_nId, &from, &to);
    auto length = [this](const std::string& line) {
        return m_bInChars ? CountChars(line.c_str(), line.size()) : static_cast<int>(line.size());
    };
    // Too long a line breaks where it reaches the limit, never inside a
    // character, and what is cut off runs on into the next line.
    std::vector<std::string> lines = SplitLines(text);
    // The byte offset of line i in the refitted text, counting 2 for each break.
    size_t lineStart = 0;
    // Only the first m_nLines lines are checked. Text pushed into the next line is checked again
    // on the next pass, so one very long line can break several times.
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(m_nLines); ++i) {
        if (length(lines[i]) > m_nPerLine) {
            const size_t cut = m_bInChars ? BytesOfChars(lines[i], m_nPerLine) : static_cast<size_t>(m_nPerLine);
            const std::string rest = lines[i].substr(cut);
            lines[i].resize(cut);
            // Example: a 14-byte line at offset 0 with a limit of 10 gives at = 10 and oldBreak =
            // 14. A caret at 12 moves to 14, past the new break, while a caret at 10 stays at the
            // end of the first line.
            const int at = static_cast<int>(lineStart + cut);
            // Between the new break and the old one the text moved on by 2.
            const int oldBreak = static_cast<int>(lineStart + cut + rest.size());
            auto shift = [at, oldBreak](int& pos) {
                if (pos > at && pos <= oldBreak) pos += 2;
            };
            shift(from);
            shift(to);
            if (i + 1 < lines.size())
                lines[i + 1] = rest + lines[i + 1];
            else
                lines.push_back(rest);
        }
        lineStart += lines[i].size() + 2;
    }
    // More lines than allowed, after the breaking above.
    if (lines.size() > static_cast<size_t>(m_nLines)) {
        if (m_bFirstFill) {
            lines.resize(static_cast<size_t>(m_nLines));
        } else {
            // One line too many: the change is taken back.
            SetDlgItemString(dialog, m_nId, m_strPrev);
            plat::SetEditSelection(dialog, m_nId, m_nPrevFrom, m_nPrevTo);
            m_bInChange = false;
            return;
        }
    }
    const std::string fitted = JoinLines(lines);
    // Written back only when changed, which avoids a further notification and a caret reset.
    if (fitted != text) SetDlgItemString(dialog, m_nId, fitted);
    if (!m_bFirstFill) plat::SetEditSelection(dialog, m_nId, from, to);
    // The snapshot that the next refused change goes back to.
    m_strPrev = fitted;
    plat::GetEditSelection(dialog, m_nId, &m_nPrevFrom, &m_nPrevTo);
    m_bInChange = false;
}

void cCheckCtrl::Load() { plat::CheckDialogButton(m_pOwner->m_hWnd, m_nId, *m_pValue); }

void cCheckCtrl::Store() {
    // Skipped while LoadControls runs, so the variable is not overwritten from items that are
    // still half filled.
    if (!m_pOwner->m_bLoading) *m_pValue = plat::IsDialogButtonChecked(m_pOwner->m_hWnd, m_nId);
}

void cRadioCtrl::Load() { plat::CheckDialogButton(m_pOwner->m_hWnd, m_nId, *m_pValue == m_nChosen ? 1 : 0); }

void cRadioCtrl::Store() {
    // Only the checked button writes its m_nChosen. Radios bound to one int therefore leave it at
    // the checked one's value, or unchanged when none is checked.
    if (!m_pOwner->m_bLoading && plat::IsDialogButtonChecked(m_pOwner->m_hWnd, m_nId)) *m_pValue = m_nChosen;
}

// ---------------------------------------------------------------------------
// The window group

PROGRAM_OBJECT_DEFINE(g_WindowGroup, cWindowGroup);

void cWindowGroup::Join(cWindow* window) { m_vWindow.push_back(window); }

void cWindowGroup::Leave(cWindow* window) {
    // The handle entries pointing to the window go too, so StaticProc cannot route to an object
    // being destroyed.
    std::erase(m_vWindow, window);
    std::erase_if(m_mEntry, [window](const auto& entry) { return entry.second == window; });
}

cWindow* cWindowGroup::Find(plat::WindowHandle hwnd) const {
    auto it = m_mEntry.find(hwnd);
    return it == m_mEntry.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Dialogs

cDialog::cDialog(int resourceId, cWindow* parent, int modal, cWindowGroup* group)
    : m_nResourceId(resourceId), m_pParent(parent), m_bModal(modal) {
    // The parent's handle as it is now; a later change to the parent's handle is not followed.
    m_hOwner = parent ? parent->m_hWnd : plat::kNoWindow;
    m_bModeless = 0;
    m_pGroup = group;
    // The dialog stays in the group for its whole life; the destructor leaves it.
    m_pGroup->Join(this);
}

cDialog::~cDialog() { m_pGroup->Leave(this); }

int cDialog::DoModal(int groupFlags) {
    // While the dialog is open a second call returns 0. Otherwise End(0) resets the result and
    // drops any wrappers from an earlier run.
    if (m_hWnd != plat::kNoWindow) return 0;
    End(0);
    m_bModeless = 0;
    m_nGroupFlags = groupFlags;
    // Remembered so that only a hook installed during this run (by OnInitDialog) is removed at the
    // end.
    const bool hooked = KeyboardHookInstalled();
    const plat::DialogTemplate* form = FindDialogResource(m_nResourceId);
    // Stays -1 when the resource id is not found.
    int result = -1;
    if (form) {
        // The handle is unknown until the first message, so StaticProc takes the object from here.
        g_pCreating = this;
        result = plat::RunModalDialog(*form, StaticProc);
        g_pCreating = nullptr;
    }
    m_hWnd = plat::kNoWindow;
    if (!hooked) UnhookKeyboard();
    return result;
}

intptr_t cDialog::StaticProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The program's one group routes the shared procedure; only dialogs
    // enter its entries, here.
    cDialog* dialog = static_cast<cDialog*>(g_WindowGroup.Find(hwnd));
    // The first message for an unknown handle goes to the dialog being made, and its entry is
    // recorded for later messages. Clearing g_pCreating keeps a second unknown handle from binding
    // to the same object.
    if (!dialog && g_pCreating) {
        dialog = g_pCreating;
        g_pCreating = nullptr;
        dialog->m_hWnd = hwnd;
        g_WindowGroup.m_mEntry[hwnd] = dialog;
    }
    // A message for a window that is neither entered nor being made is left unhandled.
    if (!dialog) return 0;
    const intptr_t result = dialog->WndProc(hwnd, message, wParam, lParam);
    // Removed only after the object has seen the destroy message.
    if (message == plat::kWmDestroy) g_WindowGroup.m_mEntry.erase(hwnd);
    return result;
}

intptr_t cDialog::WndProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const intptr_t handled = DlgProc(hwnd, message, wParam, lParam);
    // Destroy and close are always reported as handled; close ends the dialog with 0.
    if (message == plat::kWmDestroy) return 1;
    if (message == plat::kWmClose) {
        End(0);
        return 1;
    }
    return handled ? 1 : 0;
}

void cDialog::End(int result) {
    m_nResult = result;
    // The wrappers are destroyed here, so StoreControls has to run before End for the bound values
    // to be kept.
    m_vControl.clear();
    if (m_hWnd != plat::kNoWindow) plat::EndDialog(m_hWnd, result);
}

void cDialog::OnInitDialog() {
    m_vControl.clear();
    const plat::DialogTemplate* form = FindDialogResource(m_nResourceId);
    if (form)
        SetGeometry(plat::DialogUnitsToPixelsX(form->width), plat::DialogUnitsToPixelsY(form->height), 100, 100, 640, 480,
                    m_bTitled);
    PlaceInitial();
    // A failed hook is logged and the dialog goes on.
    if (!KeyboardHook(&m_Hook, m_hWnd, m_bModal)) ErrorPrintf("KeyboardHookに失敗!");
}

intptr_t cDialog::DlgProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The returned value is PreProc's, so key forwarding below does not mark a message as handled.
    const intptr_t result = PreProc(hwnd, message, wParam, lParam);
    switch (message) {
    case plat::kWmInitDialog: m_hWnd = hwnd; OnInit(wParam, lParam); break;
    case plat::kWmKeyDown:
        // The dialogs have no scroll bars of their own; the controls get
        // the key.
        if (m_bModal)
            for (auto& control : m_vControl) control->OnKey(static_cast<int>(wParam), lParam, g_bCtrlHeld);
        break;
    // Hooked keys re-enter as key-down, so they take the same path.
    case WM_HOOKKEY: DlgProc(hwnd, plat::kWmKeyDown, wParam, lParam); break;
    default: break;
    }
    return result;
}

int cDialog::OnCommand(uintptr_t wParam, intptr_t) {
    // Only edit wrappers react, and only to update and kill-focus notifications. The first wrapper
    // with the id takes the command.
    const int id = LowWord(wParam);
    const int note = HighWord(wParam);
    for (auto& control : m_vControl) {
        if (control->m_nId != id) continue;
        if (control->m_nType == kCtrlEdit || control->m_nType == kCtrlEditMulti) {
            if (note == plat::kEnUpdate) {
                control->OnChange();
                return 1;
            }
            if (note == plat::kEnKillFocus) {
                control->OnKillFocus();
                return 1;
            }
        }
    }
    // An id of no control, the cancel command among them, does nothing.
    return 0;
}

void cDialog::CreateControls() {
    // Replaces any earlier wrappers, one per descriptor in order. An unknown type becomes a static
    // wrapper.
    m_vControl.clear();
    for (ControlDesc& d : m_vDesc) {
        switch (d.type) {
        case kCtrlEdit:
        case kCtrlEditMulti: m_vControl.push_back(std::make_unique<cEditCtrl>(this, d.id, d.pString, d.limits)); break;
        case kCtrlCheck: m_vControl.push_back(std::make_unique<cCheckCtrl>(this, d.id, d.pInt)); break;
        case kCtrlRadio: m_vControl.push_back(std::make_unique<cRadioCtrl>(this, d.id, d.pInt, d.value)); break;
        default: m_vControl.push_back(std::make_unique<cStaticCtrl>(this, d.id)); break;
        }
    }
}

void cDialog::LoadControls() {
    // Check and radio Store calls made during the loads see this flag and write nothing.
    m_bLoading = 1;
    for (auto& control : m_vControl) control->Load();
    m_bLoading = 0;
}

void cDialog::StoreControls() {
    for (auto& control : m_vControl) control->Store();
}

// Null when no wrapper has the id, and also after End has dropped them all.
cControl* cDialog::FindControl(int id) {
    for (auto& control : m_vControl)
        if (control->m_nId == id) return control.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// The standard file dialogs

namespace {

int CopyChosen(const std::string& path, char* buffer, size_t size) {
    // Needs room for the terminator: a 9-character path needs a size of 10. When it is too long
    // the buffer stays as the caller cleared it and 0 is returned.
    if (path.size() + 1 > size) return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

}  // namespace

int OpenFileDialog(plat::WindowHandle, char* buffer, size_t size, const char* folder, const char* title,
                   const char* filterText, const char* patterns, const char* defaultExt, const char* kind, int english) {
    if (!buffer || size == 0) return 0;
    // Cleared first, so a cancelled or failed dialog leaves an empty string. Null texts become
    // empty strings, and the owner handle is not used.
    std::memset(buffer, 0, size);
    plat::FileDialogRequest request;
    request.kind = kind ? kind : "open";
    request.title = title ? title : "";
    request.folder = folder ? folder : "";
    request.filterText = filterText ? filterText : "";
    request.patterns = patterns ? patterns : "";
    request.defaultExt = defaultExt ? defaultExt : "";
    request.english = english != 0;
    std::string chosen;
    if (!plat::RunFileDialog(request, &chosen)) return 0;
    return CopyChosen(chosen, buffer, size);
}

int SaveFileDialog(plat::WindowHandle, char* buffer, size_t size, const char* folder, const char* title,
                   const char* filterText, const char* patterns, const char* defaultExt, int keepBuffer,
                   const char* kind, int english) {
    if (!buffer || size == 0) return 0;
    plat::FileDialogRequest request;
    request.save = true;
    request.kind = kind ? kind : "save";
    request.title = title ? title : "";
    request.folder = folder ? folder : "";
    request.filterText = filterText ? filterText : "";
    request.patterns = patterns ? patterns : "";
    request.defaultExt = defaultExt ? defaultExt : "";
    request.english = english != 0;
    // Offers the buffer's current text as the file name. It is read with strnlen, so at most
    // `size` bytes are taken, and it is copied before the buffer is cleared below.
    if (keepBuffer) request.fileName.assign(buffer, strnlen(buffer, size));
    std::memset(buffer, 0, size);
    std::string chosen;
    if (!plat::RunFileDialog(request, &chosen)) return 0;
    return CopyChosen(chosen, buffer, size);
}
