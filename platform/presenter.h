// Where finished frames go. Whichever thread draws hands its frame over
// (converted to 0xAARRGGBB at once, so the drawing thread may go on); the
// window's thread, which owns the window, shows the newest frame scaled to
// the window. Headless (platform/run_mode.h), no window opens and the frames
// are only kept, for tests and for files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace plat {

// From any thread. A P8 image takes its colours from the palette. Without
// a window, when the input script checks no picture (platform/input.h),
// nothing will look at the frame: the present only counts it.
void PresentImage(const Image& frame, const PaletteColor* palette);

// The newest frame handed over; false before the first one, and when the
// newest was not kept because nothing read it.
bool LastPresentedFrame(std::vector<uint32_t>* argb, int* width, int* height);
uint64_t PresentedFrameCount();
// The newest frame as a PNG file (host path); false before the first frame
// or on a write error.
bool WriteLastFramePng(const char* hostPath);

// On the desktop, opens its video on a driver that shows something and
// holds it, one connection to the display, until ReleaseDesktopVideo: an X
// server whose last client goes resets and refuses whoever connects
// meanwhile, so the windows of a run (the start-up question's, the game's)
// must never leave it without one. SDL falls back to a driver that shows
// nothing when no display answers; only the unseen drivers asked for by
// name (run_mode.h) may run so. False with why, holding nothing: the
// displays tried and SDL's words. True headless. Window's thread.
bool HoldDesktopVideo(std::string* why);
void ReleaseDesktopVideo();

// The frame window, made, pumped and closed on the window's thread. The
// title is Shift-JIS. Full screen is a desktop-size window showing the
// picture scaled: where no window manager takes the request, the window is
// sized and placed over the desktop by the player. True headless too
// (nothing opens). False with why (as HoldDesktopVideo says it) when the
// video came up on a driver that shows nothing.
bool OpenFrameWindow(const char* title, int width, int height, bool fullScreen, std::string* why = nullptr);
// What the player does when the window's display goes away under it (the X
// server ends, its connection breaks): `hook` gets words naming the display
// and should tell them; then the process ends with status 1 at once. The
// exit handlers do not run: the other threads still use what they would
// release. Without a hook the words go to standard error. Called once, on
// the thread that found the display gone, in the player's own process only
// (never in a copy forked to show a box, which just ends).
void OnDisplayLost(void (*hook)(const char* words));
void CloseFrameWindow();
bool FrameWindowOpen();
// Shows the newest frame when it has not been shown yet; call from the
// window's thread's loop.
void ShowLatestFrame();
// The window's picture was damaged: the newest frame handed over is shown
// again (whatever the drawing thread is drawing now stays unseen). Window's
// thread.
void RepaintFrameWindow();
// Client-area size of the window (the size it was opened with headless).
void FrameWindowClientSize(int* width, int* height);
void SetFrameWindowFullScreen(bool fullScreen);
// Outer top-left of the window on the desktop (where it was put, headless).
void FrameWindowPosition(int* x, int* y);
void MoveFrameWindow(int x, int y);
// Client-area size of a window (not full screen); the picture scales to it.
void SetFrameWindowClientSize(int width, int height);
// Lets the user resize the window.
void SetFrameWindowResizable(bool resizable);
void MaximizeFrameWindow();
bool FrameWindowMaximized();
// The desktop's id of the window (0 headless), for telling its events.
uint32_t FrameWindowId();
void MinimizeFrameWindow();
void RestoreFrameWindow();
bool FrameWindowMinimized();

// The cursor's display count, as the program counts it: +1 to show, -1 to
// hide; the cursor shows while the count is 0 or more. Returns the new
// count.
int ShowCursorCount(bool show);

// Waits for the display's next vertical blank: the next 60-a-second tick of
// the layer's clock, with or without a window; the window's thread shows
// the newest frame at the real screen's own pace.
void WaitVerticalBlank();

}  // namespace plat
