// What the presenter and the boxes ask of an X display that SDL does not
// tell: Xlib's own calls on the connection SDL opened, through the library
// SDL loaded. Only the layer's own files include it; window's thread only,
// but for AnswerPings.
#pragma once
#include <SDL.h>

namespace plat::x11 {

// Whether the window's display has a window manager that takes the request
// for full screen: one that names itself on the root window (its own
// window naming itself back, so a manager that has gone does not count) and
// lists full screen among what it supports. True off X, where the desktop
// itself always takes it.
bool WindowManagerTakesFullScreen(SDL_Window* window);
// Whether a window manager runs on the window's X display, one that names
// itself as above. False off X.
bool WindowManagerRuns(SDL_Window* window);

// What the window manager's pings of a window are answered with: empty
// (null display) off X. Made on the window's thread.
struct PingTarget {
    void* display = nullptr;  // the connection SDL opened
    unsigned long window = 0, root = 0, protocols = 0, ping = 0;
};
PingTarget PingTargetOf(SDL_Window* window);
// Answers the pings of the target's window that have come, leaving every
// other event where it was: while nothing reads the window's events (its
// thread waits for a box of the desktop's), a window manager would take
// it for hung and offer to kill it. Any thread; Xlib locks the connection.
void AnswerPings(const PingTarget& target);

// Waits until the display has taken every request of the window's
// connection and sent back what it had for it (events the program has yet
// to read among them). Nothing off X.
void SyncDisplay(SDL_Window* window);

}  // namespace plat::x11
