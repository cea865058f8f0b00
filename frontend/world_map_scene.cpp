/*
 * Runs the story's world map: link rules, a reachability walk over the map, and a four-state scene
 * (fade in, move, confirm enter, leave). Each map point holds links, and the first whose progress
 * flag, variable comparison and score threshold hold is the active one; it decides walls, stages,
 * icons and what the hero may pass. WorldMapReach floods from the start cell through free cells,
 * stopping on stages the hero may not pass. The scene keeps the hero's cell in the top cursor of
 * g_CursorStack and places the camera so that cell sits at the fixed hero spot. It renders
 * background, tiles and points into the work surface only when the camera moves, and each frame
 * copies that and draws the hero, lives and the stage's name, best score and ranking.
 */
#include "frontend/world_map_scene.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/message_box.h"
#include "core/numeric.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/play_data.h"
#include "frontend/ranking.h"
#include "frontend/system_text.h"
#include "gfx/dd.h"
#include "gfx/dd_fade.h"
#include "gfx/dd_layer.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "project/condition.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/world_map.h"

const WorldMapLayout g_WorldMapLayout;

namespace {

constexpr int kSeCursor = 0;
constexpr int kSeDecide = 1;
constexpr int kSeCancel = 2;
constexpr int kSeMenu = 4;
constexpr int kSeRanking = 6;
// The world-map music slot of RequestSceneBgm.
constexpr int kMusicSlot = 1;
// 20 by 15 cells of 32 fill the 640x480 screen.
constexpr int kScreenColumns = 20;
constexpr int kScreenRows = 15;
constexpr int kCell = 32;
// System bitmap rows made in Enter and released by the destructor; the work row holds the rendered
// map.
constexpr int kMapPictures[] = {kSysBmpWorldBack, kSysBmpWorldMapChip, kSysBmpWorldEvent,
                                kSysBmpAccessory, kSysBmpWindow, kSysBmpWork};

// The hero's walking picture of two frames, 40 draws each.
int g_nHeroAnim = 0;

DDSURFACEDATA& Picture(int row) { return g_SysBmp[row]; }

// A mode outside the project's play-mode table has no rankings.
bool RankingsOn(int mode) {
    return mode >= 0 && mode < g_SystemData.m_vPlayMode.Size() &&
           g_SystemData.m_vPlayMode[static_cast<size_t>(mode)].m_nEnabled != 0;
}

// A cell index or tile number outside the map's tables does not block.
bool TileBlocks(const cWorldMap& map, int x, int y) {
    const int index = WorldCellIndex(map, x, y);
    if (index < 0 || index >= map.m_vCell.Size()) return false;
    const int tile = map.m_vCell[static_cast<size_t>(index)];
    return tile >= 0 && tile < map.m_vTile.Size() && map.m_vTile[static_cast<size_t>(tile)].m_nImpassable != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Link conditions and cells

bool CompareLinkValue(int op, int32_t v, int32_t d) { return CompareByOp(v, d, op); }

namespace {

// A link's conditions against `play`, with `bestTotal` as its total score.
bool LinkHolds(const cWorldLink& link, const cPlayData& play, int32_t bestTotal) {
    // Flag 0 or below asks for nothing; a flag beyond the progress table fails the link.
    if (link.m_nRequiredFlag > 0 &&
        (link.m_nRequiredFlag >= play.m_vProgress.Size() || !play.m_vProgress[static_cast<size_t>(link.m_nRequiredFlag)]))
        return false;
    // Variable 0 means no comparison; a variable number outside the table fails the link.
    if (link.m_nVariable != 0) {
        const int n = link.m_nVariable;
        if (n < 0 || n >= play.m_vVar.Size()) return false;
        if (!CompareLinkValue(link.m_nOperator, play.m_vVar[static_cast<size_t>(n)], link.m_nCompareValue))
            return false;
    }
    // A threshold of 0 passes any total that is not negative.
    return bestTotal >= link.m_nScoreThreshold;
}

// Links are tried in the point's order, so an earlier link that holds hides the later ones.
const cWorldLink* ActiveLink(const cWorldPoint& point, const cPlayData& play, int32_t bestTotal) {
    for (const cWorldLink& link : point.m_vLink)
        if (LinkHolds(link, play, bestTotal)) return &link;
    return nullptr;
}

int LinkCleared(const cWorldLink& link, const cPlayData& play) {
    const cVector<int32_t>& progress = play.m_vProgress;
    // A link is cleared when the progress entry at its stage number is set; a stage number outside
    // the table is never cleared.
    return link.m_nStageNo >= 0 && link.m_nStageNo < progress.Size() &&
                   progress[static_cast<size_t>(link.m_nStageNo)] != 0
               ? 1
               : 0;
}

int LinkPassable(const cWorldLink& link, const cPlayData& play) {
    // m_nPass lets the hero over a stage he has not cleared.
    return link.m_nPass ? 1 : LinkCleared(link, play);
}

}  // namespace

bool LinkConditionHolds(const cWorldLink& link) {
    return LinkHolds(link, g_PlayData, g_PlayData.m_nBestTotal);
}

void ClampToMap(const cWorldMap& map, int& x, int& y) {
    // An empty map clamps both to 0.
    x = std::clamp(x, 0, std::max(0, map.m_nWidth - 1));
    y = std::clamp(y, 0, std::max(0, map.m_nHeight - 1));
}

// Rows are 2^m_nShift cells apart, not the map width: x 3, y 2 with a shift of 6 give 3 + 128 =
// 131.
int WorldCellIndex(const cWorldMap& map, int x, int y) {
    x = std::clamp(x, 0, std::max(0, map.m_nWidth - 1));
    // A negative row counts as row 0.
    if (y < 0) return x;
    y = std::min(y, std::max(0, map.m_nHeight - 1));
    return x + (y << map.m_nShift);
}

int CursorCellIndex(const cWorldMap& map, const CURSORDATA& cursor) {
    return WorldCellIndex(map, cursor.column, cursor.row);
}

WorldMapReach::WorldMapReach(const cWorldMap& map, const cPlayData& play) : m_Map(map) {
    const int width = std::max(0, map.m_nWidth);
    const int height = std::max(0, map.m_nHeight);
    // Unlike the cell table, this grid is width cells a row.
    m_vState.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kUnseen);
    m_vLink.assign(m_vState.size(), nullptr);
    m_nStartX = map.m_nStartX;
    m_nStartY = map.m_nStartY;
    ClampToMap(map, m_nStartX, m_nStartY);
    // An empty map reaches nothing.
    if (m_vState.empty()) return;
    // The links as the map shows them to this record: the first point of a
    // cell counts, with the total the map reckons on entry.
    const int32_t best = play.TotalScoreOnMap();
    // A cell with several points takes the first in the map's order.
    std::vector<uint8_t> pointSeen(m_vState.size(), 0);
    for (const cWorldPoint& point : map.m_vPoint) {
        if (!OnMap(point.m_nX, point.m_nY)) continue;
        const size_t i = Index(point.m_nX, point.m_nY);
        if (pointSeen[i]) continue;
        pointSeen[i] = 1;
        const cWorldLink* link = ActiveLink(point, play, best);
        m_vLink[i] = link;
        // A stage the hero may not pass is stood on only to be entered.
        if (link && link->m_nKind == kLinkStage && !LinkPassable(*link, play)) m_vState[i] = kStop;
    }
    // A walk from the start: the hero is put there whatever it holds.
    std::vector<size_t> queue;
    // A cell is walked once; a wall link blocks, and a cell without a link blocks when its tile is
    // impassable.
    auto reach = [&](int x, int y, bool start) {
        const size_t i = Index(x, y);
        if (m_vState[i] == kReached || m_vState[i] == kReachedStop) return;
        const cWorldLink* link = m_vLink[i];
        const bool blocked = link ? link->m_nKind == kLinkWall : TileBlocks(map, x, y);
        if (blocked && !start) return;
        // A stop cell becomes reached-stop and is not queued, so the walk never goes past a stage
        // the hero may not pass.
        m_vState[i] = m_vState[i] == kStop ? kReachedStop : kReached;
        if (m_vState[i] == kReached) queue.push_back(i);
    };
    reach(m_nStartX, m_nStartY, true);
    // An index walk, not iterators, as the queue grows while it is read.
    for (size_t next = 0; next < queue.size(); ++next) {
        // With width 30, entry 95 is x 5, y 3.
        const int x = static_cast<int>(queue[next] % static_cast<size_t>(width));
        const int y = static_cast<int>(queue[next] / static_cast<size_t>(width));
        if (x > 0) reach(x - 1, y, false);
        if (x + 1 < width) reach(x + 1, y, false);
        if (y > 0) reach(x, y - 1, false);
        if (y + 1 < height) reach(x, y + 1, false);
    }
}

bool WorldMapReach::OnMap(int x, int y) const {
    return x >= 0 && y >= 0 && x < m_Map.m_nWidth && y < m_Map.m_nHeight;
}

size_t WorldMapReach::Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(m_Map.m_nWidth) + static_cast<size_t>(x);
}

// Stop cells count as reached, though the hero can only enter them.
bool WorldMapReach::Reaches(int x, int y) const {
    if (!OnMap(x, y)) return false;
    const uint8_t state = m_vState[Index(x, y)];
    return state == kReached || state == kReachedStop;
}

bool WorldMapReach::StandsFree(int x, int y) const { return OnMap(x, y) && m_vState[Index(x, y)] == kReached; }

// The first point in the map's order on a freely reached cell whose active link is stage stageNo;
// numbers of 0 or below find nothing.
bool WorldMapReach::FindStageCell(int stageNo, int& x, int& y) const {
    if (stageNo <= 0) return false;
    for (const cWorldPoint& point : m_Map.m_vPoint) {
        if (!StandsFree(point.m_nX, point.m_nY)) continue;
        const cWorldLink* link = m_vLink[Index(point.m_nX, point.m_nY)];
        if (!link || link->m_nKind != kLinkStage || link->m_nStageNo != stageNo) continue;
        x = point.m_nX;
        y = point.m_nY;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The scene

cWorldMapScene::cWorldMapScene() {
    // The table's order is the state numbering: fade in 0, move 1, confirm enter 2, leave 3.
    m_apState = {
        [this] { FadeIn(); },
        [this] { Move(); },
        [this] { ConfirmEnter(); },
        [this] { Leave(); },
    };
    m_nState = -1;
}

cWorldMapScene::~cWorldMapScene() {
    for (int row : kMapPictures) DDReleaseSurface(&Picture(row));
    ReleaseMenuSurfaces();
}

const cWorldLink* cWorldMapScene::FindLink(const cWorldPoint* point) {
    return point ? ActiveLink(*point, g_PlayData, g_PlayData.m_nBestTotal) : nullptr;
}

int cWorldMapScene::IsLinkCleared(const cWorldLink* link) { return link ? LinkCleared(*link, g_PlayData) : 0; }

int cWorldMapScene::IsLinkPassable(const cWorldLink* link) { return link ? LinkPassable(*link, g_PlayData) : 0; }

// The point under the cursor's cell and its active link, with the record's best total.
void cWorldMapScene::FindCurrent() {
    const CURSORDATA& c = g_CursorStack.Current();
    m_pPoint = g_WorldMap.FindPointXY(c.column, c.row);
    m_pLink = FindLink(m_pPoint);
}

void cWorldMapScene::Enter() {
    g_SceneMgr.RequestSceneBgm(kMusicSlot);
    DDSURFACEDEF& back = g_SysBmpDef[kSysBmpWorldBack];
    // The background's file is set before the surfaces are made; snprintf cuts a name too long for
    // szFile.
    std::snprintf(back.szFile, sizeof back.szFile, "%s", g_WorldMap.m_strBgPicture.c_str());
    if (!DDCreateGameSurfaces(g_SysBmp, kMapPictures, static_cast<int>(std::size(kMapPictures))))
        PostFatalClose();
    g_CursorStack.Reset();
    cPlayData& play = g_PlayData;
    // The total is reckoned before FindCurrent tests the links' score thresholds.
    play.CalcTotalScore();
    // A record from elsewhere may stand the hero off this map.
    ClampToMap(g_WorldMap, play.m_nMapX, play.m_nMapY);
    CURSORDATA& c = g_CursorStack.Current();
    // Column and row are the hero's map cell; x and y are his fixed place on the screen.
    c.column = play.m_nMapX;
    c.row = play.m_nMapY;
    c.x = g_WorldMapLayout.heroX;
    c.y = g_WorldMapLayout.heroY;
    SetCamera(c);
    m_nDir = play.m_nMapDir;
    FindCurrent();
    // A blocked first step goes back to this cell.
    m_SavedCursor = c;
    // Made before SelectLink, which redraws the ranking into it.
    CreateRankingSurface();
    if (m_pLink && m_pLink->m_nKind == kLinkStage) {
        // The cell is remembered so Move does not select the same stage again.
        SelectLink();
        m_LinkCursor = c;
    }
    // Back from play: the slot last saved to takes the progress at once.
    if (play.m_bAutoSave && g_SceneMgr.m_nPrevScene == kSceneStage) {
        // A slot number outside the save slots is not saved to.
        if (play.m_nSlot >= 0 && play.m_nSlot < kSaveSlots) play.SaveToSlot(play.m_nSlot);
    }
    RenderMap(&Picture(kSysBmpWork));
    m_nSubState = 0;
}

void cWorldMapScene::SetCamera(const CURSORDATA& cursor) {
    // The camera puts the hero's cell at his fixed screen cell: heroX 288 and column 4 give a
    // camera of 4 - 9 = -5, left of the map.
    m_nCameraX = cursor.column - (g_WorldMapLayout.heroX / kCell);
    m_nCameraY = cursor.row - (g_WorldMapLayout.heroY / kCell);
}

void cWorldMapScene::SelectLink() {
    if (!m_pLink) return;
    cPlayData& play = g_PlayData;
    const cWorldLink& link = *m_pLink;
    play.SetCurrentStage(link.m_strStageFile.c_str(), link.m_nKeyed, link.m_nKeyA, link.m_nKeyB);
    // The best score is looked up by the stage key that SetCurrentStage gives.
    m_nBestScore = play.GetStageScore(play.m_strStageKey);
    if (g_SceneMgr.m_bRanking) {
        const int mode = g_SceneMgr.m_nPlayMode;
        LoadRanking(g_RankingDb, mode, play.m_strStage, play.m_bLinkVar, play.m_nLinkVarNo, play.m_nLinkVarValue);
        // Step 0 puts the ranking type back for this mode before the table is redrawn.
        play.StepRankingType(mode, 0);
        RedrawRanking();
    }
}

// Needs m_pLink set and its stage already loaded, as the stage's path is taken from g_Stage.
void cWorldMapScene::StartLinkStage() {
    cPlayData& play = g_PlayData;
    const cWorldLink& link = *m_pLink;
    play.m_pLink = m_pLink;
    play.SetCurrentStage(g_Stage.m_strPath.c_str(), link.m_nKeyed, link.m_nKeyA, link.m_nKeyB);
    play.m_nSeriesNo = 1;
    play.m_nStageNo = link.m_nStageNo;
    const bool infinite = g_SystemData.m_vInfiniteLives.At(kModeStory) != 0;
    if (IsSwitchOn(kSysStageLivesRule))
        play.m_nStartLives = infinite ? kInfiniteLives : SaturateInt(int64_t{play.m_nLives} + 1);
    else
        play.m_nStartLives = infinite ? kInfiniteLives : g_SystemData.m_vLives.At(kModeStory);
}

void cWorldMapScene::MoveCursor(cCursorStack& stack, const cInputState& input) {
    cPlayData& play = g_PlayData;
    CURSORDATA& c = stack.Current();
    const int dir = input.m_sDir;
    // Before any step the cell is kept as the retreat cell and as the place a blocked step returns
    // to.
    if (dir & (kDirLeft | kDirRight | kDirUp | kDirDown)) {
        play.m_nRetreatX = c.column;
        play.m_nRetreatY = c.row;
        m_SavedCursor = c;
    }
    const int right = std::max(0, g_WorldMap.m_nWidth - 1);
    const int bottom = std::max(0, g_WorldMap.m_nHeight - 1);
    // One step a frame, in the order left, right, up, down; the map's edges hold the hero.
    if (dir & kDirLeft) {
        m_nDir = 2;
        c.column = std::max(0, c.column - 1);
    } else if (dir & kDirRight) {
        m_nDir = 3;
        c.column = std::min(right, c.column + 1);
    } else if (dir & kDirUp) {
        m_nDir = 1;
        c.row = std::max(0, c.row - 1);
    } else if (dir & kDirDown) {
        m_nDir = 0;
        c.row = std::min(bottom, c.row + 1);
    }
    FindCurrent();
    // The target cell's link decides first: a wall link blocks, and without a link the tile does.
    const bool blocked = m_pLink ? m_pLink->m_nKind == kLinkWall : TileBlocks(g_WorldMap, c.column, c.row);
    if (blocked) {
        c = m_SavedCursor;
    } else {
        SetCamera(c);
        play.m_nMapDir = m_nDir;
        // The map is rendered again only when the camera differs from the one last rendered.
        if (m_nCameraX != m_nRenderedX || m_nCameraY != m_nRenderedY) RenderMap(&Picture(kSysBmpWork));
    }
    // Set again because a blocked step copies the whole saved cursor back.
    c.x = g_WorldMapLayout.heroX;
    c.y = g_WorldMapLayout.heroY;
}

void cWorldMapScene::FadeIn() {
    if (g_nBpp == 8 && !g_MenuSurfaces.empty()) DrawRanking(&g_MenuSurfaces.front());
    // The stage's name and ranking stay hidden while the hero is backing out of a stage.
    Draw(g_PlayData.m_bRetreat == 0);
    // Until the fade is done nothing else happens.
    if (!DDFadeIn(g_Palette, 0, 255, 0, 0, 0, g_SceneMgr.m_nFadeSpeed, g_BasePalette, 0)) return;
    m_nState = kStateMove;
    if (!m_pLink || m_pLink->m_nKind != kLinkStage) return;
    cPlayData& play = g_PlayData;
    if (play.m_bRetreat) {
        // Backing out of a stage not cleared returns the hero to the cell he came from; a cleared
        // one keeps him on it.
        play.m_bRetreat = 0;
        if (!IsLinkCleared(m_pLink)) {
            CURSORDATA& c = g_CursorStack.Current();
            c.column = play.m_nRetreatX;
            c.row = play.m_nRetreatY;
            ClampToMap(g_WorldMap, c.column, c.row);
            RenderMap(&Picture(kSysBmpWork));
        }
        return;
    }
    // Coming from the map menu, or standing on a cleared or passable stage, the map simply goes
    // on.
    if (g_SceneMgr.m_nPrevScene == kSceneMapMenu || IsLinkCleared(m_pLink) || IsLinkPassable(m_pLink)) return;
    // A link the hero may not pass starts its stage at once. One that
    // cannot be loaded says so once and asks to close; should the person
    // stay, the map goes on and the question asks about it again.
    if (!OpenStageFile(m_pLink->m_strStageFile.c_str(), 1, &g_StageSettings, &g_HeroDef)) {
        // m_bStartFailed keeps the message and the close request to once per scene.
        if (!m_bStartFailed) {
            m_bStartFailed = 1;
            ErrorPrintf("ステージファイル %s が読み込めません！", m_pLink->m_strStageFile.c_str());
            PostMainWindowClose();
        }
        return;
    }
    StartLinkStage();
    const CURSORDATA& c = g_CursorStack.Current();
    // The stage's cell becomes the retreat cell for backing out of it.
    play.m_nRetreatX = c.column;
    play.m_nRetreatY = c.row;
    g_SceneMgr.m_nNextScene = kSceneStage;
    m_nSubState = 0;
    m_nState = kStateLeave;
}

void cWorldMapScene::RankingButtons(const cInputState& input) {
    const int pressed = m_RankPress.Update(input.m_sButton, kButtonRankView | kButtonRankType);
    cPlayData& play = g_PlayData;
    // The view button is handled first; with the story rankings off a shown table is turned off
    // and redrawn.
    if (pressed & kButtonRankView) {
        if (RankingsOn(kModeStory)) {
            PlaySystemSe(kSeRanking);
            play.m_bRankView = !play.m_bRankView;
            RedrawRanking();
        } else if (play.m_bRankView) {
            play.m_bRankView = 0;
            RedrawRanking();
        }
    } else if ((pressed & kButtonRankType) && RankingsOn(kModeStory)) {
        // Stepping the type needs at least two ranking types; the table is redrawn either way.
        if (g_SystemData.CountModeFlags(kModeStory) >= 2) {
            PlaySystemSe(kSeRanking);
            play.StepRankingType(kModeStory, 1);
        }
        RedrawRanking();
    }
}

void cWorldMapScene::Move() {
    cInputState& input = g_InputStates.At(0);
    MoveCursor(g_CursorStack, input);
    PlayCursorSound(input, 3, kSeCursor);
    // Found again because a blocked step puts the cursor back after MoveCursor's own lookup.
    FindCurrent();
    cPlayData& play = g_PlayData;
    CURSORDATA& c = g_CursorStack.Current();
    if (m_pLink && m_pLink->m_nKind == kLinkStage) {
        // A stage is selected again only when the hero is on a different cell from the last
        // selected.
        if (c.column != m_LinkCursor.column || c.row != m_LinkCursor.row) {
            SelectLink();
            m_LinkCursor = c;
        }
        const bool decide = (input.m_sButton & kButtonDecide) != 0;
        // A stage the hero may not pass asks at once; otherwise decide asks only for one not
        // cleared or marked for replay, so decide on a cleared stage without the mark does
        // nothing.
        if (!IsLinkPassable(m_pLink) || (decide && (!IsLinkCleared(m_pLink) || m_pLink->m_nReplay))) {
            // The cell is kept in the record before the question.
            play.m_nMapX = c.column;
            play.m_nMapY = c.row;
            // A cursor level of its own for the Yes/No list; ConfirmEnter pops it.
            g_CursorStack.Push(0);
            m_nSubState = 0;
            m_nState = kStateConfirmEnter;
            return;
        }
        RankingButtons(input);
    } else {
        // Off a stage the buttons are still fed to the press tracker, its result unused.
        m_RankPress.Update(input.m_sButton, kButtonRankView | kButtonRankType);
    }
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeMenu);
        // The map menu returns to this cell.
        play.m_nMapX = c.column;
        play.m_nMapY = c.row;
        m_nSubState = 0;
        g_SceneMgr.m_nNextScene = kSceneMapMenu;
        m_nState = kStateLeave;
        return;
    }
    Draw(true);
}

void cWorldMapScene::ConfirmEnter() {
    cInputState& input = g_InputStates.At(0);
    // The question's first frame loads the stage once and puts the cursor on row 1, which never
    // starts the stage.
    if (m_nSubState == 0) {
        PlaySystemSe(kSeDecide);
        m_bStageLoaded = OpenStageFile(m_pLink->m_strStageFile.c_str(), 1, &g_StageSettings, &g_HeroDef);
        if (!m_bStageLoaded) ErrorPrintf("ステージファイル %s が読み込めません！", m_pLink->m_strStageFile.c_str());
        g_CursorStack.Current().row = 1;
        m_nSubState = 1;
    }
    if (m_nSubState > 1) return;
    const int x = CenterTextX(304, 10, 2, 1);
    g_CursorStack.MoveGrid(input, x, g_WorldMapLayout.confirmY, 16, 16, 1, 2);
    PlayCursorSound(input, 2, kSeCursor);
    bool leave = false;
    if (input.m_sButton & kButtonDecide) {
        PlaySystemSe(kSeDecide);
        // Row 0 starts the stage only when it loaded; after a failed load it acts as No.
        if (g_CursorStack.Current().row == 0 && m_bStageLoaded) {
            g_PlayData.m_nMapDir = m_nDir;
            StartLinkStage();
            m_nSubState = 0;
            m_nState = kStateLeave;
            g_SceneMgr.m_nNextScene = kSceneStage;
            return;
        }
        leave = true;
    } else if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        leave = true;
    }
    if (!leave) {
        RankingButtons(input);
        Draw(true);
        DrawTextList(x, g_WorldMapLayout.confirmY, 10, 2, 1);
        const CURSORDATA& c = g_CursorStack.Current();
        DDBlt(&g_BackBufferSD, c.x, c.y, 16, 16, &Picture(kSysBmpAccessory), 64, 0, DDBLT_KEYED);
        return;
    }
    g_CursorStack.Pop(1);
    // No to a link the hero may not pass: back to the cell he came from.
    if (!IsLinkPassable(m_pLink)) g_CursorStack.Current() = m_SavedCursor;
    m_nSubState = 0;
    m_nState = kStateMove;
    Draw(true);
}

void cWorldMapScene::Leave() {
    // The map is drawn under every step of the fade out.
    Draw(true);
    LeaveStep(kSceneWorldMap);
}

// ---------------------------------------------------------------------------
// Drawing

void cWorldMapScene::Draw(bool withLink) {
    DDSURFACEDATA& map = Picture(kSysBmpWork);
    // A lost work surface comes back blank, so the map is rendered again and the flag cleared.
    if (map.bLost) {
        RenderMap(&map);
        map.bLost = 0;
    }
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &map, 0, 0, DDBLT_OPAQUE);
    DrawHero();
    const cPlayData& play = g_PlayData;
    if (IsSwitchOn(kSysLivesBox)) {
        // The box fits the digits: 12 lives give n = 2, x = 573 and a width of 48; infinite lives
        // show one symbol.
        const bool infinite = play.m_nLives == kInfiniteLives;
        const int n = infinite ? 1 : CountDigits(play.m_nLives);
        const int x = 605 - 16 * n;
        Font16.DrawWindow(&g_BackBufferSD, x, 17, 16 * (n + 1), 20);
        DDBlt(&g_BackBufferSD, x, 19, 16, 16, &Picture(kSysBmpAccessory), 0, 48, DDBLT_KEYED);
        if (infinite)
            Font16.Printf(&g_BackBufferSD, x + 16, 19, "∞");
        else
            Font16.Printf(&g_BackBufferSD, x + 16, 19, "%d", play.m_nLives);
    }
    // The stage's ranking, name and best score show only on a stage cell, and not while link
    // information is hidden.
    if (!withLink || !m_pLink || m_pLink->m_nKind != kLinkStage) return;
    if (RankingsOn(kModeStory) && play.m_bRankView && !g_MenuSurfaces.empty()) {
        DDSURFACEDATA& window = g_MenuSurfaces.front();
        if (window.bLost) {
            DrawRanking(&window);
            window.bLost = 0;
        }
        DDBlt(&g_BackBufferSD, g_WorldMapLayout.rankX, g_WorldMapLayout.rankY, window.nWidth, window.nHeight, &window,
              0, 0, DDBLT_OPAQUE);
    }
    const bool best = IsSwitchOn(kSysMapBestScore) && m_nBestScore > 0;
    // With a best-score line the name moves up 20 so both lines stay near the centre.
    const int y = best ? 184 : 204;
    const std::string& name = m_pLink->m_strDisplayName;
    if (!name.empty()) {
        const int n = CountChars(name.c_str());
        // Centred on x 304, 8 pixels per character.
        Font16.WindowPrintf(&g_BackBufferSD, 304 - 8 * n, y, 16 * n, 16, "%s", name.c_str());
    }
    if (best) {
        const std::string& label = g_SystemData.m_vText.At(2);
        const int n = CountChars(label.c_str()) + CountDigits(m_nBestScore);
        Font16.WindowPrintf(&g_BackBufferSD, 304 - 8 * n, y + 20, 16 * n, 16, "%s%d", label.c_str(), m_nBestScore);
    }
}

void cWorldMapScene::DrawHero() {
    // Picture spots by direction, as MoveCursor numbers them: 0 down, 1 up, 2 left, 3 right.
    static constexpr int kSource[4][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};
    // A direction outside 0..3 draws as down.
    const int dir = m_nDir >= 0 && m_nDir < 4 ? m_nDir : 0;
    ++g_nHeroAnim;
    // Counts 1 to 40 show the first frame, 41 to 80 the second, 32 pixels to the right; at 80 the
    // count starts over.
    const int step = g_nHeroAnim >= 41 ? kCell : 0;
    if (g_nHeroAnim >= 80) g_nHeroAnim = 0;
    DDBlt(&g_BackBufferSD, g_WorldMapLayout.heroX, g_WorldMapLayout.heroY, kCell, kCell, &Picture(kSysBmpAccessory),
          kSource[dir][0] + step, kSource[dir][1], DDBLT_KEYED);
}

// The camera rendered is kept so MoveCursor renders again only when it changes.
void cWorldMapScene::RenderMap(DDSURFACEDATA* surface) {
    DrawBackground(surface);
    DrawTiles(surface);
    DrawPoints(surface);
    m_nRenderedX = m_nCameraX;
    m_nRenderedY = m_nCameraY;
}

void cWorldMapScene::DrawBackground(DDSURFACEDATA* surface) {
    // The fill colour shows wherever the picture and tiles do not reach.
    DDFillRect(surface, 0, 0, 640, 480, static_cast<uint32_t>(g_WorldMap.m_nBgColor));
    if (!g_WorldMap.m_nShowBg) return;
    // A camera left of or above the map shifts the picture right or down.
    const int dx = m_nCameraX < 0 ? -kCell * m_nCameraX : 0;
    // A camera column of -3 draws the picture from x 96; a column of 5 draws from picture x 160.
    const int dy = m_nCameraY < 0 ? -kCell * m_nCameraY : 0;
    const int sx = m_nCameraX >= 0 ? kCell * m_nCameraX : 0;
    const int sy = m_nCameraY >= 0 ? kCell * m_nCameraY : 0;
    DDBlt(surface, dx, dy, 640, 480, &Picture(kSysBmpWorldBack), sx, sy, DDBLT_OPAQUE);
}

void cWorldMapScene::DrawTiles(DDSURFACEDATA* surface) {
    const cWorldMap& map = g_WorldMap;
    DDBeginLayer(0);
    for (int row = 0; row < kScreenRows; ++row) {
        const int y = m_nCameraY + row;
        // Cells of the screen outside the map are left as background.
        if (y < 0 || y >= map.m_nHeight) continue;
        for (int column = 0; column < kScreenColumns; ++column) {
            const int x = m_nCameraX + column;
            if (x < 0 || x >= map.m_nWidth) continue;
            const int index = WorldCellIndex(map, x, y);
            if (index < 0 || index >= map.m_vCell.Size()) continue;
            const int tile = map.m_vCell[static_cast<size_t>(index)];
            // A cell whose tile number is outside the tile table, or whose chip is negative, draws
            // nothing.
            if (tile < 0 || tile >= map.m_vTile.Size()) continue;
            const int chip = map.m_vTile[static_cast<size_t>(tile)].m_nChip;
            if (chip < 0) continue;
            // Chips stand 5 to a row in the chip picture: chip 7 comes from x 64, y 32.
            DDBlt(surface, kCell * column, kCell * row, kCell, kCell, &Picture(kSysBmpWorldMapChip), kCell * (chip % 5),
                  kCell * (chip / 5), DDBLT_KEYED);
        }
    }
    DDEndLayer();
}

void cWorldMapScene::DrawPoints(DDSURFACEDATA* surface) {
    DDBeginLayer(0);
    for (const cWorldPoint& point : g_WorldMap.m_vPoint) {
        const int column = point.m_nX - m_nCameraX;
        const int row = point.m_nY - m_nCameraY;
        // Points outside the screen's 20x15 cells are skipped.
        if (column < 0 || column >= kScreenColumns || row < 0 || row >= kScreenRows) continue;
        const cWorldLink* link = FindLink(&point);
        // A point with no active link draws nothing; each point of a shared cell draws in turn.
        if (!link) continue;
        DDBlt(surface, kCell * column, kCell * row, kCell, kCell, &Picture(kSysBmpWorldEvent),
              IsLinkCleared(link) ? kCell : 0, kCell * link->m_nIcon, DDBLT_KEYED);
    }
    DDEndLayer();
}

void cWorldMapScene::CreateRankingSurface() {
    // A window of 272 by 352 for the ranking table; without it the main window is asked to close.
    DDSURFACEDATA* surface = MakeMenuSurface(272, 352);
    if (!surface) {
        PostMainWindowClose();
        return;
    }
    DrawRanking(surface);
}

void cWorldMapScene::DrawRanking(DDSURFACEDATA* surface) {
    g_RankingDb.DrawTable(surface, 0, 0, g_PlayData.m_nRankType, -1);
}

void cWorldMapScene::RedrawRanking() {
    if (!g_MenuSurfaces.empty()) DrawRanking(&g_MenuSurfaces.front());
}

void RegisterWorldMapScene() {
    RegisterSceneMaker(kSceneWorldMap, []() -> std::unique_ptr<cScene> { return std::make_unique<cWorldMapScene>(); });
}
