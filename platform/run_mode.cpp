/*
 * Decides the run mode from environment variables and, in repeatable runs, tallies live-play
 * frames and prints timing figures. The backend choice is cached under one mutex with the
 * repeatable and skip-drawing flags and the tallies. ChooseRunMode sets all of these at once,
 * while a query made before it reads the environment lazily. TallyLivePlayFrame and
 * TallyLivePlayEnded accumulate only in repeatable runs, and EndRun prints the results to stdout.
 */
#include "platform/run_mode.h"

#include <strings.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"

namespace plat {
namespace {

// unseen holds when SDL_VIDEODRIVER is "dummy" or "offscreen" in any letter case, and is worked
// out even on the headless path.
struct Choice {
    Backend backend = Backend::Headless;
    bool displayMissing = false;
    bool unseen = false;
};

std::mutex g_mutex;
std::optional<Choice> g_choice;
bool g_repeatable = false;
bool g_skipStageDrawing = false;

// The first times are taken at the first tallied frame and the last times at every one; charas and
// shots are running sums that EndRun averages per frame.
struct LivePlay {
    int64_t frames = 0;
    double firstReal = 0, lastReal = 0;
    double firstCpu = 0, lastCpu = 0;
    int64_t charas = 0, shots = 0;
    bool ended = false;
};
LivePlay g_live;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A variable set to the empty string counts as unset.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

Choice FromEnvironment(bool headlessSwitch) {
    Choice c;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    c.unseen = driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0);
    // ORV_HEADLESS counts even when empty, since getenv is tested rather than EnvSet;
    // displayMissing then stays false.
    if (headlessSwitch || std::getenv("ORV_HEADLESS")) return c;
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("SDL_VIDEODRIVER")) {
        c.displayMissing = true;
        return c;
    }
    c.backend = Backend::Desktop;
    return c;
}

Choice Current() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Without ChooseRunMode, the first query acts as if there were no headless switch, and the
    // result stays cached until ForgetRunMode.
    if (!g_choice) g_choice = FromEnvironment(false);
    return *g_choice;
}

}  // namespace

void ChooseRunMode(bool headlessSwitch) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_choice = FromEnvironment(headlessSwitch);
    g_repeatable = EnvSet("ORV_VIRTUAL_TIME");
    g_skipStageDrawing = g_repeatable && EnvSet("ORV_SKIP_STAGE_DRAWING");
    g_live = LivePlay();
    if (g_repeatable) {
        testing::UseVirtualTime(0);
        testing::PinLocalTime(LocalDateTime{2000, 1, 1, 6, 12, 0, 0, 0});
    }
}

void EndRun() {
    // The tallies are copied under the lock and printed after it; nothing is printed outside
    // repeatable runs.
    LivePlay live;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_repeatable) return;
        live = g_live;
    }
    const FrameFigures f = FramesBegun();
    // The rates count intervals, not frames: 61 frames over 1.0 clock second print
    // clock_fps=60.00, and a zero duration prints 0.
    const int64_t steps = f.frames > 1 ? f.frames - 1 : 0;
    const double clockSeconds = f.clockMs / 1000.0;
    std::printf("run: frames=%lld clock_s=%.3f clock_fps=%.2f real_s=%.3f fps=%.1f\n", static_cast<long long>(f.frames),
                clockSeconds, clockSeconds > 0 ? static_cast<double>(steps) / clockSeconds : 0.0, f.realSeconds,
                f.realSeconds > 0 ? static_cast<double>(steps) / f.realSeconds : 0.0);
    if (live.frames > 0 || live.ended) {
        // Figures between the first live frame and the last: the frames in
        // between, each with its drawing.
        const double real = live.lastReal - live.firstReal, cpu = live.lastCpu - live.firstCpu;
        const double between = static_cast<double>(live.frames > 1 ? live.frames - 1 : 0);
        // When a run ended with no tallied frame, the divisor is 1, so both averages print 0.0.
        const double frames = static_cast<double>(live.frames > 0 ? live.frames : 1);
        std::printf("play: frames=%lld real_s=%.3f fps=%.1f cpu_ms=%.4f charas=%.1f shots=%.1f ended=%d\n",
                    static_cast<long long>(live.frames), real, real > 0 ? between / real : 0.0,
                    between > 0 ? cpu * 1000 / between : 0.0, static_cast<double>(live.charas) / frames,
                    static_cast<double>(live.shots) / frames, live.ended ? 1 : 0);
    }
    std::fflush(stdout);
}

bool StageDrawingSkipped() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_skipStageDrawing;
}

bool TallyingLivePlay() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_repeatable;
}

void TallyLivePlayFrame(int charas, int shots) {
    const double real = RealSeconds(), cpu = ProcessCpuSeconds();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_repeatable) return;
    // The post-increment makes only the first tallied frame record the first times.
    if (g_live.frames++ == 0) {
        g_live.firstReal = real;
        g_live.firstCpu = cpu;
    }
    g_live.lastReal = real;
    g_live.lastCpu = cpu;
    g_live.charas += charas;
    g_live.shots += shots;
}

void TallyLivePlayEnded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_repeatable) g_live.ended = true;
}

Backend CurrentBackend() { return Current().backend; }
bool DisplayMissing() { return Current().displayMissing; }
bool DesktopUnseen() { return Current().unseen; }

namespace testing {

void ForgetRunMode() {
    // Only the choice is dropped, so the next query reads the environment again; the flags and
    // tallies stay.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_choice.reset();
}

}  // namespace testing
}  // namespace plat
