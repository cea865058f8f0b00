// The main window: its procedure runs on the window's thread and is the only
// place where dialogs, sound and music requests, replay files, device
// restoration and the shutdown of the threads happen. The game thread asks
// for these with sent request messages and waits for them.
#pragma once
#include <cstdint>

#include "app/requests.h"
#include "app/window.h"
#include "core/program_object.h"
#include "core/record.h"
#include "platform/messages.h"

// Placement of the window: outer top-left, client size, maximized.
class cWindowPos : public cRecord {
public:
    cWindowPos();
    void RegisterFields(int version) override;
    // Reads the file; x and y are then kept on the desktop (KeepOnDesktop),
    // and so is the size (KeepSizeOnDesktop). 0 when it is missing, too new
    // or broken (nothing changes then).
    int Load(const char* path);
    void Set(int x, int y, int width, int height, int maximized);

    int32_t m_nX = 0, m_nY = 0;
    int32_t m_nWidth = 0, m_nHeight = 0;
    int32_t m_bMaximized = 0;
};
PROGRAM_OBJECT_DECLARE(g_WindowPos, cWindowPos);

// How much of a restored window stays on the desktop at least: the title
// bar's height (the desktop cannot tell it before the window is shown, so
// the tallest usual one) and this much of its width.
constexpr int kTitleBarHeight = 40;
constexpr int kKeptOnDesktopWidth = 64;
// The saved outer top-left x, y on a desktop whose work area ends at
// workRight, workBottom: kept where the title bar and kKeptOnDesktopWidth
// pixels stay on it, else pulled back just so far; never above or left of
// the desktop.
void KeepOnDesktop(int x, int y, int workRight, int workBottom, int* outX, int* outY);
// The smallest client width and height of the window.
constexpr int kMinClientSize = 100;
// A saved client width or height on a desktop whose work area is workSize
// that way: within the smallest size and the work area, so the window fits
// the desktop (a size saved on a larger one shrinks to it); 0, for none,
// when it is 0 or less (the window keeps the size it opens with).
int KeepSizeOnDesktop(int size, int workSize);

// The window's outer top-left and client size (cWindow) are as the program
// placed it; the dialogs are placed relative to them.
class cMainWindow : public cWindow {
public:
    cMainWindow();
    ~cMainWindow() override;
    // Makes the window's message queue; its procedure is MainWndProc.
    bool Create();
    void Destroy();
    intptr_t WndProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

    int m_bCreated = 0;
    int m_bResizable = 0;

private:
    void OnClose();
    // The ranking's or the options' name dialog; one that a stop signal
    // ended asks the quit question before the name is taken as entered.
    void ServeNameRequest();
    void OnZoom(int n);
    void UpdateClientRect();

    // Stop signals up to this number have had their quit question; their
    // closes, posted on the way, ask nothing more.
    uint32_t m_nSignalsAnswered = 0;
};
PROGRAM_OBJECT_DECLARE(g_MainWnd, cMainWindow);

intptr_t MainWndProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

extern int g_bZoomMenuAdded;

// System-menu zoom items (ids 1..5) that fit the work area: bit N set for
// N x 640 by N x 480.
unsigned ZoomItemsThatFit(int workRight, int workBottom);
// Where the window goes for zoom n: its outer top-left, given the current
// outer x and y, the current client width and the work area.
void ZoomPlacement(int n, int outerX, int outerY, int clientWidth, int workRight, int workBottom, int* x, int* y);

// Notifications to the editor that started the program: there is no editor
// window here, so they go nowhere.
void NotifyEditorStarted();
void NotifyEditor(int value);

// Hold and release the worker threads around modal dialogs.
void SuspendAllThreads();
void ResumeAllThreads();

// The quit question; 1 for yes.
int ConfirmQuit(int english);

// Translates and dispatches one message taken from the queue; the window's
// loop and nested pumps call it.
void DispatchMainWindowMessage(const plat::Message& message);
// The window has gone and its loop should end.
bool MainWindowQuitPosted();
