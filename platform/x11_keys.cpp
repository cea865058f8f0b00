// The X server's raw events, read apart from the rest of the layer: its
// headers bring macros (None, Bool, KeyPress ...) no other file should see.
#include "platform/input_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

namespace plat {

void ListenToRawKeyEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool ReadRawKeyEvent(const SDL_Event& event, RawKeyEvent* out) {
#ifdef SDL_VIDEO_DRIVER_X11
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    *out = RawKeyEvent{};
    switch (x.type) {
    case KeyPress:
    case KeyRelease:
        out->kind = x.type == KeyPress ? RawKeyEvent::Press : RawKeyEvent::Release;
        out->keycode = x.xkey.keycode;
        break;
    case FocusOut: out->kind = RawKeyEvent::FocusLost; break;
    case KeymapNotify:
        out->kind = RawKeyEvent::Keymap;
        static_assert(sizeof x.xkeymap.key_vector == sizeof out->keys);
        std::memcpy(out->keys, x.xkeymap.key_vector, sizeof out->keys);
        break;
    default: break;
    }
    return true;
#else
    (void)event;
    (void)out;
    return false;
#endif
}

}  // namespace plat
