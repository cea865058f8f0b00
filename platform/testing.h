// What exists only for tests and headless runs, behind this one header:
// the run mode chosen again, virtual time, a pinned date, scripted dialog
// answers and their transcript, desktop boxes and dialog windows that fail,
// scripted joysticks and key presses, files held in memory.
// The system's own code never includes it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/box_fonts.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/threads.h"

namespace plat::testing {

// Forgets the run mode (platform/run_mode.h): the next ask decides again
// from the environment, so a test may change ORV_HEADLESS or
// SDL_VIDEODRIVER and be heard.
void ForgetRunMode();

// Virtual time: TimeMs starts at startMs and moves only by SleepMs and
// AdvanceTime, at once, for every thread.
void UseVirtualTime(uint32_t startMs);
void UseRealTime();
bool VirtualTimeOn();
void AdvanceTime(uint32_t ms);

// LocalTime returns this date and time (plus the virtual time elapsed since
// pinning, when virtual time is on) until unpinned.
void PinLocalTime(const LocalDateTime& at);
void UnpinLocalTime();

// Scripted dialogs. Each box takes the next scripted answer for its kind
// ("msgbox" for message boxes), else its default button. A script
// file named by ORV_DIALOG_SCRIPT holds lines "kind answer" (answer: ok,
// cancel, abort, retry, ignore, yes, no, or a number; a box's "wait" waits
// as one nobody answers, until a stop signal, and says on standard error
// that it waits once it does) is read at first use
// and again at the first box after ClearDialogScript; its answers come
// before those given here.
//
// A dialog of the program's own (dialog_ui.h) takes the rest of its line
// as its answer, UTF-8, and acts it out word by word: "close" closes it,
// "wait" waits as a box's does and closes it as the stop signal comes,
// "enter" and "escape" press those keys, a word that names an item (its
// scriptWord) checks that radio or check box or presses that button, and
// any other word, or any text in double quotes, is typed into the edit box
// that has the focus, a character at a time. Unless that ended it, Enter
// follows. A dialog still open then takes the next answer of its kind, and
// without one is closed. With no answer at all it acts out its template's
// scriptDefault. A file dialog is such a dialog: its answer is a path to
// type, or "cancel"; "overwrite yes" or "overwrite no" answers its
// question before replacing a file (unanswered: no).
void ScriptDialogAnswer(const std::string& kind, int answer);
void ScriptDialogText(const std::string& kind, const std::string& utf8Answer);
void ClearDialogScript();

// Events a test feeds a dialog of the program's own in place of a scripted
// answer: the next dialog of the kind takes them, in order, as the desktop
// would give them, and is closed if they leave it open.
struct DialogEvent {
    enum Kind { Key, KeyUp, Text, Compose, Click, DoubleClick, Close } kind = Key;
    int vk = 0;              // Key, KeyUp
    bool shift = false, ctrl = false;
    std::string text;        // Text, Compose: UTF-8
    int item = 0;            // Click, DoubleClick: the item's centre
    int row = -1;            // ... or that row of a list
};
void QueueDialogEvents(const std::string& kind, std::vector<DialogEvent> events);
// While on, a dialog run without the desktop keeps its picture as it stood
// before it ended (the dialog alone, its outer size, 0xAARRGGBB).
void KeepDialogPictures(bool on);
bool LastDialogPicture(std::vector<uint32_t>* argb, int* width, int* height);
// The texts of its items by id at that moment, its title under id -1.
std::map<int, std::string> LastDialogTexts();

struct DialogRecord {
    std::string kind;
    std::string caption;  // as given, Shift-JIS
    std::string text;     // as given, Shift-JIS
    int answer = 0;
};
// Every scripted box shown so far; the file named by ORV_DIALOG_TRANSCRIPT,
// when set, receives the same as lines "kind<TAB>caption<TAB>text<TAB>answer"
// with line breaks in the text written as "\n". A dialog of the program's
// own records its title as the caption, its result as the answer, and as
// the text what it was left holding: the text of each edit box and the
// script words of the checked items, one blank between them, or the path
// a file dialog chose.
std::vector<DialogRecord> DialogTranscript();
void ClearDialogTranscript();

// The desktop's boxes fail as they do where the desktop cannot show one
// (its reason: "made to fail by a test"); either call forgets that an
// earlier box failed.
void FailDesktopBoxes(bool fail);
// While processes > 0, the desktop's box is stood in for as SDL shows it:
// in a process of its own, waited for, and when that one is ended, in
// another, so many times, after which it fails. Each process waits until
// it is ended (at most half a minute); those ended by the player so far.
void StandInDesktopBoxProcesses(int processes);
int DesktopBoxProcessesEnded();
// The X server's answer for the desktop's box (platform/box_fonts.h), in
// place of the server's, which a headless run never asks; what it cannot
// draw is said once again. Nothing: the layer asks the server itself.
void GiveX11BoxFonts(std::optional<X11BoxFonts> answer);
// The layer's own dialogs find no window on the desktop to show in, as
// where none can open: a box is then not shown at all, and any other
// dialog is acted out from the script.
void FailDialogWindows(bool fail);
// The layer's own dialogs run their desktop loop even where the desktop
// shows nothing (SDL's dummy driver), taking the events a test queues with
// SDL; `shown` is called as each first shows, with the SDL id of the window
// it shows in. Null: off.
void ShowDialogsOnUnseenDesktop(void (*shown)(uint32_t windowId));

// Scripted joysticks: a device with this id, read before any real device of
// the same id, until removed.
void SetJoystick(unsigned id, const JoyReading& reading);
void RemoveJoystick(unsigned id);
void ClearJoysticks();

// Input script entries, applied by BeginInputFrame at the frame given
// (frames count from 0), after those of the ORV_INPUT_SCRIPT file. A
// press also posts the key-down message to the key message window, as the
// file's "down" lines do. ClearInputScript drops every entry, restarts the
// frame count at 0 and has the file read again at the next frame.
void ScriptInput(int frame, int vk, bool down);
void ClearInputScript();
// Forgets what the X server's raw events taught the key table (which key
// codes the keys send, that the desktop says which keys are down as the
// focus comes back), as on a desktop that sends none.
void ForgetRawKeyEvents();

// A stand-in for the window in a headless run: while on, a frame window
// opened headless is owned by the thread that opens it, as the window's
// thread, and shows the frames handed over and the cursor into memory, so
// the window's side of the presenter (showing, repainting, the cursor) runs
// as on the desktop, against the drawing thread's presents. Read on the
// window's thread: the picture it shows (0xAARRGGBB; false before any, or
// without the stand-in) and whether the cursor shows.
void UseStandInWindow(bool on);
bool StandInWindowPicture(std::vector<uint32_t>* argb, int* width, int* height);
bool StandInWindowShowsCursor();
// The next pump of desktop events is the process's first again: it posts
// the activation a window just shown gets.
void ForgetFirstPump();
// What happens when the window's display breaks: the hook, then the end.
void LoseDisplay();

// Headless, PrepareMidiSynth loads a synthesizer on its worker while on, as
// on the desktop, rather than leaving it to the first mix.
void PreloadMidiSynthHeadless(bool on);
// While on, a synthesizer's load waits before it reads the font; the
// loads waiting so.
void HoldMidiSynthLoads(bool on);
int HeldMidiSynthLoads();

// While held, a thread that opens this file for reading waits at the open
// until the file is let go or the thread is asked to stop, as a close
// stops it; the reads waiting so. Paths match as program paths do.
void HoldFileReads(std::string_view path);
void LetFileReadsGo();
int HeldFileReads();

// True while the thread is held at its freeze gate (platform/threads.h):
// the gate is closed on it and it waits there, at a freeze point or on
// leaving a wait it was counted as parked in.
bool HeldAtGate(const ThreadHandle& thread);

// Boxes and dialogs waiting for the person at this moment, whoever shows
// them: each counts from the start of its wait to its end.
int WaitingBoxes();

// While on, a thread started by StartThread runs on a thread kept from an
// earlier one that has ended, when one is idle, rather than on a new one:
// for fuzz targets that start the player's threads for every input. It is
// a thread of its own in all else (id, queue, gate, stop flag, a random
// generator at seed 1); the kept threads stay parked to the end.
void ReuseThreads(bool on);

// Files in memory, so fuzz targets feed the readers without the disk. While
// on, OpenFile for reading of a path held here reads the bytes held (as they
// were at the open), and so does the input script's reader for its file;
// PathExists and IsFolder see it as a file, and every replacing write
// (BeginReplace) stores the whole new file here instead of on the disk.
// Paths not held are looked for on the disk as ever. Paths match as program
// paths do: either separator, any ASCII letter case.
void UseMemoryFiles(bool on);
void SetMemoryFile(std::string_view path, std::string_view bytes);
// The same bytes as the file of each path, held once.
void SetMemoryFiles(std::initializer_list<std::string_view> paths, std::string_view bytes);
// The bytes held for the path; "" when none.
std::string MemoryFile(std::string_view path);
void ClearMemoryFiles();

}  // namespace plat::testing
