#include "platform/dialogs.h"

#include <SDL.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/dialog_script.h"
#include "platform/run_mode.h"
#include "platform/testing.h"
#include "platform/text_codec.h"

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
};

std::vector<Button> ButtonsOf(uint32_t type) {
    switch (type & 0xF) {
    case kMbOkCancel: return {{kIdOk, "OK"}, {kIdCancel, "Cancel"}};
    case kMbAbortRetryIgnore: return {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}};
    case kMbYesNoCancel: return {{kIdYes, "Yes"}, {kIdNo, "No"}, {kIdCancel, "Cancel"}};
    case kMbYesNo: return {{kIdYes, "Yes"}, {kIdNo, "No"}};
    case kMbRetryCancel: return {{kIdRetry, "Retry"}, {kIdCancel, "Cancel"}};
    default: return {{kIdOk, "OK"}};  // kMbOk and values we do not know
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
            if (!(words >> word) || (words >> extra) || !ParseAnswer(word)) continue;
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
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    ReadScriptFileOnce();
    int answer = DefaultOf(type).id;
    auto it = g_script.find(kBoxKind);
    while (it != g_script.end() && !it->second.empty()) {
        const std::optional<int> id = ParseAnswer(it->second.front());
        it->second.pop_front();
        if (id) {
            answer = *id;
            break;
        }
    }
    RecordLocked(kBoxKind, caption, text, answer);
    return answer;
}

// ---- desktop back-end ----

std::atomic<bool> g_failDesktopBoxes{false};

// A desktop without the means to show a box (no fonts, no helper program)
// must not turn every question into a silent "no": the box goes to standard
// error with the answer its default button gives, as Enter would.
int UnshownBox(std::string_view text, std::string_view caption, uint32_t type, const char* why) {
    const Button answer = DefaultOf(type);
    std::string shown = "Message box not shown (" + std::string(why) + ")\n  caption: " + SjisToShownUtf8(caption) +
                        "\n  text: ";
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
    return answer.id;
}

int DesktopBox(std::string_view text, std::string_view caption, uint32_t type) {
    if (g_failDesktopBoxes) return UnshownBox(text, caption, type, "no message system available");
    std::vector<Button> buttons = ButtonsOf(type);
    std::vector<SDL_MessageBoxButtonData> data;
    int escapeId = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = buttons[i].id;
        b.text = buttons[i].label;
        if (i == DefaultButton(type, buttons.size())) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape means Cancel where there is one, and OK on a lone OK.
        if (buttons[i].id == kIdCancel || buttons.size() == 1) {
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            escapeId = buttons[i].id;
        }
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
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return UnshownBox(text, caption, type, SDL_GetError());
    // Closing the window counts as Escape.
    return chosen >= 0 ? chosen : escapeId;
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
    g_script[kind].push_back(std::to_string(answer));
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

void FailDesktopBoxes(bool fail) { g_failDesktopBoxes = fail; }

}  // namespace testing
}  // namespace plat
