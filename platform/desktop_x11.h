// What the presenter asks of an X display that SDL does not tell: Xlib's
// own calls on the connection SDL opened, through the library SDL loaded.
// Only the layer's own files include it; window's thread only.
#pragma once
#include <SDL.h>

namespace plat::x11 {

// Whether the window's display has a window manager that takes the request
// for full screen: one that names itself on the root window (its own
// window naming itself back, so a manager that has gone does not count) and
// lists full screen among what it supports. True off X, where the desktop
// itself always takes it.
bool WindowManagerTakesFullScreen(SDL_Window* window);

// Waits until the display has taken every request of the window's
// connection and sent back what it had for it (events the program has yet
// to read among them). Nothing off X.
void SyncDisplay(SDL_Window* window);

}  // namespace plat::x11
