// Desktop events made up for the layer's tests, and the queue they become
// messages in.
#pragma once
#include <SDL.h>

#include "platform/messages.h"
#include "platform/shell.h"

namespace orvtest {

inline SDL_Event KeyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    return e;
}

// A message queue for the frame window's events, with what the first pump
// posts (the activation) already taken off.
inline plat::WindowHandle EmptiedEventQueue() {
    const plat::WindowHandle w = plat::CreateMessageWindow();
    plat::PumpDesktopEvents(w);
    plat::Message m;
    while (plat::PeekWindowMessage(w, m)) {
    }
    return w;
}

}  // namespace orvtest
