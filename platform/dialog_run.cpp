// The two ways a dialog of the layer runs: on the desktop, drawn over the
// game's picture and fed the desktop's keys, mouse and text input; or
// acted out from the scripted answers, for runs nobody watches.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop_x11.h"
#include "platform/dialog_form.h"
#include "platform/dialog_script.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/input_sdl.h"
#include "platform/presenter.h"
#include "platform/presenter_sdl.h"
#include "platform/run_mode.h"
#include "platform/shell.h"
#include "platform/text_codec.h"

namespace plat::form {
namespace {

// ---- scripted ----

// The UTF-8 characters of a text, one by one.
std::vector<std::string> Utf8Chars(const std::string& s) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        n = std::min(n, s.size() - i);
        chars.push_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

// Typing: each character the desktop would give as text input; one that
// Shift-JIS lacks is refused, as the desktop's input is.
void Type(Form& f, const std::string& utf8) {
    for (const std::string& ch : Utf8Chars(utf8)) {
        bool ok = true;
        const std::string sjis = Utf8ToSjis(ch, &ok);
        if (!ok || f.ended) continue;
        Input in{Input::Text};
        in.text = sjis;
        Feed(f, in);
    }
}

void Key(Form& f, int vk, bool shift = false, bool ctrl = false) {
    Input down{Input::KeyDown};
    down.vk = vk;
    down.shift = shift;
    down.ctrl = ctrl;
    Feed(f, down);
    Input up = down;
    up.kind = Input::KeyUp;
    Feed(f, up);
}

bool SameWord(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The answer's words, a run in double quotes being one word to type.
struct Word {
    std::string text;
    bool quoted = false;
};

std::vector<Word> Words(const std::string& answer) {
    std::vector<Word> words;
    for (size_t i = 0; i < answer.size();) {
        if (std::isspace(static_cast<unsigned char>(answer[i]))) {
            ++i;
            continue;
        }
        Word w;
        if (answer[i] == '"') {
            const size_t end = answer.find('"', i + 1);
            w.text = answer.substr(i + 1, (end == std::string::npos ? answer.size() : end) - i - 1);
            w.quoted = true;
            i = end == std::string::npos ? answer.size() : end + 1;
        } else {
            size_t end = i;
            while (end < answer.size() && !std::isspace(static_cast<unsigned char>(answer[end]))) ++end;
            w.text = answer.substr(i, end - i);
            i = end;
        }
        words.push_back(std::move(w));
    }
    return words;
}

void PressNamed(Form& f, int index) {
    Item& item = f.items[static_cast<size_t>(index)];
    // A named box is checked, not toggled: the script says what it wants.
    if ((item.def.kind == ItemKind::Check || item.def.kind == ItemKind::Radio) && item.checked) return;
    PressItem(f, index);
}

void ActOut(Form& f, const std::string& answer) {
    bool typedLast = false;
    for (const Word& w : Words(answer)) {
        if (f.ended) return;
        int named = -1;
        for (size_t i = 0; i < f.items.size() && !w.quoted; ++i)
            if (!f.items[i].def.scriptWord.empty() && SameWord(f.items[i].def.scriptWord, w.text)) named = static_cast<int>(i);
        if (named >= 0) {
            PressNamed(f, named);
        } else if (!w.quoted && SameWord(w.text, "close")) {
            Feed(f, Input{Input::Close});
        } else if (!w.quoted && SameWord(w.text, "wait")) {
            // As on the desktop, the stop signal that ends the wait closes it.
            WaitUnanswered(f.title.empty() ? f.kind : f.title, f.stopStatus);
            Feed(f, Input{Input::Close});
        } else if (!w.quoted && SameWord(w.text, "enter")) {
            Key(f, kVkReturn);
        } else if (!w.quoted && SameWord(w.text, "escape")) {
            Key(f, kVkEscape);
        } else {
            if (typedLast) Type(f, " ");
            Type(f, w.text);
            typedLast = true;
            continue;
        }
        typedLast = false;
    }
    if (!f.ended) Key(f, kVkReturn);
}

// A point at the centre of an item (or of one row of a list), in the area.
void ItemPoint(const Form& f, int id, int row, int* x, int* y) {
    int ox = 0, oy = 0;
    DialogClientOffset(f.titled, &ox, &oy);
    *x = f.x;
    *y = f.y;
    const int index = f.IndexOf(id);
    if (index < 0) return;
    const Item& item = f.items[static_cast<size_t>(index)];
    *x = f.x + ox + (item.rect.left + item.rect.right) / 2;
    *y = f.y + oy + (item.rect.top + item.rect.bottom) / 2;
    if (row >= 0) *y = f.y + oy + item.rect.top + 2 + (row - item.top) * kListRowHeight + kListRowHeight / 2;
}

void Click(Form& f, int x, int y, int clicks) {
    Input in{Input::MouseDown};
    in.x = x;
    in.y = y;
    in.clicks = clicks;
    Feed(f, in);
    in.kind = Input::MouseUp;
    Feed(f, in);
}

void Apply(Form& f, const testing::DialogEvent& e) {
    using E = testing::DialogEvent;
    switch (e.kind) {
    case E::Key: Key(f, e.vk, e.shift, e.ctrl); break;
    case E::KeyUp: {
        Input in{Input::KeyUp};
        in.vk = e.vk;
        Feed(f, in);
        break;
    }
    case E::Text: Type(f, e.text); break;
    case E::Compose: {
        Input in{Input::Compose};
        in.text = e.text;
        Feed(f, in);
        break;
    }
    case E::Click:
    case E::DoubleClick: {
        int x = 0, y = 0;
        ItemPoint(f, e.item, e.row, &x, &y);
        Click(f, x, y, 1);
        if (e.kind == E::DoubleClick) Click(f, x, y, 2);
        break;
    }
    case E::Close: Feed(f, Input{Input::Close}); break;
    }
}

void KeepPicture(const Form& f) {
    if (!script::KeepingPictures() || f.ended) return;
    std::vector<uint32_t> argb;
    Paint(f, argb);
    std::map<int, std::string> texts{{-1, f.title}};
    for (const Item& item : f.items) texts[item.def.id] = item.text;
    script::KeepPicture(std::move(argb), f.OuterWidth(), f.OuterHeight(), std::move(texts));
}

// ---- desktop ----

// The dialogs are shown over the game's picture when there is one, else
// in a window of their own the size of the first dialog.
struct Screen {
    SDL_Window* window = nullptr;  // own window, or the game's
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool own = false;
    int originX = 0, originY = 0;  // the area's point at the own window's corner
    int width = 0, height = 0;
};

Screen* g_screen = nullptr;  // while dialogs run on the desktop
std::atomic<bool> g_failDialogWindows{false};
std::atomic<void (*)(uint32_t)> g_shownOnUnseen{nullptr};

void DrawStack(uint32_t* argb, int width, int height, int dx, int dy) {
    for (Form* f : Stack()) {
        if (f->ended || !f->shown) continue;
        const int x = f->x, y = f->y;
        f->x -= dx;
        f->y -= dy;
        PaintOnto(*f, argb, width, height);
        f->x = x;
        f->y = y;
    }
}

void Show(Screen& s) {
    if (!s.own) {
        ShowFrameWith([](uint32_t* argb, int width, int height) { DrawStack(argb, width, height, 0, 0); });
        return;
    }
    std::vector<uint32_t> picture(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0xFF000000u);
    DrawStack(picture.data(), s.width, s.height, s.originX, s.originY);
    SDL_UpdateTexture(s.texture, nullptr, picture.data(), s.width * 4);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
}

// SDL takes a driver that shows nothing (its offscreen one) when no display
// answers: a dialog there would wait for an answer nobody can give.
bool DriverShowsSomething() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0;
}

bool OpenOwnWindow(Screen& s, const Form& f) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!DriverShowsSomething() && !g_shownOnUnseen) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s.own = true;
    s.width = f.OuterWidth();
    s.height = f.OuterHeight();
    s.originX = f.x;
    s.originY = f.y;
    const std::string title = SjisToShownUtf8(f.title);
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height,
                                SDL_WINDOW_SHOWN);
    if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (!s.renderer && s.window) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (s.renderer)
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
    if (s.texture) return true;
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

void CloseOwnWindow(Screen& s) {
    SDL_DestroyTexture(s.texture);
    SDL_DestroyRenderer(s.renderer);
    SDL_DestroyWindow(s.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A point of a window in the area; false for another window or outside.
bool ToArea(const Screen& s, uint32_t windowId, int wx, int wy, int* x, int* y) {
    if (windowId != SDL_GetWindowID(s.window)) return false;
    if (s.own) {
        *x = wx + s.originX;
        *y = wy + s.originY;
        return true;
    }
    return WindowPointToFrame(wx, wy, x, y);
}

void ToWindow(const Screen& s, int x, int y, int* wx, int* wy) {
    if (s.own) {
        *wx = x - s.originX;
        *wy = y - s.originY;
        return;
    }
    FramePointToWindow(x, y, wx, wy);
}

// Text input is on while an edit box has the focus, its candidates shown
// by the caret.
void FollowTextInput(const Screen& s, const Form& f) {
    PixelRect caret;
    if (!CaretRect(f, &caret)) {
        if (SDL_IsTextInputActive()) SDL_StopTextInput();
        return;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ToWindow(s, caret.left, caret.top, &x0, &y0);
    ToWindow(s, caret.right, caret.bottom, &x1, &y1);
    SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_SetTextInputRect(&r);
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

int KeepAllButClosesOf(void* window, SDL_Event* e) {
    return e->type != SDL_WINDOWEVENT || e->window.event != SDL_WINDOWEVENT_CLOSE ||
           e->window.windowID != *static_cast<const uint32_t*>(window);
}

// A close that reached the window while the dialog was up, even one still
// on its way, was for the dialog: none is left over for what the window
// shows next.
void ForgetCloses(const Screen& s) {
    x11::SyncDisplay(s.window);
    SDL_PumpEvents();
    uint32_t id = SDL_GetWindowID(s.window);
    SDL_FilterEvents(KeepAllButClosesOf, &id);
}

void Translate(Screen& s, Form& f, const SDL_Event& e) {
    // A wake-up of the window's loop, taken here, must not keep later ones
    // from being sent.
    if (TakeWakeEvent(e)) return;
    HandleSdlEvent(e);
    switch (e.type) {
    // Not SDL's quit event, which repeats the close of its last window: it
    // would close the next dialog too, or the game after this one.
    case SDL_WINDOWEVENT:
        if (e.window.windowID == SDL_GetWindowID(s.window) && e.window.event == SDL_WINDOWEVENT_CLOSE)
            Feed(f, Input{Input::Close});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (!vk) break;
        Input in{e.type == SDL_KEYDOWN ? Input::KeyDown : Input::KeyUp};
        in.vk = vk;
        in.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        in.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        Feed(f, in);
        break;
    }
    case SDL_TEXTINPUT: {
        f.composition.clear();
        for (const std::string& ch : Utf8Chars(e.text.text)) {
            bool ok = true;
            const std::string sjis = Utf8ToSjis(ch, &ok);
            if (!ok) continue;
            Input in{Input::Text};
            in.text = sjis;
            Feed(f, in);
        }
        break;
    }
    case SDL_TEXTEDITING: {
        Input in{Input::Compose};
        in.text = e.edit.text;
        Feed(f, in);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT) break;
        Input in{e.type == SDL_MOUSEBUTTONDOWN ? Input::MouseDown : Input::MouseUp};
        if (!ToArea(s, e.button.windowID, e.button.x, e.button.y, &in.x, &in.y) && in.kind == Input::MouseDown) break;
        in.clicks = e.button.clicks;
        Feed(f, in);
        break;
    }
    case SDL_MOUSEWHEEL: {
        Input in{Input::Wheel};
        in.wheel = e.wheel.y;
        Feed(f, in);
        break;
    }
    default: break;
    }
}

}  // namespace

void RunScripted(Form& f, const DialogTemplate& tpl) {
    std::vector<testing::DialogEvent> events;
    if (script::TakeEvents(f.kind, &events)) {
        for (const testing::DialogEvent& e : events) {
            if (f.ended) break;
            KeepPicture(f);
            Apply(f, e);
        }
    } else {
        std::string answer;
        for (bool first = true; !f.ended; first = false) {
            if (!script::TakeAnswer(f.kind, &answer)) {
                if (!first) break;
                answer = tpl.scriptDefault;
            }
            KeepPicture(f);
            ActOut(f, answer);
        }
    }
    KeepPicture(f);
    if (!f.ended) Feed(f, Input{Input::Close});
}

DesktopRun RunOnDesktop(Form& f) {
    if (g_failDialogWindows) return DesktopRun::NotShown;
    void (*const shownOnUnseen)(uint32_t) = g_shownOnUnseen;
    if (DesktopUnseen() && !shownOnUnseen) return DesktopRun::Unseen;
    Screen* outer = g_screen;
    Screen own;
    Screen* s = outer;
    if (!s) {
        if (SDL_Window* game = OwnedFrameWindow()) {
            own.window = game;
        } else if (FrameWindowOpen() || !OpenOwnWindow(own, f)) {
            // The game window belongs to another thread: the dialog cannot
            // be shown from here.
            return DesktopRun::NotShown;
        }
        s = &own;
        g_screen = s;
    }
    const bool textInputWas = SDL_IsTextInputActive();
    Show(*s);
    if (shownOnUnseen) shownOnUnseen(SDL_GetWindowID(s->window));
    if (f.pointAt) {
        int x = 0, y = 0, wx = 0, wy = 0;
        ItemPoint(f, f.pointAt, -1, &x, &y);
        ToWindow(*s, x, y, &wx, &wy);
        SDL_WarpMouseInWindow(s->window, wx, wy);
    }
    // A stop signal closes the dialog; the program's own close follows.
    const uint32_t signals = StopSignalCount();
    while (!f.ended) {
        if (StopSignalCount() != signals) {
            // Before the game window the stop ends the program here.
            { BoxWait stop(f.stopStatus); }
            Feed(f, Input{Input::Close});
            break;
        }
        FollowTextInput(*s, f);
        SDL_Event e;
        bool got = false;
        {
            BoxWait wait(f.stopStatus);
            got = SDL_WaitEventTimeout(&e, 50) != 0;
        }
        if (got) {
            Translate(*s, f, e);
            while (!f.ended && SDL_PollEvent(&e)) Translate(*s, f, e);
        }
        DrainPosted(f);
        // A box another thread asks for meanwhile goes over this dialog.
        if (!f.ended) ServeBoxDesk();
        if (!f.ended) Show(*s);
    }
    ForgetCloses(*s);
    if (s == &own) {
        g_screen = nullptr;
        if (own.own) CloseOwnWindow(own);
        if (textInputWas)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        // The game's own picture again.
        ShowLatestFrame();
    } else {
        Show(*s);
    }
    return DesktopRun::Shown;
}

}  // namespace plat::form

namespace plat {

namespace testing {
void FailDialogWindows(bool fail) { form::g_failDialogWindows = fail; }
void ShowDialogsOnUnseenDesktop(void (*shown)(uint32_t windowId)) { form::g_shownOnUnseen = shown; }
}  // namespace testing

void PointAtDialogItem(DialogHandle dialog, int id) {
    // Done once the dialog shows, which may be in a window not made yet.
    if (form::Form* f = form::FindForm(dialog)) f->pointAt = id;
}

}  // namespace plat
