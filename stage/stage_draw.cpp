// The drawing passes of one stage frame: backgrounds, the block map,
// pictures, the status bar, the time-limit counter and the screen tint.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "app/requests.h"
#include "core/text.h"
#include "core/timing.h"
#include "frontend/play_data.h"
#include "gfx/dd_blend.h"
#include "gfx/dd_fade.h"
#include "gfx/dd_frame.h"
#include "gfx/dd_layer.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "objects/game_obj.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kMaxBackgrounds = 8;
constexpr uint32_t kEmptyColor = 16;
// Caps both the pieces per row and the rows per call, so even a one-dot-wide image ends its tiling
// loop; a 640-dot screen needs at most 640 pieces per row.
constexpr int kMaxPieces = 1000;
constexpr int kGaugeWidth = 50;
constexpr int kWarningSe = 13;

// v mod n, never negative.
int Wrap(int v, int n) {
    // C++ % keeps the sign of v, so a negative remainder is lifted by n: Wrap(-5, 32) gives r =
    // -5, then 27; n must not be 0, and callers check the image size first.
    const int r = v % n;
    return r < 0 ? r + n : r;
}

// An auto-scroll offset brought back into [0, size).
double WrapOffset(double offset, int size) {
    // A speed smaller than the size needs one add or subtract: offset -3 with size 100 becomes 97.
    if (offset < 0)
        offset += size;
    else if (offset >= size)
        offset -= size;
    // A speed above the image's size (or a broken one) needs more than one
    // step; fmod keeps that to one operation.
    if (!(offset >= 0 && offset < size)) {
        // fmod keeps the sign of offset, so a negative remainder is lifted below: -250 with size
        // 100 becomes -150 after the first step, then fmod gives -50, then 50.
        offset = std::fmod(offset, static_cast<double>(size));
        // offset == offset is false only for NaN, which fmod gives for an infinite offset; such an
        // offset is reset to 0.
        if (!(offset == offset)) return 0;
        if (offset < 0) offset += size;
        // Adding size to a tiny negative remainder can round to exactly size in floating point,
        // which would leave the range; that case lands on 0.
        if (offset >= size) offset = 0;
    }
    return offset;
}

// Background i uses the system bitmap i places after kSysBmpBackground1, so the background bitmaps
// sit one after another; callers keep i below kMaxBackgrounds.
DDSURFACEDATA* BackgroundImage(size_t i) { return &g_SysBmp[kSysBmpBackground1 + i]; }

bool HasPicture(const DDSURFACEDATA* sd) { return sd->nWidth > 0 && sd->nHeight > 0; }

// The image tiled over the screen from source position (originX, originY).
void TileBackground(DDSURFACEDATA* target, DDSURFACEDATA* image, int originX, int originY, int flags) {
    const int w = image->nWidth, h = image->nHeight;
    // The origin wraps into the image, so the first column starts part way in: origin 70 on a
    // 64-wide image starts at source x 6 and draws a 58-dot piece, then full 64-dot pieces.
    const int firstX = Wrap(originX, w);
    int sy = Wrap(originY, h);
    DDBeginLayer(0);
    int y = 0;
    // Only the first row starts at source row sy; sy is reset to 0 after it, so later rows are
    // full image height. The same holds for sx within each row.
    for (int row = 0; y < kScreenH && row < kMaxPieces; ++row) {
        const int pieceH = h - sy;
        int x = 0, sx = firstX;
        for (int col = 0; x < kScreenW && col < kMaxPieces; ++col) {
            DDBlt(target, x, y, w - sx, pieceH, image, sx, sy, flags);
            x += w - sx;
            sx = 0;
        }
        y += pieceH;
        sy = 0;
    }
    DDEndLayer();
}

}  // namespace

// ---------------------------------------------------------------------------
// Backgrounds

void cGameScene::ScrollBackgrounds() {
    // A paused stage keeps its auto-scroll offsets where they are.
    if (m_nState == kStatePause) return;
    const size_t n = std::min<size_t>(g_Stage.m_vBackground.size(), kMaxBackgrounds);
    for (size_t i = 0; i < n; ++i) {
        cBackground& bg = g_Stage.m_vBackground[i];
        const DDSURFACEDATA* image = BackgroundImage(i);
        // An image of no size has nothing to wrap around.
        if (!HasPicture(image)) continue;
        // The offset moves against the speed and wraps into the image: offset 10, speed 3, width
        // 64 gives 7; speed -60 from 10 gives 70, wrapped to 6.
        if (bg.m_bAutoX) bg.m_dOffsetX = WrapOffset(bg.m_dOffsetX - bg.m_dSpeedX, image->nWidth);
        if (bg.m_bAutoY) bg.m_dOffsetY = WrapOffset(bg.m_dOffsetY - bg.m_dSpeedY, image->nHeight);
    }
}

// Returns how many backgrounds of this layer were drawn; a fill counts as one.
int cGameScene::DrawBackgrounds(DDSURFACEDATA* target, int layer) {
    const size_t n = std::min<size_t>(g_Stage.m_vBackground.size(), kMaxBackgrounds);
    if (layer == 0) {
        bool any = false;
        // Any shown background on any layer skips this early fill; a layer-0 pass that still draws
        // nothing of its own fills at the end instead.
        for (size_t i = 0; i < n; ++i) any = any || g_Stage.m_vBackground[i].m_bShown;
        if (!any) {
            DDFillRect(target, 0, 0, kScreenW, kScreenH, kEmptyColor);
            return 0;
        }
    }
    int drawn = 0;
    for (size_t i = 0; i < n; ++i) {
        const cBackground& bg = g_Stage.m_vBackground[i];
        if (!bg.m_bShown || bg.m_nLayer != layer) continue;
        if (bg.m_bFill) {
            DDFillRect(target, 0, 0, kScreenW, kScreenH, static_cast<uint32_t>(bg.m_nFillColor));
            ++drawn;
            continue;
        }
        DDSURFACEDATA* image = BackgroundImage(i);
        if (!HasPicture(image)) continue;
        // The camera position, less the margin in 32-dot cells, is scaled by the layer's rate, so
        // a rate of 0.5 moves the background at half the camera's speed; X adds 0.5 before
        // TruncDot, Y does not.
        double originX = (TruncDot(m_ScrollX.m_dPos + 0.5) - m_ScrollX.m_nMargin * 32.0) * bg.m_dRateX;
        if (bg.m_bAutoX) originX += bg.m_dOffsetX;
        double originY = (TruncDot(m_ScrollY.m_dPos) - m_ScrollY.m_nMargin * 32.0) * bg.m_dRateY;
        if (bg.m_bAutoY) originY += bg.m_dOffsetY;
        // The first picture behind the map covers the screen: it needs no key.
        const int flags = layer == 0 && drawn == 0 ? DDBLT_OPAQUE : DDBLT_KEYED;
        TileBackground(target, image, TruncDot(originX), TruncDot(originY), flags);
        ++drawn;
    }
    if (layer == 0 && drawn == 0) DDFillRect(target, 0, 0, kScreenW, kScreenH, kEmptyColor);
    return drawn;
}

// ---------------------------------------------------------------------------
// Block map

void cGameScene::DrawBlockMap(DDSURFACEDATA* target, int layer) {
    const int camX = TruncDot(m_ScrollX.m_dPos), camY = TruncDot(m_ScrollY.m_dPos);
    // The shift and mask split the camera position into a 32-dot cell and the dot offset inside
    // it: camX 100 gives column 3 and shift 4.
    const int firstCol = camX >> 5, firstRow = camY >> 5;
    const int shiftX = camX & 31, shiftY = camY & 31;
    // Marks come after every block chip.
    DDBeginLayer(1);
    DDAddLayerKey(&g_SysBmp[kSysBmpMark]);
    // The rows and columns of the screen that lie on the map, walked in
    // screen order.
    const int r0 = std::max(0, -firstRow), r1 = std::min(16, m_ScrollY.m_nCells - firstRow);
    // 16 rows and 21 columns cover the 480x640 screen plus one partial cell when the shift is not
    // zero; screen rows and columns before the map's start or past its last cell are cut off.
    const int c0 = std::max(0, -firstCol), c1 = std::min(21, m_ScrollX.m_nCells - firstCol);
    for (int r = r0; r < r1; ++r) {
        // Each map row takes 1 << m_nShift entries of g_Map, so a row's first entry is the row
        // number shifted.
        const size_t rowStart = static_cast<size_t>(firstRow + r) << m_ScrollX.m_nShift;
        for (int c = c0; c < c1; ++c) {
            const size_t index = static_cast<size_t>(firstCol + c) + rowStart;
            // An index past the end of g_Map is skipped rather than read.
            if (index >= g_Map.size()) continue;
            cMapCell& cell = g_Map[index];
            // Cells with no chip, and chips of the other layer, are left for their own pass.
            if (cell.m_sChip == 0 || cell.m_cFront != layer) continue;
            // An empty list holds and latches nothing.
            if ((!cell.m_vCond.empty() && !CheckBlockConditions(cell)) || cell.m_cHidden != 0) continue;
            // Cell c of the screen is drawn 32 dots per column left of its place by the camera's
            // dot offset.
            cell.Draw(target, 32 * c - shiftX, 32 * r - shiftY);
        }
    }
    DDEndLayer();
}

// ---------------------------------------------------------------------------
// Pictures

void cGameScene::DrawPictures(DDSURFACEDATA* target, int layer, int frozen) {
    // The surface and definition lists go in step with the pictures; should
    // they ever fall short, a picture without a surface draws nothing.
    DDSURFACEDATA none;
    // The surface and definition iterators advance together with the picture, keeping the three
    // lists aligned.
    auto surface = g_PictureSD.begin();
    auto def = g_PictureDef.begin();
    for (auto picture = m_lPictures.begin(); picture != m_lPictures.end();) {
        const bool hasSurface = surface != g_PictureSD.end();
        // A true result from Draw finishes the picture: its surface is released, and the picture,
        // its surface and its definition are erased; erase returns the next element of each list,
        // so alignment holds.
        if (picture->m_nLayer != layer || !picture->Draw(target, hasSurface ? &*surface : &none, frozen)) {
            ++picture;
            if (hasSurface) ++surface;
            if (def != g_PictureDef.end()) ++def;
            continue;
        }
        if (hasSurface) {
            DDReleaseSurface(&*surface);
            surface = g_PictureSD.erase(surface);
        }
        if (def != g_PictureDef.end()) def = g_PictureDef.erase(def);
        picture = m_lPictures.erase(picture);
    }
}

// ---------------------------------------------------------------------------
// Status bar

namespace {

constexpr int kItemTotalScore = 0, kItemScore = 1, kItemHP = 2, kItemSP = 3, kItemLives = 4;
constexpr int kStatusItems = 5;

// Label width is one 16-dot icon or 16 dots per character; the value is the fixed gauge for HP and
// SP, otherwise m_nWidth digits of 16 dots: label "HP" without icon gives 32 + 50 = 82. The 64-bit
// sum and clamp keep huge widths from overflowing.
int ItemWidth(const cStatusItem& item, int n) {
    const int64_t label = item.m_nIcon ? 16 : int64_t{CountChars(item.m_strLabel.c_str())} * 16;
    const int64_t value = n == kItemHP || n == kItemSP ? kGaugeWidth : int64_t{item.m_nWidth} * 16;
    return static_cast<int>(std::clamp<int64_t>(label + value, -(1 << 24), 1 << 24));
}

// The gauge's frame and its fill, clamped to the frame.
void DrawGauge(DDSURFACEDATA* target, int x, int n, const cStatusItem& item, int value, int max) {
    DDSURFACEDATA* sheet = &g_SysBmp[kSysBmpAccessory];
    // HP uses the sheet's column at x 0, SP the one at x 64; row 128 holds the gauge frame.
    const int srcX = n == kItemHP ? 0 : 64;
    DDBlt(target, x, 3, kGaugeWidth, 16, sheet, srcX, 128, DDBLT_KEYED);
    // The fill is value * 50 / max, clamped to the frame: 30 of 40 gives 37 dots; a max of 0 draws
    // no fill and avoids dividing by zero.
    const int64_t fill = max == 0 ? 0 : std::clamp<int64_t>(int64_t{value} * kGaugeWidth / max, 0, kGaugeWidth);
    // The fill comes from row 160 at the warning level, otherwise from row 144.
    const int row = g_SystemData.IsWarningLevel(n, value, max) ? 160 : 144;
    DDBlt(target, x, 3, static_cast<int>(fill), 16, sheet, srcX, row, DDBLT_KEYED);
    if (item.m_nNumberOnGauge) Font10.Printf(target, x, 6, "%d", value);
}

}  // namespace

void cGameScene::DrawStatusBar(DDSURFACEDATA* target) {
    if (!m_nDrawMode) return;
    const int items = std::min(g_SystemData.m_vStatusItem.Size(), kStatusItems);
    int64_t sum = 0;
    int shown = 0;
    for (int n = 0; n < items; ++n) {
        const cStatusItem& item = g_SystemData.m_vStatusItem[static_cast<size_t>(n)];
        if (!item.m_nShown) continue;
        sum += ItemWidth(item, n);
        ++shown;
    }
    if (shown == 0) return;
    // The leftover width is split into shown + 1 equal gaps: items of 82 and 112 dots leave 638 -
    // 194 = 444, so each gap is 148.
    const int gap = static_cast<int>((638 - sum) / (shown + 1));

    DDBlt(target, 0, 0, kScreenW, 20, &g_SysBmp[kSysBmpStatusWindow], 0, 0, DDBLT_KEYED);
    // Without a hero the gauges show a value and max of 0, so no fill.
    const cHero* hero = g_Heroes.empty() ? nullptr : &g_Heroes[0];
    int x = gap;
    for (int n = 0; n < items; ++n) {
        const cStatusItem& item = g_SystemData.m_vStatusItem[static_cast<size_t>(n)];
        if (!item.m_nShown) continue;
        const char* label = item.m_strLabel.c_str();
        // Item icons come from the accessory sheet, 16 dots per item index, at row 32.
        if (item.m_nIcon) DDBlt(target, x, 3, 16, 16, &g_SysBmp[kSysBmpAccessory], 16 * n, 32, DDBLT_KEYED);
        switch (n) {
        case kItemTotalScore:
        case kItemScore: {
            const int value = n == kItemTotalScore ? g_PlayData.m_nTotalScore : g_PlayData.m_nScore;
            if (item.m_nIcon)
                Font16.Printf(target, x + 16, 3, "%d", value);
            else
                Font16.Printf(target, x, 3, "%s%d", label, value);
            break;
        }
        case kItemHP:
        case kItemSP: {
            int value = 0, max = 0;
            if (hero) {
                value = n == kItemHP ? hero->m_nHP : hero->m_nSP;
                max = n == kItemHP ? hero->m_Def.m_nMaxHP : hero->m_Def.m_nMaxSP;
            }
            int gaugeX = x + 16;
            if (!item.m_nIcon) {
                Font16.Printf(target, x, 3, "%s", label);
                // Without an icon the gauge starts after the label's characters, matching the
                // label part of ItemWidth.
                gaugeX = x + CountChars(label) * 16;
            }
            DrawGauge(target, gaugeX, n, item, value, max);
            break;
        }
        case kItemLives: {
            const int lives = g_PlayData.m_nLives;
            if (item.m_nIcon) {
                // kInfiniteLives is shown as "-" instead of a number.
                if (lives == kInfiniteLives)
                    Font16.Printf(target, x + 16, 3, "-");
                else
                    Font16.Printf(target, x + 16, 3, "%d", lives);
            } else if (lives == kInfiniteLives) {
                Font16.Printf(target, x, 3, "%s-", label);
            } else {
                Font16.Printf(target, x, 3, "%s%d", label, lives);
            }
            break;
        }
        default:
            break;
        }
        // The step uses the same width as the sum above, so the gaps come out as computed.
        x += ItemWidth(item, n) + gap;
    }
}

// ---------------------------------------------------------------------------
// Time limit

void cGameScene::DrawTimeLimit(DDSURFACEDATA* target, int fromPlay) {
    if (m_bNoTimeLimit) return;
    // The counter is drawn on every call; only the warning sound below depends on fromPlay.
    DDDrawNumber(target, 272, 24, 32, 32, &g_SysBmp[kSysBmpWord], 0, 160, DDBLT_KEYED, m_nTimeLimit, 3, 1);
    // Only the play step warns, at the start of each of its seconds; a
    // modal wait that draws the stage stays silent.
    if (fromPlay && m_nTimeLimit >= 1 && m_nTimeLimit <= g_Stage.m_nTimeWarning &&
        CountEvery(2, static_cast<uint32_t>(g_SceneMgr.m_nFrameRate)))
        PlaySystemSe(kWarningSe);
}

// ---------------------------------------------------------------------------
// Screen colour

void cScreenColor::Set(const int32_t* p) {
    // A return request when no tint is active does nothing: with a DT context m_bActive decides;
    // otherwise only an 8-bit display that is not tinted skips it.
    if (p[4] != 0) {
        const bool nothingActive = lpDTCon ? !m_bActive : g_nBpp == 8 && !m_bTinted;
        if (nothingActive) return;
    }
    // The current tint is kept as the previous one before it is overwritten; a return fades back
    // from it.
    m_ucPrevRed = m_ucRed;
    m_ucPrevGreen = m_ucGreen;
    m_ucPrevBlue = m_ucBlue;
    m_nPrevStrength = m_nStrength;
    m_nPrevWeight = m_nWeight;

    m_ucRed = static_cast<uint8_t>(p[0]);
    m_ucGreen = static_cast<uint8_t>(p[1]);
    m_ucBlue = static_cast<uint8_t>(p[2]);
    m_nStrength = p[3];
    m_bReturn = p[4];
    // Tenths of a second as frames, kept inside an int for any parameter.
    m_nDuration = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p[5]} * 6, INT32_MIN, INT32_MAX));
    m_bFlash = p[6];
    m_nFlashCount = p[7];
    m_bActive = 1;
    m_nFrame = 0;
    m_nFlashDone = 0;

    // A new tint starts from weight 0 and marks the screen tinted; a return instead restores the
    // previous colour, strength and weight as current, so its fade starts where the last tint
    // stood.
    if (!m_bReturn) {
        m_nWeight = 0;
        m_bTinted = 1;
    } else {
        m_ucRed = m_ucPrevRed;
        m_ucGreen = m_ucPrevGreen;
        m_ucBlue = m_ucPrevBlue;
        m_nStrength = m_nPrevStrength;
        m_nWeight = m_nPrevWeight;
    }
}

namespace {

// The weight of the picture under the tint for this frame; `end` is set
// when the tint ends with this frame and `restart` when a flash cycle is
// over.
double TintWeight(const cScreenColor& sc, bool& end, bool& restart) {
    const int d = sc.m_nDuration, t = sc.m_nFrame;
    const bool done = t >= d;
    // share is the elapsed part of the duration: 15 of 60 frames gives 0.25, and strength 80 gives
    // a = 0.25 * 80 * 2.55 = 51, a weight of 204.
    const double share = d == 0 || done ? 1.0 : static_cast<double>(t) / d;
    const double a = share * sc.m_nStrength * 2.55;
    if (sc.m_bFlash) {
        // A flash that has run its duration goes back to weight 255, no tint, and asks for a new
        // cycle.
        if (done) {
            restart = true;
            return 255;
        }
        return 255 - a;
    }
    if (sc.m_bReturn) {
        end = done;
        if (d == 0) return 255;
        // A return raises the weight from the previous one to 255: previous 51 at share 0.5 gives
        // 0.5 * 204 + 51 = 153.
        return share * (255 - sc.m_nPrevWeight) + sc.m_nPrevWeight;
    }
    // A plain tint ends only once it is done at strength 0; otherwise it stays at full strength
    // after its duration.
    end = done && sc.m_nStrength == 0;
    return 255 - a;
}

}  // namespace

void cGameScene::DrawScreenColor(int frozen) {
    cScreenColor& sc = m_ScreenColor;
    if (!sc.m_bActive) return;
    if (!lpDTCon) {
        if (frozen) return;
        if (g_nBpp != 8) {
            // Without a palette there is nothing to tint.
            sc.m_bActive = 0;
            return;
        }
    }
    bool end = false, restart = false;
    // Strengths beyond 100 % from a command would push the weight out of
    // the range the blends take.
    const int w = std::clamp(TruncDot(TintWeight(sc, end, restart)), 0, 255);
    // A return fades in the previous colour, the one it leaves.
    const uint8_t red = sc.m_bReturn ? sc.m_ucPrevRed : sc.m_ucRed;
    const uint8_t green = sc.m_bReturn ? sc.m_ucPrevGreen : sc.m_ucGreen;
    const uint8_t blue = sc.m_bReturn ? sc.m_ucPrevBlue : sc.m_ucBlue;
    if (lpDTCon) {
        if (lpDTCon->bVirBackBuffer) {
            DDSURFACEDATA* work = &g_SysBmp[kSysBmpWork];
            // The work surface is filled with the opaque colour, then blended over the back buffer
            // with weight w.
            DDFillSurfaceColor(work, 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue);
            DDBltAlpha(&g_BackBufferSD, 0, 0, kScreenW, kScreenH, work, 0, 0, DDBLT_OPAQUE, g_BlendTable, w);
        } else {
            DDChangeColor(&g_BackBufferSD, 0, 0, kScreenW, kScreenH, w, red, green, blue);
        }
    } else {
        // A new flash cycle or a finished return puts the base palette back whole; otherwise the
        // palette is faded from the base one by w.
        const PALETTEENTRY* source = restart || (end && sc.m_bReturn) ? g_BasePalette : nullptr;
        if (source)
            std::copy(std::begin(g_BasePalette), std::end(g_BasePalette), std::begin(g_Palette));
        else
            DDFadePalette(g_Palette, 0, 255, w, red, green, blue, g_BasePalette);
        if (g_lpDD) g_lpDD->SetPaletteEntries(0, 256, g_Palette);
    }
    // The weight is kept so that a later Set saves it as the previous weight a return starts from.
    sc.m_nWeight = w;
    // Frozen frames draw the tint but neither advance its frame nor count flashes.
    if (!frozen && restart) {
        sc.m_nFrame = 0;
        // A flash count of 0 never ends: the flash goes on.
        if (++sc.m_nFlashDone == sc.m_nFlashCount) end = true;
    } else if (!frozen && !end && sc.m_nFrame < sc.m_nDuration) {
        ++sc.m_nFrame;
    }
    // m_bTinted is cleared only for a return or a flash; a plain tint that ends at strength 0
    // leaves it set.
    if (end) {
        sc.m_bActive = 0;
        if (sc.m_bReturn || sc.m_bFlash) sc.m_bTinted = 0;
    }
}
