// A key held while the focus goes and comes back, or through the desktop's
// own box, fed to the layer as the desktop's events arrive (as seen under
// an X server with and without a window manager): each real press is
// answered once (the window's key-down message or zoom, and TakeKeyPress),
// and none is lost.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/input_sdl.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "support/desktop_events.h"
#include "support/test_support.h"

// Last: the X server's headers define macros (None, Bool ...) the others
// must not see.
#include <SDL_syswm.h>

namespace {

#ifdef SDL_VIDEO_DRIVER_X11

struct Key {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mod;
    int vk;
    uint32_t message;  // what the window is told of a press
    uintptr_t wParam;
    unsigned code;  // the X server's key code, as on a PC keyboard
};

const Key kEscape{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, plat::kVkEscape, plat::kWmKeyDown, plat::kVkEscape, 9};
const Key kSpace{SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, plat::kVkSpace, plat::kWmKeyDown, plat::kVkSpace, 65};
const Key kF1{SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, plat::kVkF1, plat::kWmKeyDown, plat::kVkF1, 67};
const Key kAlt2{SDLK_2, SDL_SCANCODE_2, KMOD_LALT, '2', plat::kWmSysCommand, 2, 11};

// What happens to the key, as the desktop's events of it.
enum class Step {
    Press,         // the server's press, SDL's key-down (also a held key announced again)
    Repeat,        // the server's repeat, SDL's key-down marked as a repeat
    Release,       // the server's release, SDL's key-up
    BoxShown,      // SDL shows the desktop's box: it lets go of every key itself
    TapThenFocus,  // pressed and let go, then the focus goes, all before the game's next frame
    FocusLost,     // the server takes the focus; SDL lets go of the keys it holds, then tells
    FocusBackHeld, // the focus comes back with the key down
    FocusBackUp,   // the focus comes back with the key up
};

// With a keymap, the key is down in it alone, or every key but it is: a
// keymap read at the wrong bit finds the key's state wrong both ways.
void PushRaw(int type, unsigned code, bool keyDown) {
    SDL_SysWMmsg msg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    XEvent& x = msg.msg.x11.event;
    x.type = type;
    if (type == KeyPress || type == KeyRelease) x.xkey.keycode = code;
    if (type == KeymapNotify) {
        char* keys = x.xkeymap.key_vector;
        for (unsigned i = 0; i < sizeof x.xkeymap.key_vector; ++i) keys[i] = static_cast<char>(keyDown ? 0 : 0xFF);
        keys[code / 8] = static_cast<char>(keys[code / 8] ^ (1 << (code % 8)));
    }
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;  // copied as it is queued
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

bool PushKey(const Key& k, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = plat::FrameWindowId();
    e.key.keysym.sym = k.sym;
    e.key.keysym.scancode = k.scancode;
    e.key.keysym.mod = k.mod;
    e.key.repeat = repeat;
    return SDL_PushEvent(&e) == 1;
}

void PushFocus(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = plat::FrameWindowId();
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

struct Case {
    const char* name;
    Key key;
    bool raw;  // the desktop sends the X server's raw events
    std::vector<Step> steps;
    int presses;
};

// The events of one step; `sdlHolds` is whether SDL itself takes the key
// for down, which decides what it lets go of.
void PushStep(const Case& c, Step step, bool* sdlHolds) {
    switch (step) {
    case Step::Press:
    case Step::Repeat:
        if (c.raw) PushRaw(KeyPress, c.key.code, false);
        EXPECT_TRUE(PushKey(c.key, true, step == Step::Repeat));
        *sdlHolds = true;
        break;
    case Step::Release:
        if (c.raw) PushRaw(KeyRelease, c.key.code, false);
        EXPECT_TRUE(PushKey(c.key, false, false));
        *sdlHolds = false;
        break;
    case Step::BoxShown: {
        // As SDL does on the thread that shows the box.
        plat::DesktopBoxKeys box;
        if (*sdlHolds) {
            EXPECT_TRUE(PushKey(c.key, false, false));
        }
        *sdlHolds = false;
        break;
    }
    case Step::TapThenFocus:
        PushStep(c, Step::Press, sdlHolds);
        PushStep(c, Step::Release, sdlHolds);
        PushStep(c, Step::FocusLost, sdlHolds);
        break;
    case Step::FocusLost:
        if (c.raw) PushRaw(FocusOut, c.key.code, false);
        if (*sdlHolds) {
            EXPECT_TRUE(PushKey(c.key, false, false));
        }
        *sdlHolds = false;
        PushFocus(SDL_WINDOWEVENT_FOCUS_LOST);
        break;
    case Step::FocusBackHeld:
    case Step::FocusBackUp:
        PushFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
        if (c.raw) PushRaw(KeymapNotify, c.key.code, step == Step::FocusBackHeld);
        break;
    }
}

TEST(HeldKeys, EachRealPressIsAnsweredOnceWhateverTheFocusDid) {
    using S = Step;
    const Case cases[] = {
        {"a tap", kEscape, true, {S::Press, S::Release}, 1},
        {"held, repeated", kEscape, true, {S::Press, S::Repeat, S::Repeat, S::Release}, 1},
        // No window manager: the box takes no focus, and the held key's
        // repeats, queued meanwhile, come after it as a new key-down.
        {"held through the box", kEscape, true,
         {S::Press, S::BoxShown, S::Press, S::Repeat, S::Repeat, S::Release}, 1},
        {"let go in the box, pressed again", kEscape, true, {S::Press, S::BoxShown, S::Release, S::Press, S::Release},
         2},
        // A window manager gives the box the focus, and back.
        {"held through the box that took the focus", kEscape, true,
         {S::Press, S::BoxShown, S::FocusLost, S::FocusBackHeld, S::Press, S::Repeat, S::Release}, 1},
        {"let go while the box had the focus, pressed again", kEscape, true,
         {S::Press, S::BoxShown, S::FocusLost, S::FocusBackUp, S::Press, S::Release}, 2},
        {"held while another window had the focus", kSpace, true,
         {S::Press, S::Repeat, S::FocusLost, S::FocusBackHeld, S::Press, S::Repeat, S::Release}, 1},
        {"a tap just before the focus went", kF1, true, {S::TapThenFocus, S::FocusBackUp, S::Press}, 2},
        {"let go while another window had the focus, pressed again", kF1, true,
         {S::Press, S::FocusLost, S::FocusBackUp, S::Press, S::Release}, 2},
        {"the zoom held while another window had the focus", kAlt2, true,
         {S::Press, S::FocusLost, S::FocusBackHeld, S::Press, S::Release}, 1},
        {"the zoom let go elsewhere, pressed again", kAlt2, true,
         {S::Press, S::FocusLost, S::FocusBackUp, S::Press}, 2},
        // A desktop that says nothing of the keys as the focus comes back
        // sends no key-down for one held meanwhile either.
        {"no word of the keys: held through the box", kEscape, false, {S::Press, S::BoxShown, S::Press, S::Release}, 1},
        {"no word of the keys: pressed again after the box took the focus", kEscape, false,
         {S::Press, S::BoxShown, S::FocusLost, S::FocusBackUp, S::Press, S::Release}, 2},
        {"no word of the keys: pressed again after the focus came back", kF1, false,
         {S::Press, S::FocusLost, S::FocusBackUp, S::Press, S::Release}, 2},
    };

    orvtest::ScopedRunMode mode(nullptr, "dummy");
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    ASSERT_NE(plat::FrameWindowId(), 0u);
    plat::WindowHandle w = orvtest::EmptiedEventQueue();
    plat::Message m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ClearKeys();
        plat::testing::ForgetRawKeyEvents();
        bool sdlHolds = false;
        int answered = 0, taken = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step step = c.steps[i];
            PushStep(c, step, &sdlHolds);
            plat::PumpDesktopEvents(w);
            while (plat::PeekWindowMessage(w, m))
                if (m.id == c.key.message && m.wParam == c.key.wParam) ++answered;
            // The game's frame.
            plat::BeginInputFrame();
            if (plat::TakeKeyPress(c.key.vk)) ++taken;
            // Up as soon as it is let go, or may be, the game does not read it held.
            if (step == Step::Release || step == Step::FocusLost || step == Step::FocusBackUp) {
                EXPECT_FALSE(plat::KeyDown(c.key.vk));
            }
        }
        EXPECT_EQ(answered, c.presses);
        EXPECT_EQ(taken, c.presses);
    }
    plat::ClearKeys();
    plat::testing::ForgetRawKeyEvents();
    plat::DestroyMessageWindow(w);
    plat::CloseFrameWindow();
}

#endif  // SDL_VIDEO_DRIVER_X11

// SDL lets go of the keys on the thread that shows the desktop's box; a key
// let go meanwhile, which the window's thread takes from the desktop, is
// let go indeed: its next key-down is a new press.
TEST(HeldKeys, TheBoxKeepsThePressesOfTheKeyUpsOfItsOwnThreadOnly) {
    orvtest::ScopedRunMode mode(nullptr, "dummy");
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    plat::ClearKeys();
    plat::testing::ForgetRawKeyEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_TRUE(plat::HandleSdlEvent(orvtest::KeyEvent(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)));
    EXPECT_TRUE(plat::HandleSdlEvent(orvtest::KeyEvent(true, SDLK_F1, SDL_SCANCODE_F1)));
    {
        plat::DesktopBoxKeys box;
        SDL_Event mine = orvtest::KeyEvent(false, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        ASSERT_EQ(SDL_PushEvent(&mine), 1);
        std::thread([] {
            SDL_Event theirs = orvtest::KeyEvent(false, SDLK_F1, SDL_SCANCODE_F1);
            SDL_PushEvent(&theirs);
        }).join();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) plat::HandleSdlEvent(e);
    EXPECT_FALSE(plat::KeyDown(plat::kVkEscape));
    EXPECT_FALSE(plat::KeyDown(plat::kVkF1));
    EXPECT_FALSE(plat::HandleSdlEvent(orvtest::KeyEvent(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)));
    EXPECT_TRUE(plat::HandleSdlEvent(orvtest::KeyEvent(true, SDLK_F1, SDL_SCANCODE_F1)));
    plat::ClearKeys();
    plat::CloseFrameWindow();
}

}  // namespace
