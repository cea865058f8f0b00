// Asks an X window to close, as a window manager's close button does: sends
// it WM_DELETE_WINDOW in a WM_PROTOCOLS message, or with --manager asks the
// running window manager to close it (_NET_CLOSE_WINDOW to the root), which
// then sends that message itself. With --twice it asks twice at once, as
// a second press before the first was taken.
// Usage: close_window [--manager] [--twice] WINDOW_ID   (decimal or 0x hex)
// Status 0 once sent; 2 for a bad call; 3 when the display or the window
// cannot be had, or the window does not take WM_DELETE_WINDOW.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A window gone meanwhile is an answer here, not the end of the program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool TakesDelete(Display* display, Window window, Atom del) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count)) return false;
    bool takes = false;
    for (int i = 0; i < count; ++i) takes = takes || protocols[i] == del;
    XFree(protocols);
    return takes;
}

}  // namespace

int main(int argc, char** argv) {
    bool manager = false;
    int times = 1;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "--manager") == 0)
            manager = true;
        else if (std::strcmp(argv[arg], "--twice") == 0)
            times = 2;
        else
            break;
    }
    if (arg != argc - 1) {
        std::fprintf(stderr, "usage: close_window [--manager] [--twice] WINDOW_ID\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[argc - 1], &end, 0);
    if (!id || *end) {
        std::fprintf(stderr, "close_window: not a window id: %s\n", argv[argc - 1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close_window: cannot open the display\n");
        return 3;
    }
    XSetErrorHandler(IgnoreError);
    const Window window = static_cast<Window>(id);
    const Atom del = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!TakesDelete(display, window, del)) {
        std::fprintf(stderr, "close_window: window 0x%lx does not take WM_DELETE_WINDOW\n", id);
        XCloseDisplay(display);
        return 3;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = window;
    e.xclient.format = 32;
    long mask = NoEventMask;
    Window to = window;
    if (manager) {
        // Source 2: a pager or other tool acting for the person.
        e.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2;
        to = DefaultRootWindow(display);
        mask = SubstructureRedirectMask | SubstructureNotifyMask;
    } else {
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.data.l[0] = static_cast<long>(del);
        e.xclient.data.l[1] = CurrentTime;
    }
    Status sent = 1;
    for (int i = 0; i < times; ++i) sent = XSendEvent(display, to, False, mask, &e) && sent;
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 3;
}
