// The world map: the hub of story play. The hero stands in the middle of
// the screen on the map's 32-dot cells and walks one cell a press; points
// carry links to stages, of which the first whose conditions hold is the
// active one. Standing on a stage link shows its name and best score;
// deciding (or stepping on a link the hero may not pass) asks whether to
// enter and starts its stage. Cancel opens the world-map menu. Back from
// play the last slot is saved when auto-save is on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/menu.h"
#include "frontend/scene_mgr.h"

class cInputState;
class cPlayData;
class cWorldLink;
class cWorldMap;
class cWorldPoint;

// Where the hero stands on the map and where the screen's top-left cell is.
struct WorldMapLayout {
    int heroX = 288, heroY = 224;  // the hero's cell on the screen
    int confirmY = 260;            // the enter question
    int rankX = 367, rankY = 64;   // the ranking window
};
extern const WorldMapLayout g_WorldMapLayout;

// A link's conditions against the play record: its progress flag, its
// variable test and its score threshold.
bool LinkConditionHolds(const cWorldLink& link);
// Operator `op` (0 =, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 |v| divisible by d, 7 not
// divisible) of variable value v and operand d; an unknown operator fails.
bool CompareLinkValue(int op, int32_t v, int32_t d);
// The cell index of the map's grid, the cell brought onto the map.
int WorldCellIndex(const cWorldMap& map, int x, int y);
int CursorCellIndex(const cWorldMap& map, const CURSORDATA& cursor);
// A cell brought inside the map.
void ClampToMap(const cWorldMap& map, int& x, int& y);

// Where the hero can walk from the map's start with the roads a play record
// has open: the links as they stand for that record, walls and blocking
// tiles kept out, and a stage he may not pass yet reached but not walked
// past. The map must outlive it.
class WorldMapReach {
public:
    WorldMapReach(const cWorldMap& map, const cPlayData& play);
    // The start cell, brought inside the map.
    int m_nStartX = 0;
    int m_nStartY = 0;
    // The hero can get to the cell.
    bool Reaches(int x, int y) const;
    // He can get there and walk on from it.
    bool StandsFree(int x, int y) const;
    // The cell of the first point whose link, as the record has it, is the
    // stage that sets progress flag `stageNo` (above 0), where he can get to
    // and walk on from; false when there is none.
    bool FindStageCell(int stageNo, int& x, int& y) const;

private:
    enum : uint8_t { kUnseen, kStop, kReached, kReachedStop };
    bool OnMap(int x, int y) const;
    size_t Index(int x, int y) const;
    const cWorldMap& m_Map;
    std::vector<uint8_t> m_vState;         // per cell, x + y * width
    std::vector<const cWorldLink*> m_vLink;  // the active link of the cell's first point
};

class cWorldMapScene : public cScene {
public:
    enum : int { kStateFadeIn = 0, kStateMove, kStateConfirmEnter, kStateLeave };

    cWorldMapScene();
    ~cWorldMapScene() override;

    void Enter() override;
    void FadeIn() override;
    void Leave() override;
    void Move();
    void ConfirmEnter();

    // The first link of the point whose conditions hold, or null.
    static const cWorldLink* FindLink(const cWorldPoint* point);
    // Its stage has been cleared; it may be walked over.
    static int IsLinkCleared(const cWorldLink* link);
    static int IsLinkPassable(const cWorldLink* link);

    // One step of the hero by the input: walls and blocking tiles keep him
    // where he was, though he turns to face them.
    void MoveCursor(cCursorStack& stack, const cInputState& input);
    // The screen's top-left cell that puts the hero's cell in the middle.
    void SetCamera(const CURSORDATA& cursor);
    // The link stood on becomes the current stage: its best score and rankings.
    void SelectLink();
    // The play record for the stage of the current link, just loaded.
    void StartLinkStage();

    void Draw(bool withLink);
    void RenderMap(DDSURFACEDATA* surface);
    void DrawBackground(DDSURFACEDATA* surface);
    void DrawTiles(DDSURFACEDATA* surface);
    void DrawPoints(DDSURFACEDATA* surface);
    void DrawHero();
    void CreateRankingSurface();
    void DrawRanking(DDSURFACEDATA* surface);

    int m_nCameraX = 0;  // the screen's top-left cell
    int m_nCameraY = 0;
    const cWorldPoint* m_pPoint = nullptr;
    const cWorldLink* m_pLink = nullptr;
    int m_nDir = 0;            // 0 down, 1 up, 2 left, 3 right
    CURSORDATA m_SavedCursor;  // the cell before the last step
    CURSORDATA m_LinkCursor;   // the cell whose link was selected last
    int m_nBestScore = 0;      // of the selected stage
    int m_bStartFailed = 0;    // an automatic start failed and has said so
    int m_bStageLoaded = 0;    // the question's stage file loaded
    int m_nRenderedX = -1;     // the camera the map surface was drawn for
    int m_nRenderedY = -1;

private:
    // The current point and link of the cursor's cell.
    void FindCurrent();
    // The ranking buttons while the hero stands on a stage link.
    void RankingButtons(const cInputState& input);
    // The redrawn ranking window, when it exists.
    void RedrawRanking();
    cButtonPress m_RankPress;
};

void RegisterWorldMapScene();
