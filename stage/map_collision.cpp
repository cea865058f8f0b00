// Collision of the charas with the block map, and the screen edges that
// hold the hero while an axis scrolls by itself.
//
// Every test answers 0 (the chara stays, maybe pushed back to a tile line)
// or 2 (the chara must die). A chara probes only a few points along the
// edge that moved, so a test costs a handful of cell reads.
#include <algorithm>
#include <cstdint>

#include "objects/hero.h"
#include "objects/stage_chara.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

// Kind 2 blocks kill the player-operated charas and stop the others.
bool IsPlayerChara(const cChara& c) { return c.m_nKind != 1; }

// The last dot a lookup may use along an axis: inside the play range and
// inside the grid, so that a range setting larger than the map can neither
// run into the next row nor past the end of the cells.
int LastDot(const cScrollAxis& a) {
    const int64_t range = a.m_nRange;
    const int64_t grid = int64_t{a.m_nCells} * 32;
    const int64_t last = (range < grid ? range : grid) - 1;
    return last < 0 ? 0 : static_cast<int>(last);
}

int ClampDot(int64_t v, int last) {
    if (v < 0) return 0;
    return v > last ? last : static_cast<int>(v);
}

// A position in dots held to 0 .. last; a value not a number counts as 0.
[[gnu::noinline, gnu::cold]] int ClampDotOutside(double v, int last) { return ClampDot(int64_t{TruncDot(v)}, last); }

// The usual position, inside, is only truncated.
inline int ClampDot(double v, int last) {
    if (v >= 0 && v < static_cast<double>(last) + 1) [[likely]]
        return static_cast<int>(v);
    return ClampDotOutside(v, last);
}

int CellIndex(const cScrollAxis& ax, int x, int y) { return (x >> 5) + ((y >> 5) << ax.m_nShift); }

bool LandsWhileRising() { return g_SystemData.Get(kSysSwitch677) != 0; }

// Without the project's land-while-rising rule a walker still on its way
// up passes a floor edge it meets.
bool RisesThrough(const cChara& c) { return !LandsWhileRising() && !c.m_bFly && c.m_dSpeedY < 0; }

int AbsDiff(int a, int b) { return a > b ? a - b : b - a; }

// The hit kind of a cell outside the map, reported as the map's own lookup
// reports it.
[[gnu::noinline, gnu::cold]] int HitKindOutside(int cell, int faction) { return g_Map.At(cell).GetHitKind(faction); }

// The hit kind of a cell.
inline int HitKindAt(int cell, int faction) {
    if (static_cast<size_t>(cell) < g_Map.size()) return g_Map[static_cast<size_t>(cell)].GetHitKind(faction);
    return HitKindOutside(cell, faction);
}

}  // namespace

// Every probe takes it outside a walk.
cGameScene::MapGrid cGameScene::TakeMapGrid() const {
    MapGrid g;
    g.cells = g_Map.data();
    g.count = g_Map.size();
    g.lastX = LastDot(m_ScrollX);
    g.lastY = LastDot(m_ScrollY);
    g.shift = m_ScrollX.m_nShift;
    return g;
}

namespace {

// A map cell found by a probe, with its hit kind for the chara probing.
struct Probe {
    int cell = 0;
    int kind = 0;
};

// The map as the probes of one test read it: its cells and the last dot a
// lookup may use along each axis, taken once rather than at every cell.
struct Grid : cGameScene::MapGrid {
    explicit Grid(const cGameScene& scene)
        : cGameScene::MapGrid(scene.m_nMapGridHeld ? scene.m_MapGrid : scene.TakeMapGrid()) {}

    // Every probe of every chara reads through these: kept inline however
    // the optimizer weighs the callers.
    [[gnu::always_inline]] int DotX(double v) const { return Dot(v, lastX); }
    [[gnu::always_inline]] int DotY(double v) const { return Dot(v, lastY); }
    [[gnu::always_inline]] static int Dot(double v, int last) {
        if (v >= 0 && v < 2147483648.0) [[likely]] {
            const int i = static_cast<int>(v);
            if (i <= last) return i;
        }
        return ClampDotOutside(v, last);
    }
    [[gnu::always_inline]] int Cell(int x, int y) const { return (x >> 5) + ((y >> 5) << shift); }
    [[gnu::always_inline]] int Kind(int cell, int faction) const {
        if (static_cast<size_t>(cell) < count) [[likely]]
            return cells[cell].GetHitKind(faction);
        return HitKindOutside(cell, faction);
    }
};

// The probes find the cell of the strongest hit kind along a column or a
// row of the chara's body, probed once per size step (a chara of scale k
// reaches k cells); a negative scale finds cell 0. Every test makes several
// a sub-step for every chara, so each takes only the dots its line needs,
// and the usual size, two probes, goes without a loop.

// Down the column x from y, one base height less a dot apart, so that a
// chara of scale k is seen in every row its body reaches.
[[gnu::always_inline]] inline Probe ColumnFrom(const Grid& g, const cChara& chara, int ix, int iy) {
    const int scale = chara.m_Def.m_cGiantScale;
    const int faction = chara.m_nFaction;
    const int64_t step = int64_t{chara.m_nBaseHeight} - 1;
    Probe best;
    if (scale == 1) [[likely]] {
        const int cell0 = g.Cell(ix, iy), cell1 = g.Cell(ix, ClampDot(iy + step, g.lastY));
        const int kind0 = g.Kind(cell0, faction), kind1 = g.Kind(cell1, faction);
        return kind1 > kind0 ? Probe{cell1, kind1} : Probe{cell0, kind0};
    }
    if (scale < 0) {
        best.kind = g.Kind(0, faction);
        return best;
    }
    best.cell = g.Cell(ix, iy);
    best.kind = g.Kind(best.cell, faction);
    for (int i = 1; i <= scale; ++i) {
        const int cell = g.Cell(ix, ClampDot(iy + i * step, g.lastY));
        const int kind = g.Kind(cell, faction);
        if (kind > best.kind) best = {cell, kind};
    }
    return best;
}

// Along the row y from x1 to x2; of equal kinds the one under the middle
// wins, so a chara standing across two blocks takes the one it is mostly
// on. A row that comes down to one dot is probed as a column.
[[gnu::always_inline]] inline Probe ProbeRow(const Grid& g, const cChara& chara, double x1, double x2, double y) {
    const int ix1 = g.DotX(x1), ix2 = g.DotX(x2);
    const int iy = g.DotY(y);
    if (ix1 == ix2) return ColumnFrom(g, chara, ix1, iy);
    const int scale = chara.m_Def.m_cGiantScale;
    const int faction = chara.m_nFaction;
    const int64_t step = int64_t{chara.m_nBaseWidth} - 1;
    const int mid = (ix1 + ix2) >> 1;
    Probe best;
    if (scale == 1) [[likely]] {
        const int x1b = ClampDot(ix1 + step, g.lastX);
        const int cell0 = g.Cell(ix1, iy), cell1 = g.Cell(x1b, iy);
        const int kind0 = g.Kind(cell0, faction), kind1 = g.Kind(cell1, faction);
        if (kind1 > kind0 || (kind1 == kind0 && AbsDiff(x1b, mid) < AbsDiff(ix1, mid))) return {cell1, kind1};
        return {cell0, kind0};
    }
    if (scale < 0) {
        best.kind = g.Kind(0, faction);
        return best;
    }
    int bestX = ix1;
    best.cell = g.Cell(ix1, iy);
    best.kind = g.Kind(best.cell, faction);
    for (int i = 1; i <= scale; ++i) {
        const int x = ClampDot(ix1 + i * step, g.lastX);
        const int cell = g.Cell(x, iy);
        const int kind = g.Kind(cell, faction);
        if (kind > best.kind || (kind == best.kind && AbsDiff(x, mid) < AbsDiff(bestX, mid))) {
            best = {cell, kind};
            bestX = x;
        }
    }
    return best;
}

// Any rectangle: a column, a row, or else cell 0.
Probe ProbeRect(const cGameScene& scene, const cChara& chara, double x1, double y1, double x2, double y2) {
    const Grid g(scene);
    const int ix1 = g.DotX(x1), ix2 = g.DotX(x2);
    const int iy1 = g.DotY(y1), iy2 = g.DotY(y2);
    if (ix1 == ix2) return ColumnFrom(g, chara, ix1, iy1);
    if (iy1 == iy2) return ProbeRow(g, chara, x1, x2, y1);
    Probe none;
    none.kind = g.Kind(0, chara.m_nFaction);
    return none;
}

}  // namespace

namespace {

// Counts the writes of the map's cells over the whole run, so that a free
// stretch found on one map never serves another.
uint32_t g_nMapEpoch = 1;

}  // namespace

void cGameScene::MapCellsChanged() {
    if (++g_nMapEpoch == 0) g_nMapEpoch = 1;
}

uint32_t cGameScene::MapEpoch() { return g_nMapEpoch; }

void cGameScene::HoldMapGrid() {
    const MapGrid g = TakeMapGrid();
    // A grid other than the last walk's (a new map, other limits) ends the
    // stretches found on the old one.
    if (g != m_MapGrid) MapCellsChanged();
    m_MapGrid = g;
}

int cGameScene::CellHitKind(int cell, int faction) { return HitKindAt(cell, faction); }

int cGameScene::RectToMapIndex(const cChara& chara, double x1, double y1, double x2, double y2) {
    return ProbeRect(*this, chara, x1, y1, x2, y2).cell;
}

int cGameScene::FindLandingCell(const cChara& chara) {
    // A scale below 1 (changed at run time) would leave one probe and a
    // step of width / 0: it counts as normal size.
    int s = chara.m_Def.m_cGiantScale;
    if (s < 1) s = 1;
    const int m = (s & 1) ? s + 2 : s + 1;
    const int step = chara.m_nWidth / (m - 1);
    const int lastX = LastDot(m_ScrollX), lastY = LastDot(m_ScrollY);
    const int left = ClampDot(chara.m_dX, lastX), right = ClampDot(chara.m_dRight, lastX);
    const int y = ClampDot(chara.m_dBottom, lastY);
    const int mid = (left + right) >> 1;
    const int64_t x0 = TruncDot(chara.m_dX);

    int best = 0, bestKind = 0, bestX = 0;
    for (int i = 0; i < m; ++i) {
        const int x = i == m - 1 ? right : ClampDot(x0 + int64_t{i} * step, lastX);
        const int cell = CellIndex(m_ScrollX, x, y);
        const int kind = HitKindAt(cell, chara.m_nFaction);
        if (i == 0 || kind > bestKind || (kind == bestKind && AbsDiff(x, mid) < AbsDiff(bestX, mid)))
            best = cell, bestKind = kind, bestX = x;
    }
    return best;
}

int cGameScene::CornerToMapIndex(int colL, int rowT, int colR, int rowB, int faction) {
    // Every shot asks this every sub-step: the grid is taken once.
    const Grid g(*this);
    const int lastCol = g.lastX >> 5, lastRow = g.lastY >> 5;
    auto cell = [&](int col, int row) {
        col = ClampDot(int64_t{col}, lastCol);
        row = ClampDot(int64_t{row}, lastRow);
        return col + (row << g.shift);
    };
    // One cell asked (a ledge test): its four corners are the same cell,
    // which wins whatever its kind. A cell with conditions is judged four
    // times below, as ever.
    if (colL == colR && rowT == rowB) {
        const int only = cell(colL, rowT);
        if (static_cast<size_t>(only) < g.count && g.cells[only].m_vCond.empty()) return only;
    }
    const int corners[4] = {cell(colL, rowT), cell(colR, rowT), cell(colL, rowB), cell(colR, rowB)};
    int best = corners[0], bestKind = g.Kind(corners[0], faction);
    for (int i = 1; i < 4; ++i) {
        const int kind = g.Kind(corners[i], faction);
        if (kind > bestKind) best = corners[i], bestKind = kind;
    }
    return best;
}

// The tests themselves, each on a grid its caller took once. Only a hit
// runs flows (through the events it raises), and no flow resizes the map
// or its axes during play, so one grid serves a whole test. A wall's push
// moves the chara along X only and a landing or a head bump along Y only,
// so the two sides of a test share their rows, and the floor and the
// ceiling their columns.
namespace {

// The rows the side probes of a chara read: its top dot and, for the usual
// size, the cell offsets of the top row and of the row a base height less
// a dot below.
struct SideRows {
    int iy = 0;
    int row0 = 0, row1 = 0;
};

[[gnu::always_inline]] inline SideRows RowsOf(const Grid& g, const cChara& chara) {
    SideRows r;
    r.iy = g.DotY(chara.m_dY);
    if (chara.m_Def.m_cGiantScale == 1) [[likely]] {
        r.row0 = (r.iy >> 5) << g.shift;
        r.row1 = (ClampDot(r.iy + (int64_t{chara.m_nBaseHeight} - 1), g.lastY) >> 5) << g.shift;
    }
    return r;
}

[[gnu::always_inline]] inline Probe ColumnOn(const Grid& g, const cChara& chara, const SideRows& r, int ix) {
    if (chara.m_Def.m_cGiantScale == 1) [[likely]] {
        const int col = ix >> 5;
        const int cell0 = col + r.row0, cell1 = col + r.row1;
        const int kind0 = g.Kind(cell0, chara.m_nFaction), kind1 = g.Kind(cell1, chara.m_nFaction);
        return kind1 > kind0 ? Probe{cell1, kind1} : Probe{cell0, kind0};
    }
    return ColumnFrom(g, chara, ix, r.iy);
}

// The columns the floor and ceiling probes of a chara read, as ProbeRow
// takes them: its left and right dots and, for the usual size, the second
// dot and whether it is the nearer to the middle.
struct RowCols {
    int ix1 = 0, ix2 = 0;
    int col0 = 0, col1 = 0;
    bool secondNearer = false;
};

[[gnu::always_inline]] inline RowCols ColsOf(const Grid& g, const cChara& chara) {
    RowCols c;
    c.ix1 = g.DotX(chara.m_dX);
    c.ix2 = g.DotX(chara.m_dRight);
    if (c.ix1 != c.ix2 && chara.m_Def.m_cGiantScale == 1) [[likely]] {
        const int x1b = ClampDot(c.ix1 + (int64_t{chara.m_nBaseWidth} - 1), g.lastX);
        const int mid = (c.ix1 + c.ix2) >> 1;
        c.col0 = c.ix1 >> 5;
        c.col1 = x1b >> 5;
        c.secondNearer = AbsDiff(x1b, mid) < AbsDiff(c.ix1, mid);
    }
    return c;
}

[[gnu::always_inline]] inline Probe RowOn(const Grid& g, const cChara& chara, const RowCols& c, double y) {
    const int iy = g.DotY(y);
    if (c.ix1 == c.ix2) return ColumnFrom(g, chara, c.ix1, iy);
    if (chara.m_Def.m_cGiantScale == 1) [[likely]] {
        const int row = (iy >> 5) << g.shift;
        const int cell0 = c.col0 + row, cell1 = c.col1 + row;
        const int kind0 = g.Kind(cell0, chara.m_nFaction), kind1 = g.Kind(cell1, chara.m_nFaction);
        if (kind1 > kind0 || (kind1 == kind0 && c.secondNearer)) return {cell1, kind1};
        return {cell0, kind0};
    }
    return ProbeRow(g, chara, chara.m_dX, chara.m_dRight, y);
}

// The walkers of a crowd spend most sub-steps in open space: their probes
// read the same few free cells again and again. A chara therefore keeps a
// stretch of cells found free for it (MapFreeBox): while every dot its
// probes read lies inside it, each probe would find kind 0, and a test
// knows its answer without reading a cell. Only the usual size qualifies
// (its probes stay inside the body: at the body's edges and one base size
// less a dot in from the top-left), and only within a walk, on the held
// grid. A cell qualifies when it has no appearance conditions (whose
// answer can change with any state) and stops nothing of the faction;
// such a cell changes only when the map is written, which bumps the epoch.

// The stretch was found for the chara as it is now: on this map, for its
// faction and base sizes, at the usual size, within a walk.
[[gnu::always_inline]] inline bool FreeBoxFits(const cGameScene& scene, const cChara& c) {
    const MapFreeBox& b = c.m_FreeBox;
    return b.epoch == g_nMapEpoch && scene.m_nMapGridHeld && b.faction == c.m_nFaction && b.baseW == c.m_nBaseWidth &&
           b.baseH == c.m_nBaseHeight && c.m_Def.m_cGiantScale == 1;
}

// The dots the probes read along each axis lie inside the stretch.
[[gnu::always_inline]] inline bool FreeAlongX(const MapFreeBox& b, double x, double right) {
    return x >= b.x0 && right < b.xEnd && x < b.xProbe && right - x >= 1;
}
[[gnu::always_inline]] inline bool FreeAlongY(const MapFreeBox& b, double y, double bottom) {
    return y >= b.y0 && bottom < b.yEnd && y < b.yProbe && bottom >= y;
}

// Every dot the probes of the floor, ceiling and side tests read lies
// inside the chara's free stretch.
[[gnu::always_inline]] inline bool InFreeBox(const cGameScene& scene, const cChara& c) {
    return FreeBoxFits(scene, c) && FreeAlongX(c.m_FreeBox, c.m_dX, c.m_dRight) &&
           FreeAlongY(c.m_FreeBox, c.m_dY, c.m_dBottom);
}

// How far a stretch reaches past the body, in cells along each axis.
constexpr int kFreeReachX = 16;
constexpr int kFreeReachY = 8;

bool CellFree(const Grid& g, int cell, int faction) {
    if (static_cast<size_t>(cell) >= g.count) return false;
    cPltBlock& block = g.cells[cell];
    return block.m_vCond.empty() && block.GetHitKind(faction) == 0;
}

bool CellsFree(const Grid& g, int col0, int col1, int row0, int row1, int faction) {
    for (int row = row0; row <= row1; ++row)
        for (int col = col0; col <= col1; ++col)
            if (!CellFree(g, col + (row << g.shift), faction)) return false;
    return true;
}

// After a test that read the cells: when the chara has left its stretch,
// a new one around it, grown over free cells first sideways and then up
// and down. A chara touching a block keeps its old one.
[[gnu::noinline]] void RenewFreeBox(const cGameScene& scene, const Grid& g, cChara& c) {
    if (!scene.m_nMapGridHeld || InFreeBox(scene, c)) return;
    if (c.m_Def.m_cGiantScale != 1 || c.m_nBaseWidth < 1 || c.m_nBaseHeight < 1 || !(c.m_dRight - c.m_dX >= 1))
        return;
    if (!(c.m_dX >= 0 && c.m_dY >= 0 && c.m_dBottom >= c.m_dY)) return;
    const int ix1 = g.DotX(c.m_dX), ix2 = g.DotX(c.m_dRight);
    const int xb = ClampDot(ix1 + (int64_t{c.m_nBaseWidth} - 1), g.lastX);
    const int iy1 = g.DotY(c.m_dY), iy2 = g.DotY(c.m_dBottom);
    const int yb = ClampDot(iy1 + (int64_t{c.m_nBaseHeight} - 1), g.lastY);
    int col0 = ix1 >> 5, col1 = (ix2 > xb ? ix2 : xb) >> 5;
    int row0 = iy1 >> 5, row1 = (iy2 > yb ? iy2 : yb) >> 5;
    const int faction = c.m_nFaction;
    if (!CellsFree(g, col0, col1, row0, row1, faction)) return;
    const int lastCol = g.lastX >> 5, lastRow = g.lastY >> 5;
    for (int n = 0; n < kFreeReachX && col0 > 0 && CellsFree(g, col0 - 1, col0 - 1, row0, row1, faction); ++n) --col0;
    for (int n = 0; n < kFreeReachX && col1 < lastCol && CellsFree(g, col1 + 1, col1 + 1, row0, row1, faction); ++n)
        ++col1;
    for (int n = 0; n < kFreeReachY && row0 > 0 && CellsFree(g, col0, col1, row0 - 1, row0 - 1, faction); ++n) --row0;
    for (int n = 0; n < kFreeReachY && row1 < lastRow && CellsFree(g, col0, col1, row1 + 1, row1 + 1, faction); ++n)
        ++row1;
    MapFreeBox& b = c.m_FreeBox;
    b.x0 = col0 * 32.0;
    b.y0 = row0 * 32.0;
    // Past the last dot a lookup may use a probe would be held back to it.
    const int64_t xEnd = std::min(int64_t{col1 + 1} * 32, int64_t{g.lastX} + 1);
    const int64_t yEnd = std::min(int64_t{row1 + 1} * 32, int64_t{g.lastY} + 1);
    b.xEnd = static_cast<double>(xEnd);
    b.yEnd = static_cast<double>(yEnd);
    // A probe at the whole dot of the left edge plus a base size less one
    // stays below the end exactly while the edge stays below this.
    b.xProbe = static_cast<double>(xEnd - (c.m_nBaseWidth - 1));
    b.yProbe = static_cast<double>(yEnd - (c.m_nBaseHeight - 1));
    b.epoch = g_nMapEpoch;
    b.faction = faction;
    b.baseW = c.m_nBaseWidth;
    b.baseH = c.m_nBaseHeight;
}

// A floor test that finds nothing underfoot: the foot block goes, and
// after eight frames of it the chara counts as in the air, even if it
// never jumped.
[[gnu::always_inline]] inline void NoFloor(cChara& chara) {
    chara.m_pFootBlock = nullptr;
    if (chara.m_nAirSteps < INT32_MAX) ++chara.m_nAirSteps;
    if (chara.m_nAirSteps >= g_Stage.m_nSubSteps8) {
        if (!IsPlayerChara(chara)) {
            chara.m_bAirborne = 1;
        } else if (!chara.m_bRiding) {
            chara.m_bAirborne = 1;
            chara.m_bJumped = 1;
        }
    }
}

// A wall at the left or right edge pushes the chara back to the tile line
// it crossed.
[[gnu::noinline]] int WallHit(cChara& chara, int type, bool right, int kind) {
    if (kind == 2 && IsPlayerChara(chara)) return 2;
    if (type == kMoveFlyThird) return 2;
    (right ? chara.m_bHitRight : chara.m_bHitLeft) = 1;
    chara.m_dInertiaX = 0;
    if (right)
        chara.m_dX -= (TruncDot(chara.m_dRight) & 31) + 1;
    else
        chara.m_dX += 32 - (TruncDot(chara.m_dX) & 31);
    chara.CheckBoundsX();
    chara.m_nWallSide = right ? 1 : 0;
    chara.RaiseEvent(11);
    chara.RaiseEvent(12);
    chara.RaiseEvent(right ? 14 : 13);
    return 0;
}

[[gnu::always_inline]] inline int Side(const Grid& g, cChara& chara, int type, bool right, const SideRows& rows,
                                       int& col, int& kind) {
    const int ix = g.DotX(right ? chara.m_dRight : chara.m_dX);
    col = ix >> 5;
    kind = ColumnOn(g, chara, rows, ix).kind;
    if (kind != 1 && kind != 2) [[likely]]
        return 0;
    return WallHit(chara, type, right, kind);
}

// The cells both side tests of a chara read, for the usual size: the
// columns of its edges on its two rows.
cGameScene::SideMiss SidesOf(const cChara& chara, int type, const SideRows& rows, int colLeft, int colRight) {
    return {&chara, type, chara.m_nFaction, colLeft, colRight, rows.row0, rows.row1};
}

bool SameSides(const cGameScene::SideMiss& a, const cGameScene::SideMiss& b) {
    return a.chara == b.chara && a.type == b.type && a.faction == b.faction && a.colLeft == b.colLeft &&
           a.colRight == b.colRight && a.row0 == b.row0 && a.row1 == b.row1;
}

// The block of a cell found by a probe.
cPltBlock* BlockAt(const Grid& g, int cell) {
    if (static_cast<size_t>(cell) < g.count) return &g.cells[cell];
    return &g_Map.At(cell);
}

[[gnu::always_inline]] inline int Floor(cGameScene& scene, const Grid& g, cChara& chara, int type, const RowCols& cols,
                                        int& kind) {
    const Probe probe = RowOn(g, chara, cols, chara.m_dBottom);
    chara.m_pFootBlock = BlockAt(g, probe.cell);
    kind = probe.kind;
    if (kind == 1) {
        if (type == kMoveFlyThird) return 2;
        if (RisesThrough(chara)) return 0;
        if (IsPlayerChara(chara)) chara.m_pFootBlock = BlockAt(g, scene.FindLandingCell(chara));
        chara.m_pLastFootBlock = chara.m_pFootBlock;
        chara.OnLand();
        return 0;
    }
    if (kind == 2) {
        chara.m_pLastFootBlock = chara.m_pFootBlock;
        if (IsPlayerChara(chara) || type == kMoveFlyThird) return 2;
        if (RisesThrough(chara)) return 0;
        chara.OnLand();
        return 0;
    }
    NoFloor(chara);
    return 0;
}

[[gnu::noinline]] int CeilingHit(cChara& chara, int type, int kind) {
    if (kind == 2 && IsPlayerChara(chara)) return 2;
    if (type == kMoveFlyThird) return 2;
    chara.OnHitCeiling();
    return 0;
}

[[gnu::always_inline]] inline int Ceiling(const Grid& g, cChara& chara, int type, const RowCols& cols, int& kind) {
    kind = RowOn(g, chara, cols, chara.m_dY).kind;
    if (kind != 1 && kind != 2) [[likely]]
        return 0;
    return CeilingHit(chara, type, kind);
}

// The edges a floor and ceiling test reads, as the chara stands now.
cGameScene::EdgeMiss EdgesOf(const cChara& chara, int type) {
    return {&chara,       chara.m_dX,       chara.m_dRight,        chara.m_dY,           chara.m_dBottom, type,
            chara.m_nFaction, chara.m_Def.m_cGiantScale, chara.m_nBaseWidth, chara.m_nBaseHeight};
}

bool SameEdges(const cGameScene::EdgeMiss& a, const cGameScene::EdgeMiss& b) {
    return a.chara == b.chara && a.x == b.x && a.right == b.right && a.y == b.y && a.bottom == b.bottom &&
           a.type == b.type && a.faction == b.faction && a.scale == b.scale && a.baseW == b.baseW &&
           a.baseH == b.baseH;
}

}  // namespace

int cGameScene::HitMapSide(cChara& chara, bool right) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough) return 0;
    const Grid g(*this);
    int col = 0, kind = 0;
    return Side(g, chara, type, right, RowsOf(g, chara), col, kind);
}

int cGameScene::HitMapLeft(cChara& chara) { return HitMapSide(chara, false); }
int cGameScene::HitMapRight(cChara& chara) { return HitMapSide(chara, true); }

int cGameScene::HitMapFloor(cChara& chara) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough) return 0;
    const Grid g(*this);
    int kind = 0;
    return Floor(*this, g, chara, type, ColsOf(g, chara), kind);
}

int cGameScene::HitMapCeiling(cChara& chara) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough) return 0;
    const Grid g(*this);
    int kind = 0;
    return Ceiling(g, chara, type, ColsOf(g, chara), kind);
}

namespace {

// The tests in full, for a chara outside its free stretch.

[[gnu::noinline]] int SidesInFull(cGameScene& scene, cChara& chara, int type) {
    const Grid g(scene);
    const SideRows rows = RowsOf(g, chara);
    const bool rightFirst = type == kMoveFlyBlocked || chara.m_dSpeedX > 0;
    int firstCol = 0, secondCol = 0, firstKind = -1, secondKind = -1;
    scene.m_SidesMiss.chara = nullptr;
    if (Side(g, chara, type, rightFirst, rows, firstCol, firstKind) == 2) return 2;
    const int r = Side(g, chara, type, !rightFirst, rows, secondCol, secondKind);
    // Both sides free on the usual size: the cells they read stay free for
    // the rest of the chara's step in a walk (see EdgesInFull).
    if (scene.m_nMapGridHeld && firstKind == 0 && secondKind == 0 && chara.m_Def.m_cGiantScale == 1)
        scene.m_SidesMiss =
            SidesOf(chara, type, rows, rightFirst ? secondCol : firstCol, rightFirst ? firstCol : secondCol);
    RenewFreeBox(scene, g, chara);
    return r;
}

[[gnu::noinline]] int EdgesInFull(cGameScene& scene, cChara& chara, int type) {
    const Grid g(scene);
    const RowCols cols = ColsOf(g, chara);
    chara.m_pFootBlock = nullptr;
    const bool floorFirst = type == kMoveFlyBlocked || chara.m_dSpeedY > 0;
    int floorKind = -1, ceilingKind = -1, r = 0;
    if (floorFirst) {
        r = Floor(scene, g, chara, type, cols, floorKind);
        if (r != 2) r = Ceiling(g, chara, type, cols, ceilingKind);
    } else {
        r = Ceiling(g, chara, type, cols, ceilingKind);
        if (r != 2) r = Floor(scene, g, chara, type, cols, floorKind);
    }
    // Both edges free, and the chara not moved by either: until it moves,
    // the same edges stay free for the rest of its step in a walk (only
    // flows write the map or change what a block's conditions give, and
    // none run before its HitMapFloorCeiling).
    scene.m_FloorCeilingMiss.chara = nullptr;
    if (scene.m_nMapGridHeld && floorKind == 0 && ceilingKind == 0) scene.m_FloorCeilingMiss = EdgesOf(chara, type);
    RenewFreeBox(scene, g, chara);
    return r;
}

[[gnu::noinline]] int WallsInFull(cGameScene& scene, cChara& chara, int type) {
    const Grid g(scene);
    const SideRows rows = RowsOf(g, chara);
    // Where HitMapX just found both sides free, the same cells miss again.
    if (scene.m_nMapGridHeld && scene.m_SidesMiss.chara == &chara && chara.m_Def.m_cGiantScale == 1 &&
        SameSides(scene.m_SidesMiss, SidesOf(chara, type, rows, g.DotX(chara.m_dX) >> 5, g.DotX(chara.m_dRight) >> 5)))
        return 0;
    int col = 0, rightKind = 0, leftKind = 0;
    const int right = Side(g, chara, type, true, rows, col, rightKind);
    const int left = Side(g, chara, type, false, rows, col, leftKind);
    return right == 2 || left == 2 ? 2 : 0;
}

[[gnu::noinline]] int FloorCeilingInFull(cGameScene& scene, cChara& chara, int type) {
    const Grid g(scene);
    const RowCols cols = ColsOf(g, chara);
    const Probe probe = RowOn(g, chara, cols, chara.m_dBottom);
    const int cell = probe.cell, kind = probe.kind;
    // Unlike the floor test, a miss here leaves the foot block and the count
    // without ground alone: this runs after the pushes of the solid charas.
    auto land = [&] {
        cPltBlock* foot = BlockAt(g, IsPlayerChara(chara) ? scene.FindLandingCell(chara) : cell);
        chara.m_pFootBlock = chara.m_pLastFootBlock = foot;
    };
    if (kind == 1) {
        if (type == kMoveFlyThird) return 2;
        if (RisesThrough(chara)) return 0;
        land();
        chara.OnLand();
    } else if (kind == 2) {
        land();
        if (IsPlayerChara(chara) || type == kMoveFlyThird) return 2;
        if (RisesThrough(chara)) return 0;
        chara.OnLand();
    }
    int ceilingKind = 0;
    return Ceiling(g, chara, type, cols, ceilingKind);
}

}  // namespace

// Inside its free stretch a chara's probes all find kind 0: the sides and
// the ceiling do nothing, and the floor only counts a step without ground.

int cGameScene::HitMapX(cChara& chara) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough) return 0;
    if (InFreeBox(*this, chara)) {
        m_SidesMiss.chara = nullptr;
        return 0;
    }
    return SidesInFull(*this, chara, type);
}

int cGameScene::HitMapY(cChara& chara) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough) return 0;
    if (InFreeBox(*this, chara)) {
        NoFloor(chara);
        m_FloorCeilingMiss.chara = nullptr;
        return 0;
    }
    return EdgesInFull(*this, chara, type);
}

int cGameScene::HitMapWalls(cChara& chara) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough || InFreeBox(*this, chara)) return 0;
    return WallsInFull(*this, chara, type);
}

int cGameScene::HitMapFloorCeiling(cChara& chara) {
    const int type = chara.GetMoveType();
    if (type == kMoveFlyThrough) return 0;
    // Where HitMapY just found both edges free, a miss on both does nothing.
    const bool missed = InFreeBox(*this, chara) || (m_nMapGridHeld && SameEdges(m_FloorCeilingMiss, EdgesOf(chara, type)));
    m_FloorCeilingMiss.chara = nullptr;
    if (missed) return 0;
    return FloorCeilingInFull(*this, chara, type);
}

// The steps a chara takes in a walk, as they come out where nothing can
// meet it: MoveX and MoveY move it inside its scroll limits without a
// clamp (code 0); HitMapX, HitMapY, HitMapWalls and HitMapFloorCeiling
// find it inside its free stretch, so they only count a step without
// ground; MoveHero finds no block chara and no contact to resolve. All
// is judged before anything is written, so a chara that does not qualify
// takes the general path untouched.
bool cGameScene::MoveInOpenSpace(cStageChara& c) {
    // No impact, drift or ride to add, no contact for MoveHero to resolve.
    if (c.m_bRiding || c.m_dImpactX != 0 || c.m_dInertiaX != 0 || c.m_dImpactY != 0) return false;
    if (c.m_bFly && c.m_dInertiaY != 0) return false;
    if (c.m_bHitLeft | c.m_bHitRight | c.m_bHitAbove | c.m_bHitBelow) return false;
    const bool meetsMap = c.GetMoveType() != kMoveFlyThrough;
    if (meetsMap && !FreeBoxFits(*this, c)) return false;
    // The list of block charas, taken afresh where MoveHero would take it.
    const bool listHolds = m_bBlockCharasMade && m_nBlockCharasFrom == g_Charas.size();
    if (meetsMap && !(listHolds ? m_vBlockCharas.empty() : BlockCharas().empty())) return false;

    const double sx = cGameObj::LimitStep(c.m_dSpeedX);
    const double x = c.m_dX + sx;
    const double right = x + c.m_nWidth - 1;
    if (!m_ScrollX.HoldsInside(x, right)) return false;
    double sy = c.m_dSpeedY;
    if (!c.m_bFly && !c.m_bMoveDisabled) sy += g_Stage.m_dGravityStep;
    sy = cGameObj::LimitStep(sy);
    const double y = c.m_dY + sy;
    const double bottom = y + c.m_nHeight - 1;
    if (!m_ScrollY.HoldsInside(y, bottom)) return false;
    // The side tests see the new X with the old Y, the others both new.
    if (meetsMap && !(FreeAlongX(c.m_FreeBox, x, right) && FreeAlongY(c.m_FreeBox, c.m_dY, c.m_dBottom) &&
                      FreeAlongY(c.m_FreeBox, y, bottom)))
        return false;

    c.m_dSpeedX = sx;
    c.m_dX = x;
    c.m_dRight = right;
    c.m_nTileL = TruncDot(x) >> 5;
    c.m_nTileR = TruncDot(right) >> 5;
    c.UpdateHitboxX();
    c.m_dSpeedY = sy;
    c.m_dY = y;
    c.m_dBottom = bottom;
    c.m_nTileT = TruncDot(y) >> 5;
    c.m_nTileB = TruncDot(bottom) >> 5;
    c.UpdateHitboxY();
    if (meetsMap) {
        NoFloor(c);
        m_SidesMiss.chara = nullptr;
        m_FloorCeilingMiss.chara = nullptr;
    }
    return true;
}

void cGameScene::KeepHeroInScreenX(cHero& hero) {
    if (!m_ScrollX.m_bAuto && !hero.m_bFly) return;
    hero.UpdateScreenRect();
    if (hero.m_nScreenL + hero.m_nOffsetX < 0) {
        hero.m_bHitLeft = 1;
        hero.m_dX = m_ScrollX.m_dPos;
        hero.CheckBoundsX();
    } else if (hero.m_nScreenR - hero.m_nOffsetX + 1 >= 640) {
        hero.m_bHitRight = 1;
        hero.m_dX = m_ScrollX.m_dPos + 640 - hero.m_nWidth - 1;
        hero.CheckBoundsX();
    }
}

int cGameScene::KeepHeroInScreenY(cHero& hero) {
    if (!m_ScrollY.m_bAuto && !hero.m_bFly) return 0;
    hero.UpdateScreenRect();
    if (hero.m_nScreenT + hero.m_nOffsetY < 0) {
        hero.m_bHitAbove = 1;
        hero.m_dY = m_ScrollY.m_dPos;
        hero.CheckBoundsY();
        return 0;
    }
    if (hero.m_nScreenB - hero.m_nOffsetY + 1 >= 480) {
        // A walker the screen pushes from below has nowhere to stand.
        hero.m_bHitBelow = 1;
        hero.m_dY = m_ScrollY.m_dPos + 480 - hero.m_nHeight - 1;
        hero.CheckBoundsY();
        return hero.m_bFly ? 0 : 2;
    }
    return 0;
}

void cGameScene::PressToGround(cChara& chara) {
    if (g_SystemData.Get(kSysSwitch793)) {
        if (chara.m_dSpeedY >= 0) chara.m_dSpeedY += 1;
        return;
    }
    const double n = g_Stage.m_dSubSteps;
    if (!(chara.m_dSpeedY >= 0 && chara.m_dSpeedY <= 1 / n) || chara.m_bRiding || chara.m_bAirborne) return;
    // A chara that stood before the effect is pulled down hard enough to
    // meet the ground in its next step.
    const double y = chara.m_dBottom + 4;
    if (ProbeRow(Grid(*this), chara, chara.m_dX + chara.m_dSpeedX, chara.m_dRight + chara.m_dSpeedX, y).kind != 0)
        chara.m_dSpeedY = 7 / n;
}

int cGameScene::IsPlaceBlocked(cChara& chara) {
    if (chara.GetMoveType() == kMoveFlyThrough) return 0;
    // From the position itself: a summon nudged off a blocked place has
    // moved without its tile fields being refreshed.
    const int colL = TruncDot(chara.m_dX) >> 5, colR = TruncDot(chara.m_dRight) >> 5;
    const int rowT = TruncDot(chara.m_dY) >> 5, rowB = TruncDot(chara.m_dBottom) >> 5;
    const int cell = CornerToMapIndex(colL, rowT, colR, rowB, chara.m_nFaction);
    if (CellHitKind(cell, chara.m_nFaction) != 0) return 1;
    return OverlapsBlockChara(chara) ? 1 : 0;
}
