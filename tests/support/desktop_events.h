// Desktop events made up for the layer's tests, the queue they become
// messages in, and a worker thread that sends to it.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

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

// The ids of the window's messages that come within ms of real time, up
// to `wanted`.
inline std::vector<uint32_t> MessagesWithin(plat::WindowHandle w, size_t wanted, uint32_t ms) {
    std::vector<uint32_t> ids;
    for (uint32_t waited = 0; ids.size() < wanted && waited < ms; waited += 10) {
        plat::Message m;
        while (plat::PeekWindowMessage(w, m)) ids.push_back(m.id);
        if (ids.size() < wanted) plat::WaitWindowMessage(w, 10);
    }
    return ids;
}

// A message a worker thread sends (started with plat::StartThread), and
// the answer it got.
struct SendArgs {
    plat::WindowHandle window;
    uint32_t id;
    intptr_t result = -100;
};

inline unsigned SendFromWorker(void* p) {
    auto* a = static_cast<SendArgs*>(p);
    a->result = plat::SendWindowMessage(a->window, a->id, 21, 0);
    return 0;
}

}  // namespace orvtest
