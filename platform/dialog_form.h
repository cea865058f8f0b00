// Inside the layer's dialogs: the state of a running dialog, the input it
// takes (in the layer's terms, whoever gives it), its picture, and the two
// ways of running it. Only the layer's files include it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_ui.h"
#include "platform/picture.h"

namespace plat::form {

struct Item {
    DialogItem def;
    PixelRect rect;  // in the client area, pixels
    std::string text;
    int checked = 0;
    bool enabled = true;
    // Edit boxes: caret and the other end of the selection (bytes), the
    // first byte shown.
    size_t caret = 0, anchor = 0, scroll = 0;
    // List boxes.
    std::vector<std::string> rows;
    int selected = -1;
    int top = 0;
};

struct Form {
    DialogHandle handle = kNoWindow;
    DialogProc proc = nullptr;
    std::string kind;
    std::string title;
    bool titled = false;
    int x = 0, y = 0;  // outer top-left in the area
    int clientWidth = 0, clientHeight = 0;
    std::vector<Item> items;
    int focus = -1;     // index into items
    int pressed = -1;   // item held down by the mouse; -2 the close box
    std::string composition;  // of the input method, UTF-8
    bool ended = false;
    int result = 0;
    int pointAt = 0;  // the item the mouse pointer is put on when shown
    int stopStatus = 0;  // the program's status when a stop signal ends it here (BeginBoxWait)
    bool shown = false;  // set up: a dialog that ends while it starts is never seen
    bool hasTranscriptText = false;
    std::string transcriptText;

    int OuterWidth() const;
    int OuterHeight() const;
    Item* Find(int id);
    int IndexOf(int id) const;
};

// Input as the layer gives it to a dialog.
struct Input {
    enum Kind { KeyDown, KeyUp, Text, Compose, MouseDown, MouseUp, Wheel, Close } kind = KeyDown;
    Input() = default;
    explicit Input(Kind k) : kind(k) {}
    int vk = 0;
    bool shift = false, ctrl = false;
    std::string text;  // Text: Shift-JIS; Compose: UTF-8
    int x = 0, y = 0;  // mouse, in the area
    int clicks = 1;
    int wheel = 0;     // rows, up positive
};

// The running dialogs, oldest first; the window's thread's.
std::vector<Form*>& Stack();
Form* FindForm(DialogHandle handle);

// Builds the running state of a template.
void Build(Form& f, const DialogTemplate& tpl, DialogProc proc);
// Sends a message to the dialog's procedure.
intptr_t Send(Form& f, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Hands the procedure what was posted to the dialog.
void DrainPosted(Form& f);
// One piece of input, the key hook first.
void Feed(Form& f, const Input& in);
// Presses a button, checks a radio, toggles a check box, as a click does.
void PressItem(Form& f, int index);
// The character boundary at or before byte `at` of a Shift-JIS text.
size_t BoundaryOf(const std::string& text, size_t at);
// Scrolls a list box so that its selected row shows.
void ShowRow(Item& item);
// The caret position nearest x pixels into an edit box.
size_t CaretAtX(const Item& item, int x);
// Rows a list box shows at once.
int VisibleRows(const Item& item);
constexpr int kListRowHeight = 16;

// What the transcript says the dialog was left holding.
std::string TranscriptText(const Form& f);

// The lines a label shows its text in: broken at its line breaks and
// where a line would pass `width` pixels (never inside a character).
std::vector<std::string> LabelLines(const std::string& text, int width);
// The width in pixels of one line of Shift-JIS text in the dialog font.
int LineWidth(const std::string& text);
// The height of each line of a label.
int LabelLineHeight();

// The dialog's picture, its outer size, 0xAARRGGBB.
void Paint(const Form& f, std::vector<uint32_t>& argb);
// The dialog drawn into a picture of the whole area at its place.
void PaintOnto(const Form& f, uint32_t* argb, int width, int height);
// Where the caret of the focused edit box is, in the area (for the input
// method's window); false when no edit box has the focus.
bool CaretRect(const Form& f, PixelRect* rect);

// The desktop's way. Unseen: the desktop's video driver shows nothing, so
// nobody could answer there; NotShown: no window to show it in (the game
// window belongs to another thread, or one of its own cannot open).
enum class DesktopRun { Shown, Unseen, NotShown };
DesktopRun RunOnDesktop(Form& f);
// The scripted way: answers, or a test's events.
void RunScripted(Form& f, const DialogTemplate& tpl);

// RunModalDialog's work. A dialog the desktop cannot show is acted out
// from the script when `scriptWhenNotShown`, as RunModalDialog does; else
// it ends at once with kNotShown, for a caller with a way of its own.
constexpr int kNotShown = -1;
int RunForm(const DialogTemplate& tpl, DialogProc proc, bool scriptWhenNotShown);

// Boxes asked for on other threads while the game window is open are drawn
// by the window's thread, the only one that draws in it: it opens the desk
// as the game window opens, serves it in each pass of its loops (and while
// a dialog of its own runs) and closes it with the window, which gives the
// boxes still waiting back unshown.
void OpenBoxDesk();
void ServeBoxDesk();
// The game window has opened at least once in this run.
bool GameWindowOpenedYet();

// A box or dialog waits for the person: the desktop's box, the layer's own
// in its wait for events, or a scripted one told to wait. Until the game
// window first opens, a stop signal taken before or while one waits ends
// the program at once with `stopStatus`, as the box's No or close ends the
// start there, and writes nothing more: neither the player's files nor
// another copy's log. (After that, the signal closes the window instead.)
void BeginBoxWait(int stopStatus);
void EndBoxWait();
struct BoxWait {
    explicit BoxWait(int stopStatus) { BeginBoxWait(stopStatus); }
    ~BoxWait() { EndBoxWait(); }
    BoxWait(const BoxWait&) = delete;
    BoxWait& operator=(const BoxWait&) = delete;
};
// A box or dialog nobody answers, as on the desktop, told so by its
// script: it waits until a stop signal comes, which closes it unanswered.
// It says so on standard error as it begins, for whoever drives the run
// to act on.
void WaitUnanswered(std::string_view caption, int stopStatus);
void CloseBoxDesk();
// Ends at once the processes that this program's thread `task` (its id
// in the system) has started and not yet waited for: the desktop's box
// runs in such a one.
void EndChildProcesses(int task);

}  // namespace plat::form
