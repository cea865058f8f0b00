#include "platform/presenter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/picture_testing.h"
#include "platform/testing.h"
#include "support/test_support.h"
#include "support/thread_reports.h"

namespace {

using orvtest::ScopedEnv;
using orvtest::ScopedTempFolder;

plat::Image Frame32(int width, int height, uint32_t seed) {
    plat::Image image(width, height, plat::PixelFormat::X8R8G8B8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.Set(x, y, (seed + static_cast<uint32_t>(x * 0x010203 + y * 0x100000)) & 0xFFFFFF);
    return image;
}

TEST(Presenter, HandsFramesOverFromAnotherThread) {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (plat::PresentedFrameCount() == 0) {
        EXPECT_FALSE(plat::LastPresentedFrame(&argb, &width, &height));
    }
    EXPECT_FALSE(plat::PresentedFrameCount() == 0 && plat::WriteLastFramePng("never.png"));

    const uint64_t before = plat::PresentedFrameCount();
    plat::Image drawn = Frame32(4, 3, 0x123456);
    std::thread drawer([&] {
        plat::PresentImage(drawn, nullptr);
        drawn.FillRaw(0);  // the frame was taken at once; drawing may go on
        plat::PresentImage(Frame32(4, 3, 0), nullptr);
        plat::PresentImage(Frame32(5, 2, 0x000042), nullptr);  // the newest wins
    });
    drawer.join();
    EXPECT_EQ(plat::PresentedFrameCount(), before + 3);
    ASSERT_TRUE(plat::LastPresentedFrame(&argb, &width, &height));
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 2);
    const plat::Image expected = Frame32(5, 2, 0x000042);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(argb[static_cast<size_t>(y * 5 + x)], 0xFF000000u | expected.Get(x, y));

    // An empty image is no frame.
    plat::PresentImage(plat::Image(), nullptr);
    EXPECT_EQ(plat::PresentedFrameCount(), before + 3);
}

TEST(Presenter, PaletteFramesAndShownAlpha) {
    plat::PaletteColor palette[256];
    palette[1] = {0x11, 0x22, 0x33, 0};
    palette[200] = {0xAA, 0xBB, 0xCC, 0};
    plat::Image p8(3, 1, plat::PixelFormat::P8);
    p8.Set(0, 0, 1);
    p8.Set(1, 0, 200);
    plat::PresentImage(p8, palette);
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    ASSERT_TRUE(plat::LastPresentedFrame(&argb, &width, &height));
    EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF112233, 0xFFAABBCC, 0xFF000000}));

    // A screen shows no transparency: the kept frame is opaque.
    plat::Image alpha(2, 1, plat::PixelFormat::A8R8G8B8);
    alpha.Set(0, 0, 0x00102030);
    alpha.Set(1, 0, 0x80405060);
    plat::PresentImage(alpha, nullptr);
    ASSERT_TRUE(plat::LastPresentedFrame(&argb, &width, &height));
    EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

// The frame is converted in one pass into a buffer kept from frame to
// frame: every format, rows longer than a vector step with a ragged end,
// padded pitches, and a size that changes, must come out as the unpacking
// rule gives each pixel, opaque.
TEST(Presenter, FramesOfEveryFormatShowAsTheirUnpackedColours) {
    struct PaddedPitches {
        PaddedPitches() { plat::testing::SetPitchPadding(3); }
        ~PaddedPitches() { plat::testing::ResetPictureFaults(); }
    } padded;
    plat::PaletteColor palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0x55};
    const plat::PixelFormat formats[] = {plat::PixelFormat::P8,       plat::PixelFormat::R5G6B5,
                                         plat::PixelFormat::X1R5G5B5, plat::PixelFormat::A1R5G5B5,
                                         plat::PixelFormat::R8G8B8,   plat::PixelFormat::X8R8G8B8,
                                         plat::PixelFormat::A8R8G8B8};
    for (const auto& [width, height] : {std::pair{37, 5}, std::pair{3, 2}}) {
        for (plat::PixelFormat format : formats) {
            SCOPED_TRACE(std::string(plat::FormatName(format)) + " " + std::to_string(width));
            plat::Image image(width, height, format);
            ASSERT_GT(image.Pitch(), width * plat::BytesPerPixel(format));
            uint32_t seed = 0x9E3779B9u;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    image.Set(x, y, seed);
                }
            }
            plat::PresentImage(image, format == plat::PixelFormat::P8 ? palette : nullptr);
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(plat::LastPresentedFrame(&argb, &w, &h));
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            ASSERT_EQ(argb.size(), static_cast<size_t>(width * height));
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t raw = image.Get(x, y);
                    const plat::PaletteColor& c = palette[raw & 0xFF];
                    const uint32_t want = format == plat::PixelFormat::P8
                                              ? 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b
                                              : 0xFF000000u | plat::UnpackToArgb(format, raw);
                    ASSERT_EQ(argb[static_cast<size_t>(y * width + x)], want) << x << "," << y;
                }
            }
        }
    }
}

TEST(Presenter, WritesTheLastFrameAsPng) {
    ScopedTempFolder folder;
    plat::PresentImage(Frame32(4, 3, 0x0A0B0C), nullptr);
    const std::string path = folder.host() + "/last.png";
    ASSERT_TRUE(plat::WriteLastFramePng(path.c_str()));

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> read(static_cast<size_t>(image.width) * image.height);
    ASSERT_EQ(PNG_IMAGE_SIZE(image), read.size() * 4);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) << image.message;
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(plat::LastPresentedFrame(&shown, &width, &height));
    EXPECT_EQ(read, shown);  // BGRA bytes are 0xAARRGGBB words on this machine
    EXPECT_FALSE(plat::WriteLastFramePng((folder.host() + "/none/x.png").c_str()));
}

TEST(FrameWindow, HeadlessOpensNothingButKeepsItsState) {
    ScopedEnv headless("ORV_HEADLESS", "1");
    ASSERT_TRUE(plat::OpenFrameWindow("テスト画面", 640, 480, false));
    EXPECT_TRUE(plat::FrameWindowOpen());
    int width = 0, height = 0;
    plat::FrameWindowClientSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    plat::SetFrameWindowFullScreen(true);
    plat::ShowLatestFrame();

    EXPECT_FALSE(plat::FrameWindowMinimized());
    plat::MinimizeFrameWindow();
    EXPECT_TRUE(plat::FrameWindowMinimized());
    plat::RestoreFrameWindow();
    EXPECT_FALSE(plat::FrameWindowMinimized());

    const int start = plat::ShowCursorCount(true) - 1;
    EXPECT_EQ(plat::ShowCursorCount(false), start);
    EXPECT_EQ(plat::ShowCursorCount(false), start - 1);
    EXPECT_EQ(plat::ShowCursorCount(true), start);

    plat::CloseFrameWindow();
    EXPECT_FALSE(plat::FrameWindowOpen());
    EXPECT_FALSE(plat::OpenFrameWindow("x", 0, 480, false));
}

// The window's thread shows and repaints while another thread presents
// frames and hides and shows the cursor, as the window's thread does too
// (a dialog's): each picture shown is one whole frame, the last frame and
// cursor state win, and the count loses no change of either thread. The
// stand-in runs the window's side headless; ThreadSanitizer (tools/tsan.sh)
// checks the frame and cursor locks.
TEST(FrameWindow, TheWindowsThreadShowsWholeFramesWhileAnotherPresents) {
    ScopedEnv headless("ORV_HEADLESS", "1");
    plat::testing::UseStandInWindow(true);
    ASSERT_TRUE(plat::OpenFrameWindow("テスト画面", 64, 48, false));
    struct Close {
        ~Close() {
            plat::CloseFrameWindow();
            plat::testing::UseStandInWindow(false);
        }
    } close;
    // The cursor shown, at the count of 0.
    int count = plat::ShowCursorCount(true);
    while (count > 0) count = plat::ShowCursorCount(false);
    while (count < 0) count = plat::ShowCursorCount(true);
    auto plain = [](uint32_t rgb) {
        plat::Image image(64, 48, plat::PixelFormat::X8R8G8B8);
        image.FillRaw(rgb);
        return image;
    };
    constexpr int kFrames = 200;
    auto colour = [](int i) { return static_cast<uint32_t>(0x010203 * (i + 1)) & 0xFFFFFF; };

    // Whatever an earlier frame was, the window shows a plain one first.
    plat::PresentImage(plain(0), nullptr);
    plat::ShowLatestFrame();

    std::atomic<bool> drawn{false};
    std::thread drawer([&] {
        for (int i = 0; i < kFrames; ++i) {
            plat::PresentImage(plain(colour(i)), nullptr);
            plat::ShowCursorCount(i % 2 == 1);
        }
        drawn = true;
    });
    int whole = 0, torn = 0;
    while (!drawn) {
        plat::ShowLatestFrame();
        plat::RepaintFrameWindow();
        // Between two frames, nothing but the cursor lock orders these
        // against the other thread's changes.
        plat::ShowCursorCount(false);
        plat::ShowCursorCount(true);
        std::vector<uint32_t> shown;
        if (!plat::testing::StandInWindowPicture(&shown, nullptr, nullptr)) continue;
        if (std::all_of(shown.begin(), shown.end(), [&](uint32_t p) { return p == shown[0]; }))
            ++whole;
        else
            ++torn;
    }
    drawer.join();
    EXPECT_EQ(torn, 0) << whole << " whole pictures";

    plat::ShowLatestFrame();
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(plat::testing::StandInWindowPicture(&shown, &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(shown[0], 0xFF000000u | colour(kFrames - 1));
    EXPECT_TRUE(plat::testing::StandInWindowShowsCursor()) << "the last change: shown again";
    // On the window's thread a change shows at once; every change before
    // it counted.
    EXPECT_EQ(plat::ShowCursorCount(false), -1);
    EXPECT_FALSE(plat::testing::StandInWindowShowsCursor());
    plat::ShowCursorCount(true);
}

TEST(FrameWindow, VerticalBlankWithoutWindowIsTheSixtiethTick) {
    ScopedEnv headless("ORV_HEADLESS", "1");
    plat::testing::UseVirtualTime(0);
    std::vector<uint32_t> after;
    for (int i = 0; i < 4; ++i) {
        plat::WaitVerticalBlank();
        after.push_back(plat::TimeMs());
    }
    EXPECT_EQ(after, (std::vector<uint32_t>{17, 34, 50, 67}));
    plat::testing::UseVirtualTime(16);
    plat::WaitVerticalBlank();
    EXPECT_EQ(plat::TimeMs(), 17u);
    plat::testing::UseVirtualTime(0xFFFFFFF0u);  // just before the clock wraps
    plat::WaitVerticalBlank();
    EXPECT_LT(plat::TimeMs() - 0xFFFFFFF0u, 17u);
    plat::testing::UseRealTime();
}

TEST(FrameWindow, IsNoneOnADriverThatShowsNothing) {
    // The display named does not answer and SDL falls back to its
    // off-screen driver: a game window there would run unseen, so there is
    // none, and the words say why.
    int n = 77;
    while (std::ifstream("/tmp/.X11-unix/X" + std::to_string(n)) || std::ifstream("/tmp/.X" + std::to_string(n) + "-lock"))
        ++n;
    const std::string display = ":" + std::to_string(n);
    ScopedTempFolder runtime;
    orvtest::ScopedRunMode desktop(nullptr, "x11,offscreen");
    ScopedEnv named("DISPLAY", display.c_str()), wayland("WAYLAND_DISPLAY", nullptr),
        folder("XDG_RUNTIME_DIR", runtime.host().c_str());
    std::string why;
    EXPECT_FALSE(plat::OpenFrameWindow("t", 640, 480, false, &why));
    EXPECT_FALSE(plat::FrameWindowOpen());
    EXPECT_NE(why.find("DISPLAY=" + display + ": "), std::string::npos) << why;
    EXPECT_NE(why.find("SDL fell back to its offscreen driver, which shows nothing"), std::string::npos) << why;
    // Nor is the display held.
    why.clear();
    EXPECT_FALSE(plat::HoldDesktopVideo(&why));
    EXPECT_NE(why.find("which shows nothing"), std::string::npos) << why;
    plat::ReleaseDesktopVideo();
}

TEST(FrameWindow, OpensARealWindowOnTheDummyDriver) {
    orvtest::ScopedRunMode desktop(nullptr, "dummy");
    if (!plat::OpenFrameWindow("テスト画面", 640, 480, false))
        GTEST_SKIP() << "the dummy video driver cannot make a window here";
    EXPECT_TRUE(plat::FrameWindowOpen());
    int width = 0, height = 0;
    plat::FrameWindowClientSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    plat::PresentImage(Frame32(640, 480, 0x204060), nullptr);
    plat::ShowLatestFrame();
    plat::ShowLatestFrame();  // nothing new: nothing to do
    std::thread other([] { plat::PresentImage(Frame32(320, 200, 0), nullptr); });
    other.join();
    plat::ShowLatestFrame();  // another size: a new texture
    plat::RepaintFrameWindow();  // damaged: the newest frame again

    plat::SetFrameWindowFullScreen(true);
    plat::ShowLatestFrame();
    plat::SetFrameWindowFullScreen(false);
    plat::FrameWindowClientSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    plat::MinimizeFrameWindow();
    EXPECT_TRUE(plat::FrameWindowMinimized());
    plat::ShowLatestFrame();
    plat::RestoreFrameWindow();
    EXPECT_FALSE(plat::FrameWindowMinimized());

    const int start = plat::ShowCursorCount(false) + 1;
    EXPECT_EQ(plat::ShowCursorCount(true), start);

    plat::testing::UseVirtualTime(100);
    plat::WaitVerticalBlank();
    plat::testing::UseRealTime();

    plat::CloseFrameWindow();
    EXPECT_FALSE(plat::FrameWindowOpen());
    // Open again after closing: the video subsystem comes back.
    ASSERT_TRUE(plat::OpenFrameWindow("again", 320, 240, true));
    plat::ShowLatestFrame();
    plat::CloseFrameWindow();
}

}  // namespace

namespace {

// Written by the exit handlers, which a lost display must not run.
void MarkExitHandlersRan() {
    if (FILE* f = std::fopen("exit_handlers_ran", "w")) std::fclose(f);
}

}  // namespace

// A display that goes away ends the process at once with status 1, after
// the owner's hook has told the words, and without the exit handlers, which
// would meet the other threads still running.
TEST(PresenterDeathTest, ALostDisplayEndsAfterTheHookWithoutTheExitHandlers) {
    std::remove("exit_handlers_ran");
    EXPECT_EXIT(
        {
            // It ends by _exit, which a race of the two threads would not
            // change.
            orvtest::ThreadReportsEndThisProcess();
            setenv("DISPLAY", ":77", 1);
            std::atexit(MarkExitHandlersRan);
            plat::OnDisplayLost([](const char* words) { std::fprintf(stderr, "told: %s\n", words); });
            // A second thread finding it too waits for the first one's end.
            std::thread other([] { plat::testing::LoseDisplay(); });
            plat::testing::LoseDisplay();
        },
        ::testing::ExitedWithCode(1), "told: the display \\(DISPLAY=:77\\) went away");
    EXPECT_FALSE(std::ifstream("exit_handlers_ran").good());
}
