// The window's thread's side of the input layer, in SDL's own terms. Only
// the layer's own files include it, so SDL stays out of the public headers.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace plat {

// The virtual-key code of an SDL key: letters and digits by key code (so
// they follow the keyboard layout, as virtual keys do), everything else by
// scan code (its place on the keyboard). 0 when the key has no code.
int VirtualKeyFromSdl(int32_t sdlKeycode, int32_t sdlScancode);

// Starts SDL's raw joystick interface and opens the devices present; false
// headless or when the interface cannot start, which leaves no joysticks.
// Window's thread.
bool InitJoysticks();
// Closes every device and stops the interface.
void QuitJoysticks();

// For each SDL event: key down and up set the key table, joystick devices
// added and removed are opened and closed, losing the focus releases every
// key. True for a key-down that is a new press of its key: one let go
// since its last press, whatever the focus did meanwhile; what answers a
// press (the window's key-down message, the zoom) comes then only.
// Window's thread.
bool HandleSdlEvent(const SDL_Event& event);

// What the X server itself says of the keyboard, from the raw events SDL
// hands on once ListenToRawKeyEvents has asked for them: the key code of a
// press or a release, the window's loss of the focus, and, each time the
// window gets the pointer or the focus, which keys are down at that moment
// (bit k % 8 of byte k / 8 for key code k).
struct RawKeyEvent {
    enum Kind { Other, Press, Release, FocusLost, Keymap };
    Kind kind = Other;
    unsigned keycode = 0;
    uint8_t keys[32] = {};
};
// False for an event that is not a raw event of the X server.
bool ReadRawKeyEvent(const SDL_Event& event, RawKeyEvent* out);
// Asks SDL for the raw events; the video system must be running. Window's
// thread.
void ListenToRawKeyEvents();

// While the desktop's own box runs on this thread: SDL lets go of every key
// as it shows one, though the keys may be held still; those key-ups let
// the game read the key as up but keep its press, so that the key held
// through the box stays the same press.
class DesktopBoxKeys {
public:
    DesktopBoxKeys();
    ~DesktopBoxKeys();
    DesktopBoxKeys(const DesktopBoxKeys&) = delete;
    DesktopBoxKeys& operator=(const DesktopBoxKeys&) = delete;
};

// Copies the devices' axes and buttons into the snapshots ReadJoystick
// reads; the window's thread calls it after each event pump.
void RefreshJoysticks();

}  // namespace plat
