// Modal dialogs of the program's own: forms of simple controls (labels,
// push buttons, radio buttons, check boxes, group boxes, one-line edit
// boxes, list boxes) that a procedure drives through window messages, as
// the program's dialog code expects. On the desktop they are drawn by this
// layer over the game's last picture in the game window (or in a small
// window of their own while no game window exists) with its own text, and
// worked with the keyboard, the mouse and the desktop's text input (what is
// typed becomes Shift-JIS; a character Shift-JIS lacks is refused).
// Headless they run the same procedure on scripted answers (dialogs.h) and
// write each dialog to the transcript.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace plat {

// A dialog is a window: posted messages reach its procedure while it runs.
using DialogHandle = WindowHandle;

enum class ItemKind : uint8_t {
    Label,
    Button,
    DefaultButton,  // pressed by Enter when no other button has the focus
    Radio,          // checking one unchecks the others of its group
    Check,
    GroupBox,
    Edit,           // one line
    List,
    Picture,        // a place kept free; nothing is drawn
};

// Positions and sizes in dialog units (DialogUnitsToPixels).
struct DialogItem {
    int id = 0;
    ItemKind kind = ItemKind::Label;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;          // Shift-JIS
    bool groupStart = false;   // a radio that begins a new group
    // The word that names this item in a scripted answer: a radio or check
    // box named is checked, a button named is pressed.
    std::string scriptWord;
};

struct DialogTemplate {
    std::string kind;   // names the dialog in scripts and the transcript
    std::string title;  // Shift-JIS; none: no title bar
    int width = 0, height = 0;  // client area, dialog units
    std::vector<DialogItem> items;
    // What a scripted run does when the script has no answer for the kind.
    std::string scriptDefault;
};

// Messages a dialog procedure receives (besides kWmClose, kWmKeyDown and
// whatever is posted to the dialog).
constexpr uint32_t kWmInitDialog = 0x0110;  // once, before the first drawing
constexpr uint32_t kWmCommand = 0x0111;     // wParam: item id | notification << 16
constexpr uint32_t kWmKeyUp = 0x0101;
// Notifications.
constexpr int kBnClicked = 0;
constexpr int kLbnSelChange = 1;
constexpr int kLbnDblClk = 2;
constexpr int kEnKillFocus = 0x0200;
constexpr int kEnUpdate = 0x0400;  // the text was changed by the user
// The id of the command Escape sends.
constexpr int kIdEscape = 2;

inline uintptr_t CommandParam(int id, int notification) {
    return static_cast<uintptr_t>(static_cast<uint16_t>(id)) | static_cast<uintptr_t>(notification) << 16;
}

// Returns nonzero when it handled the message.
using DialogProc = intptr_t (*)(DialogHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs the dialog until EndDialog; its result, or -1 when it could not be
// shown. On the window's thread (the one that opened the game window, if
// any); dialogs may nest.
int RunModalDialog(const DialogTemplate& form, DialogProc proc);
// Ends the dialog after the message being handled; nothing for a handle
// that names no running dialog.
void EndDialog(DialogHandle dialog, int result);
// The dialog that takes the keys now (the newest running), or none.
DialogHandle ActiveDialog();

// Items by id. Texts are Shift-JIS. Reading an edit box's text gives what
// it holds; setting it puts the caret at its start and sends nothing.
bool DialogItemExists(DialogHandle dialog, int id);
std::string GetDialogItemText(DialogHandle dialog, int id);
void SetDialogItemText(DialogHandle dialog, int id, std::string_view text);
void SetDialogTitle(DialogHandle dialog, std::string_view title);
int IsDialogButtonChecked(DialogHandle dialog, int id);
void CheckDialogButton(DialogHandle dialog, int id, int checked);
void EnableDialogItem(DialogHandle dialog, int id, bool enable);
void SetDialogFocus(DialogHandle dialog, int id);
// Edit selection as byte offsets; kept on character boundaries, -1 or a
// number past the end meaning the end.
void SetEditSelection(DialogHandle dialog, int id, int from, int to);
void GetEditSelection(DialogHandle dialog, int id, int* from, int* to);
// List boxes: rows of Shift-JIS text, the selected row (-1 none).
void SetListRows(DialogHandle dialog, int id, std::vector<std::string> rows);
int ListSelection(DialogHandle dialog, int id);
void SetListSelection(DialogHandle dialog, int id, int row);
// What the transcript records for the dialog in place of the state of its
// items (a chosen path).
void SetDialogTranscriptText(DialogHandle dialog, std::string_view text);

// Placement inside the game picture (640x480; the dialog's own window has
// its size): the outer top-left of the dialog, its frame included.
void MoveDialog(DialogHandle dialog, int x, int y);
// The outer size of a dialog whose client area has this size in pixels.
void DialogOuterSize(int clientWidth, int clientHeight, bool titled, int* width, int* height);
// Where the client area starts inside the outer rectangle.
void DialogClientOffset(bool titled, int* x, int* y);
// Dialog units to pixels, as the dialog font measures them.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
// The area dialogs are kept inside: the game picture.
constexpr int kDialogAreaWidth = 640;
constexpr int kDialogAreaHeight = 480;
// Moves the mouse pointer over the centre of the item, as a dialog that
// puts the pointer on its button does; nothing headless.
void PointAtDialogItem(DialogHandle dialog, int id);

// Every key pressed or let go while a dialog runs goes first to the hook,
// with the dialog that has the keys and whether a composition of the input
// method is under way; true swallows it (the dialog's own key handling does
// not see it). Null: none.
using DialogKeyHook = bool (*)(DialogHandle active, int vk, bool down, bool composing);
void SetDialogKeyHook(DialogKeyHook hook);

// The standard file dialogs. The result is a program path (Shift-JIS,
// backslashes) relative to the current folder, which is the game's; the
// dialog lists only folders inside it, and files whose names match the
// patterns without regard to letter case.
struct FileDialogRequest {
    bool save = false;
    std::string kind;        // names the dialog in scripts and the transcript
    std::string title;
    std::string folder;      // where it starts, relative to the game folder
    std::string filterText;  // the filter's description, shown
    std::string patterns;    // "*.a_*;*.b_*"
    std::string defaultExt;  // added to a saved name that has no extension
    std::string fileName;    // the name it offers first (a path may lead it)
    bool english = false;    // the dialog's own words in English
};
// True when a file was chosen (its path in *chosen). A file to open must
// exist; saving over a file is asked first. Escape, like Cancel, ends it
// with false.
bool RunFileDialog(const FileDialogRequest& request, std::string* chosen);
// Whether the dialog is a running file dialog of RunFileDialog (not the
// question it asks before replacing a file).
bool IsFileDialog(DialogHandle dialog);

// Names in the folder (program path) that a file dialog shows: the folders
// (each ending in '\') first, then the files matching the patterns, each
// part in name order regardless of letter case; names that Shift-JIS cannot
// write are left out.
std::vector<std::string> ListForFileDialog(std::string_view folder, std::string_view patterns);
// A name matches one of the ';'-separated patterns ('*' any run, '?' one
// character), letter case aside.
bool MatchesFilePatterns(std::string_view name, std::string_view patterns);
// The program path of `name` typed in `folder`, made plain ("a\..\b" is
// "b"); false when it leads outside the game folder (up past it, or from
// the root of the disk).
bool ResolveInGameFolder(std::string_view folder, std::string_view name, std::string* path);

}  // namespace plat
