// The keyboard hook of the framework's dialogs: while one is open, every key
// meant for it is copied to the dialog itself (the control with the focus
// takes the key too), navigation and function keys as a message of their
// own, and Escape is kept from the other windows, so that nothing closes
// them behind the dialog's back; only a file dialog, whose Cancel it is,
// takes it.
#pragma once
#include <cstdint>

#include "platform/messages.h"

// Posted to a hooked dialog with the forwarded key's virtual-key code.
constexpr uint32_t WM_HOOKKEY = plat::kWmUser + 1000;
constexpr uint32_t WM_KEYUP = 0x0101;

class cHook {
public:
    cHook() = default;
    virtual ~cHook();
    cHook(const cHook&) = delete;
    cHook& operator=(const cHook&) = delete;

    // Space, the arrows, Delete and F1 to F8.
    static bool IsForwardKey(int vk);
    // The hook procedure: true swallows the key.
    static bool HookProc(plat::WindowHandle active, int vk, bool down, bool composing);

    plat::WindowHandle m_hWnd = plat::kNoWindow;
    int m_bSuppressCtrl = 0;  // no copies while Ctrl is held
};

// Serves `window` with the hook and installs it unless it is; 1 when a
// hook is installed afterwards.
int KeyboardHook(cHook* hook, plat::WindowHandle window, int suppressCtrl);
void UnhookKeyboard();
bool KeyboardHookInstalled();
// Ctrl is held in a hooked window: its key-down came and its key-up not yet.
extern int g_bCtrlHeld;
