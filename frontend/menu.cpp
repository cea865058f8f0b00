/*
 * Helpers shared by the front-end menus: counting, indexing and drawing the enabled entries of a
 * command list, one global cursor stack that moves over grids and scrolling lists, the single menu
 * surface a scene draws into, a button edge detector and the cursor sound. Disabled entries are
 * skipped everywhere, so a cursor row maps to a vector index only through GetCmdNum. A sub-menu
 * pushes a cursor and pops it on return, and MakeMenuSurface releases whatever surface was left
 * before making its own.
 */
#include "frontend/menu.h"

#include <algorithm>

#include "app/input_state.h"
#include "audio/sound_slots.h"
#include "core/text.h"
#include "gfx/font.h"

PROGRAM_OBJECT_DEFINE(g_CursorStack, cCursorStack);
PROGRAM_OBJECT_DEFINE(g_MenuSurfaces, cVector<DDSURFACEDATA>);
PROGRAM_OBJECT_DEFINE(g_MenuDefs, cVector<DDSURFACEDEF>);

namespace {

// The length in characters, by CountChars, of the longest enabled entry; 0 when none is enabled or
// all are empty.
int WidestText(const cVector<cCmd>& commands) {
    int widest = 0;
    for (const cCmd& cmd : commands) {
        if (cmd.m_nEnabled == 0) continue;
        const int n = CountChars(cmd.m_strText.c_str());
        if (n > widest) widest = n;
    }
    return widest;
}

}  // namespace

int GetCmdCount(const cVector<cCmd>& commands) {
    int n = 0;
    for (const cCmd& cmd : commands) n += cmd.m_nEnabled != 0;
    return n;
}

// With entries enabled as {0, 1, 1}, n = 1 returns index 2; an n past the last enabled entry also
// returns 0, the same as the first entry.
unsigned GetCmdNum(int n, const cVector<cCmd>& commands) {
    int seen = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].m_nEnabled == 0) continue;
        if (seen == n) return static_cast<unsigned>(i);
        ++seen;
    }
    return 0;
}

void DrawCmdWindow(DDSURFACEDATA* surface, int x, int y, const cVector<cCmd>& commands) {
    const int widest = WidestText(commands);
    if (widest == 0) return;
    // One extra 16-pixel column is left for the cursor, so the width is widest + 1 characters;
    // each enabled entry takes a 16-pixel row.
    Font16.DrawWindow(surface, x, y, (widest + 1) * 16, GetCmdCount(commands) * 16);
    int row = 0;
    for (const cCmd& cmd : commands) {
        if (cmd.m_nEnabled == 0) continue;
        Font16.Printf(surface, x + 16, y + 16 * row, "%s", cmd.m_strText.c_str());
        ++row;
    }
}

int CenterCmdWindowX(int x, const cVector<cCmd>& commands) {
    const int widest = WidestText(commands);
    // Half the window's width: with widest 4 the window is 80 pixels, so x 320 gives 280.
    return widest == 0 ? x : x - ((widest + 1) * 16) / 2;
}

void cCursorStack::Reset() {
    // Exactly one cursor remains, so Current and Below always have an element.
    m_vData.assign(1, CURSORDATA());
}

void cCursorStack::Push(int mode) {
    m_vData.push_back(CURSORDATA());
    // Only mode 1 copies the cursor below; any other mode leaves the new one zeroed.
    if (mode == 1 && m_vData.size() >= 2) m_vData.back() = m_vData[m_vData.size() - 2];
}

void cCursorStack::Pop(int mode) {
    // The bottom cursor is never popped, which keeps Current valid.
    if (m_vData.size() < 2) return;
    const CURSORDATA removed = m_vData.back();
    m_vData.pop_back();
    if (mode == 0)
        m_vData.back() = CURSORDATA();
    else if (mode == 2)
        m_vData.back() = removed;
}

void cCursorStack::MoveGrid(const cInputState& input, int x0, int y0, int dx, int dy, int columns, int rows) {
    if (columns < 0 || rows < 0) return;
    CURSORDATA& c = Current();
    // Left wins over right and up over down when both are held; one step per call.
    if (input.m_sDir & kDirLeft)
        --c.column;
    else if (input.m_sDir & kDirRight)
        ++c.column;
    if (input.m_sDir & kDirUp)
        --c.row;
    else if (input.m_sDir & kDirDown)
        ++c.row;
    // With 4 rows, up from row 0 gives -1 and wraps to 3, and down from row 3 gives 4 and wraps to
    // 0.
    if (c.row < 0) c.row = rows - 1;
    if (c.row >= rows) c.row = 0;
    if (c.column < 0) c.column = columns - 1;
    if (c.column >= columns) c.column = 0;
    c.x = x0 + dx * c.column;
    c.y = y0 + dy * c.row;
}

void cCursorStack::MoveList(const cInputState& input, int rowMode, int& scrollTop, int origin, int step, int fixed,
                            int visible, int total, int paging) {
    CURSORDATA& c = Current();
    int& index = rowMode ? c.row : c.column;
    if (input.m_sDir & kDirUp) {
        // Up from the top visible entry scrolls the window up one first.
        if (index - scrollTop < 1) --scrollTop;
        --index;
    } else if (input.m_sDir & kDirDown) {
        // Down from the bottom visible entry scrolls the window down one.
        if (index - scrollTop >= visible - 1) ++scrollTop;
        ++index;
    }
    const int lastTop = std::max(total - visible, 0);
    if (paging) {
        if (input.m_sDir & kDirRight) {
            // On the last page right jumps to the last entry; otherwise both move by visible - 1
            // so one entry of the old page stays in view: visible 5, top 0, index 2 gives top 4,
            // index 6.
            if (scrollTop == total - visible) {
                index = total - 1;
            } else {
                scrollTop += visible - 1;
                index += visible - 1;
            }
        } else if (input.m_sDir & kDirLeft) {
            if (scrollTop != 0) {
                scrollTop -= visible - 1;
                index -= visible - 1;
            } else {
                index = 0;
            }
        }
    }
    // Clamped after every move, so an empty list leaves index 0; with total 10 and visible 5 the
    // top stays within 0..5.
    index = std::max(std::min(index, total - 1), 0);
    scrollTop = std::clamp(scrollTop, 0, lastTop);
    // Position relative to the window's top, one step per entry.
    const int along = origin + step * (index - scrollTop);
    c.x = rowMode ? fixed : along;
    c.y = rowMode ? along : fixed;
}

void ReleaseMenuSurfaces() {
    // Both vectors are cleared together so each surface keeps its definition at the same index.
    DDReleaseSurfaces(g_MenuSurfaces);
    g_MenuSurfaces.clear();
    g_MenuDefs.clear();
}

DDSURFACEDATA* MakeMenuSurface(int width, int height) {
    ReleaseMenuSurfaces();
    if (!DDPushSurface(g_MenuSurfaces, g_MenuDefs, width, height, 1, 0, 0, nullptr)) return nullptr;
    return &g_MenuSurfaces.back();
}

int cButtonPress::Update(int held, int mask) {
    held &= mask;
    // Edge detection: with bits 1 held before and bits 1 and 2 held now, only 2 is returned.
    const int pressed = held & ~m_nHeld;
    m_nHeld = held;
    return pressed;
}

void PlayCursorSound(const cInputState& input, int axes, int slot) {
    // Each axis is checked on its own, so a diagonal with axes 3 plays the sound twice.
    if ((axes & 1) && (input.m_sDir & (kDirLeft | kDirRight))) DS_PlaySound(&g_SoundSlots.At(slot), 0);
    if ((axes & 2) && (input.m_sDir & (kDirUp | kDirDown))) DS_PlaySound(&g_SoundSlots.At(slot), 0);
}
