// Fonts and their glyph caches.
#include "gfx/font.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/report_log.h"
#include "core/shell_link.h"
#include "gfx/dd_frame.h"
#include "gfx/dd_layer.h"
#include "platform/glyphs.h"

FONTDEF g_FontDef[kFontCount];
const FONTDEF kFontDefRows[kFontCount] = {
    {"ＭＳ ゴシック", 0, 9, 10, 10, 241, 46, 1, 240, 51, 2},
    {"ＭＳ ゴシック", 0, 16, 16, 16, 241, 46, 1, 240, 51, 2},
    {"ＭＳ ゴシック", 0, 30, 32, 32, 241, 46, 1, 240, 51, 0},
};

// "ト" stands twice and "ド" not at all; the cells and the glyph counts in
// the report log follow this list as it is.
const char g_szFullGlyphList[] =
    "０１２３４５６７８９ー～、。．！？「」（）｛｝・…※→↑↓←＋－＝○●×ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむ"
    "めもやゆよらりるれろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉっゃゅょアイウエオカキクケコサシ"
    "スセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾダヂヅデトバビブベボヴパピプペ"
    "ポァィゥェォッャュョ□■☆★％＆＜＞：";
// Only where literals become code page 932 (GCC); a clang build keeps them
// UTF-8, three bytes a character.
static_assert(sizeof "あ" != 3 || sizeof g_szFullGlyphList == 517, "258 double-byte characters");

PROGRAM_OBJECT_DEFINE(g_Font, Font[kFontCount]);
// Font10, Font16 and Font32 refer to elements 0, 1 and 2 of the same program-wide array. The array
// needs at least three elements, which the three rows of kFontDefRows already require of
// kFontCount.
constinit Font& Font10 = g_FontObject.Get()[0];
constinit Font& Font16 = g_FontObject.Get()[1];
constinit Font& Font32 = g_FontObject.Get()[2];

namespace {

// DrawChars compares m_szFace with this face name in full. Only an exact match turns on the
// quarter-pitch shift of brackets.
constexpr const char kProportionalGothic[] = "ＭＳ Ｐゴシック";
// Passing this value as x or y to DrawWindow or DrawTextWindow centres the box on the window
// surface along that axis. It replaces the coordinate.
constexpr int kCentre = 10000;

// A null surface has no object. A surface with a Direct3D part counts when it holds a surface or
// mirrors another. Otherwise only the DirectDraw surface counts.
bool HasBackEndObject(const DDSURFACEDATA* sd) {
    if (!sd) return false;
    if (sd->lpDT) return sd->lpDT->lpSurface != nullptr || sd->lpMirrorSrc != nullptr;
    return sd->lpDDS && sd->lpDDS->lpSurface;
}

// This compares exactly two bytes. The caller must have found a double-byte lead at p, so both
// bytes are readable.
bool SameChar(const char* p, const char* literal) { return p[0] == literal[0] && p[1] == literal[1]; }

// These are the four full-width round and curly brackets. They get the same shift as their
// single-byte forms in IsBracket.
bool IsWideBracket(const char* p) {
    return SameChar(p, "（") || SameChar(p, "）") || SameChar(p, "｛") || SameChar(p, "｝");
}

bool IsBracket(char c) { return c == '(' || c == ')' || c == '{' || c == '}'; }

// These two hooks are registered on every Font::Create. Each one walks every live font in
// FontList.
void RestoreFonts() {
    for (Font* font : FontList()) font->Restore();
}

void LoseFonts() {
    for (Font* font : FontList()) font->OnLostDevice();
}

// Colour value of a palette number: ARGB under Direct3D, a system colour
// (red in the low byte) under DirectDraw, whose 16-bit palette holds the
// display's field values and is widened to 8 bits first.
uint32_t ColorValue(int color) {
    // A palette number outside 0..255 is logged and drawn as colour 0 instead of indexing past
    // g_Palette.
    if (color < 0 || color > 255) {
        WriteDebugLog("Font color Err %d", color);
        color = 0;
    }
    const PALETTEENTRY& e = g_Palette[color];
    if (lpDTCon) return 0xFF000000u | uint32_t{e.r} << 16 | uint32_t{e.g} << 8 | e.b;
    uint32_t r = e.r, g = e.g, b = e.b;
    // Widening scales a field value to 0..255 by c * 255 / mask. For a 5-bit mask of 31, the value
    // 31 gives 255 and 16 gives 131. A zero mask leaves the value as it is.
    if (g_nBpp == 16) {
        const auto widen = [](uint32_t c, int mask) { return mask > 0 ? c * 255 / static_cast<uint32_t>(mask) : c; };
        r = widen(r, g_PixelFormat.nRedMask);
        g = widen(g, g_PixelFormat.nGreenMask);
        b = widen(b, g_PixelFormat.nBlueMask);
    }
    // InkValue unpacks m_dwColor in this same order: red from bits 0-7, green from bits 8-15 and
    // blue from bits 16-23.
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

template <class Pixel>
void WriteInk(const cSurfaceLock& lock, int width, int height, int x, int y, const plat::GlyphImage& glyph,
              uint32_t value) {
    auto* base = reinterpret_cast<Pixel*>(lock.Bits());
    const ptrdiff_t pitch = lock.PitchPixels();
    // The glyph columns i0..i1 and rows j0..j1 are the ones that land on the surface. For example,
    // x = -3 with a glyph 10 wide on a 100-wide surface gives i0 = 3 and i1 = 10, so the three
    // leftmost glyph columns are skipped.
    const int i0 = std::max(0, -x), i1 = std::min(glyph.width, width - x);
    const int j0 = std::max(0, -y), j1 = std::min(glyph.height, height - y);
    const auto pixel = static_cast<Pixel>(value);
    for (const plat::InkRun& run : glyph.runs) {
        if (run.y < j0 || run.y >= j1) continue;
        // The row pointer is offset by x, which may be negative. Only indices i >= -x are written,
        // so every write lands inside the row.
        Pixel* row = base + static_cast<ptrdiff_t>(y + run.y) * pitch + x;
        // Each ink run is cut at both ends: at i0 on the left and at i1 on the right.
        const int to = std::min(run.x + run.length, i1);
        for (int i = std::max(run.x, i0); i < to; ++i) row[i] = pixel;
    }
}

// A glyph's texels in a scratch texture: row by row, each from its ink
// byte, one loop per texel size.
void FillGlyphTexels(uint8_t* bits, int pitch, int bytes, const plat::GlyphImage& glyph, uint32_t ink) {
    const int w = glyph.width;
    const uint8_t* in = glyph.ink.data();
    // The ink bytes are read row by row, glyph.width per row. The texture rows are stepped by the
    // surface pitch instead, which may be wider.
    for (int j = 0; j < glyph.height; ++j, in += w) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(j) * pitch;
        if (bytes == 4) {
            for (int i = 0; i < w; ++i) {
                // A zero ink byte becomes texel 0. A nonzero one becomes the packed ink colour.
                const uint32_t v = in[i] ? ink : 0;
                // memcpy writes the texel without relying on the row's alignment.
                std::memcpy(row + 4 * i, &v, 4);
            }
        } else {
            for (int i = 0; i < w; ++i) {
                const auto v = static_cast<uint16_t>(in[i] ? ink : 0);
                std::memcpy(row + 2 * i, &v, 2);
            }
        }
    }
}

// Index of a two-byte code in a full-width atlas's look-up table.
size_t CodeKey(const char* code) {
    // The lead byte goes in the high byte and the trail byte in the low byte. Keys therefore run
    // from 0 to 65535, the size of the index table built in AddGlyph.
    return static_cast<size_t>(static_cast<uint8_t>(code[0])) << 8 | static_cast<uint8_t>(code[1]);
}

// Texture size for a glyph scratch: a square power of two, which every
// device's size rules accept.
int ScratchSize(int w, int h) {
    // The size starts at 32 and doubles until both sides fit. For example, a 40 by 20 glyph gets
    // 64.
    int size = 32;
    while (size < w || size < h) size <<= 1;
    return size;
}

}  // namespace

cList<Font*>& FontList() {
    // Never destroyed: the program-wide fonts leave it in their destructors,
    // which may run after every other static object is gone.
    static auto* list = new cList<Font*>;
    return *list;
}

// ---------------------------------------------------------------------------
// Glyph atlas

cFastFont::cFastFont(int cellWidth, int cellHeight, int columns, int rows)
    : m_nCellWidth(cellWidth),
      m_nCellHeight(cellHeight),
      m_nColumns(columns),
      m_nRows(rows),
      m_nCapacity(columns * rows) {
    // The atlas is created only when every dimension is positive. Otherwise Ok() reports false and
    // Create treats the cache as failed.
    if (cellWidth > 0 && cellHeight > 0 && columns > 0 && rows > 0)
        DDCreateSurface(&m_Atlas, cellWidth * columns, cellHeight * rows, 1, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0);
}

cFastFont::~cFastFont() { DDReleaseSurface(&m_Atlas); }

bool cFastFont::Ok() const { return HasBackEndObject(&m_Atlas); }

bool cFastFont::AddGlyph(const char* code) {
    // A full atlas refuses the code without touching the index. A null code is refused the same
    // way.
    if (!code || m_nNext >= m_nCapacity) return false;
    GlyphNode node;
    node.szCode[0] = code[0];
    node.szCode[1] = code[1];
    node.nCell = m_nNext;
    // Cells fill left to right, then top to bottom. With 32 columns and 16-pixel cells, cell 35
    // sits in column 3, row 1, at (48, 16).
    node.x = (m_nNext % m_nColumns) * m_nCellWidth;
    node.y = (m_nNext / m_nColumns) * m_nCellHeight;
    // m_nNext grows by one with each push, so a node's cell number is also its position in
    // m_Glyphs. FindGlyph relies on this.
    m_Glyphs.push_back(node);
    // The list may hold a code twice; the search finds the first.
    if (m_Index.empty()) m_Index.assign(65536, -1);
    int16_t& first = m_Index[CodeKey(code)];
    if (first < 0) first = static_cast<int16_t>(m_nNext);
    ++m_nNext;
    return true;
}

void cFastFont::DrawCell(DDSURFACEDATA* dest, int x, int y, int n, int flags) {
    // Cell n is taken from column n % m_nColumns and row n / m_nColumns. For the 16 by 16 half
    // atlas this is the byte value's own cell as BuildHalfCache lays it out.
    if (n < 0 || n >= m_nCapacity) return;
    DDBlt(dest, x, y, m_nCellWidth, m_nCellHeight, &m_Atlas, m_nCellWidth * (n % m_nColumns),
          m_nCellHeight * (n / m_nColumns), flags);
}

const cFastFont::GlyphNode* cFastFont::FindGlyph(const char* code) const {
    // Before the first AddGlyph the index is empty, and every code is reported missing.
    if (!code || m_Index.empty()) return nullptr;
    const int cell = m_Index[CodeKey(code)];
    return cell < 0 ? nullptr : &m_Glyphs[static_cast<size_t>(cell)];
}

bool cFastFont::DrawGlyph(DDSURFACEDATA* dest, int x, int y, const char* code, int flags) {
    const GlyphNode* node = FindGlyph(code);
    // On a miss nothing is drawn. DrawChars then adds the code and draws it into a new cell.
    if (!node) return false;
    DDBlt(dest, x, y, m_nCellWidth, m_nCellHeight, &m_Atlas, node->x, node->y, flags);
    return true;
}

// ---------------------------------------------------------------------------
// Creation and release

Font::Font() = default;

Font::~Font() { Release(); }

void Font::DestroyCaches() {
    // Each pointer is nulled after delete, so DestroyCaches and Release can run more than once.
    delete m_lpFastFont_Half;
    m_lpFastFont_Half = nullptr;
    delete m_lpFastFont_FullAdd;
    m_lpFastFont_FullAdd = nullptr;
}

void Font::Release() {
    DestroyCaches();
    m_lpFace.reset();
    m_lpGlyphTexture.reset();
    m_nGlyphTextureSize = 0;
    DDReleaseSurface(&m_WorkSD);
    // Removing itself from the list here also covers the destructor. FontList outlives every font
    // for this reason.
    FontList().remove(this);
}

void Font::OnLostDevice() {
    // Only the scratch texture is dropped. With its size set to 0, PutGlyph makes a new one on
    // next use.
    m_lpGlyphTexture.reset();
    m_nGlyphTextureSize = 0;
}

int Font::Create(const char* face, int width, int height, int pitch, int lineHeight, int color, DDSURFACEDATA* window,
                 int frame, int frameColor, DDSURFACEDATA* icons, int cache) {
    // A null face is treated as empty.
    if (!face) face = "";
    // The face is cut to fit m_szFace with its terminator.
    const size_t faceLength = SjisCutLength(face, std::strlen(face), sizeof m_szFace - 1);
    std::memcpy(m_szFace, face, faceLength);
    m_szFace[faceLength] = '\0';
    m_nWidth = width;
    m_nHeight = height;
    m_nPitch = pitch;
    m_nLineHeight = lineHeight;
    m_nColor = color;
    m_lpWindowSD = window;
    m_nFrame = frame;
    m_nFrameColor = frameColor;
    m_lpIconSD = icons;
    m_bIcon = icons ? 1 : 0;
    m_bCache = cache;
    // The colour value is computed once here. InkValue repacks it for each target.
    m_dwColor = ColorValue(color);

    // The Direct3D font description holds 32 bytes with its terminator and
    // asks for the face's own width; only the system font takes ours.
    std::string faceName(m_szFace);
    if (lpDTCon) faceName.resize(SjisCutLength(faceName.c_str(), faceName.size(), 31));
    m_lpFace = plat::GlyphFace::Open(faceName.c_str(), height, lpDTCon ? 0 : width);
    if (!m_lpFace) WriteReport("Font Err : %s (no font to draw with)", m_szFace);
    m_lpGlyphTexture.reset();
    m_nGlyphTextureSize = 0;

    // The work surface is the size of the back buffer and is kept across later Create calls. Its
    // failure ends the program only under DirectDraw.
    if (!HasBackEndObject(&m_WorkSD)) {
        const bool made = DDCreateSurface(&m_WorkSD, g_BackBufferSD.nWidth, g_BackBufferSD.nHeight, 1, 0,
                                          DTMEMORYTYPE_VIDEO_RT, nullptr, 0);
        if (!made && lpDDCon) {
            WriteDebugLog("DDCreateSurface Font::Work");
            PostMainWindowClose();
            return 0;
        }
    }

    if (lpDTCon)
        m_nId = lpDTCon->nFontCounter++;
    else if (lpDDCon)
        m_nId = lpDDCon->nFontCounter++;
    // A font made again stays in the list once.
    FontList().remove(this);
    FontList().push_back(this);
    DDFontRestoreHooks().restore = RestoreFonts;
    DDFontRestoreHooks().onLostDevice = LoseFonts;

    // Old atlases go before the new ones are made. With caching off, the font works uncached and
    // Create still returns 1.
    DestroyCaches();
    if (!m_bCache) return 1;
    // A zero pitch marks a proportional font. It gets no atlases, and the creation succeeds.
    if (pitch <= 0 || lineHeight <= 0) {
        WriteDebugLog("※フォントクラスで文字間が未設定！");
        return 1;
    }
    // There are 16 by 16 cells, one for each byte value.
    m_lpFastFont_Half = new cFastFont(pitch, lineHeight, 16, 16);
    if (!m_lpFastFont_Half->Ok()) {
        WriteDebugLog("m_lpFastFont_Half Err");
        DestroyCaches();
        PostMainWindowClose();
        return 0;
    }
    int columns, rows;
    // Under Direct3D the atlas fits in 1024 pixels square, at most 32 by 32 cells. Under
    // DirectDraw it fits the back buffer, at most 32 by 30. With 16-pixel cells and a 640 by 480
    // back buffer, that is 32 by 30, or 960 cells.
    if (lpDTCon) {
        columns = std::min(1024 / pitch, 32);
        rows = std::min(1024 / lineHeight, 32);
    } else {
        columns = std::min(g_BackBufferSD.nWidth / pitch, 32);
        rows = std::min(g_BackBufferSD.nHeight / lineHeight, 30);
    }
    m_lpFastFont_FullAdd = new cFastFont(pitch, lineHeight, columns, rows);
    if (!m_lpFastFont_FullAdd->Ok()) {
        WriteDebugLog("m_lpFastFont_FullAdd Err");
        DestroyCaches();
        PostMainWindowClose();
        return 0;
    }
    // The half cache is built first, then the full cache is filled from the glyph list.
    BuildHalfCache();
    BuildFullCache(false);
    return 1;
}

// ---------------------------------------------------------------------------
// Caches

void Font::BuildHalfCache() {
    cFastFont* half = m_lpFastFont_Half;
    if (!half) return;
    // Codes 0 to 15 are left out: the first line stays empty.
    std::string text;
    for (int r = 1; r < 16; ++r) {
        text += '\n';
        for (int c = 0; c < 16; ++c) text += static_cast<char>(16 * r + c);
    }
    DDFillSurface(&half->m_Atlas, 0);
    const int icon = m_bIcon, cache = m_bCache;
    // Icons and caching are off while the atlas is drawn. This makes DrawString draw every glyph
    // itself instead of reading atlases or leaving a..z for icons. Both values are restored
    // afterwards.
    m_bIcon = m_bCache = 0;
    DrawString(&half->m_Atlas, 0, 0, text.c_str());
    m_bIcon = icon;
    m_bCache = cache;
}

void Font::BuildFullCache(bool rebuild) {
    cFastFont* full = m_lpFastFont_FullAdd;
    if (!full) return;
    // A first build registers the glyph list two bytes at a time until the atlas is full. A
    // rebuild reuses m_Glyphs, which includes codes added on demand.
    if (!rebuild) {
        for (const char* p = g_szFullGlyphList; p[0] && p[1]; p += 2)
            if (!full->AddGlyph(p)) break;
    }
    std::string text;
    int n = 0;
    for (const cFastFont::GlyphNode& node : full->m_Glyphs) {
        if (n == full->m_nCapacity) break;
        text.append(node.szCode, 2);
        // A newline after every m_nColumns codes makes the n-th code land in cell n. Drawing stops
        // at capacity.
        if (++n % full->m_nColumns == 0) text += '\n';
    }
    DDFillSurface(&full->m_Atlas, 0);
    const int icon = m_bIcon, cache = m_bCache;
    m_bIcon = m_bCache = 0;
    // This flag keeps the wide-bracket shift out of the cells. The shift is added once later, when
    // a cell is blitted.
    m_bBuildingFullCache = 1;
    DrawString(&full->m_Atlas, 0, 0, text.c_str());
    m_bBuildingFullCache = 0;
    m_bIcon = icon;
    m_bCache = cache;
}

// ---------------------------------------------------------------------------
// Glyph output

uint32_t Font::InkValue(DDSURFACEDATA* target) const {
    if (lpDTCon) {
        // The ink is packed for the target's own surface format when it has one, and otherwise for
        // the device's texture format.
        const plat::PixelFormat format = target->lpDT && target->lpDT->lpSurface ? target->lpDT->lpSurface->Format()
                                                                                  : lpDTCon->textureFormat;
        return plat::PackArgb(format, m_dwColor);
    }
    const uint32_t r = m_dwColor & 0xFF, g = m_dwColor >> 8 & 0xFF, b = m_dwColor >> 16 & 0xFF;
    switch (g_nBpp) {
        // At 8 bits the ink is the palette number itself.
        case 8: return static_cast<uint32_t>(m_nColor) & 0xFF;
        case 16: {
            // The system's text output truncates each channel to its field.
            const auto field = [](uint32_t c, int mask) {
                const int bits = std::popcount(static_cast<unsigned>(mask));
                // Each channel keeps its top bits. With a 5-bit mask, red 200 becomes 200 >> 3 =
                // 25. A mask of 8 bits or more keeps the byte.
                return bits >= 8 ? c : c >> (8 - bits);
            };
            return DDPackFields(g_PixelFormat, field(r, g_PixelFormat.nRedMask), field(g, g_PixelFormat.nGreenMask),
                                field(b, g_PixelFormat.nBlueMask));
        }
        // m_dwColor holds red in its low byte, so it is reordered here with red on top.
        default: return r << 16 | g << 8 | b;
    }
}

void Font::PutGlyph(DDSURFACEDATA* target, int x, int y, const char* chars, int count) {
    if (!m_lpFace || !target) return;
    const plat::GlyphImage* glyph = m_lpFace->Glyph(chars, count);
    if (!glyph || glyph->width <= 0 || glyph->height <= 0) return;
    // The glyph's own left and top offsets move it from the pen position.
    x += glyph->left;
    y += glyph->top;

    if (lpDTCon) {
        DDResolveMirror(target);
        DDRedirectBackBuffer(target);
        if (!target->lpDT || !target->lpDT->lpSurface) return;
    }
    DDFlushFillBatch(target);

    if (lpDTCon && target->lpDT->bRenderTarget && lpDevice) {
        // A render target is drawn on by the device, as the system's text
        // object does: the glyph goes through a scratch texture in the
        // text colour, its empty texels fully transparent.
        const int size = ScratchSize(glyph->width, glyph->height);
        // The texture only grows. A smaller glyph reuses the current one.
        if (!m_lpGlyphTexture || m_nGlyphTextureSize < size) {
            m_lpGlyphTexture.reset();
            m_nGlyphTextureSize = 0;
            if (lpDevice->CreateTexture(size, size, lpDTCon->textureFormat, plat::TexturePool::Managed,
                                        &m_lpGlyphTexture) != plat::DeviceResult::Ok ||
                !m_lpGlyphTexture)
                return;
            m_nGlyphTextureSize = size;
        }
        plat::RasterSurface* level = m_lpGlyphTexture->Level0();
        uint8_t* bits = nullptr;
        int pitch = 0;
        if (!level->Lock(&bits, &pitch)) return;
        FillGlyphTexels(bits, pitch, plat::BytesPerPixel(level->Format()), *glyph,
                        plat::PackArgb(level->Format(), m_dwColor));
        level->Unlock();

        const float s = static_cast<float>(m_nGlyphTextureSize);
        // The half-pixel offset lines texel centres up with pixel centres, as Direct3D 9
        // screen-space quads require.
        const float x0 = static_cast<float>(x) - 0.5f, x1 = static_cast<float>(x + glyph->width) - 0.5f;
        const float y0 = static_cast<float>(y) - 0.5f, y1 = static_cast<float>(y + glyph->height) - 0.5f;
        // Only the glyph's corner of the square texture is mapped. A 20 by 24 glyph in a 32
        // texture gives u1 = 0.625 and v1 = 0.75.
        const float u1 = static_cast<float>(glyph->width) / s, v1 = static_cast<float>(glyph->height) / s;
        // The four corners are in triangle-strip order, which forms two triangles covering the
        // glyph rectangle.
        const plat::Vertex quad[4] = {
            {x0, y0, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
            {x0, y1, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, v1},
            {x1, y0, 0.0f, 1.0f, 0xFFFFFFFFu, u1, 0.0f},
            {x1, y1, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1},
        };
        if (!DDBeginScene()) return;
        if (DDSetRenderTarget(0, target)) {
            lpDevice->SetStage(DDTexturedStage(plat::kTopSelectArg1, plat::kTopSelectArg1));
            lpDevice->SetTexture(m_lpGlyphTexture.get());
            lpDevice->DrawStrip(quad);
        }
        // The current render target is put back whether or not setting the target succeeded.
        DDSetRenderTarget(0, lpDTCon->lpCurrentRenderTarget);
        return;
    }

    // A glyph wholly off the surface, as most of a long line is, draws
    // nothing and needs no lock.
    if (x >= target->nWidth || y >= target->nHeight || int64_t{x} + glyph->width <= 0 ||
        int64_t{y} + glyph->height <= 0)
        return;
    // The 64-bit sums in the test above keep x plus width from overflowing for coordinates near
    // the int limits.
    cSurfaceLock lock(target);
    if (!lock.Bits()) return;
    const DDSURFACEDATA* sd = lock.Surface();
    // The ink value is computed for the surface that is actually locked.
    const uint32_t value = InkValue(lock.Surface());
    switch (lock.BytesPerPixel()) {
        case 1: WriteInk<uint8_t>(lock, sd->nWidth, sd->nHeight, x, y, *glyph, value); break;
        case 2: WriteInk<uint16_t>(lock, sd->nWidth, sd->nHeight, x, y, *glyph, value); break;
        case 4: WriteInk<uint32_t>(lock, sd->nWidth, sd->nHeight, x, y, *glyph, value); break;
        default: break;
    }
}

void Font::TextOutGdi(DDSURFACEDATA* target, int x, int y, const char* chars, int count) {
    if (!m_lpFace) return;
    if (m_bCenter) {
        const plat::GlyphImage* glyph = m_lpFace->Glyph(chars, count);
        // The centred position uses the glyph's advance and the face's cell height. Pitch 16 and
        // advance 10 move x by 8 - 5 = 3.
        const int width = glyph ? glyph->advance : 0;
        const int height = m_lpFace->CellHeight();
        x += (m_nPitch >> 1) - (width >> 1);
        y += (m_nLineHeight >> 1) - (height >> 1);
    } else if (count == 1) {
        // An uncentred single-byte glyph moves right by an eighth of the pitch and down by a
        // sixteenth of the line height, less one. Pitch 16 and line height 16 give (+2, +0).
        x += m_nPitch >> 3;
        y += (m_nLineHeight >> 4) - 1;
    }
    PutGlyph(target, x, y, chars, count);
}

void Font::DrawLine(DDSURFACEDATA* target, int x, int y, const char* line, size_t length) {
    if (!m_lpFace) return;
    for (size_t i = 0; i < length;) {
        // A lead byte in the last place of the line is drawn as a single byte, so the pair is
        // never read past the line's end.
        const int n = IsSjisDoubleByte(line + i) && i + 1 < length ? 2 : 1;
        if (const plat::GlyphImage* glyph = m_lpFace->Glyph(line + i, n)) {
            const int advance = glyph->advance;
            PutGlyph(target, x, y, line + i, n);
            // The pen advances only for characters the face returns a glyph for.
            x += advance;
        }
        i += static_cast<size_t>(n);
    }
}

void Font::DrawChars(DDSURFACEDATA* target, int x, int y, DDSURFACEDATA* final, int finalX, int finalY,
                     const char* text, int lettersAsText) {
    if (!text) return;
    if (m_nPitch == 0) {
        // Proportional: each line whole, at the pen.
        for (const char* p = text;;) {
            // Each line runs up to its newline. The loop ends at the terminator after a line, so
            // empty text still draws one empty line.
            const int length = GetLineLength(p);
            DrawLine(target, x, y, p, static_cast<size_t>(length));
            y += m_nLineHeight;
            p += length;
            if (*p == '\0') break;
            ++p;
        }
        return;
    }

    cFastFont* half = m_lpFastFont_Half;
    cFastFont* full = m_lpFastFont_FullAdd;
    // Caching needs a final destination and both atlases. Without them every glyph goes through
    // TextOutGdi onto target.
    const bool caching = m_bCache && final && half && full;
    const bool icons = m_bIcon && !lettersAsText && HasBackEndObject(m_lpIconSD);
    const bool shiftFace = m_bCenter == 0 && std::strcmp(m_szFace, kProportionalGothic) == 0;
    // A full-width cell holds its glyph unshifted, so that a bracket blitted
    // from the cache moves by the shift once, as it does drawn directly.
    const bool wideShift = shiftFace && !m_bBuildingFullCache;
    // The shift is a quarter pitch, so pitch 16 gives 4 pixels.
    const int shift = m_nPitch >> 2;

    // The cached glyphs of each atlas come together as one run.
    DDBeginLayer(1);
    int px = 0, py = 0;
    for (const char* p = text; *p;) {
        if (IsSjisDoubleByte(p)) {
            // A full-width space draws nothing but still takes one cell.
            if (!SameChar(p, "　")) {
                const int dx = wideShift && IsWideBracket(p) ? shift : 0;
                if (caching) {
                    // On an atlas miss the code is added, drawn into its new cell, then blitted.
                    // If the atlas is full, the glyph is drawn straight onto target.
                    if (!full->DrawGlyph(final, finalX + px + dx, finalY + py, p, DDBLT_KEYED)) {
                        if (full->AddGlyph(p)) {
                            const cFastFont::GlyphNode& node = full->m_Glyphs.back();
                            TextOutGdi(&full->m_Atlas, node.x, node.y, p, 2);
                            full->DrawGlyph(final, finalX + px + dx, finalY + py, p, DDBLT_KEYED);
                        } else {
                            TextOutGdi(target, x + px, y + py, p, 2);
                        }
                    }
                } else {
                    TextOutGdi(target, x + px + dx, y + py, p, 2);
                }
            }
            p += 2;
            px += m_nPitch;
            continue;
        }
        const char c = *p++;
        if (c == '\n') {
            px = 0;
            py += m_nLineHeight;
            continue;
        }
        // With icons on, lowercase letters only keep their cell here. DrawIcons fills them.
        if (c == ' ' || (icons && c >= 'a' && c <= 'z')) {
            // Nothing to draw; icons come in their own pass.
        } else if (caching) {
            // The byte value itself is the half-atlas cell number.
            half->DrawCell(final, finalX + px, finalY + py, static_cast<uint8_t>(c), DDBLT_KEYED);
        } else {
            const int dx = shiftFace && IsBracket(c) ? shift : 0;
            TextOutGdi(target, x + px + dx, y + py, p - 1, 1);
        }
        // Every single-byte character, including a space, moves the pen one pitch. A double-byte
        // character also moves one pitch.
        px += m_nPitch;
    }
    DDEndLayer();
}

void Font::DrawIcons(DDSURFACEDATA* dest, int x, int y, const char* text) {
    // Icons need an icon surface and a fixed pitch. The strip holds one pitch-wide icon per
    // letter, starting at 'a'.
    if (!m_bIcon || !HasBackEndObject(m_lpIconSD) || m_nPitch == 0 || !text) return;
    DDBeginLayer(0);
    int px = 0, py = 0;
    for (const char* p = text; *p;) {
        // Double-byte characters and newlines move the pen exactly as in DrawChars, so icons line
        // up with the letters they replace.
        if (IsSjisDoubleByte(p)) {
            p += 2;
            px += m_nPitch;
            continue;
        }
        const char c = *p++;
        if (c == '\n') {
            px = 0;
            py += m_nLineHeight;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            DDBlt(dest, x + px, y + py, m_nPitch, m_nLineHeight, m_lpIconSD, m_nPitch * (c - 'a'), 0, DDBLT_KEYED);
        px += m_nPitch;
    }
    DDEndLayer();
}

// ---------------------------------------------------------------------------
// Drawing

int Font::DrawString(DDSURFACEDATA* dest, int x, int y, const char* text, int lettersAsText) {
    // Without a destination, text or device context nothing is drawn, and the call still reports
    // success.
    if (!dest || !text || (!lpDTCon && !lpDDCon)) return 1;
    if (lpDTCon) {
        DDResolveMirror(dest);
        DDRedirectBackBuffer(dest);
    }
    // DirectDraw always draws through the work surface, and so does a system-memory Direct3D
    // destination. The text is drawn there first, then copied over with a keyed blit.
    const bool viaWork = lpDDCon || (dest->lpDT && dest->lpDT->nMemoryType == DTMEMORYTYPE_SYSTEM);
    if (viaWork) {
        const TextSize size = m_nPitch ? GetFixedTextSize(text) : GetTextSize(text);
        // Under DirectDraw only the part of the text box that lands on the
        // destination is cleared and copied; the rest is never shown.
        int left = 0, top = 0, right = size.cx, bottom = size.cy;
        if (!lpDTCon) {
            // Only the visible part of the text box is kept. With x = -20 and a box 100 wide, left
            // is 20. With x = 600 on a 640-wide destination, right is 40.
            left = static_cast<int>(std::clamp<int64_t>(-int64_t{x}, 0, size.cx));
            top = static_cast<int>(std::clamp<int64_t>(-int64_t{y}, 0, size.cy));
            right = static_cast<int>(std::clamp<int64_t>(int64_t{dest->nWidth} - x, left, size.cx));
            bottom = static_cast<int>(std::clamp<int64_t>(int64_t{dest->nHeight} - y, top, size.cy));
        }
        DDFillRect(&m_WorkSD, left, top, right - left, bottom - top, 0);
        DrawChars(&m_WorkSD, 0, 0, dest, x, y, text, lettersAsText);
        // Under Direct3D icons go onto the work surface before the blit. Under DirectDraw they are
        // drawn on the destination after it.
        if (lpDTCon) DrawIcons(&m_WorkSD, 0, 0, text);
        DDBlt(dest, x + left, y + top, right - left, bottom - top, &m_WorkSD, left, top, DDBLT_KEYED);
        if (!lpDTCon) DrawIcons(dest, x, y, text);
        return 1;
    }
    const bool caching = m_bCache && m_lpFastFont_Half && m_lpFastFont_FullAdd;
    // Drawing directly without the atlases needs a scene. If the scene cannot begin, the call
    // returns 0.
    if (!caching && !DDBeginScene()) return 0;
    DrawChars(dest, x, y, dest, x, y, text, lettersAsText);
    DrawIcons(dest, x, y, text);
    return 1;
}

int Font::Printf(DDSURFACEDATA* dest, int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The formatted text is bounded by 256 here. WindowPrintf allows 512.
    const std::string text = FormatBounded(256, format, args);
    va_end(args);
    return DrawString(dest, x, y, text.c_str(), 0);
}

void Font::DrawFrameAt(DDSURFACEDATA* dest, int x, int y, int width, int height) {
    if (!m_lpWindowSD) return;
    DDBltWithFrame(dest, x, y, width, height, m_lpWindowSD, m_nFrame, static_cast<uint32_t>(m_nFrameColor));
}

void Font::DrawWindow(DDSURFACEDATA* dest, int x, int y, int width, int height) {
    if (!m_lpWindowSD) return;
    // kCentre centres the box on the window surface's own size, not on the destination.
    if (x == kCentre) x = (m_lpWindowSD->nWidth >> 1) - (width >> 1);
    if (y == kCentre) y = (m_lpWindowSD->nHeight >> 1) - (height >> 1);
    DrawFrameAt(dest, x, y, width, height);
}

void Font::DrawTextWindow(DDSURFACEDATA* dest, int x, int y, int width, int height, const char* text, int padding) {
    if (!text) text = "";
    // A zero width or height is taken from the text. Width adds the padding: padding 8 and ten
    // 16-pitch characters give 168.
    if (width == 0 || height == 0) {
        const TextSize size = m_nPitch ? GetFixedTextSize(text) : GetTextSize(text);
        if (width == 0) width = padding + size.cx;
        if (height == 0) height = size.cy;
    }
    if (m_lpWindowSD) {
        if (x == kCentre) x = (m_lpWindowSD->nWidth >> 1) - (width >> 1);
        if (y == kCentre) y = (m_lpWindowSD->nHeight >> 1) - (height >> 1);
    }
    DrawFrameAt(dest, x, y, width, height);
    DrawString(dest, x + padding, y, text);
}

void Font::WindowPrintf(DDSURFACEDATA* dest, int x, int y, int width, int height, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatBounded(512, format, args);
    va_end(args);
    DrawTextWindow(dest, x, y, width, height, text.c_str(), 0);
}

// ---------------------------------------------------------------------------
// Measuring

TextSize Font::GetFixedTextSize(const char* text) const {
    TextSize size;
    if (!text) text = "";
    // Lines of any length are measured whole, in place.
    for (const char* p = text;;) {
        const int length = GetLineLength(p);
        size.cx = std::max(size.cx, CountChars(p, static_cast<size_t>(length)) * m_nPitch);
        size.cy += m_nLineHeight;
        p += length;
        if (*p == '\0') break;
        ++p;
    }
    return size;
}

TextSize Font::GetTextSize(const char* text) {
    TextSize size;
    if (!text) text = "";
    for (const char* p = text;;) {
        const int length = GetLineLength(p);
        // With no face, a line measures 0 wide but still adds a line height.
        const int width = m_lpFace ? m_lpFace->TextWidth(p, static_cast<size_t>(length)) : 0;
        size.cx = std::max(size.cx, width);
        size.cy += m_nLineHeight;
        p += length;
        if (*p == '\0') break;
        ++p;
    }
    return size;
}

// ---------------------------------------------------------------------------
// Recovery

void Font::Restore() {
    // Under Direct3D only atlases flagged as lost are redrawn, and their flag is then cleared.
    if (lpDTCon) {
        // Atlases come back blank after a reset and are drawn again.
        if (m_lpFastFont_Half && m_lpFastFont_Half->m_Atlas.bLost) {
            BuildHalfCache();
            m_lpFastFont_Half->m_Atlas.bLost = 0;
        }
        if (m_lpFastFont_FullAdd && m_lpFastFont_FullAdd->m_Atlas.bLost) {
            BuildFullCache(true);
            m_lpFastFont_FullAdd->m_Atlas.bLost = 0;
        }
        return;
    }
    if (!lpDDCon) return;
    // Under DirectDraw a lost surface is restored, and every existing atlas is redrawn.
    const auto restoreLost = [](DDSURFACEDATA& sd) {
        if (sd.lpDDS && sd.lpDDS->lpSurface && sd.lpDDS->lpSurface->IsLost()) sd.lpDDS->lpSurface->Restore();
    };
    restoreLost(m_WorkSD);
    if (m_lpFastFont_Half && HasBackEndObject(&m_lpFastFont_Half->m_Atlas)) {
        restoreLost(m_lpFastFont_Half->m_Atlas);
        BuildHalfCache();
    }
    if (m_lpFastFont_FullAdd && HasBackEndObject(&m_lpFastFont_FullAdd->m_Atlas)) {
        restoreLost(m_lpFastFont_FullAdd->m_Atlas);
        BuildFullCache(true);
    }
}

// ---------------------------------------------------------------------------
// Program-wide fonts and digit strips

int CreateFonts(Font* fonts, const FONTDEF* defs, int count) {
    if (!fonts || !defs) return 1;
    // An index outside the system bitmaps gives a font with no window or icons.
    const auto sysBmp = [](int index) -> DDSURFACEDATA* {
        return index >= 0 && index < kSysBmpCount ? &g_SysBmp[index] : nullptr;
    };
    for (int i = 0; i < count; ++i) {
        const FONTDEF& d = defs[i];
        fonts[i].Create(d.szFace, d.nWidth, d.nHeight, d.nPitch, d.nLineHeight, d.nColor, sysBmp(d.nWindow), d.nFrame,
                        d.nFrameColor, sysBmp(d.nIcon), d.nCache);
    }
    return 1;
}

int CreateNumberSurfaces(DDSURFACEDATA* surfaces, const DDSURFACEDEF* surfaceDefs, int count, Font* fonts,
                         const FONTDEF* fontDefs) {
    if (!surfaces || !surfaceDefs || !fonts || !fontDefs) return 1;
    for (int i = 0; i < count; ++i) {
        const DDSURFACEDEF& s = surfaceDefs[i];
        // Each strip is ten cells wide, for the digits 0 to 9 at font i's pitch and line height.
        // Surface i pairs with font i and definition i.
        DDCreateSurface(&surfaces[i], fontDefs[i].nPitch * 10, fontDefs[i].nLineHeight, s.bColorKey, s.bSystemMemory,
                        s.nMemoryType, s.lpShared, 0);
        DrawNumberSurface(&surfaces[i], &fonts[i]);
    }
    return 1;
}

void DrawNumberSurface(DDSURFACEDATA* surface, Font* font) {
    if (!surface || !font) return;
    // The strip is cleared to 0 before the digits are drawn, so re-drawing after a loss leaves no
    // old pixels behind.
    DDFillRect(surface, 0, 0, surface->nWidth, surface->nHeight, 0);
    font->DrawString(surface, 0, 0, "0123456789");
}

int GetLineLength(const char* text) {
    // A null text has length 0. Otherwise the length is the count of bytes up to the first newline
    // or the terminator.
    if (!text) return 0;
    int n = 0;
    while (text[n] && text[n] != '\n') ++n;
    return n;
}
