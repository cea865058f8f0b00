// What the application shell needs of the desktop beyond its window: the
// desktop's events as window messages, one running instance per user, and
// the desktop's facts that start-up checks.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/input.h"
#include "platform/messages.h"

namespace plat {

// Window messages the desktop's events become; the numbers are the ones the
// program's window procedure is written against.
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmApp = 0x8000;

// On the window's thread: turns the desktop's waiting events into messages
// posted to `window`: the close button WM_CLOSE, a key press WM_KEYDOWN with
// its virtual-key code, focus WM_ACTIVATEAPP (1 gained, 0 lost), moves and
// size changes WM_MOVE and WM_SIZE, a damaged picture WM_PAINT, Alt with a
// digit 1 to 5 WM_SYSCOMMAND with that digit (the zoom commands). Keys and
// joysticks are updated on the way. The first call posts one activation,
// as a window that has just been shown gets. First it shows the message
// boxes other threads are waiting for (platform/dialogs.h); on the desktop
// such a box wakes the wait below as a message does.
void PumpDesktopEvents(WindowHandle window);
// On the window's thread, between passes of its loop: sleeps until the
// desktop has an event (handled as PumpDesktopEvents handles it), a message
// is posted or sent to `window`, a frame is presented that the window has
// not shown, or ms milliseconds of real time have passed.
void WaitDesktopEvents(WindowHandle window, uint32_t ms);
// On the window's thread, after a question it asked: every event the
// desktop has sent until now (a round trip to the display makes sure of
// the ones on their way) becomes a message posted to `window`, as
// PumpDesktopEvents makes it, so that what came before the answer can be
// told from what comes after.
void CatchUpDesktopEvents(WindowHandle window);
// Ends a WaitDesktopEvents from any thread: something waits for the window.
void WakeDesktopWait();
// Opens and closes the joysticks; the window's thread, around its loop.
void StartDesktopInput();
void StopDesktopInput();

// SIGINT and SIGTERM close the program as its close button does: from the
// first call on, each posts WM_CLOSE to `window` (one that comes while no
// window is named is posted to the next one named), with kCloseBySignal
// and the signal's number (messages.h). Later calls name
// another window. After StopCloseOnSignals, as the program ends, a stop
// signal changes nothing (the signals keep their handler to the process's
// end), until a call above takes them again.
void CloseOnStopSignals(WindowHandle window);
void StopCloseOnSignals();
// Stop signals taken so far, for a modal loop that must give way to them.
uint32_t StopSignalCount();

// One running program per user and name, held with a lock file in the
// user's own runtime folder (ORV_INSTANCE_DIR names another folder; a
// folder that anyone else may write into is refused). Acquired: this
// process holds the lock until ReleaseInstanceLock or its end. HeldByOther:
// another live process holds it (the id its file names, 0 when it names
// none, in otherPid). Failed: the lock cannot be made safely (the program
// may run on unguarded).
enum class InstanceLock { Acquired, HeldByOther, Failed };
InstanceLock AcquireInstanceLock(std::string_view name, int* otherPid);
void ReleaseInstanceLock();
// Ends the holder of the lock and takes the lock in its place. Only a
// process that the system shows to be this same program (its executable
// file), working in the same folder and holding the lock file open, is
// ever ended. Taken: this process holds the lock now. NotThisProgram:
// nothing was ended. StillHeld: the holder was ended but the lock did not
// come free within waitMs of real time.
enum class TakeOver { Taken, NotThisProgram, StillHeld };
TakeOver TakeOverInstanceLock(std::string_view name, uint32_t waitMs);

// Colour depth of the desktop in bits a pixel (the same the displays see).
int DesktopBitsPerPixel();

// The desktop's work area (right and bottom edges in pixels).
struct WorkArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};
WorkArea DesktopWorkArea();

}  // namespace plat
