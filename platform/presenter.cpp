#include "platform/presenter.h"
#include "platform/presenter_sdl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/bitmap.h"
#include "platform/clock.h"
#include "platform/desktop_x11.h"
#include "platform/dialog_form.h"
#include "platform/input.h"
#include "platform/input_sdl.h"
#include "platform/run_mode.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/text_codec.h"

namespace plat {
namespace {

// ---- the mailbox between the drawing thread and the window's thread ----

std::mutex g_frameMutex;
std::vector<uint32_t> g_frame;
// The next frame is converted here, outside the frame lock, then swapped
// with the shown one: both buffers live on, so a present allocates nothing.
std::mutex g_convertMutex;
std::vector<uint32_t> g_spare;
int g_frameWidth = 0;
int g_frameHeight = 0;
uint64_t g_frameCount = 0;
uint64_t g_keptFrame = 0;  // the count of the frame g_frame holds

// ---- the window; SDL objects are touched on the window's thread only ----

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_textureWidth = 0;
int g_textureHeight = 0;
int g_outputWidth = 0;
int g_outputHeight = 0;
SDL_Rect g_shownRect{};  // where the picture went in the output, pixels
uint64_t g_shownFrame = 0;

std::atomic<bool> g_open{false};
std::atomic<bool> g_hasWindow{false};  // a real window, not the headless stand-in
std::atomic<uint32_t> g_windowId{0};
std::atomic<std::thread::id> g_windowThread{};
std::atomic<bool> g_minimized{false};
std::atomic<bool> g_redraw{false};
std::atomic<int> g_openedWidth{0};
std::atomic<int> g_openedHeight{0};
std::atomic<int> g_posX{0};
std::atomic<int> g_posY{0};
std::atomic<bool> g_maximized{false};
// Full screen that the player sized and placed itself, no window manager
// taking the request; window's thread only.
bool g_placedFullScreen = false;

std::mutex g_cursorMutex;
int g_cursorCount = 0;
std::atomic<bool> g_cursorPending{false};

// The headless stand-in for the window (platform/testing.h): the window's
// side runs on the thread that opened it, showing into memory.
std::atomic<bool> g_standInWanted{false};
std::atomic<bool> g_standIn{false};
std::vector<uint32_t> g_standInPicture;  // window's thread only
int g_standInWidth = 0;
int g_standInHeight = 0;
std::atomic<bool> g_standInCursor{true};

bool OnWindowThread() { return std::this_thread::get_id() == g_windowThread.load(); }

// A window shows what the drawing thread hands over: the real one, or the
// stand-in.
bool WindowShows() { return g_hasWindow || g_standIn; }
bool OnShowingWindowThread() { return WindowShows() && OnWindowThread(); }

// Window events reach us whoever pumps them; only the state we keep is
// read from them.
int WatchWindowEvents(void*, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != g_windowId.load()) return 0;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_MINIMIZED: g_minimized = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        g_minimized = false;
        g_redraw = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: g_redraw = true; break;
    default: break;
    }
    return 0;
}

void ApplyCursor() {
    // Taken before the count is read: a change made meanwhile asks again
    // rather than being lost.
    g_cursorPending = false;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(g_cursorMutex);
        count = g_cursorCount;
    }
    if (g_hasWindow)
        SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    else
        g_standInCursor = count >= 0;
}

// The frame scaled to the window as large as it fits with its own shape,
// black bars around it.
void Render() {
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
    g_outputWidth = ow;
    g_outputHeight = oh;
    if (g_texture && ow > 0 && oh > 0) {
        const int64_t tw = g_textureWidth, th = g_textureHeight;
        SDL_Rect dst{};
        if (static_cast<int64_t>(ow) * th >= static_cast<int64_t>(oh) * tw) {
            dst.h = oh;
            dst.w = static_cast<int>(oh * tw / th);
        } else {
            dst.w = ow;
            dst.h = static_cast<int>(ow * th / tw);
        }
        dst.x = (ow - dst.w) / 2;
        dst.y = (oh - dst.h) / 2;
        g_shownRect = dst;
        SDL_RenderCopy(g_renderer, g_texture, nullptr, &dst);
    }
    SDL_RenderPresent(g_renderer);
}

bool TextureOfSize(int width, int height) {
    if (!g_texture || g_textureWidth != width || g_textureHeight != height) {
        if (g_texture) SDL_DestroyTexture(g_texture);
        g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        g_textureWidth = g_texture ? width : 0;
        g_textureHeight = g_texture ? height : 0;
        if (!g_texture) return false;
        SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
    }
    return true;
}

// Uploads the newest frame if the window has not had it; the caller holds
// the frame lock.
bool UploadNewFrame() {
    if (g_keptFrame == g_shownFrame || g_frame.empty()) return false;
    if (g_standIn) {
        g_standInPicture = g_frame;
        g_standInWidth = g_frameWidth;
        g_standInHeight = g_frameHeight;
    } else {
        if (!TextureOfSize(g_frameWidth, g_frameHeight)) return false;
        SDL_UpdateTexture(g_texture, nullptr, g_frame.data(), g_frameWidth * 4);
    }
    g_shownFrame = g_keptFrame;
    return true;
}

// The window's own coordinates per output pixel (more than one on a
// high-density display).
void WindowScale(double* sx, double* sy) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
    *sx = ow > 0 ? static_cast<double>(ww) / ow : 1.0;
    *sy = oh > 0 ? static_cast<double>(wh) / oh : 1.0;
}

// From now to the first millisecond of the next 60-a-second tick.
uint32_t MsToNextTick() {
    const uint32_t now = TimeMs();
    const uint64_t tick = static_cast<uint64_t>(now) * 60 / 1000;
    const uint64_t next = ((tick + 1) * 1000 + 59) / 60;
    return static_cast<uint32_t>(next - now);
}

}  // namespace

SDL_Window* OwnedFrameWindow() { return g_hasWindow && OnWindowThread() ? g_window : nullptr; }

void ShowFrameWith(const std::function<void(uint32_t* argb, int width, int height)>& draw) {
    if (!OwnedFrameWindow()) return;
    std::vector<uint32_t> picture;
    int width = 640, height = 480;
    {
        std::lock_guard<std::mutex> lock(g_frameMutex);
        if (!g_frame.empty()) {
            picture = g_frame;
            width = g_frameWidth;
            height = g_frameHeight;
        }
    }
    if (picture.empty()) picture.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    draw(picture.data(), width, height);
    if (!TextureOfSize(width, height)) return;
    SDL_UpdateTexture(g_texture, nullptr, picture.data(), width * 4);
    // The texture no longer holds a frame as it was presented.
    g_shownFrame = 0;
    Render();
}

bool WindowPointToFrame(int wx, int wy, int* fx, int* fy) {
    if (!OwnedFrameWindow() || g_shownRect.w <= 0 || g_shownRect.h <= 0) return false;
    double sx = 1, sy = 1;
    WindowScale(&sx, &sy);
    const double px = wx / sx - g_shownRect.x, py = wy / sy - g_shownRect.y;
    *fx = static_cast<int>(px * g_textureWidth / g_shownRect.w);
    *fy = static_cast<int>(py * g_textureHeight / g_shownRect.h);
    return px >= 0 && py >= 0 && px < g_shownRect.w && py < g_shownRect.h;
}

void FramePointToWindow(int fx, int fy, int* wx, int* wy) {
    *wx = fx;
    *wy = fy;
    if (!OwnedFrameWindow() || g_textureWidth <= 0 || g_textureHeight <= 0) return;
    double sx = 1, sy = 1;
    WindowScale(&sx, &sy);
    *wx = static_cast<int>((g_shownRect.x + static_cast<double>(fx) * g_shownRect.w / g_textureWidth) * sx);
    *wy = static_cast<int>((g_shownRect.y + static_cast<double>(fy) * g_shownRect.h / g_textureHeight) * sy);
}

void PresentImage(const Image& frame, const PaletteColor* palette) {
    if (frame.Empty()) return;
    if (!WindowShows() && !InputScriptChecksPictures()) {
        // Nobody will look at it: a whole pass over the picture saved.
        std::lock_guard<std::mutex> lock(g_frameMutex);
        ++g_frameCount;
        return;
    }
    std::lock_guard<std::mutex> convert(g_convertMutex);
    g_spare.resize(static_cast<size_t>(frame.Width()) * static_cast<size_t>(frame.Height()));
    // A screen shows no alpha; the kept frame and its file look the same.
    ConvertToArgb(frame, palette, true, g_spare.data());
    std::lock_guard<std::mutex> lock(g_frameMutex);
    g_frame.swap(g_spare);
    g_frameWidth = frame.Width();
    g_frameHeight = frame.Height();
    g_keptFrame = ++g_frameCount;
    // The window's thread sleeps until there is something to show.
    if (g_hasWindow) WakeDesktopWait();
}

bool LastPresentedFrame(std::vector<uint32_t>* argb, int* width, int* height) {
    std::lock_guard<std::mutex> lock(g_frameMutex);
    if (g_frameCount == 0 || g_keptFrame != g_frameCount) return false;
    if (argb) *argb = g_frame;
    if (width) *width = g_frameWidth;
    if (height) *height = g_frameHeight;
    return true;
}

uint64_t PresentedFrameCount() {
    std::lock_guard<std::mutex> lock(g_frameMutex);
    return g_frameCount;
}

bool WriteLastFramePng(const char* hostPath) {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!LastPresentedFrame(&argb, &width, &height)) return false;
    return WritePng(hostPath, argb.data(), width, height);
}

namespace {

bool ShowsNothing(const char* driver) {
    return !driver || SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

// SDL's words on one driver, asked for alone.
std::string DriverWords(const char* driver) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    SDL_ClearError();
    std::string words;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        // Answering now after all: nothing to say but its name.
        words = std::string("opens on ") + driver;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
        words = SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return words;
}

}  // namespace

namespace {

bool g_videoHeld = false;  // the window's thread's

// What SDL said of the desktop's video (`words`), with SDL's words on each
// display named, tried alone.
std::string WhyUnseen(const std::string& words) {
    std::string tried;
    for (const auto& [variable, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        if (!tried.empty()) tried += "; ";
        tried += std::string(variable) + "=" + value + ": " + DriverWords(driver);
    }
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
        if (!tried.empty()) tried += "; ";
        tried += std::string("SDL_VIDEODRIVER=") + asked + ": " + words;
    }
    return tried.empty() ? words : tried;
}

std::string FellBack(const char* driver) {
    return std::string("SDL fell back to its ") + (driver ? driver : "") + " driver, which shows nothing";
}

}  // namespace

bool HoldDesktopVideo(std::string* why) {
    if (Headless() || DesktopUnseen() || g_videoHeld) return true;
    SDL_ClearError();
    std::string words;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!ShowsNothing(driver)) {
            g_videoHeld = true;
            return true;
        }
        words = FellBack(driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
        words = SDL_GetError();
    }
    if (why) *why = WhyUnseen(words);
    return false;
}

void ReleaseDesktopVideo() {
    if (!g_videoHeld) return;
    g_videoHeld = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

std::atomic<void (*)(const char*)> g_displayLostHook{nullptr};
std::atomic<pid_t> g_displayWatcher{0};
std::atomic<bool> g_displayLost{false};

// Xlib's answer to a broken connection is exit(): its handlers would meet
// the player's other threads still running, and in the copy SDL forks for
// a box they wait forever on what the parent's threads held, so the player
// never ends. This one tells and ends at once.
int DisplayConnectionBroke(void*) {
    if (getpid() == g_displayWatcher.load() && !g_displayLost.exchange(true)) {
        const char* display = std::getenv("DISPLAY");
        const std::string words = std::string("the display (DISPLAY=") + (display ? display : "") + ") went away";
        if (auto* hook = g_displayLostHook.load())
            hook(words.c_str());
        else
            std::fprintf(stderr, "player: %s\n", words.c_str());
        std::fflush(stderr);
        _exit(1);
    }
    // A forked copy, or a second thread that found it too while the first
    // tells: the first one's end ends this one.
    if (getpid() != g_displayWatcher.load()) _exit(1);
    for (;;) pause();
}

// Watches the X connection the window was made on; other drivers have
// nothing to watch.
void WatchDisplayConnection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcasecmp(driver, "x11") != 0) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
        g_displayWatcher = getpid();
        set(DisplayConnectionBroke);
    }
    dlclose(x11);
}

}  // namespace

void OnDisplayLost(void (*hook)(const char* words)) { g_displayLostHook = hook; }

namespace {

// Full screen is a desktop-size window showing the picture scaled. A window
// manager that takes the request makes it so; where none does (an X
// session started for the game alone), the window would keep its size and
// show the middle of a picture scaled for the whole desktop, so the player
// sizes and places it over the desktop itself. Window's thread.
void ApplyFullScreen(bool fullScreen) {
    if (g_placedFullScreen) {
        if (fullScreen) return;
        g_placedFullScreen = false;
        SDL_SetWindowBordered(g_window, SDL_TRUE);
        SDL_SetWindowSize(g_window, g_openedWidth, g_openedHeight);
        SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        return;
    }
    SDL_Rect desk{};
    if (fullScreen && !x11::WindowManagerTakesFullScreen(g_window) &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(g_window), 0), &desk) == 0) {
        g_placedFullScreen = true;
        SDL_SetWindowBordered(g_window, SDL_FALSE);
        SDL_SetWindowPosition(g_window, desk.x, desk.y);
        SDL_SetWindowSize(g_window, desk.w, desk.h);
        return;
    }
    SDL_SetWindowFullscreen(g_window, fullScreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    // Back in a window, the size it was opened with, whatever the driver kept.
    if (!fullScreen) SDL_SetWindowSize(g_window, g_openedWidth, g_openedHeight);
}

}  // namespace

bool OpenFrameWindow(const char* title, int width, int height, bool fullScreen, std::string* why) {
    if (g_open) CloseFrameWindow();
    if (width <= 0 || height <= 0) return false;
    g_openedWidth = width;
    g_openedHeight = height;
    g_minimized = false;
    g_maximized = false;
    if (Headless()) {
        // Centred on a desktop of the usual size.
        g_posX = (1920 - width) / 2;
        g_posY = (1080 - height) / 2;
        if (g_standInWanted) {
            g_windowThread = std::this_thread::get_id();
            g_shownFrame = 0;
            g_standInPicture.clear();
            g_standInWidth = g_standInHeight = 0;
            g_standIn = true;
            ApplyCursor();
        }
        g_open = true;
        form::OpenBoxDesk();
        return true;
    }

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (const char* driver = SDL_GetCurrentVideoDriver(); !DesktopUnseen() && ShowsNothing(driver)) {
        // No display answered and SDL took a driver that shows nothing: the
        // game would run where nobody sees it or can end it.
        const std::string words = FellBack(driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (why) *why = WhyUnseen(words);
        return false;
    }
    const std::string shown = SjisToShownUtf8(title ? title : "");
    // Shown once it has its size and place.
    g_window = SDL_CreateWindow(shown.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_HIDDEN);
    if (g_window) {
        // Vsync where the driver has it; any renderer will do otherwise.
        g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, 0);
        if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!g_renderer) {
        if (g_window) SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_windowId = SDL_GetWindowID(g_window);
    g_placedFullScreen = false;
    if (fullScreen) ApplyFullScreen(true);
    SDL_ShowWindow(g_window);
    WatchDisplayConnection();
    g_windowThread = std::this_thread::get_id();
    g_shownFrame = 0;
    SDL_AddEventWatch(WatchWindowEvents, nullptr);
    // Which keys the X server holds down as the focus comes back tells a key
    // still held from one pressed anew.
    ListenToRawKeyEvents();
    g_hasWindow = true;
    g_open = true;
    form::OpenBoxDesk();
    ApplyCursor();
    Render();  // black at once, not whatever the screen held there
    return true;
}

void CloseFrameWindow() {
    if (!g_open) return;
    form::CloseBoxDesk();
    if (g_hasWindow) {
        SDL_DelEventWatch(WatchWindowEvents, nullptr);
        if (g_texture) SDL_DestroyTexture(g_texture);
        SDL_DestroyRenderer(g_renderer);
        SDL_DestroyWindow(g_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_texture = nullptr;
        g_renderer = nullptr;
        g_window = nullptr;
        g_textureWidth = g_textureHeight = 0;
        g_windowId = 0;
        g_windowThread = std::thread::id();
        g_hasWindow = false;
        g_placedFullScreen = false;
    }
    if (g_standIn) {
        g_standIn = false;
        g_windowThread = std::thread::id();
        g_standInPicture.clear();
    }
    g_open = false;
    g_minimized = false;
}

bool FrameWindowOpen() { return g_open; }

void ShowLatestFrame() {
    if (!OnShowingWindowThread()) return;
    if (g_cursorPending) ApplyCursor();
    if (g_minimized) return;
    bool show = false;
    {
        std::lock_guard<std::mutex> lock(g_frameMutex);
        show = UploadNewFrame();
    }
    if (g_redraw.exchange(false)) show = true;
    // The stand-in shows what it was handed at once.
    if (!g_hasWindow) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
    if (ow != g_outputWidth || oh != g_outputHeight) show = true;
    if (show) Render();
}

void RepaintFrameWindow() {
    if (!OnShowingWindowThread()) return;
    g_redraw = true;
    ShowLatestFrame();
}

void FrameWindowClientSize(int* width, int* height) {
    int w = g_openedWidth, h = g_openedHeight;
    if (g_hasWindow && OnWindowThread()) SDL_GetWindowSize(g_window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void SetFrameWindowFullScreen(bool fullScreen) {
    if (!g_hasWindow || !OnWindowThread()) return;
    ApplyFullScreen(fullScreen);
    g_redraw = true;
}

void MinimizeFrameWindow() {
    if (!g_open) return;
    g_minimized = true;
    if (g_hasWindow && OnWindowThread()) SDL_MinimizeWindow(g_window);
}

void RestoreFrameWindow() {
    if (!g_open) return;
    g_minimized = false;
    g_redraw = true;
    if (g_hasWindow && OnWindowThread()) SDL_RestoreWindow(g_window);
}

bool FrameWindowMinimized() { return g_minimized; }

void FrameWindowPosition(int* x, int* y) {
    int px = g_posX, py = g_posY;
    if (g_hasWindow && OnWindowThread()) SDL_GetWindowPosition(g_window, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void MoveFrameWindow(int x, int y) {
    g_posX = x;
    g_posY = y;
    if (g_hasWindow && OnWindowThread()) SDL_SetWindowPosition(g_window, x, y);
}

void SetFrameWindowClientSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    g_openedWidth = width;
    g_openedHeight = height;
    if (g_hasWindow && OnWindowThread()) SDL_SetWindowSize(g_window, width, height);
    g_redraw = true;
}

void SetFrameWindowResizable(bool resizable) {
    if (g_hasWindow && OnWindowThread()) SDL_SetWindowResizable(g_window, resizable ? SDL_TRUE : SDL_FALSE);
}

void MaximizeFrameWindow() {
    if (!g_open) return;
    g_maximized = true;
    if (g_hasWindow && OnWindowThread()) SDL_MaximizeWindow(g_window);
}

bool FrameWindowMaximized() {
    if (g_hasWindow && OnWindowThread()) return (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED) != 0;
    return g_maximized;
}

uint32_t FrameWindowId() { return g_windowId; }

int ShowCursorCount(bool show) {
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(g_cursorMutex);
        g_cursorCount += show ? 1 : -1;
        count = g_cursorCount;
    }
    if (WindowShows()) {
        if (OnWindowThread()) {
            ApplyCursor();
        } else {
            g_cursorPending = true;  // applied by the window's thread
            WakeDesktopWait();
        }
    }
    return count;
}

void WaitVerticalBlank() {
    // Never the window's own presents: they come at whatever rate the real
    // screen and its driver keep, out of step with this clock, and the game
    // must keep its own speed.
    SleepMs(MsToNextTick());
}

namespace testing {

void LoseDisplay() {
    g_displayWatcher = getpid();
    DisplayConnectionBroke(nullptr);
}

void UseStandInWindow(bool on) { g_standInWanted = on; }

bool StandInWindowPicture(std::vector<uint32_t>* argb, int* width, int* height) {
    if (!g_standIn || !OnWindowThread() || g_standInPicture.empty()) return false;
    if (argb) *argb = g_standInPicture;
    if (width) *width = g_standInWidth;
    if (height) *height = g_standInHeight;
    return true;
}

bool StandInWindowShowsCursor() { return g_standInCursor; }

}  // namespace testing
}  // namespace plat
