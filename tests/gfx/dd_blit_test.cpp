// Blits and clipping, over the five display variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/dd.h"
#include "gfx/dd_layer.h"
#include "gfx_fixture.h"

using gfxtest::Variant;

namespace {

// Opaque ARGB colours that ReadArgb returns. The expectations below show palette index 0 as
// magenta, 1 as white, 2 as black, 3 as red, 4 as green and 5 as blue.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu, kMagenta = 0xFFFF00FFu;

// Fixture run once per display variant through V(). It turns a pattern function into an 8-bit
// bitmap file and loads that file at the variant's depth.
class BlitTest : public gfxtest::GfxTest {
protected:
    // An 8-bit sheet whose colour table is the known palette; pixel (x, y)
    // shows colour pattern(x, y).
    template <class Pattern>
    std::string Sheet(const char* name, int width, int height, Pattern pattern) {
        // Pixels are stored row by row, so pixel (x, y) sits at y * width + x. Each value is a
        // palette index, not a colour.
        gfxtest::BmpPicture p = gfxtest::IndexedPicture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint32_t>(pattern(x, y));
        // The returned path is what Load and the other calls open, so a test must keep it rather
        // than the bare name.
        return gfxtest::WriteBmp(name, p);
    }
    // Succeeds only when the loader returns 0; a missing file returns a nonzero code. A nonzero
    // colorKey makes palette index 0 transparent. shared and mirrorWidth build a mirror sheet on
    // another surface's texture.
    bool Load(DDSURFACEDATA* sd, const std::string& file, int colorKey, DDSURFACEDATA* shared = nullptr,
              int mirrorWidth = 0) {
        return DDCreateSurfaceFromFile(sd, file.c_str(), colorKey, gfxtest::Bpp(V()), 0, DTMEMORYTYPE_VIDEO_RT, shared,
                                       0, mirrorWidth, 0, 0) == 0;
    }
};
// Instantiated only for the two texture-device variants, because its tests depend on textures,
// locking and layers.
class BlitD3DTest : public BlitTest {};

}  // namespace

// ---------------------------------------------------------------------------
// Clipping and mirror coordinates

TEST_P(BlitTest, ClipRules) {
    // The texture device and the blit display clip scaled and mirrored blits differently, so some
    // cases run on only one of them.
    enum Backends { kBoth, kD3DOnly, kDDOnly };
    // The destination rectangle is x, y, w, h and the source rectangle is sx, sy, sw, sh.
    // DDClipBlt rewrites all eight in place.
    struct Rect {
        int x, y, w, h, sx, sy, sw, sh;
    };
    struct Case {
        const char* what;
        Backends backends;
        int srcWidth;  // source is srcWidth x 50; destination 640 x 480
        Rect in;
        bool result;
        Rect out;
    };
    // Example of "over the left edge": x = -10 with w = 40 loses 10 columns, giving x = 0, w = 30,
    // and the source start moves to sx = 10. Example of "scaled, source cut": the source 80..119
    // is cut to 20 columns at width 100, and the 2:1 scale halves the destination to 40. The blit
    // display also cuts that 620 + 40 destination at 640, leaving 20 and 10. Cases built from
    // INT_MIN and INT_MAX must be rejected rather than wrap round into a visible rectangle.
    const Case cases[] = {
        {"zero width", kBoth, 100, {0, 0, 0, 8, 0, 0, 0, 8}, false, {}},
        {"negative height", kBoth, 100, {0, 0, 8, -1, 0, 0, 8, -1}, false, {}},
        {"zero source width", kBoth, 100, {0, 0, 8, 8, 0, 0, 0, 8}, false, {}},
        {"far left", kBoth, 100, {INT_MIN, 0, 8, 8, 0, 0, 8, 8}, false, {}},
        {"far right and wide", kBoth, 100, {INT_MAX - 4, 0, INT_MAX, 8, 0, 0, INT_MAX, 8}, false, {}},
        {"far source", kBoth, 100, {0, 0, 8, 8, INT_MIN, INT_MIN, 8, 8}, false, {}},
        {"huge stretch", kBoth, 100, {0, 0, INT_MAX, INT_MAX, 0, 0, 8, 8}, false, {}},
        {"over the left edge", kBoth, 100, {-10, 5, 40, 8, 0, 0, 40, 8}, true, {0, 5, 30, 8, 10, 0, 30, 8}},
        {"over the top edge", kBoth, 100, {0, -3, 10, 8, 0, 0, 10, 8}, true, {0, 0, 10, 5, 0, 3, 10, 5}},
        {"over both edges", kBoth, 1000, {-10, 0, 700, 8, 0, 0, 700, 8}, true, {0, 0, 640, 8, 10, 0, 640, 8}},
        {"source left of its surface", kBoth, 100, {50, 0, 20, 8, -5, 0, 20, 8}, true, {50, 0, 15, 8, 0, 0, 15, 8}},
        {"source past its right", kBoth, 100, {50, 0, 20, 8, 90, 0, 20, 8}, true, {50, 0, 10, 8, 90, 0, 10, 8}},
        {"right of the destination", kBoth, 100, {700, 0, 10, 8, 0, 0, 10, 8}, false, {}},
        {"scaled, source cut", kD3DOnly, 100, {620, 0, 80, 16, 80, 0, 40, 8}, true, {620, 0, 40, 16, 80, 0, 20, 8}},
        {"scaled, source and destination cut", kDDOnly, 100, {620, 0, 80, 16, 80, 0, 40, 8}, true,
         {620, 0, 20, 16, 80, 0, 10, 8}},
        {"scaled over the left edge", kD3DOnly, 100, {-20, 0, 80, 8, 0, 0, 40, 8}, true, {-20, 0, 80, 8, 0, 0, 40, 8}},
        {"scaled over the left edge", kDDOnly, 100, {-20, 0, 80, 8, 0, 0, 40, 8}, true, {0, 0, 60, 8, 10, 0, 30, 8}},
        {"scaled wholly left", kDDOnly, 100, {-100, 0, 80, 8, 0, 0, 40, 8}, false, {}},
        {"mirrored", kD3DOnly, 100, {0, 0, 32, 8, 64, 0, -32, 8}, true, {0, 0, 32, 8, 64, 0, -32, 8}},
        {"mirrored, source cut", kD3DOnly, 100, {0, 0, 32, 8, 110, 0, -32, 8}, true, {0, 0, 22, 8, 100, 0, -22, 8}},
    };
    // Used to skip cases that belong to the other backend.
    const bool d3d = gfxtest::IsD3D(V());
    for (const Case& c : cases) {
        if ((c.backends == kD3DOnly && !d3d) || (c.backends == kDDOnly && d3d)) continue;
        SCOPED_TRACE(c.what);
        // Only the sizes are filled in. No surface is created for these checks.
        DDSURFACEDATA dest, src;
        dest.nWidth = 640;
        dest.nHeight = 480;
        src.nWidth = c.srcWidth;
        src.nHeight = 50;
        Rect r = c.in;
        // When the result is false, the rewritten rectangle is not compared.
        ASSERT_EQ(DDClipBlt(&dest, r.x, r.y, r.w, r.h, &src, r.sx, r.sy, r.sw, r.sh), c.result);
        if (!c.result) continue;
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.w, c.out.w);
        EXPECT_EQ(r.h, c.out.h);
        EXPECT_EQ(r.sx, c.out.sx);
        EXPECT_EQ(r.sy, c.out.sy);
        EXPECT_EQ(r.sw, c.out.sw);
        EXPECT_EQ(r.sh, c.out.sh);
    }
}

// A sheet with lpMirrorSrc set and a mirror width of 32 has its cells flipped. For sx = 40, sw = 8
// inside the cell 32..63, the start becomes 64 - (40 - 32) = 56 and the width becomes -8. A
// rectangle wider than a cell is left as it is, and so is every rectangle on the blit display.
TEST_P(BlitTest, MirrorCoordsFlipCellsOfSheetsThatShareATexture) {
    struct Case {
        int sx, sy, sw, sh;
        int ox, oy, ow, oh;
    };
    const Case cases[] = {
        {32, 0, 32, 8, 64, 0, -32, 8},   // a whole cell
        {40, 0, 8, 8, 56, 0, -8, 8},     // part of a cell
        {0, 0, 64, 8, 0, 0, 64, 8},      // wider than a cell: as it is
        {0, 16, 64, 16, 0, 16, 64, 16},  // no vertical cells
    };
    // The owner is never created. Only its address is stored as the sheet's mirror source.
    DDSURFACEDATA owner, sheet;
    sheet.lpMirrorSrc = &owner;
    sheet.nMirrorWidth = 32;
    for (const Case& c : cases) {
        int sx = c.sx, sy = c.sy, sw = c.sw, sh = c.sh;
        DDMirrorCoords(&sheet, sx, sy, sw, sh);
        if (gfxtest::IsD3D(V())) {
            EXPECT_EQ(sx, c.ox);
            EXPECT_EQ(sy, c.oy);
            EXPECT_EQ(sw, c.ow);
            EXPECT_EQ(sh, c.oh);
        } else {
            EXPECT_EQ(sx, c.sx);
            EXPECT_EQ(sw, c.sw);
        }
    }
    // Only sheets that share a texture are rewritten.
    int sx = 32, sy = 0, sw = 32, sh = 8;
    // The owner itself has no mirror source, so DDMirrorCoords does not rewrite its rectangle.
    DDMirrorCoords(&owner, sx, sy, sw, sh);
    EXPECT_EQ(sx, 32);
    EXPECT_EQ(sw, 32);
}

// ---------------------------------------------------------------------------
// Pixels

TEST_P(BlitTest, SameSizeAndDoubledBlitsLandOnTheRightPixels) {
    // Every column gets its own index, and odd rows are offset by 64, so a wrong column or row
    // shows up as a different colour.
    const std::string file = Sheet("src.bmp", 64, 8, [](int x, int y) { return 6 + x + 64 * (y % 2); });
    DDSURFACEDATA src;
    ASSERT_TRUE(Load(&src, file, 0));
    // Palette index 2 fills the back buffer with black, which marks the pixels no blit touched.
    DDFillSurface(&g_BackBufferSD, 2);

    // Ten columns fall off the left edge, so destination column 0 shows source column 10 and
    // column 29 shows source 39. Column 30 stays black.
    DDBlt(&g_BackBufferSD, -10, 0, 40, 8, &src, 0, 0, DDBLT_OPAQUE);
    for (int x : {0, 1, 29})
        EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, x, 1), gfxtest::ReadArgb(&src, x + 10, 1)) << x;
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 30, 1), kBlack);

    // Only 10 of the 20 columns fit before 640, so the last column, 639, shows source column 9 on
    // row 7.
    DDBlt(&g_BackBufferSD, 630, 20, 20, 8, &src, 0, 0, DDBLT_OPAQUE);
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 639, 27), gfxtest::ReadArgb(&src, 9, 7));

    // A 16 x 8 source drawn at 32 x 16 doubles every pixel. Destination (100 + i, 40 + j) takes
    // source (4 + i / 2, j / 2), so i = 31 reads source column 19. Column 132 lies past the
    // stretch and stays black.
    DDStretchBlt(&g_BackBufferSD, 100, 40, 32, 16, &src, 4, 0, 16, 8, DDBLT_OPAQUE);
    for (int i : {0, 1, 2, 31})
        for (int j : {0, 1, 2, 15})
            EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 100 + i, 40 + j), gfxtest::ReadArgb(&src, 4 + i / 2, j / 2))
                << i << "," << j;
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 132, 40), kBlack);
    DDReleaseSurface(&src);
}

// The key is on, so index 0 on the left is transparent to a keyed copy. The opaque copy shows it
// as magenta, while the keyed copy leaves the red fill underneath.
TEST_P(BlitTest, OpaqueCopiesShowTheTransparentColourAndKeyedCopiesKeepTheDestination) {
    // Left half transparent (colour 0), right half blue.
    const std::string file = Sheet("keyed.bmp", 8, 4, [](int x, int) { return x < 4 ? 0 : 5; });
    DDSURFACEDATA src, texture;
    ASSERT_TRUE(Load(&src, file, 1));
    // A 16 x 16 blank surface with its colour key on, which serves as the destination for the
    // texture checks.
    ASSERT_TRUE(DDCreateSurface(&texture, 16, 16, 1, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0));

    DDFillSurface(&g_BackBufferSD, 3);
    DDBlt(&g_BackBufferSD, 0, 0, 8, 4, &src, 0, 0, DDBLT_OPAQUE);
    DDBlt(&g_BackBufferSD, 20, 0, 8, 4, &src, 0, 0, DDBLT_KEYED);
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 1, 1), kMagenta);
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 5, 1), kBlue);
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 21, 1), kRed);
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 25, 1), kBlue);

    // Into a keyed texture the opaque copy makes the place transparent.
    DDFillSurface(&texture, 3);
    // On the texture device the transparent colour is written as raw 0. The blit display stores
    // index 0's colour. Column 9 lies outside the 8-wide blit and keeps the red fill.
    DDBlt(&texture, 0, 0, 8, 4, &src, 0, 0, DDBLT_OPAQUE);
    EXPECT_EQ(gfxtest::ReadRaw(&texture, 1, 1), gfxtest::IsD3D(V()) ? 0u : PalNumToRGB(0));
    EXPECT_EQ(gfxtest::ReadArgb(&texture, 5, 1), kBlue);
    EXPECT_EQ(gfxtest::ReadArgb(&texture, 9, 1), kRed);
    DDReleaseSurface(&src);
    DDReleaseSurface(&texture);
}

// The white source makes the result equal to the modulating colour, so only the blend state
// decides the pixel.
TEST_P(BlitTest, BlendPairAppliesToOneBlitAndTheDefaultsReturn) {
    const std::string file = Sheet("white.bmp", 4, 4, [](int, int) { return 1; });
    DDSURFACEDATA src;
    ASSERT_TRUE(Load(&src, file, 0));
    DDFillSurface(&g_BackBufferSD, 2);
    // These values differ from what is checked after the blit, so the checks show the blit leaves
    // the default colour and operation in place, not these.
    DDSetVertexColor(0x80FFFFFF);
    DDSetColorOp(plat::kTopAdd);
    // Green with modulate applies only to this one DDBltBlend call.
    const BlendPair pair{0xFF00FF00, plat::kTopModulate};
    DDBltBlend(&g_BackBufferSD, 0, 0, 4, 4, &src, 0, 0, DDBLT_OPAQUE, &pair);
    // White modulated by the pair's green; the blit surfaces ignore the pair.
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 1, 1), gfxtest::IsD3D(V()) ? kGreen : kWhite);
    // Device blend state exists only when lpDTCon is set. On the other variants there is nothing
    // to check.
    if (lpDTCon) {
        EXPECT_EQ(lpDTCon->dwVertexColor, 0xFFFFFFFFu);
        EXPECT_EQ(lpDTCon->nColorOp, plat::kTopModulate);
    }
    DDReleaseSurface(&src);
}

// Blits from or into a surface with no back end must return without drawing or crashing.
TEST_P(BlitTest, BlitsOnSurfacesThatWereNeverMadeDoNothing) {
    const std::string file = Sheet("red.bmp", 4, 4, [](int, int) { return 3; });
    DDSURFACEDATA src, never, failed;
    ASSERT_TRUE(Load(&src, file, 0));
    // No such file is written, so the load fails and leaves a surface without a back end.
    ASSERT_FALSE(Load(&failed, "gone.bmp", 1));
    // The sizes are given so that clipping keeps the rectangles. The missing back end is then the
    // only reason left to draw nothing.
    never.nWidth = never.nHeight = failed.nWidth = failed.nHeight = 4;
    DDFillSurface(&g_BackBufferSD, 2);
    // Each blank surface is tried as a source and as a destination, both same-size and stretched.
    for (DDSURFACEDATA* blank : {&never, &failed}) {
        DDBlt(&g_BackBufferSD, 0, 0, 4, 4, blank, 0, 0, DDBLT_KEYED);
        DDStretchBlt(&g_BackBufferSD, 0, 0, 8, 8, blank, 0, 0, 4, 4, DDBLT_OPAQUE);
        DDBlt(blank, 0, 0, 4, 4, &src, 0, 0, DDBLT_OPAQUE);
        DDStretchBlt(blank, 0, 0, 2, 2, &src, 0, 0, 4, 4, DDBLT_OPAQUE);
    }
    DDBlt(nullptr, 0, 0, 4, 4, &src, 0, 0, DDBLT_OPAQUE);
    // The back buffer is still the black fill, so none of the blits above drew.
    EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, 1, 1), kBlack);
    DDReleaseSurface(&src);
    DDReleaseSurface(&failed);
}

INSTANTIATE_TEST_SUITE_P(Variants, BlitTest, gfxtest::AllVariants(), gfxtest::VariantName);

// ---------------------------------------------------------------------------
// Texture-device only

TEST_P(BlitD3DTest, MirrorSheetDrawsCellsFlipped) {
    // Each pixel of the 64 x 2 sheet has its own index, so a flipped read points to one exact
    // source pixel.
    const std::string file = Sheet("sheet.bmp", 64, 2, [](int x, int y) { return 6 + x + 64 * y; });
    DDSURFACEDATA sheet, mirror;
    ASSERT_TRUE(Load(&sheet, file, 0));
    // Loads the same file again, sharing the sheet's texture, with 32-column cells.
    ASSERT_TRUE(Load(&mirror, file, 0, &sheet, 32));
    // DDMirrorCoords flips only surfaces whose lpMirrorSrc is set, so the link is made here.
    mirror.lpMirrorSrc = &sheet;
    DDFillSurface(&g_BackBufferSD, 2);
    // The whole cell 32..63: destination column i shows sheet column 63 - i.
    DDBlt(&g_BackBufferSD, 0, 0, 32, 2, &mirror, 32, 0, DDBLT_OPAQUE);
    // The part cell from 40, 8 wide, in row 0: column i shows 55 - i, since 64 - (40 - 32) - 1 =
    // 55.
    DDBlt(&g_BackBufferSD, 0, 10, 8, 1, &mirror, 40, 0, DDBLT_OPAQUE);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, i, 1), gfxtest::ReadArgb(&sheet, 63 - i, 1)) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gfxtest::ReadArgb(&g_BackBufferSD, i, 10), gfxtest::ReadArgb(&sheet, 55 - i, 0)) << i;
    DDReleaseSurface(&mirror);
    DDReleaseSurface(&sheet);
}

TEST_P(BlitD3DTest, LockedPathTakesThePixelBeforeEachMirroredOffset) {
    // A system texture as the source sends the blit through the locked path.
    DDSURFACEDATA src;
    // A system-memory source cannot be drawn as a texture, which forces the locked copy.
    ASSERT_TRUE(DDCreateSurface(&src, 32, 32, 0, 1, DTMEMORYTYPE_SYSTEM, nullptr, 0));
    const bool b16 = gfxtest::Bpp(V()) == 16;
    // Each value encodes its position (at most 31 + 32 * 31 = 1023) plus the visible bit or full
    // alpha, so every pixel is distinct and opaque.
    auto value = [b16](int x, int y) {
        return b16 ? 0x8000u | static_cast<uint32_t>(x + 32 * y) : 0xFF000000u | static_cast<uint32_t>(x + 32 * y);
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_TRUE(gfxtest::WriteRaw(&src, x, y, value(x, y)));

    // A negative source width reads leftwards from sx, taking the pixel before each offset. Column
    // i gets 19 - i, from 19 down to 4.
    DDStretchBlt(&g_BackBufferSD, 0, 0, 16, 1, &src, 20, 3, -16, 1, DDBLT_OPAQUE);
    // The vertical version: row 10 + i gets source row 19 - i.
    DDStretchBlt(&g_BackBufferSD, 100, 10, 1, 16, &src, 5, 20, 1, -16, DDBLT_OPAQUE);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(gfxtest::ReadRaw(&g_BackBufferSD, i, 0), value(19 - i, 3)) << i;
        EXPECT_EQ(gfxtest::ReadRaw(&g_BackBufferSD, 100, 10 + i), value(5, 19 - i)) << i;
    }
    DDReleaseSurface(&src);
}

// Both surfaces live in system memory, so the keyed blit runs through the locked path.
TEST_P(BlitD3DTest, LockedKeyedCopySkipsOnlyTransparentPixels) {
    DDSURFACEDATA src, dest;
    ASSERT_TRUE(DDCreateSurface(&src, 8, 1, 0, 1, DTMEMORYTYPE_SYSTEM, nullptr, 0));
    ASSERT_TRUE(DDCreateSurface(&dest, 8, 1, 0, 1, DTMEMORYTYPE_SYSTEM, nullptr, 0));
    const bool b16 = gfxtest::Bpp(V()) == 16;
    // 16 bits: bit 15 or bit 13 makes a pixel visible; 32 bits: alpha.
    const uint32_t pixels16[] = {0x2000, 0x8000, 0x0000, 0x001F, 0xA3E0, 0x4000, 0x7FFF, 0xFFFF};
    const bool shown16[] = {true, true, false, false, true, false, true, true};
    // A 32-bit pixel is shown whenever its alpha is nonzero, even an alpha of 1.
    const uint32_t pixels32[] = {0x01000000, 0xFF123456, 0x00000000, 0x00FFFFFF, 0x80FF0000, 0, 0, 0};
    const bool shown32[] = {true, true, false, false, true, false, false, false};
    // The mark equals none of the source values, so any pixel the copy skipped is recognisable.
    const uint32_t mark = b16 ? 0x1234u : 0x12345678u;
    for (int x = 0; x < 8; ++x) {
        ASSERT_TRUE(gfxtest::WriteRaw(&src, x, 0, b16 ? pixels16[x] : pixels32[x]));
        ASSERT_TRUE(gfxtest::WriteRaw(&dest, x, 0, mark));
    }
    DDBlt(&dest, 0, 0, 8, 1, &src, 0, 0, DDBLT_KEYED);
    for (int x = 0; x < 8; ++x) {
        const bool shown = b16 ? shown16[x] : shown32[x];
        const uint32_t expected = shown ? (b16 ? pixels16[x] : pixels32[x]) : mark;
        EXPECT_EQ(gfxtest::ReadRaw(&dest, x, 0), expected) << x;
    }
    DDReleaseSurface(&src);
    DDReleaseSurface(&dest);
}

// The locked path copies a picture drawn at twice its size row by row:
// every pixel still takes source pixel (offset / 2) wherever both surfaces
// have it, also cut by odd counts on any side and through the key.
TEST_P(BlitD3DTest, LockedDoubledCopyTakesHalfTheOffsetOnBothSurfaces) {
    DDSURFACEDATA src;
    ASSERT_TRUE(DDCreateSurface(&src, 32, 32, 0, 1, DTMEMORYTYPE_SYSTEM, nullptr, 0));
    const bool b16 = gfxtest::Bpp(V()) == 16;
    // Every seventh pixel is transparent to a keyed copy.
    auto value = [b16](int x, int y) -> uint32_t {
        // Example: (4, 1) gives 4 + 3 = 7 and is transparent, and so are (0, 0) and (7, 0).
        const bool shown = (x + 3 * y) % 7 != 0;
        const uint32_t n = static_cast<uint32_t>(x + 32 * y);
        // Position values fit in the low 13 bits, so bit 13 stays clear and only bit 15 decides
        // visibility.
        if (b16) return (shown ? 0x8000u : 0u) | (n & 0x1FFF);
        return (shown ? 0xFF000000u : 0u) | n;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_TRUE(gfxtest::WriteRaw(&src, x, y, value(x, y)));
    struct Case {
        int x, y, sx, sy, sw, sh;
    };
    // In the second case three destination columns are cut, an odd count. The first visible column
    // therefore has i = 3 and takes source column 5 + 1 = 6. The last case starts at sx = -3, so
    // its first six destination columns keep the mark.
    const Case cases[] = {
        {10, 20, 0, 0, 32, 32},  // the whole picture
        {-3, -5, 5, 2, 11, 9},   // cut by odd counts on the left and at the top
        {631, 475, 20, 25, 9, 7},  // cut on the right and at the bottom
        {100, 40, -3, 29, 8, 5},   // the source rectangle reaching past both sides
    };
    // What was there before differs from row to row, so a row copied where
    // the key should let it show through is seen.
    auto mark = [b16](int, int y) { return (b16 ? 0x1200u : 0x12345600u) + static_cast<uint32_t>(y % 64); };
    for (bool keyed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (keyed ? "keyed " : "opaque ") << c.x << "," << c.y);
            // A band two pixels wide around the blit, clamped to the 640 x 480 back buffer, is
            // refreshed each time so that stray writes past any edge are caught.
            const int x0 = std::max(c.x - 2, 0), x1 = std::min(c.x + 2 * c.sw + 2, 640);
            const int y0 = std::max(c.y - 2, 0), y1 = std::min(c.y + 2 * c.sh + 2, 480);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) ASSERT_TRUE(gfxtest::WriteRaw(&g_BackBufferSD, x, y, mark(x, y)));
            DDStretchBlt(&g_BackBufferSD, c.x, c.y, 2 * c.sw, 2 * c.sh, &src, c.sx, c.sy, c.sw, c.sh,
                         keyed ? DDBLT_KEYED : DDBLT_OPAQUE);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const int i = x - c.x, j = y - c.y;
                    // i and j are checked to be non-negative before their values are used, so
                    // division rounding towards zero for negative offsets never matters.
                    const int fx = c.sx + i / 2, fy = c.sy + j / 2;
                    uint32_t want = mark(x, y);
                    // Source pixels are expected only where the destination lies inside the blit
                    // and the source pixel inside the 32 x 32 surface.
                    if (i >= 0 && i < 2 * c.sw && j >= 0 && j < 2 * c.sh && fx >= 0 && fx < 32 && fy >= 0 &&
                        fy < 32) {
                        const uint32_t v = value(fx, fy);
                        // The same visibility rule as the locked keyed copy: bit 15 or bit 13 at
                        // 16 bits, nonzero alpha at 32.
                        const bool shown = b16 ? (v & 0xA000) != 0 : (v >> 24) != 0;
                        if (!keyed || shown) want = v;
                    }
                    ASSERT_EQ(gfxtest::ReadRaw(&g_BackBufferSD, x, y), want) << x << "," << y;
                }
            }
        }
    }
    DDReleaseSurface(&src);
}

// Each case is worked through DDMirrorCoords and DDClipBlt by hand, then sent through DDBlt or
// DDStretchBlt into a layer. The queued rectangle must match the hand-clipped one exactly.
TEST_P(BlitD3DTest, ALayerQueuesWhatTheClippingGives) {
    // Blits that need no clipping skip it on their way to the layer; at and
    // across every edge the layer must still get what the clipping gives.
    const std::string file = Sheet("sheet.bmp", 64, 8, [](int x, int y) { return 6 + (x + y) % 200; });
    DDSURFACEDATA sheet, mirror;
    ASSERT_TRUE(Load(&sheet, file, 0));
    ASSERT_TRUE(Load(&mirror, file, 0, &sheet, 32));
    mirror.lpMirrorSrc = &sheet;
    // A coordinate far beyond any surface.
    constexpr int kFar = (1 << 29) + 1;
    struct Case {
        const char* what;
        bool mirrored;
        // When sw is 0 the blit is same-size, and the source size is taken from w and h.
        int x, y, w, h, sx, sy, sw, sh;  // sw 0: a same-size blit
    };
    const Case cases[] = {
        {"inside", false, 5, 6, 8, 8, 0, 0, 0, 0},
        {"touching the right and bottom edges", false, 632, 472, 8, 8, 56, 0, 0, 0},
        {"one past the right edge", false, 633, 0, 8, 8, 0, 0, 0, 0},
        {"one past the bottom edge", false, 0, 473, 8, 8, 0, 0, 0, 0},
        {"one before the left edge", false, -1, 0, 8, 8, 0, 0, 0, 0},
        {"one above the top edge", false, 0, -1, 8, 8, 0, 0, 0, 0},
        {"source one past its right edge", false, 0, 0, 8, 8, 57, 0, 0, 0},
        {"source one past its bottom edge", false, 0, 0, 8, 8, 0, 1, 0, 0},
        {"source starting before it", false, 0, 0, 8, 8, -1, 0, 0, 0},
        {"wholly off the target", false, 640, 0, 8, 8, 0, 0, 0, 0},
        {"far out", false, kFar, 0, 8, 8, 0, 0, 0, 0},
        {"doubled inside", false, 10, 10, 16, 16, 0, 0, 8, 8},
        {"doubled across the top-left corner", false, -4, -4, 16, 16, 0, 0, 8, 8},
        {"doubled, source past its edge", false, 0, 0, 16, 16, 60, 4, 8, 8},
        {"doubled, far out", false, 0, kFar, 16, 16, 0, 0, 8, 8},
        {"mirrored cell", true, 0, 0, 32, 8, 32, 0, 0, 0},
        {"mirrored part cell", true, 3, 3, 8, 2, 40, 0, 0, 0},
        {"mirrored across the left edge", true, -3, 0, 8, 1, 40, 0, 0, 0},
        {"mirrored, source past its edge", true, 0, 0, 8, 1, 32, 7, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DDSURFACEDATA* src = c.mirrored ? &mirror : &sheet;
        // What the general path hands the layer.
        int x = c.x, y = c.y, w = c.w, h = c.h, sx = c.sx, sy = c.sy;
        int sw = c.sw ? c.sw : c.w, sh = c.sw ? c.sh : c.h;
        DDMirrorCoords(src, sx, sy, sw, sh);
        const bool queued = DDClipBlt(&g_BackBufferSD, x, y, w, h, &sheet, sx, sy, sw, sh);

        // Opens a layer so the blit is queued rather than drawn. DDDiscardLayers drops it before
        // the next case.
        DDBeginLayer(0);
        if (c.sw)
            DDStretchBlt(&g_BackBufferSD, c.x, c.y, c.w, c.h, src, c.sx, c.sy, c.sw, c.sh, DDBLT_KEYED);
        else
            DDBlt(&g_BackBufferSD, c.x, c.y, c.w, c.h, src, c.sx, c.sy, DDBLT_KEYED);
        const DDLAYER& layer = *DDCurrentLayer();
        // Exactly one entry is expected when clipping keeps anything, and none when it rejects the
        // blit.
        ASSERT_EQ(layer.blits.size(), queued ? 1u : 0u);
        if (queued) {
            const plat::BlitRect& b = layer.blits[0];
            EXPECT_EQ(layer.entries[0].lpSrc, &sheet);
            // Comparing vectors prints all eight values together when they differ.
            EXPECT_EQ((std::vector<int>{b.x, b.y, b.w, b.h, b.sx, b.sy, b.sw, b.sh}),
                      (std::vector<int>{x, y, w, h, sx, sy, sw, sh}));
        }
        DDDiscardLayers();
    }
    DDReleaseSurface(&mirror);
    DDReleaseSurface(&sheet);
}

// The layer, locking and mirror-texture paths exist only on the two texture-device variants.
INSTANTIATE_TEST_SUITE_P(Variants, BlitD3DTest, testing::Values(Variant::D3D16, Variant::D3D32),
                         gfxtest::VariantName);
