// The pictures of the layer's dialogs: flat grey forms in the manner of a
// desktop's dialogs, drawn pixel by pixel here, text with the dialog font.
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/dialog_form.h"
#include "platform/glyphs.h"
#include "platform/text_codec.h"

namespace plat::form {
namespace {

// The palette, 0xAARRGGBB with full alpha in every entry; kFace is also what Paint fills the whole
// picture with first, so any pixel no part draws keeps the form's grey.
constexpr uint32_t kFace = 0xFFD4D0C8;
constexpr uint32_t kLight = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0xFF808080;
constexpr uint32_t kDark = 0xFF404040;
constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kGreyInk = 0xFF808080;
constexpr uint32_t kTitle = 0xFF0A246A;
constexpr uint32_t kWindow = 0xFFFFFFFF;
constexpr uint32_t kHighlight = 0xFF0A246A;
// The cell height that all text placement reckons from: CentredTop, the selection and caret bars
// (two pixels taller), the label line step (two more) and the group box's title line.
constexpr int kFontHeight = 14;

// The dialog resources ask for this face; it maps to an installed Japanese
// font like every face the program names.
constexpr const char* kDialogFace = "ＭＳ Ｐゴシック";

// Opens the face under the mutex and keeps it; it opens again only when the fixed-pattern switch
// differs from the one it was opened under. A failed open stays null until then, and callers draw
// no text and measure every width as 0.
GlyphFace* Font() {
    static std::mutex mutex;
    static std::unique_ptr<GlyphFace> face;
    static bool tried = false;
    static bool fixedPattern = false;
    std::lock_guard<std::mutex> lock(mutex);
    // A test may switch to the fixed pattern between dialogs.
    if (!tried || fixedPattern != testing::FixedPatternGlyphsOn()) {
        tried = true;
        fixedPattern = testing::FixedPatternGlyphsOn();
        face = GlyphFace::Open(kDialogFace, kFontHeight, 0);
    }
    return face.get();
}

// Two bytes for a Shift-JIS lead byte that has a byte after it, else one. A lead byte at the very
// end counts alone, so loops stepping by this never pass the string's end.
int CharBytes(const std::string& s, size_t at) {
    return at + 1 < s.size() && IsSjisLeadByte(static_cast<uint8_t>(s[at])) ? 2 : 1;
}

// A picture with a clip rectangle, drawn in its own coordinates.
struct Canvas {
    // Row-major, width pixels per row; Fill and Dot test only against clip, so clip must lie
    // inside the picture.
    uint32_t* pixels;
    int width, height;
    PixelRect clip;

    // Clips to clip; std::max(l, r) turns a rectangle clipped to nothing into an empty row, and no
    // rows are drawn when b <= t. E.g. Fill(-3, 0, 5, 1) with clip.left 0 gives l 0, r 2: two
    // pixels.
    void Fill(int x, int y, int w, int h, uint32_t c) {
        const int l = std::max(x, clip.left), t = std::max(y, clip.top);
        const int r = std::min(x + w, clip.right), b = std::min(y + h, clip.bottom);
        for (int yy = t; yy < b; ++yy)
            std::fill(pixels + static_cast<size_t>(yy) * width + l, pixels + static_cast<size_t>(yy) * width + std::max(l, r), c);
    }
    void Dot(int x, int y, uint32_t c) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    // A raised (or sunk) bevel of two pixels around the rectangle.
    void Bevel(int x, int y, int w, int h, bool sunk) {
        // Raised puts light at the outer top-left and dark at the outer bottom-right, with shadow
        // inside that; sunk reverses the pairs. The bottom and right edges are drawn last, so they
        // take the top-right and bottom-left corners.
        const uint32_t tl1 = sunk ? kShadow : kLight, br1 = sunk ? kLight : kDark;
        const uint32_t tl2 = sunk ? kDark : kFace, br2 = sunk ? kFace : kShadow;
        Fill(x, y, w, 1, tl1);
        Fill(x, y, 1, h, tl1);
        Fill(x, y + h - 1, w, 1, br1);
        Fill(x + w - 1, y, 1, h, br1);
        Fill(x + 1, y + 1, w - 2, 1, tl2);
        Fill(x + 1, y + 1, 1, h - 2, tl2);
        Fill(x + 1, y + h - 2, w - 2, 1, br2);
        Fill(x + w - 2, y + 1, 1, h - 2, br2);
    }
    // A one-pixel outline in a single colour.
    void Frame(int x, int y, int w, int h, uint32_t c) {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // Every other pixel from the corner, each clipped by Dot.
    void DottedFrame(int x, int y, int w, int h) {
        for (int i = 0; i < w; i += 2) {
            Dot(x + i, y, kInk);
            Dot(x + i, y + h - 1, kInk);
        }
        for (int i = 0; i < h; i += 2) {
            Dot(x, y + i, kInk);
            Dot(x + w - 1, y + i, kInk);
        }
    }
    // One line of Shift-JIS text with its cell's top at y; the pen's end.
    int Text(int x, int y, const std::string& s, uint32_t c) {
        // With no face nothing is drawn and the pen stays at x. Each glyph is a set of
        // one-pixel-high ink runs offset by its left and top; a character the face has no glyph
        // for is skipped without moving the pen.
        GlyphFace* font = Font();
        if (!font) return x;
        for (size_t i = 0; i < s.size();) {
            const int n = CharBytes(s, i);
            if (const GlyphImage* g = font->Glyph(s.data() + i, n)) {
                for (const InkRun& run : g->runs)
                    Fill(x + g->left + run.x, y + g->top + run.y, run.length, 1, c);
                x += g->advance;
            }
            i += static_cast<size_t>(n);
        }
        return x;
    }
};

// Measured by the face over the whole string, 0 without a face.
int TextWidth(const std::string& s) {
    GlyphFace* font = Font();
    return font ? font->TextWidth(s.data(), s.size()) : 0;
}

// The bytes [from, to); from must not pass the end.
int TextWidth(const std::string& s, size_t from, size_t to) {
    return TextWidth(s.substr(from, to - from));
}

// Text vertically centred in a rectangle.
int CentredTop(int top, int height) { return top + (height - kFontHeight) / 2; }

// A default or focused button gets a black frame, and its bevel moves one pixel in; pressed sinks
// the bevel and shifts the text one pixel right and down. E.g. a 75-pixel button with 30-pixel
// text starts it at left + 22.
void PaintButton(Canvas& c, const Item& item, bool focused, bool pressed, bool isDefault) {
    const PixelRect& r = item.rect;
    c.Fill(r.left, r.top, r.Width(), r.Height(), kFace);
    int x = r.left, y = r.top, w = r.Width(), h = r.Height();
    if (isDefault || focused) {
        c.Frame(x, y, w, h, kInk);
        ++x, ++y, w -= 2, h -= 2;
    }
    c.Bevel(x, y, w, h, pressed);
    const int shift = pressed ? 1 : 0;
    const int tx = r.left + (r.Width() - TextWidth(item.text)) / 2 + shift;
    c.Text(tx, CentredTop(r.top, r.Height()) + shift, item.text, item.enabled ? kInk : kGreyInk);
    if (focused) c.DottedFrame(r.left + 4, r.top + 4, r.Width() - 8, r.Height() - 8);
}

// The 13-pixel mark is centred in the item's height, with the text after it.
void PaintMark(Canvas& c, const Item& item, bool focused) {
    const PixelRect& r = item.rect;
    const int box = 13;
    const int by = r.top + (r.Height() - box) / 2;
    if (item.def.kind == ItemKind::Check) {
        c.Bevel(r.left, by, box, box, true);
        c.Fill(r.left + 2, by + 2, box - 4, box - 4, kWindow);
        if (item.checked)
            for (int i = 0; i < 7; ++i) {  // a tick
                // Seven columns, each 3 pixels tall, whose tops run by+6, 7, 8, then 7, 6, 5, 4:
                // down, then up.
                const int ty = i < 3 ? by + 6 + i : by + 8 - (i - 2);
                c.Fill(r.left + 3 + i, ty, 1, 3, kInk);
            }
    } else {
        // A round mark: a ring, and a dot when chosen.
        static const char* kRing[13] = {
            "....SSSSS....", "..SSDDDDDSS..", ".SDDWWWWWDDL.", ".SDWWWWWWWFL.", "SDWWWWWWWWWFL",
            "SDWWWWWWWWWFL", "SDWWWWWWWWWFL", "SDWWWWWWWWWFL", "SDWWWWWWWWWFL", ".SDWWWWWWWFL.",
            ".SFFWWWWWFFL.", "..LLFFFFFLL..", "....LLLLL....",
        };
        // Each letter of the table picks a colour; any other character maps to 0, which is
        // skipped, so the face shows through there.
        for (int yy = 0; yy < box; ++yy)
            for (int xx = 0; xx < box; ++xx) {
                const char k = kRing[yy][xx];
                const uint32_t col = k == 'S' ? kShadow : k == 'D' ? kDark : k == 'W' ? kWindow : k == 'L' ? kLight
                                                                                   : k == 'F' ? kFace : 0;
                if (col) c.Dot(r.left + xx, by + yy, col);
            }
        if (item.checked) {
            // A 3×3 square with a 5-pixel bar across and one down, all centred at (6, 6) of the
            // mark.
            c.Fill(r.left + 5, by + 5, 3, 3, kInk);
            c.Fill(r.left + 4, by + 6, 5, 1, kInk);
            c.Fill(r.left + 6, by + 4, 1, 5, kInk);
        }
    }
    const int tx = r.left + box + 4;
    const int end = c.Text(tx, CentredTop(r.top, r.Height()), item.text, item.enabled ? kInk : kGreyInk);
    // The focus frame surrounds only the text, from 2 pixels before it to 2 past the pen's end.
    if (focused) c.DottedFrame(tx - 2, CentredTop(r.top, r.Height()) - 1, end - tx + 4, kFontHeight + 2);
}

void PaintEdit(Canvas& c, const Item& item, bool focused, const std::string& composition) {
    const PixelRect& r = item.rect;
    c.Bevel(r.left, r.top, r.Width(), r.Height(), true);
    c.Fill(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4, item.enabled ? kWindow : kFace);
    // Text and selection draw through a canvas clipped to inside the bevel, so scrolled text
    // cannot spill over the frame.
    Canvas inner = c;
    inner.clip = PixelRect{std::max(c.clip.left, r.left + 2), std::max(c.clip.top, r.top + 2),
                           std::min(c.clip.right, r.right - 2), std::min(c.clip.bottom, r.bottom - 2)};
    const int ty = CentredTop(r.top, r.Height());
    // The text scrolls so that the caret stays in the box.
    const int room = r.Width() - 8;
    const int caretX = TextWidth(item.text, 0, item.caret);
    // Scroll is derived from the caret alone, so the caret stays in view. E.g. a 100-pixel box
    // leaves room 92; a caret 120 pixels in scrolls 28, and the text starts 28 pixels left of
    // r.left + 4.
    const int scroll = std::max(0, caretX - room);
    const int x0 = r.left + 4 - scroll;
    const size_t a = std::min(item.caret, item.anchor), b = std::max(item.caret, item.anchor);
    if (focused && a != b) {
        const int sx = x0 + TextWidth(item.text, 0, a);
        const int sw = TextWidth(item.text, a, b);
        inner.Fill(sx, ty - 1, sw, kFontHeight + 2, kHighlight);
    }
    // Drawn in three stretches: before, inside and after the selection.
    int pen = inner.Text(x0, ty, item.text.substr(0, focused ? a : item.text.size()), item.enabled ? kInk : kGreyInk);
    if (focused) {
        pen = inner.Text(pen, ty, item.text.substr(a, b - a), a != b ? kLight : kInk);
        inner.Text(pen, ty, item.text.substr(b), kInk);
        int cx = x0 + caretX;
        // The input method's UTF-8 is converted for the Shift-JIS font and drawn at the caret,
        // underlined one row below the cell; the caret bar then moves past it.
        if (!composition.empty()) {
            // What the input method composes, underlined at the caret.
            const std::string shown = Utf8ToSjis(composition);
            const int end = inner.Text(cx, ty, shown, kInk);
            inner.Fill(cx, ty + kFontHeight, end - cx, 1, kInk);
            cx = end;
        }
        inner.Fill(cx, ty - 1, 1, kFontHeight + 2, kInk);
    }
}

void PaintList(Canvas& c, const Item& item, bool focused) {
    const PixelRect& r = item.rect;
    c.Bevel(r.left, r.top, r.Width(), r.Height(), true);
    c.Fill(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4, kWindow);
    Canvas inner = c;
    inner.clip = PixelRect{std::max(c.clip.left, r.left + 2), std::max(c.clip.top, r.top + 2),
                           std::min(c.clip.right, r.right - 2), std::min(c.clip.bottom, r.bottom - 2)};
    const int visible = VisibleRows(item);
    // Rows are drawn from item.top, 16 pixels each and 2 inside the bevel; the loop stops early
    // when the list runs out.
    for (int i = 0; i < visible; ++i) {
        const int row = item.top + i;
        if (row >= static_cast<int>(item.rows.size())) break;
        const int y = r.top + 2 + i * kListRowHeight;
        const bool chosen = row == item.selected;
        if (chosen) inner.Fill(r.left + 2, y, r.Width() - 4, kListRowHeight, focused ? kHighlight : kShadow);
        inner.Text(r.left + 5, CentredTop(y, kListRowHeight), item.rows[static_cast<size_t>(row)], chosen ? kLight : kInk);
    }
    // How far down the list the rows shown are.
    const int count = static_cast<int>(item.rows.size());
    // Example: track 60, 3 rows shown of 10 gives thumb max(8, 18) = 18; with top 7 the thumb sits
    // at (60 - 18) * 7 / 7 = 42, the track's bottom. It is drawn on the outer canvas over the
    // rows' right 8 pixels.
    if (count > visible) {
        const int track = r.Height() - 4;
        const int thumb = std::max(8, track * visible / count);
        const int at = (track - thumb) * item.top / std::max(1, count - visible);
        c.Fill(r.right - 8, r.top + 2, 6, track, kFace);
        c.Fill(r.right - 8, r.top + 2 + at, 6, thumb, kShadow);
    }
}

void PaintGroup(Canvas& c, const Item& item) {
    const PixelRect& r = item.rect;
    // The frame starts half a font height down so that the title's line crosses it. The title's
    // strip is refilled with the face first, which breaks the frame behind the text.
    const int y = r.top + kFontHeight / 2;
    c.Frame(r.left, y, r.Width(), r.Height() - kFontHeight / 2, kShadow);
    c.Frame(r.left + 1, y + 1, r.Width() - 2, r.Height() - kFontHeight / 2 - 2, kLight);
    const int w = TextWidth(item.text);
    c.Fill(r.left + 6, r.top, w + 4, kFontHeight + 1, kFace);
    c.Text(r.left + 8, r.top, item.text, kInk);
}

void PaintLabel(Canvas& c, const Item& item) {
    const PixelRect& r = item.rect;
    int y = r.top;
    // Lines go down LabelLineHeight apart; only the client clip limits them, not the item's
    // rectangle.
    for (const std::string& line : LabelLines(item.text, r.Width())) {
        c.Text(r.left, y, line, item.enabled ? kInk : kGreyInk);
        y += LabelLineHeight();
    }
}

}  // namespace

// "\r" is dropped, and "\n" ends a line even when it is empty, so "AB\n\nC" gives "AB", "", "C". A
// line breaks before a character that would make it wider than width. A lone character wider than
// width still gets its own line, and a trailing break adds no empty line.
std::vector<std::string> LabelLines(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size();) {
        const int n = CharBytes(text, i);
        const std::string ch = text.substr(i, static_cast<size_t>(n));
        i += static_cast<size_t>(n);
        if (ch == "\r") continue;
        if (ch == "\n") {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        if (!line.empty() && TextWidth(line + ch) > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += ch;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

int LineWidth(const std::string& text) { return TextWidth(text); }

int LabelLineHeight() { return kFontHeight + 2; }

// Uses the same scroll and 4-pixel inset as PaintEdit, so x maps onto the text as drawn. It
// returns the boundary before the first character whose middle lies right of x. E.g. with 8-pixel
// characters, x 11 falls before the second one's middle at 12: byte 1.
size_t CaretAtX(const Item& item, int x) {
    const int room = item.rect.Width() - 8;
    const int scroll = std::max(0, TextWidth(item.text, 0, item.caret) - room);
    x += scroll - 4;
    int pen = 0;
    for (size_t i = 0; i < item.text.size();) {
        const int n = CharBytes(item.text, i);
        const int w = TextWidth(item.text.substr(i, static_cast<size_t>(n)));
        if (x < pen + w / 2) return i;
        pen += w;
        i += static_cast<size_t>(n);
    }
    return item.text.size();
}

// The outer picture is filled with the face and given a raised bevel; the title bar's height comes
// from DialogClientOffset.
void Paint(const Form& f, std::vector<uint32_t>& argb) {
    const int w = f.OuterWidth(), h = f.OuterHeight();
    argb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kFace);
    Canvas c{argb.data(), w, h, PixelRect{0, 0, w, h}};
    c.Bevel(0, 0, w, h, false);
    int ox = 0, oy = 0;
    DialogClientOffset(f.titled, &ox, &oy);
    if (f.titled) {
        c.Fill(3, 3, w - 6, oy - 4, kTitle);
        Canvas bar = c;
        // The title's clip ends 24 pixels short of the right edge so the title never runs under
        // the close box.
        bar.clip = PixelRect{3, 3, w - 24, oy - 1};
        bar.Text(7, 3 + (oy - 4 - kFontHeight) / 2, f.title, kLight);
        // The close box.
        const int bx = w - 3 - 2 - 16, by = 5;
        c.Fill(bx, by, 16, 14, kFace);
        // Drawn sunk while the mouse holds it (pressed == -2); its cross is two diagonals of
        // 2-pixel marks.
        c.Bevel(bx, by, 16, 14, f.pressed == -2);
        for (int i = 0; i < 7; ++i) {
            c.Fill(bx + 4 + i, by + 3 + i, 2, 1, kInk);
            c.Fill(bx + 10 - i, by + 3 + i, 2, 1, kInk);
        }
    }
    // Clipped to the client area, so items reaching past it are cut off.
    Canvas client{argb.data(), w, h, PixelRect{ox, oy, ox + f.clientWidth, oy + f.clientHeight}};
    // Items are drawn in client coordinates through a shifted canvas.
    for (size_t i = 0; i < f.items.size(); ++i) {
        // A copy, so that the rectangle can be shifted by the client offset while the form's items
        // stay in client coordinates.
        Item item = f.items[i];
        item.rect.left += ox, item.rect.right += ox, item.rect.top += oy, item.rect.bottom += oy;
        const bool focused = static_cast<int>(i) == f.focus;
        switch (item.def.kind) {
        case ItemKind::Label: PaintLabel(client, item); break;
        case ItemKind::Button:
        case ItemKind::DefaultButton: {
            // The default button shows as such unless another has the focus.
            const bool otherFocused = f.focus >= 0 && (f.items[static_cast<size_t>(f.focus)].def.kind == ItemKind::Button);
            const bool isDefault = item.def.kind == ItemKind::DefaultButton && !otherFocused;
            PaintButton(client, item, focused, f.pressed == static_cast<int>(i), isDefault);
            break;
        }
        case ItemKind::Radio:
        case ItemKind::Check: PaintMark(client, item, focused); break;
        case ItemKind::GroupBox: PaintGroup(client, item); break;
        case ItemKind::Edit: PaintEdit(client, item, focused, f.composition); break;
        case ItemKind::List: PaintList(client, item, focused); break;
        case ItemKind::Picture: break;
        }
    }
}

// Copied pixel by pixel, alpha included, with no blending; rows and columns outside the area are
// dropped.
void PaintOnto(const Form& f, uint32_t* argb, int width, int height) {
    std::vector<uint32_t> own;
    Paint(f, own);
    const int w = f.OuterWidth(), h = f.OuterHeight();
    for (int y = 0; y < h; ++y) {
        const int ty = f.y + y;
        if (ty < 0 || ty >= height) continue;
        for (int x = 0; x < w; ++x) {
            const int tx = f.x + x;
            if (tx >= 0 && tx < width) argb[static_cast<size_t>(ty) * width + tx] = own[static_cast<size_t>(y) * w + x];
        }
    }
}

bool CaretRect(const Form& f, PixelRect* rect) {
    if (f.focus < 0) return false;
    const Item& item = f.items[static_cast<size_t>(f.focus)];
    if (item.def.kind != ItemKind::Edit) return false;
    int ox = 0, oy = 0;
    DialogClientOffset(f.titled, &ox, &oy);
    const int room = item.rect.Width() - 8;
    const int caretX = TextWidth(item.text, 0, item.caret);
    // Capped at room, since PaintEdit scrolls so that the caret never passes that point. The
    // rectangle spans the item's full height, in area coordinates.
    const int x = f.x + ox + item.rect.left + 4 + std::min(caretX, room);
    const int y = f.y + oy + item.rect.top;
    *rect = PixelRect{x, y, x + 1, y + item.rect.Height()};
    return true;
}

}  // namespace plat::form
