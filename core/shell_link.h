// What runtime support, project data and the drawing layer need of the
// application shell: the main window that failure paths ask to close, and
// whether the editor started the program (a test play). The shell sets
// these once its window exists.
#pragma once
#include <atomic>

#include "platform/messages.h"

extern std::atomic<plat::WindowHandle> g_hMainWnd;
extern int g_bEditorLaunch;

// Posts WM_CLOSE to the main window; the window takes it through its normal
// close path. Safe from any thread; does nothing before the window exists.
void PostMainWindowClose();

// Ends the program after a failure it cannot go on from, such as a file the
// game needs that does not load, once its box has said so: the close asks
// nothing, the game runs no further frame (so nothing of the player's is
// saved on the way out) and the program ends with a failure status. Safe
// from any thread.
void PostFatalClose();
// Set by PostFatalClose, for the rest of the run.
extern std::atomic<int> g_bFatalClose;

// The player is on its way out, as the calling thread sees it: the thread
// was asked to stop (a close answered Yes, or a stop signal at the quit
// question) or a failure the game cannot go on from was met. Nothing of
// the person's is saved from then on; a step that a request or a box held
// while the quit was asked may still run to its end.
bool QuitUnderWay();
