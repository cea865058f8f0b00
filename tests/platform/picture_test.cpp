#include "platform/picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

#include "platform/picture_testing.h"

namespace {

using plat::Image;
using plat::PixelFormat;

struct PackCase {
    PixelFormat format;
    uint32_t argb;
    uint32_t raw;
};

TEST(PictureFormats, PackTruncatesEachChannelToItsField) {
    const PackCase cases[] = {
        {PixelFormat::R5G6B5, 0xFFFFFFFF, 0xFFFF},       {PixelFormat::R5G6B5, 0x00F8FC00, 0xFFE0},  // alpha ignored
        {PixelFormat::R5G6B5, 0xFF070307, 0x0000},                                                   // below one step
        {PixelFormat::R5G6B5, 0xFF0F0F0F, 0x0861},                                                   // 1, 3, 1
        {PixelFormat::X1R5G5B5, 0xFFFFFFFF, 0x7FFF},                                                 // bit 15 stays 0
        {PixelFormat::X1R5G5B5, 0xFF08F810, 0x07E2},                                                 // 1, 31, 2
        {PixelFormat::A1R5G5B5, 0x80000000, 0x8000},  // alpha 128 sets the bit
        {PixelFormat::A1R5G5B5, 0x7FFFFFFF, 0x7FFF},  // alpha 127 does not
        {PixelFormat::X8R8G8B8, 0x12345678, 0x00345678}, {PixelFormat::A8R8G8B8, 0x12345678, 0x12345678},
        {PixelFormat::R8G8B8, 0x12345678, 0x00345678},   {PixelFormat::P8, 0x123456AB, 0xAB},
    };
    for (const PackCase& c : cases) {
        EXPECT_EQ(plat::PackArgb(c.format, c.argb), c.raw) << plat::FormatName(c.format) << " " << std::hex << c.argb;
    }
}

TEST(PictureFormats, UnpackWidensByRepeatingTopBits) {
    const PackCase cases[] = {
        {PixelFormat::R5G6B5, 0xFFFFFFFF, 0xFFFF},
        {PixelFormat::R5G6B5, 0xFF000000, 0x0000},
        {PixelFormat::R5G6B5, 0xFF840C08, 0x8061},    // r 16 -> 132, g 3 -> 12, b 1 -> 8
        {PixelFormat::X1R5G5B5, 0xFF84FF08, 0xC3E1},  // bit 15 ignored, alpha 255
        {PixelFormat::A1R5G5B5, 0x0084FF08, 0x43E1},
        {PixelFormat::A1R5G5B5, 0xFF000000, 0x8000},
        {PixelFormat::X8R8G8B8, 0xFF345678, 0x12345678},
        {PixelFormat::A8R8G8B8, 0x12345678, 0x12345678},
        {PixelFormat::P8, 0x000000AB, 0xAB},
    };
    for (const PackCase& c : cases) {
        EXPECT_EQ(plat::UnpackToArgb(c.format, c.raw), c.argb)
            << plat::FormatName(c.format) << " " << std::hex << c.raw;
    }
}

TEST(PictureFormats, SixteenBitValuesSurviveUnpackAndPack) {
    for (uint32_t raw = 0; raw < 0x10000; ++raw) {
        ASSERT_EQ(plat::PackArgb(PixelFormat::R5G6B5, plat::UnpackToArgb(PixelFormat::R5G6B5, raw)), raw);
        ASSERT_EQ(plat::PackArgb(PixelFormat::A1R5G5B5, plat::UnpackToArgb(PixelFormat::A1R5G5B5, raw)), raw);
        ASSERT_EQ(plat::PackArgb(PixelFormat::X1R5G5B5, plat::UnpackToArgb(PixelFormat::X1R5G5B5, raw)), raw & 0x7FFF);
    }
}

TEST(PictureFormats, LayoutsAndSizes) {
    plat::ChannelLayout l = plat::LayoutOf(PixelFormat::R5G6B5);
    EXPECT_EQ(l.shift[0], 11);
    EXPECT_EQ(l.bits[1], 6);
    EXPECT_EQ(l.bits[3], 0);
    l = plat::LayoutOf(PixelFormat::A1R5G5B5);
    EXPECT_EQ(l.shift[3], 15);
    EXPECT_EQ(l.bits[3], 1);
    EXPECT_EQ(plat::LayoutOf(PixelFormat::X8R8G8B8).bits[3], 0);
    EXPECT_EQ(plat::LayoutOf(PixelFormat::A8R8G8B8).shift[3], 24);
    EXPECT_EQ(plat::BytesPerPixel(PixelFormat::R8G8B8), 3);
    EXPECT_EQ(plat::BitsPerPixel(PixelFormat::X1R5G5B5), 16);
    EXPECT_STREQ(plat::FormatName(PixelFormat::A1R5G5B5), "A1R5G5B5");
}

class ImageTest : public ::testing::Test {
protected:
    void TearDown() override { plat::testing::ResetPictureFaults(); }
};

TEST_F(ImageTest, PaddedPitchKeepsRowsApart) {
    plat::testing::SetPitchPadding(12);
    Image img(10, 3, PixelFormat::X8R8G8B8);
    EXPECT_EQ(img.Pitch(), 52);
    img.FillRaw(0x11223344);
    img.Set(9, 1, 0xAABBCCDD);
    EXPECT_EQ(img.Get(9, 1), 0xAABBCCDDu);
    EXPECT_EQ(img.Get(0, 2), 0x11223344u);
    // The padding after a row is not pixels.
    EXPECT_EQ(img.Row(1)[40], 0);
    EXPECT_EQ(img.Row(1)[51], 0);
    Image copy = img;
    EXPECT_EQ(copy.Get(9, 1), 0xAABBCCDDu);

    plat::testing::ResetPictureFaults();
    EXPECT_EQ(Image(10, 3, PixelFormat::R5G6B5).Pitch(), 20);
}

TEST_F(ImageTest, NewImagesAreZeroAndAccessOutsideIsHarmless) {
    Image img(4, 2, PixelFormat::R8G8B8);
    EXPECT_EQ(img.Get(3, 1), 0u);
    img.Set(3, 1, 0x00ABCDEF);
    EXPECT_EQ(img.Get(3, 1), 0x00ABCDEFu);
    EXPECT_EQ(img.Row(1)[9], 0xEF);  // blue first
    img.Set(4, 0, 1);
    img.Set(-1, 0, 1);
    EXPECT_EQ(img.Get(4, 0), 0u);
    EXPECT_EQ(img.Get(0, -1), 0u);
    EXPECT_TRUE(Image(0, 5, PixelFormat::P8).Empty());
    EXPECT_TRUE(Image(-3, 5, PixelFormat::P8).Empty());
    Image huge(1 << 20, 1 << 20, PixelFormat::A8R8G8B8);  // as a damaged file might ask
    EXPECT_TRUE(huge.Empty());
    EXPECT_EQ(huge.Get(0, 0), 0u);
}

// A large image made where one of its size went is zero again, whatever
// the one before held, in every build.
TEST_F(ImageTest, ALargeImageMadeAfterAnotherWentIsZero) {
    for (int round = 0; round < 3; ++round) {
        Image img(640, 480, PixelFormat::X8R8G8B8);
        uint32_t seen = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) seen |= img.Get(x, y);
        EXPECT_EQ(seen, 0u) << "round " << round;
        img.FillRaw(plat::PixelRect{0, 1, 640, 480}, 0xFFFFFFFF);
        img.Set(0, 0, 0x12345678);
    }
}

// Two threads making and dropping large images at once, as the game
// thread and the ranking window's thread do: each new image is zero and
// its own. They go in step, round after round, at the same size, so that
// both ask for a kept block at the same moment; both images are alive
// when each looks at the other's, so a block handed to both cannot go
// unseen.
TEST_F(ImageTest, LargeImagesMadeAndDroppedOnTwoThreadsAtOnceAreZeroAndTheirOwn) {
    constexpr int kRounds = 20000;
    std::atomic<int> dirty{0};
    std::atomic<int> shared{0};
    std::atomic<const uint8_t*> live[2] = {nullptr, nullptr};
    // Both threads at the same step; the one that comes first waits.
    std::atomic<int> arrived{0};
    auto meet = [&](int step) {
        ++arrived;
        for (int spins = 0; arrived < 2 * step; ++spins)
            if (spins > 64) std::this_thread::yield();
    };
    auto work = [&](int me, uint32_t ink) {
        const int other = 1 - me;
        for (int round = 0; round < kRounds && shared == 0; ++round) {
            // 64 KiB and 128 KiB: the smallest blocks that are kept.
            Image img(128, 128 + round % 2 * 128, PixelFormat::X8R8G8B8);
            live[me] = img.Row(0);
            meet(2 * round + 1);
            if (live[other] == img.Row(0) && shared++ == 0)
                ADD_FAILURE() << "round " << round << ": a block was handed to two live images";
            for (int y = 0; y < img.Height(); y += 37)
                if (img.Get(y % img.Width(), y) != 0) ++dirty;
            img.FillRaw(plat::PixelRect{0, 1, img.Width(), img.Height()}, ink);
            for (int y = 1; y < img.Height(); y += 31)
                if (img.Get(y % img.Width(), y) != ink) ++dirty;
            meet(2 * round + 2);
            live[me] = nullptr;
        }
    };
    std::thread other(work, 1, 0xFF0000FFu);
    work(0, 0xFF00FF00u);
    other.join();
    EXPECT_EQ(dirty.load(), 0);
    EXPECT_EQ(shared.load(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
#define ORV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_TEST_ASAN 1
#endif
#endif

#ifdef ORV_TEST_ASAN
// The pixels of a large image that went stay off limits, though the
// sanitizer build keeps their block for the next image of that size.
TEST(ImageDeathTest, PixelsOfALargeImageThatWentCannotBeRead) {
    EXPECT_DEATH(
        {
            const uint8_t* row = nullptr;
            {
                Image img(640, 480, PixelFormat::X8R8G8B8);
                row = img.Row(200);
            }
            volatile uint8_t v = row[8];
            (void)v;
        },
        "use-after-(poison|free)");
}

// A kept block goes only to an image of its own size, so an overrun of a
// smaller image still meets the allocator's bounds rather than the
// poisoned rest of a larger block.
TEST(ImageDeathTest, AnOverrunOfALargeImageIsAnOverflowThoughALargerBlockIsKept) {
    EXPECT_DEATH(
        {
            { Image larger(400, 300, PixelFormat::X8R8G8B8); }
            Image img(300, 300, PixelFormat::X8R8G8B8);
            const uint8_t* end = img.Row(img.Height() - 1) + img.Pitch();
            volatile uint8_t v = end[0];
            (void)v;
        },
        "heap-buffer-overflow");
}
#endif

// A fill of the whole image is kept back until the bytes are used; every
// way in sees it, and a later fill of a part or of the whole replaces it
// where it should. Large images take zero pages from the system.
TEST_F(ImageTest, AWholeFillIsSeenByEveryWayIn) {
    for (int width : {3, 400}) {
        SCOPED_TRACE(width);
        Image img(width, 200, PixelFormat::X8R8G8B8);
        EXPECT_EQ(img.Get(width - 1, 199), 0u);
        img.FillRaw(0x11223344);
        Image copy = img;
        EXPECT_EQ(copy.Get(width - 1, 199), 0x11223344u);
        img.FillRaw(plat::PixelRect{1, 1, 2, 2}, 0x55);
        EXPECT_EQ(img.Get(1, 1), 0x55u);
        EXPECT_EQ(img.Get(0, 0), 0x11223344u);
        img.FillRaw(0x66);
        uint8_t* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(img.Lock(&bits, &pitch));
        EXPECT_EQ(bits[static_cast<size_t>(pitch) * 199], 0x66);
        img.Unlock();
        const Image& constant = copy;
        EXPECT_EQ(constant.Row(199)[0], 0x44);
        Image moved = std::move(copy);
        EXPECT_EQ(moved.Get(0, 0), 0x11223344u);
        moved = img;  // into the block it has
        EXPECT_EQ(moved.Get(1, 1), 0x66u);
        EXPECT_EQ(img.Get(1, 1), 0x66u);
    }
}

// Taking the memory at once changes no pixel: a pending fill is written as
// it would be at first use, drawn pixels stay.
TEST_F(ImageTest, CommitKeepsPixels) {
    for (int width : {3, 640}) {
        SCOPED_TRACE(width);
        Image img(width, 480, PixelFormat::A8R8G8B8);
        img.FillRaw(0xFF00FF00u);
        img.Commit();
        EXPECT_EQ(img.Get(width - 1, 479), 0xFF00FF00u);
        img.Set(1, 300, 0x12345678u);
        img.Commit();
        EXPECT_EQ(img.Get(1, 300), 0x12345678u);
        EXPECT_EQ(img.Get(0, 0), 0xFF00FF00u);
        Image blank(width, 480, PixelFormat::X8R8G8B8);
        blank.Commit();
        EXPECT_EQ(blank.Get(width - 1, 479), 0u);
    }
}

TEST_F(ImageTest, SecondLockAndInjectedFailuresFail) {
    Image img(2, 2, PixelFormat::A8R8G8B8);
    uint8_t* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(img.Lock(&bits, &pitch));
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(bits, img.Row(0));
    EXPECT_FALSE(img.Lock(&bits, &pitch));
    img.Unlock();
    EXPECT_FALSE(img.Locked());

    plat::testing::FailNextLocks(2);
    EXPECT_FALSE(img.Lock(&bits, &pitch));
    EXPECT_FALSE(img.Lock(&bits, &pitch));
    EXPECT_FALSE(img.Locked());
    EXPECT_TRUE(img.Lock(&bits, &pitch));
}

TEST_F(ImageTest, ToArgbUsesPaletteAndOpaqueXFormats) {
    Image p8(2, 1, PixelFormat::P8);
    p8.Set(1, 0, 7);
    plat::PaletteColor pal[256] = {};
    pal[7] = {0x10, 0x20, 0x30, 0};
    std::vector<uint32_t> argb = plat::ImageToArgb(p8, pal);
    ASSERT_EQ(argb.size(), 2u);
    EXPECT_EQ(argb[0], 0xFF000000u);
    EXPECT_EQ(argb[1], 0xFF102030u);

    plat::testing::SetPitchPadding(4);
    Image x8(3, 2, PixelFormat::X8R8G8B8);
    x8.Set(2, 1, 0x00123456);
    Image r565(1, 1, PixelFormat::R5G6B5);
    r565.Set(0, 0, 0xF800);
    argb = plat::ImageToArgb(x8, nullptr);
    EXPECT_EQ(argb[5], 0xFF123456u);
    EXPECT_EQ(argb[0], 0xFF000000u);
    EXPECT_EQ(plat::ImageToArgb(r565, nullptr)[0], 0xFFFF0000u);
}

}  // namespace
