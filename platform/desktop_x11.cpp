// Kept apart from the presenter: Xlib's header defines words (None, True,
// Bool, Status) as macros.
#include "platform/desktop_x11.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/x11_library.h"

namespace plat::x11 {
namespace {

// The calls, from the library SDL has loaded.
struct Xlib {
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*free)(void*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Bool (*checkIfEvent)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;

    // The library SDL's video runs on.
    bool Load() {
        void* lib = Library(false);
        return lib && Find(lib, internAtom, "XInternAtom") && Find(lib, getWindowProperty, "XGetWindowProperty") &&
               Find(lib, free, "XFree") && Find(lib, sync, "XSync") &&
               Find(lib, setErrorHandler, "XSetErrorHandler") && Find(lib, defaultRootWindow, "XDefaultRootWindow") &&
               Find(lib, checkIfEvent, "XCheckIfEvent") && Find(lib, sendEvent, "XSendEvent") &&
               Find(lib, flush, "XFlush");
    }
};

Bool IsPingOf(Display*, XEvent* e, XPointer target) {
    const auto* t = reinterpret_cast<const PingTarget*>(target);
    return e->type == ClientMessage && e->xclient.window == t->window && e->xclient.message_type == t->protocols &&
           e->xclient.format == 32 && static_cast<unsigned long>(e->xclient.data.l[0]) == t->ping;
}

std::atomic<bool> g_failed{false};

int NoteFailure(Display*, XErrorEvent*) {
    g_failed = true;
    return 0;
}

// The 32-bit items of a window's property of the given type; none when it
// is missing, of another type or the window is gone.
std::vector<unsigned long> Items(const Xlib& x, Display* display, Window window, Atom name, Atom type) {
    g_failed = false;
    x.sync(display, False);
    const XErrorHandler previous = x.setErrorHandler(NoteFailure);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    const int status =
        x.getWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format, &count, &after, &data);
    x.sync(display, False);
    x.setErrorHandler(previous);
    if (status == Success && !g_failed && data && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) x.free(data);
    return items;
}

// A manager that names itself on the root window, its own window naming
// itself back (so one that has gone does not count).
bool ManagerRuns(const Xlib& x, Display* display, Window root) {
    const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const std::vector<unsigned long> manager = Items(x, display, root, check, XA_WINDOW);
    return manager.size() == 1 && Items(x, display, manager[0], check, XA_WINDOW) == manager;
}

// The connection and the X window of an SDL window, with the calls to use
// on them; false off X (or without the library).
bool OnX(SDL_Window* window, Xlib* x, Display** display, Window* xwindow = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !x->Load()) return false;
    *display = info.info.x11.display;
    if (xwindow) *xwindow = info.info.x11.window;
    return true;
}

}  // namespace

PingTarget PingTargetOf(SDL_Window* window) {
    PingTarget target;
    Xlib x;
    Display* display = nullptr;
    Window xwindow = 0;
    if (!OnX(window, &x, &display, &xwindow)) return target;
    target.display = display;
    target.window = xwindow;
    target.root = x.defaultRootWindow(display);
    target.protocols = x.internAtom(display, "WM_PROTOCOLS", False);
    target.ping = x.internAtom(display, "_NET_WM_PING", False);
    return target;
}

void AnswerPings(const PingTarget& target) {
    Xlib x;
    if (!target.display || !x.Load()) return;
    auto* display = static_cast<Display*>(target.display);
    XEvent e;
    // As a window's own answer: the ping handed back to the root window.
    while (x.checkIfEvent(display, &e, IsPingOf, reinterpret_cast<XPointer>(const_cast<PingTarget*>(&target)))) {
        e.xclient.window = target.root;
        x.sendEvent(display, target.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    x.flush(display);
}

void SyncDisplay(SDL_Window* window) {
    Xlib x;
    Display* display = nullptr;
    if (OnX(window, &x, &display)) x.sync(display, False);
}

bool WindowManagerRuns(SDL_Window* window) {
    Xlib x;
    Display* display = nullptr;
    return OnX(window, &x, &display) && ManagerRuns(x, display, x.defaultRootWindow(display));
}

bool WindowManagerTakesFullScreen(SDL_Window* window) {
    Xlib x;
    Display* display = nullptr;
    if (!OnX(window, &x, &display)) return true;
    const Window root = x.defaultRootWindow(display);
    const Atom supported = x.internAtom(display, "_NET_SUPPORTED", True);
    const Atom fullScreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported == None || fullScreen == None || !ManagerRuns(x, display, root)) return false;
    const std::vector<unsigned long> list = Items(x, display, root, supported, XA_ATOM);
    return std::find(list.begin(), list.end(), fullScreen) != list.end();
}

}  // namespace plat::x11
