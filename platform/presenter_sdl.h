// The window's thread's side of the presenter for the layer's dialogs, in
// SDL's own terms. Only the layer's own files include it.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>

namespace plat {

// The game window when the calling thread owns it, else null.
SDL_Window* OwnedFrameWindow();
// Shows the newest frame with `draw` painted over a copy of it (0xAARRGGBB,
// width x height; black of the picture's size before any frame); the plain
// frame comes back at the next ShowLatestFrame. Window's thread only.
void ShowFrameWith(const std::function<void(uint32_t* argb, int width, int height)>& draw);
// A point of the window (its own coordinates) in the picture, and back.
// False when the point lies outside the picture.
bool WindowPointToFrame(int wx, int wy, int* fx, int* fy);
void FramePointToWindow(int fx, int fy, int* wx, int* wy);

// True for the event WakeDesktopWait sends (platform/shell.h), which is then
// taken: a loop of the window's thread other than the shell's that pumps
// the desktop's events hands each event here first.
bool TakeWakeEvent(const SDL_Event& event);

}  // namespace plat
