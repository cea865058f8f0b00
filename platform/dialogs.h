// Modal message boxes. Two back-ends behind one call: the desktop's own box
// (SDL) when a display exists, and a scripted one for headless runs that
// answers from a script and keeps a transcript of every box. Where the
// desktop cannot show its box, the layer draws the box with its own dialogs
// (dialog_ui.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Box types: the buttons in the low four bits, an icon in the next four.
// The values are the program's own and are kept as they were.
constexpr uint32_t kMbOk = 0x0;
constexpr uint32_t kMbOkCancel = 0x1;
constexpr uint32_t kMbAbortRetryIgnore = 0x2;
constexpr uint32_t kMbYesNoCancel = 0x3;
constexpr uint32_t kMbYesNo = 0x4;
constexpr uint32_t kMbRetryCancel = 0x5;
constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbIconQuestion = 0x20;
constexpr uint32_t kMbIconWarning = 0x30;
constexpr uint32_t kMbIconInformation = 0x40;
// The default button (Enter, and the answer of a box nobody can see or
// answer): the first unless one of these names the second or third.
constexpr uint32_t kMbDefButton2 = 0x100;
constexpr uint32_t kMbDefButton3 = 0x200;

// Answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Shows a modal box with Shift-JIS text and caption; returns the button
// chosen (kId...). From any thread. A box the desktop cannot show is drawn
// with the layer's own dialogs, worked with the keys and the mouse as they
// are: in the game window by the window's thread, which the asking thread
// waits for, or, before the window is open, in a window of its own (Enter
// gives the default button; Escape and the close box Cancel, or OK on a
// lone OK, and nothing on a box without either). Only a box that cannot be
// shown at all is written to standard error and the report with the answer
// taken: its default button.
int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t type);

// Where the layer's lines for the program's report go (Shift-JIS, one line
// each, from any thread): why the desktop cannot show its boxes, once a
// run, and each box that could not be shown at all. Null: nowhere.
using BoxReport = void (*)(const char* line);
void SetBoxReport(BoxReport report);

enum class DialogBackend { Desktop, Scripted };

// The back-end in use: the one set, else the run mode's
// (platform/run_mode.h): Scripted headless and on a desktop that shows
// nothing, Desktop otherwise.
DialogBackend CurrentDialogBackend();
void SetDialogBackend(DialogBackend backend);

}  // namespace plat
