#include "platform/dialogs.h"

#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/box_fonts.h"
#include "platform/desktop_x11.h"
#include "platform/dialog_form.h"
#include "platform/dialog_script.h"
#include "platform/dialog_ui.h"
#include "platform/input_sdl.h"
#include "platform/presenter.h"
#include "platform/presenter_sdl.h"
#include "platform/run_mode.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/text_codec.h"
#include "platform/threads.h"

namespace plat {
namespace {

// ---- back-end choice ----

std::mutex g_backendMutex;
std::optional<DialogBackend> g_backend;

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// A box nobody can see would wait for ever.
DialogBackend BackendOfRunMode() {
    return Headless() || DesktopUnseen() ? DialogBackend::Scripted : DialogBackend::Desktop;
}

// ---- buttons of a box type ----

struct Button {
    int id;
    const char* label;  // ASCII, the same in both encodings
    const char* word;   // its scripted answer
};

constexpr Button kOkButton{kIdOk, "OK", "ok"};
constexpr Button kCancelButton{kIdCancel, "Cancel", "cancel"};
constexpr Button kAbortButton{kIdAbort, "Abort", "abort"};
constexpr Button kRetryButton{kIdRetry, "Retry", "retry"};
constexpr Button kIgnoreButton{kIdIgnore, "Ignore", "ignore"};
constexpr Button kYesButton{kIdYes, "Yes", "yes"};
constexpr Button kNoButton{kIdNo, "No", "no"};

std::vector<Button> ButtonsOf(uint32_t type) {
    switch (type & 0xF) {
    case kMbOkCancel: return {kOkButton, kCancelButton};
    case kMbAbortRetryIgnore: return {kAbortButton, kRetryButton, kIgnoreButton};
    case kMbYesNoCancel: return {kYesButton, kNoButton, kCancelButton};
    case kMbYesNo: return {kYesButton, kNoButton};
    case kMbRetryCancel: return {kRetryButton, kCancelButton};
    default: return {kOkButton};  // kMbOk and values we do not know
    }
}

// The button Enter chooses, as the type names it.
size_t DefaultButton(uint32_t type, size_t buttons) {
    const size_t named = (type >> 8) & 0xF;
    return named < buttons ? named : 0;
}

Button DefaultOf(uint32_t type) {
    const std::vector<Button> buttons = ButtonsOf(type);
    return buttons[DefaultButton(type, buttons.size())];
}

// What Escape and the close box answer: Cancel where there is one, OK on a
// lone OK; a box without either (Yes and No, say) waits for a button. 0 for
// none.
int EscapeAnswerOf(const std::vector<Button>& buttons) {
    for (const Button& b : buttons)
        if (b.id == kIdCancel) return b.id;
    return buttons.size() == 1 ? buttons[0].id : 0;
}

// The program's status when a stop signal ends it at a box before the game
// window: a lone OK tells of a failure, which the start ends with; a
// question's No or close ends it as the person wants.
int StopStatusOf(const std::vector<Button>& buttons) { return buttons.size() == 1 ? 1 : 0; }
int StopStatusOf(uint32_t type) { return StopStatusOf(ButtonsOf(type)); }

// ---- scripted back-end ----

std::mutex g_scriptMutex;
bool g_scriptFileRead = false;
// Answers as written, per kind: a box's is one word, a dialog's a line.
std::map<std::string, std::deque<std::string>> g_script;
std::map<std::string, std::deque<std::vector<testing::DialogEvent>>> g_events;
std::vector<testing::DialogRecord> g_transcript;
bool g_keepPictures = false;
std::vector<uint32_t> g_picture;
int g_pictureWidth = 0, g_pictureHeight = 0;
std::map<int, std::string> g_pictureTexts;

std::optional<int> ParseAnswer(const std::string& word) {
    static const std::pair<const char*, int> kWords[] = {
        {"ok", kIdOk},       {"cancel", kIdCancel}, {"abort", kIdAbort}, {"retry", kIdRetry},
        {"ignore", kIdIgnore}, {"yes", kIdYes},      {"no", kIdNo},
    };
    for (const auto& [name, id] : kWords)
        if (EqualsIgnoringCase(word.c_str(), name)) return id;
    int value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end || word.empty()) return std::nullopt;
    return value;
}

constexpr const char* kBoxKind = "msgbox";

// A box's scripted "wait": it waits as one nobody answers.
bool IsWaitWord(const std::string& word) { return EqualsIgnoringCase(word.c_str(), "wait"); }

// A box's answer as the word of its button where it names one, so that a
// box drawn by the layer's own dialogs, which takes its answers as words,
// takes "7" as it takes "no".
std::string BoxAnswerWord(const std::string& answer) {
    if (const std::optional<int> id = ParseAnswer(answer)) {
        for (const Button& b : {kOkButton, kCancelButton, kAbortButton, kRetryButton, kIgnoreButton, kYesButton, kNoButton})
            if (b.id == *id) return b.word;
    }
    return answer;
}

// Called with g_scriptMutex held. The file's answers come before any given
// in code. A box's line is "kind answer", one word; another is passed over.
// A dialog's answer is the rest of its line, blanks at either end dropped.
void ReadScriptFileOnce() {
    if (g_scriptFileRead) return;
    g_scriptFileRead = true;
    const char* name = std::getenv("ORV_DIALOG_SCRIPT");
    if (!name || !*name) return;
    std::ifstream in(name, std::ios::binary);
    std::string line;
    const char* blanks = " \t\r\n\v\f";
    while (std::getline(in, line)) {
        const size_t kindAt = line.find_first_not_of(blanks);
        if (kindAt == std::string::npos) continue;
        const size_t kindEnd = std::min(line.find_first_of(blanks, kindAt), line.size());
        const std::string kind = line.substr(kindAt, kindEnd - kindAt);
        const size_t from = line.find_first_not_of(blanks, kindEnd);
        if (from == std::string::npos) continue;
        const size_t to = line.find_last_not_of(blanks);
        std::string answer = line.substr(from, to + 1 - from);
        if (kind == kBoxKind) {
            std::istringstream words(answer);
            std::string word, extra;
            if (!(words >> word) || (words >> extra)) continue;
            if (IsWaitWord(word))
                answer = word;
            else if (ParseAnswer(word))
                answer = BoxAnswerWord(word);
            else
                continue;
        }
        g_script[kind].push_back(std::move(answer));
    }
}

// The transcript file is one box a line, so breaks and tabs inside a field
// are written as escapes.
std::string TranscriptField(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (s[i] == '\n') {
            out += "\\n";
        } else if (s[i] == '\t') {
            out += "\\t";
        } else {
            out += s[i];
        }
    }
    return out;
}

void AppendTranscriptFile(const testing::DialogRecord& r) {
    const char* name = std::getenv("ORV_DIALOG_TRANSCRIPT");
    if (!name || !*name) return;
    FILE* f = std::fopen(name, "ab");
    if (!f) return;
    std::string line = TranscriptField(r.kind) + '\t' + TranscriptField(r.caption) + '\t' + TranscriptField(r.text) +
                       '\t' + std::to_string(r.answer) + '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

// Called with g_scriptMutex held.
void RecordLocked(std::string_view kind, std::string_view caption, std::string_view text, int answer) {
    testing::DialogRecord record{std::string(kind), std::string(caption), std::string(text), answer};
    AppendTranscriptFile(record);
    g_transcript.push_back(std::move(record));
}

int ScriptedBox(std::string_view text, std::string_view caption, uint32_t type) {
    std::unique_lock<std::mutex> lock(g_scriptMutex);
    ReadScriptFileOnce();
    int answer = DefaultOf(type).id;
    bool wait = false;
    auto it = g_script.find(kBoxKind);
    while (it != g_script.end() && !it->second.empty()) {
        const std::string word = it->second.front();
        it->second.pop_front();
        if (IsWaitWord(word)) {
            wait = true;
            break;
        }
        if (const std::optional<int> id = ParseAnswer(word)) {
            answer = *id;
            break;
        }
    }
    if (wait) {
        lock.unlock();
        form::WaitUnanswered(caption, StopStatusOf(type));
        lock.lock();
    }
    RecordLocked(kBoxKind, caption, text, answer);
    return answer;
}

// ---- the report's lines ----

std::atomic<BoxReport> g_boxReport{nullptr};

void Report(const std::string& line) {
    if (const BoxReport report = g_boxReport.load()) report(line.c_str());
}

// ---- a box nobody could be shown ----

// Where no box can be shown at all, the question must not turn into a
// silent "no": the box goes to standard error and the report with the
// answer its default button gives, as Enter would.
int UnshownBox(std::string_view text, std::string_view caption, uint32_t type, const std::string& why) {
    const Button answer = DefaultOf(type);
    std::string shown = "Message box not shown (" + why + ")\n  caption: " + SjisToShownUtf8(caption) + "\n  text: ";
    std::string body = SjisToShownUtf8(text);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    for (char c : body) {
        if (c == '\r') continue;
        shown += c;
        if (c == '\n') shown += "        ";
    }
    shown += "\n  answer taken: ";
    shown += answer.label;
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
    Report("Message box 「" + std::string(caption) + "」 could not be shown (" + why + "): its default answer " +
           answer.label + " was taken");
    return answer.id;
}

// ---- the layer's own box ----

// Laid out in pixels as a desktop's box is: the text, then the buttons in a
// row under it, centred.
constexpr int kBoxMargin = 12;
constexpr int kBoxTextGap = 16;
constexpr int kBoxButtonWidth = 75, kBoxButtonHeight = 23, kBoxButtonGap = 8;
constexpr int kBoxTextWidth = 480;  // wider text is broken into lines
constexpr int kBoxTextId = 100;     // the buttons' ids are their answers

// Pixels to dialog units, rounded up so that what was measured fits.
int UnitsX(int pixels) { return (pixels * 3 + 4) / 5; }
int UnitsY(int pixels) { return (pixels * 2 + 2) / 3; }

DialogTemplate BoxTemplate(const std::string& text, const std::string& caption, uint32_t type) {
    const std::vector<Button> buttons = ButtonsOf(type);
    const size_t defaultIndex = DefaultButton(type, buttons.size());
    int textWidth = 0;
    const std::vector<std::string> lines = form::LabelLines(text, kBoxTextWidth);
    for (const std::string& line : lines) textWidth = std::max(textWidth, form::LineWidth(line));
    const int rowWidth =
        static_cast<int>(buttons.size()) * (kBoxButtonWidth + kBoxButtonGap) - kBoxButtonGap;
    int outerWidth = 0, outerHeight = 0;
    DialogOuterSize(0, 0, !caption.empty(), &outerWidth, &outerHeight);
    // The title and its close box fit too; the whole stays inside the game
    // picture, a text too long for it cut off at its foot.
    const int clientWidth = std::min(
        kDialogAreaWidth - outerWidth,
        std::max({textWidth, rowWidth, form::LineWidth(caption) + 40, 120}) + 2 * kBoxMargin);
    const int maxTextHeight = kDialogAreaHeight - outerHeight - 2 * kBoxMargin - kBoxTextGap - kBoxButtonHeight;
    const int textHeight =
        std::min(maxTextHeight, std::max<int>(1, static_cast<int>(lines.size())) * form::LabelLineHeight());
    const int buttonsTop = kBoxMargin + textHeight + kBoxTextGap;

    DialogTemplate tpl;
    tpl.kind = kBoxKind;
    tpl.title = caption;
    tpl.width = UnitsX(clientWidth);
    tpl.height = UnitsY(buttonsTop + kBoxButtonHeight + kBoxMargin);
    tpl.items.push_back(DialogItem{kBoxTextId, ItemKind::Label, UnitsX(kBoxMargin), UnitsY(kBoxMargin),
                                   UnitsX(textWidth), UnitsY(textHeight), text, false, ""});
    const int rowLeft = (clientWidth - rowWidth) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int left = rowLeft + static_cast<int>(i) * (kBoxButtonWidth + kBoxButtonGap);
        tpl.items.push_back(DialogItem{buttons[i].id, i == defaultIndex ? ItemKind::DefaultButton : ItemKind::Button,
                                       UnitsX(left), UnitsY(buttonsTop), UnitsX(kBoxButtonWidth),
                                       UnitsY(kBoxButtonHeight), buttons[i].label, false, buttons[i].word});
    }
    tpl.scriptDefault = buttons[defaultIndex].word;
    return tpl;
}

struct BoxState {
    DialogHandle dialog = kNoWindow;
    std::vector<Button> buttons;
    int defaultId = kIdOk;
    int escapeId = 0;
    std::string text;
};

// One thread runs the layer's own boxes at a time (the window's, once the
// game window is open); a box may go over another on that thread.
std::recursive_mutex g_boxRunMutex;
std::vector<BoxState*> g_boxes;  // running, oldest first; under g_boxRunMutex

BoxState* BoxOf(DialogHandle dialog, bool starting) {
    for (auto it = g_boxes.rbegin(); it != g_boxes.rend(); ++it) {
        if (starting && (*it)->dialog == kNoWindow) (*it)->dialog = dialog;
        if ((*it)->dialog == dialog) return *it;
    }
    return nullptr;
}

intptr_t BoxProc(DialogHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    BoxState* box = BoxOf(dialog, message == kWmInitDialog);
    if (!box) return 0;
    switch (message) {
    case kWmInitDialog:
        if (form::Form* f = form::FindForm(dialog)) f->stopStatus = StopStatusOf(box->buttons);
        // Enter answers with the default button, as on the desktop's box.
        SetDialogFocus(dialog, box->defaultId);
        SetDialogTranscriptText(dialog, box->text);
        return 1;
    case kWmCommand: {
        const int id = static_cast<int>(wParam & 0xFFFF);
        const bool isButton =
            std::any_of(box->buttons.begin(), box->buttons.end(), [id](const Button& b) { return b.id == id; });
        if (isButton)
            EndDialog(dialog, id);
        else if (id == kIdEscape && box->escapeId)
            EndDialog(dialog, box->escapeId);
        return 1;
    }
    case kWmClose:
        // Handled either way: a box without an answer for it stays open.
        if (box->escapeId) EndDialog(dialog, box->escapeId);
        return 1;
    default: return 0;
    }
}

// The box run by the layer's dialogs on this thread: the button chosen, or
// kNotShown.
int RunOwnBox(const std::string& text, const std::string& caption, uint32_t type) {
    std::lock_guard<std::recursive_mutex> lock(g_boxRunMutex);
    BoxState box;
    box.buttons = ButtonsOf(type);
    box.defaultId = DefaultOf(type).id;
    box.escapeId = EscapeAnswerOf(box.buttons);
    box.text = text;
    g_boxes.push_back(&box);
    const int result = form::RunForm(BoxTemplate(text, caption, type), BoxProc, false);
    g_boxes.pop_back();
    // Closed unanswered (a stop signal, or a script that left it open): the
    // default button, as for a box nobody saw.
    return result == 0 ? box.defaultId : result;
}

// ---- the desk: boxes of other threads, drawn by the window's thread ----

struct DeskRequest {
    std::string text, caption;
    uint32_t type = 0;
    bool done = false;
    int answer = form::kNotShown;
    std::string whyNot;
};

std::mutex g_deskMutex;
std::condition_variable g_deskChanged;
bool g_deskOpen = false;
std::thread::id g_deskOwner;
std::deque<std::shared_ptr<DeskRequest>> g_deskQueue;

// False when the calling thread runs its boxes itself: no game window, or
// it is the window's thread. Else the box waits for the window's thread
// like a message sent to it: held for a freezer meanwhile, given up when a
// stop is asked of the thread.
bool AskDesk(const std::string& text, const std::string& caption, uint32_t type, int* answer, std::string* whyNot) {
    {
        std::lock_guard<std::mutex> lock(g_deskMutex);
        if (!g_deskOpen || g_deskOwner == std::this_thread::get_id()) return false;
    }
    FreezePoint();
    auto request = std::make_shared<DeskRequest>();
    request->text = text;
    request->caption = caption;
    request->type = type;
    {
        std::lock_guard<std::mutex> lock(g_deskMutex);
        if (g_deskOpen) {
            g_deskQueue.push_back(request);
        } else {
            request->done = true;
            request->whyNot = "the game window had closed";
        }
    }
    WakeDesktopWait();
    ParkedScope parked;
    std::unique_lock<std::mutex> lock(g_deskMutex);
    while (!request->done && !StopRequested()) g_deskChanged.wait_for(lock, std::chrono::milliseconds(5));
    if (request->done) {
        *answer = request->answer;
        if (!request->whyNot.empty()) *whyNot = request->whyNot;
    } else {
        *answer = form::kNotShown;
        *whyNot = "the player was closing";
    }
    return true;
}

// ---- desktop back-end ----

std::atomic<bool> g_failDesktopBoxes{false};
constexpr const char* kFailedOnPurpose = "made to fail by a test";

// Once the desktop has failed to show a box it is not asked again this run:
// what it lacks (fonts, a helper program) does not come meanwhile.
std::mutex g_desktopMutex;
bool g_desktopFailed = false;
std::string g_desktopCause;

// Why the desktop could not show its box, from what SDL said.
// A server without the box's fonts never gets here: its box is the
// player's before the desktop is asked (DesktopCannotDraw).
std::string DesktopCause(const std::string& sdlError) {
    return sdlError == kFailedOnPurpose ? sdlError : "SDL said: " + sdlError;
}

// Test switch: the desktop's box stood in for by processes that wait until
// they are ended, and how many of those were ended so.
std::atomic<int> g_boxProcesses{0};
std::atomic<int> g_boxProcessesEnded{0};

// As SDL shows its box, in a process of its own, and in another when that
// one ends badly; each here waits (a while at most) until it is ended.
int StandInBoxProcesses(std::string* error) {
    for (int i = g_boxProcesses; i > 0; --i) {
        const pid_t pid = fork();
        if (pid < 0) break;
        if (pid == 0) {
            alarm(30);
            pause();
            _exit(0);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++g_boxProcessesEnded;
    }
    *error = "the box's processes ended";
    return -1;
}

// The desktop's box as SDL shows it: 0 when shown, with the button chosen.
// SDL keeps its error for the thread that met it.
int ShowSdlBox(const SDL_MessageBoxData* box, int* chosen, std::string* error) {
    if (g_boxProcesses > 0) return StandInBoxProcesses(error);
    // On the thread that shows the box: the key-ups SDL makes up come from it.
    DesktopBoxKeys keys;
    const int shown = SDL_ShowMessageBox(box, chosen);
    if (shown != 0) *error = SDL_GetError();
    return shown;
}

// The desktop's box; false with the reason when it could not be shown.
bool SdlBox(std::string_view text, std::string_view caption, uint32_t type, int* answer, std::string* error) {
    if (g_failDesktopBoxes) {
        *error = kFailedOnPurpose;
        return false;
    }
    std::vector<Button> buttons = ButtonsOf(type);
    std::vector<SDL_MessageBoxButtonData> data;
    const int escapeId = EscapeAnswerOf(buttons);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = buttons[i].id;
        b.text = buttons[i].label;
        if (i == DefaultButton(type, buttons.size())) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == escapeId) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch ((type >> 4) & 0xF) {
    case kMbIconError >> 4: flags |= SDL_MESSAGEBOX_ERROR; break;
    case kMbIconWarning >> 4: flags |= SDL_MESSAGEBOX_WARNING; break;
    case kMbIconQuestion >> 4:
    case kMbIconInformation >> 4: flags |= SDL_MESSAGEBOX_INFORMATION; break;
    default: break;
    }
    // SDL wants well-formed UTF-8.
    std::string utf8Text = SjisToShownUtf8(text);
    std::string utf8Caption = SjisToShownUtf8(caption);
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    // On the window's thread the box is the game window's own: a window
    // manager keeps it above that window, and the window, its events unread
    // meanwhile, still answers the manager's pings. (SDL places an owned box
    // as over a window the manager has framed: without a manager it would
    // put it beside the window, or off the screen, where the box, shown
    // last, is on top anyway.)
    SDL_Window* frame = OwnedFrameWindow();
    if (x11::WindowManagerRuns(frame)) box.window = frame;
    const x11::PingTarget pings = x11::PingTargetOf(frame);
    int chosen = -1;
    int shown = 0;
    std::string sdlError;
    bool stopped = false;
    {
        // Counted before the wait begins: a signal as it begins ends it.
        const uint32_t signals = StopSignalCount();
        form::BoxWait wait(StopStatusOf(type));
        // The desktop shows its box in a process of its own (or in one after
        // another, as it tries its ways), which a thread of ours waits for:
        // this one ends them when a stop signal, the second ask to end,
        // comes meanwhile, and the box gives its default, as one of the
        // player's own does.
        std::atomic<int> task{0};
        std::atomic<bool> done{false};
        auto show = [&] {
            task = static_cast<int>(syscall(SYS_gettid));
            shown = ShowSdlBox(&box, &chosen, &sdlError);
            done = true;
        };
        std::thread shower;
        try {
            shower = std::thread(show);
        } catch (const std::system_error&) {
            show();
        }
        while (!done) {
            if (StopSignalCount() != signals) {
                stopped = true;
                if (const int t = task) form::EndChildProcesses(t);
            }
            x11::AnswerPings(pings);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (shower.joinable()) shower.join();
    }
    if (stopped) {
        *answer = DefaultOf(type).id;
        return true;
    }
    if (shown != 0) {
        *error = sdlError;
        return false;
    }
    // Closing the window counts as Escape.
    *answer = chosen >= 0 ? chosen : escapeId;
    return true;
}

// True when the desktop could not show its boxes this run, with
// why; the first failure writes that once to the report and the terminal.
bool DesktopCannotShow(std::string* cause, const std::string* sdlError) {
    std::lock_guard<std::mutex> lock(g_desktopMutex);
    if (g_desktopFailed) {
        *cause = g_desktopCause;
        return true;
    }
    if (!sdlError) return false;
    g_desktopFailed = true;
    g_desktopCause = DesktopCause(*sdlError);
    *cause = g_desktopCause;
    const std::string line =
        "Message boxes: the player draws them itself, in its window or in a window of their own, as the desktop "
        "cannot show its own: " +
        g_desktopCause;
    std::fprintf(stderr, "player: %s\n", line.c_str());
    Report(line);
    return true;
}

// ---- the text the desktop's box is to draw ----

// The X server's answer for the desktop's box, asked once a run, and never
// in a headless run; a test may give it.
std::mutex g_boxFontsMutex;
bool g_boxFontsAsked = false;
std::optional<X11BoxFonts> g_boxFonts;
bool g_boxFontsReported = false;

// True when the desktop's box would show a character of its text as other
// letters, with why; the first such box writes that once to the report and
// the terminal.
bool DesktopCannotDraw(std::string_view text, uint32_t type, std::string* cause) {
    std::lock_guard<std::mutex> lock(g_boxFontsMutex);
    if (!g_boxFontsAsked) {
        g_boxFontsAsked = true;
        if (!Headless()) g_boxFonts = AskX11BoxFonts();
    }
    if (!g_boxFonts) return false;
    std::string shown = SjisToShownUtf8(text);
    for (const Button& b : ButtonsOf(type)) shown += std::string("\n") + b.label;
    const std::string why = X11BoxCannotDraw(shown, *g_boxFonts);
    if (why.empty()) return false;
    *cause = why;
    if (!g_boxFontsReported) {
        g_boxFontsReported = true;
        const std::string line =
            "Message boxes: the player draws a box itself, in its window or in a window of its own, where the "
            "desktop's box cannot draw its text: " +
            why;
        std::fprintf(stderr, "player: %s\n", SjisToShownUtf8(line).c_str());
        Report(line);
    }
    return true;
}

int DesktopBox(std::string_view text, std::string_view caption, uint32_t type) {
    std::string cause;
    if (!DesktopCannotShow(&cause, nullptr) && !DesktopCannotDraw(text, type, &cause)) {
        int answer = 0;
        std::string error;
        if (SdlBox(text, caption, type, &answer, &error)) return answer;
        DesktopCannotShow(&cause, &error);
    }
    // No question is answered without the person: the box is drawn by the
    // layer's own dialogs, in the game window by the window's thread, else
    // in a window of its own.
    const std::string ownText(text), ownCaption(caption);
    int answer = form::kNotShown;
    std::string whyNot = "nor could the player draw it in a window";
    if (!AskDesk(ownText, ownCaption, type, &answer, &whyNot)) answer = RunOwnBox(ownText, ownCaption, type);
    if (answer != form::kNotShown) return answer;
    return UnshownBox(text, caption, type, cause + "; " + whyNot);
}

}  // namespace

DialogBackend CurrentDialogBackend() {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return g_backend ? *g_backend : BackendOfRunMode();
}

void SetDialogBackend(DialogBackend backend) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = backend;
}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t type) {
    if (CurrentDialogBackend() == DialogBackend::Scripted) return ScriptedBox(text, caption, type);
    return DesktopBox(text, caption, type);
}

void SetBoxReport(BoxReport report) { g_boxReport = report; }

namespace form {

void WaitUnanswered(std::string_view caption, int stopStatus) {
    // Counted before the wait begins: a signal as it begins ends it.
    const uint32_t signals = StopSignalCount();
    BoxWait wait(stopStatus);
    std::fprintf(stderr, "player: the box %s waits unanswered, as its script asks\n",
                 SjisToShownUtf8(caption).c_str());
    std::fflush(stderr);
    while (StopSignalCount() == signals) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::atomic<bool> g_gameWindowOpened{false};

bool GameWindowOpenedYet() { return g_gameWindowOpened; }

void OpenBoxDesk() {
    g_gameWindowOpened = true;
    std::lock_guard<std::mutex> lock(g_deskMutex);
    g_deskOpen = true;
    g_deskOwner = std::this_thread::get_id();
}

void ServeBoxDesk() {
    for (;;) {
        std::shared_ptr<DeskRequest> request;
        {
            std::lock_guard<std::mutex> lock(g_deskMutex);
            if (!g_deskOpen || g_deskOwner != std::this_thread::get_id() || g_deskQueue.empty()) return;
            request = g_deskQueue.front();
            g_deskQueue.pop_front();
        }
        const int answer = RunOwnBox(request->text, request->caption, request->type);
        std::lock_guard<std::mutex> lock(g_deskMutex);
        request->answer = answer;
        if (answer == kNotShown) request->whyNot = "nor could the player draw it in its window";
        request->done = true;
        g_deskChanged.notify_all();
    }
}

void CloseBoxDesk() {
    std::lock_guard<std::mutex> lock(g_deskMutex);
    g_deskOpen = false;
    g_deskOwner = std::thread::id();
    for (const std::shared_ptr<DeskRequest>& request : g_deskQueue) {
        request->done = true;
        request->whyNot = "the game window closed first";
    }
    g_deskQueue.clear();
    g_deskChanged.notify_all();
}

}  // namespace form

namespace script {

bool TakeAnswer(const std::string& kind, std::string* answer) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    ReadScriptFileOnce();
    auto it = g_script.find(kind);
    if (it == g_script.end() || it->second.empty()) return false;
    *answer = std::move(it->second.front());
    it->second.pop_front();
    return true;
}

bool TakeEvents(const std::string& kind, std::vector<testing::DialogEvent>* events) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    auto it = g_events.find(kind);
    if (it == g_events.end() || it->second.empty()) return false;
    *events = std::move(it->second.front());
    it->second.pop_front();
    return true;
}

void Record(std::string_view kind, std::string_view caption, std::string_view text, int answer) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    RecordLocked(kind, caption, text, answer);
}

bool KeepingPictures() {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    return g_keepPictures;
}

void KeepPicture(std::vector<uint32_t> argb, int width, int height, std::map<int, std::string> texts) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_pictureTexts = std::move(texts);
    g_picture = std::move(argb);
    g_pictureWidth = width;
    g_pictureHeight = height;
}

}  // namespace script

namespace testing {

void ScriptDialogAnswer(const std::string& kind, int answer) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    ReadScriptFileOnce();
    const std::string written = std::to_string(answer);
    g_script[kind].push_back(kind == kBoxKind ? BoxAnswerWord(written) : written);
}

void ScriptDialogText(const std::string& kind, const std::string& utf8Answer) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    ReadScriptFileOnce();
    g_script[kind].push_back(utf8Answer);
}

// Clearing also forgets that the script file was read: the next box reads
// ORV_DIALOG_SCRIPT afresh, which lets a test set it and start over.
void ClearDialogScript() {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_script.clear();
    g_events.clear();
    g_scriptFileRead = false;
}

void QueueDialogEvents(const std::string& kind, std::vector<DialogEvent> events) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_events[kind].push_back(std::move(events));
}

void KeepDialogPictures(bool on) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_keepPictures = on;
    if (!on) {
        g_picture.clear();
        g_pictureTexts.clear();
    }
}

bool LastDialogPicture(std::vector<uint32_t>* argb, int* width, int* height) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    if (g_picture.empty()) return false;
    if (argb) *argb = g_picture;
    if (width) *width = g_pictureWidth;
    if (height) *height = g_pictureHeight;
    return true;
}

std::map<int, std::string> LastDialogTexts() {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    return g_pictureTexts;
}

std::vector<DialogRecord> DialogTranscript() {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    return g_transcript;
}

void ClearDialogTranscript() {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_transcript.clear();
}

void GiveX11BoxFonts(std::optional<X11BoxFonts> answer) {
    std::lock_guard<std::mutex> lock(g_boxFontsMutex);
    g_boxFontsAsked = answer.has_value();
    g_boxFonts = std::move(answer);
    g_boxFontsReported = false;
}

void StandInDesktopBoxProcesses(int processes) {
    g_boxProcesses = processes;
    g_boxProcessesEnded = 0;
}

int DesktopBoxProcessesEnded() { return g_boxProcessesEnded; }

void FailDesktopBoxes(bool fail) {
    g_failDesktopBoxes = fail;
    // Each test starts from a desktop that has not failed yet.
    std::lock_guard<std::mutex> lock(g_desktopMutex);
    g_desktopFailed = false;
    g_desktopCause.clear();
}

}  // namespace testing
}  // namespace plat
