#include "app/keyboard_hook.h"

#include <map>

#include "platform/dialog_ui.h"
#include "platform/input.h"

int g_bCtrlHeld = 0;

namespace {

bool g_installed = false;
// Which hook serves which window, as the window's property.
std::map<plat::WindowHandle, cHook*> g_hookOf;

bool IsControl(int vk) { return vk == plat::kVkControl || vk == plat::kVkLControl || vk == plat::kVkRControl; }

}  // namespace

cHook::~cHook() {
    auto it = g_hookOf.find(m_hWnd);
    if (it != g_hookOf.end() && it->second == this) g_hookOf.erase(it);
}

bool cHook::IsForwardKey(int vk) {
    switch (vk) {
    case plat::kVkSpace:
    case plat::kVkLeft:
    case plat::kVkUp:
    case plat::kVkRight:
    case plat::kVkDown:
    case plat::kVkDelete: return true;
    default: return vk >= plat::kVkF1 && vk <= plat::kVkF8;
    }
}

bool cHook::HookProc(plat::WindowHandle active, int vk, bool down, bool composing) {
    auto it = g_hookOf.find(active);
    if (it == g_hookOf.end()) {
        // Escape would close a window the hooked dialog does not own; the
        // input method keeps it while it composes. A file dialog opened
        // over the dialog takes it as its Cancel, as the desktop's own do.
        return !composing && vk == plat::kVkEscape && !plat::IsFileDialog(active);
    }
    const cHook* hook = it->second;
    if (hook->m_hWnd != active) return false;
    if (!down) {
        if (IsControl(vk)) g_bCtrlHeld = 0;
        if (!(hook->m_bSuppressCtrl && g_bCtrlHeld == 1))
            plat::PostWindowMessage(active, WM_KEYUP, static_cast<uintptr_t>(vk), static_cast<intptr_t>(1) << 31);
        return false;
    }
    if (vk == plat::kVkReturn && composing) return false;
    if (vk == plat::kVkTab) return false;
    if (!composing && IsForwardKey(vk)) {
        plat::PostWindowMessage(active, WM_HOOKKEY, static_cast<uintptr_t>(vk), 0);
        return false;
    }
    if (IsControl(vk)) g_bCtrlHeld = 1;
    if (!(hook->m_bSuppressCtrl && g_bCtrlHeld == 1))
        plat::PostWindowMessage(active, plat::kWmKeyDown, static_cast<uintptr_t>(vk), 0);
    return false;
}

int KeyboardHook(cHook* hook, plat::WindowHandle window, int suppressCtrl) {
    hook->m_hWnd = window;
    hook->m_bSuppressCtrl = suppressCtrl;
    g_hookOf[window] = hook;
    if (!g_installed) {
        plat::SetDialogKeyHook(cHook::HookProc);
        g_installed = true;
    }
    return 1;
}

void UnhookKeyboard() {
    if (!g_installed) return;
    plat::SetDialogKeyHook(nullptr);
    g_installed = false;
}

bool KeyboardHookInstalled() { return g_installed; }
