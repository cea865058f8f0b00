/*
 * Runs the challenge stage select as a three-state scene (fade in, list, leave) that draws its
 * whole 640x480 list once into the front menu surface and copies that surface to the back buffer
 * each frame. Enter takes the cursor row and scroll top kept in g_SceneMgr, fits them to the
 * current list length, makes the stage under the cursor current in g_PlayData and draws the list.
 * Each frame of the list state moves the cursor and, on a direction, reselects the stage and
 * redraws. Decide loads the stage, sets the lives and stores the cursor back in g_SceneMgr before
 * leaving for stage play; cancel leaves for the title. The ranking buttons show or step the
 * ranking table drawn into the same surface.
 */
#include "frontend/stage_select_scene.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/message_box.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "frontend/play_data.h"
#include "frontend/ranking.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "project/path_table.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "project/system_data.h"

const StageSelectLayout g_StageSelectLayout;

namespace {

// System sound numbers for PlaySystemSe; kMusicSlot is the stage-select slot of RequestSceneBgm,
// and kMaxRows caps the rows shown at once.
constexpr int kSeCursor = 0;
constexpr int kSeDecide = 1;
constexpr int kSeCancel = 2;
constexpr int kSeRefused = 3;
constexpr int kSeRanking = 6;
constexpr int kMusicSlot = 2;
constexpr int kMaxRows = 10;
// System bitmap rows made in Enter and released by the destructor.
constexpr int kSelectPictures[] = {kSysBmpAccessory, kSysBmpWindow};

DDSURFACEDATA& Picture(int row) { return g_SysBmp[row]; }

// The size check keeps a project play-mode table with fewer entries than the challenge mode from
// being indexed.
bool ChallengeRankingsOn() {
    return g_SystemData.m_vPlayMode.Size() > kModeChallenge &&
           g_SystemData.m_vPlayMode[static_cast<size_t>(kModeChallenge)].m_nEnabled != 0;
}

}  // namespace

// "%02d" pads to two digits but does not cut: n = 7 gives the path prefix, "07-1." and the
// extension, while n = 123 gives "123-1.".
std::string ChallengeStageName(int n) {
    std::string name;
    StrFormat(name, "%s%02d-1.%s", g_PathTable[kPathChallengeStage], n, g_ExtTable[kExtStage]);
    return name;
}

// A negative count, from either source, becomes an empty list.
int CountListedStages() {
    const int count =
        IsSwitchOn(kSysChallengeAllOpen) ? g_SystemData.Get(kSysStageCount) : g_PlayData.m_nOpenStages;
    return std::max(0, count);
}

// With 25 stages a top of 20 shows 5 rows, a top of 0 shows 10, and a top of 30 shows 0.
int VisibleStageRows(int count, int top) { return std::clamp(count - top, 0, kMaxRows); }

cStageSelectScene::cStageSelectScene() {
    // The table's order is the state numbering: kStateFadeIn 0, kStateMain 1, kStateLeave 2.
    m_apState = {[this] { FadeIn(); }, [this] { Main(); }, [this] { Leave(); }};
    m_nState = -1;
}

cStageSelectScene::~cStageSelectScene() {
    for (int row : kSelectPictures) DDReleaseSurface(&Picture(row));
    ReleaseMenuSurfaces();
}

void cStageSelectScene::Enter() {
    g_SceneMgr.RequestSceneBgm(kMusicSlot);
    // A failed creation asks for a fatal close, but Enter still goes on to the end.
    if (!DDCreateGameSurfaces(g_SysBmp, kSelectPictures, static_cast<int>(std::size(kSelectPictures))))
        PostFatalClose();
    g_CursorStack.Reset();
    CURSORDATA& c = g_CursorStack.Current();
    c.row = g_SceneMgr.m_nSelCursor;
    m_nTop = g_SceneMgr.m_nSelTop;
    // The kept row stays inside the list, which may have become shorter.
    UpdateRange();
    // A kept row of 12 in a list now 5 long becomes 4; an empty list puts the cursor on row 0.
    c.row = std::clamp(c.row, 0, std::max(0, m_nCount - 1));
    // The top is kept at or above the cursor row, so a kept top of 20 with row 4 becomes 4.
    m_nTop = std::clamp(m_nTop, 0, c.row);
    c.x = g_StageSelectLayout.cursorX;
    // The cursor's screen row is its distance from the top: row 4 with top 2 stands at 160 + 32 *
    // 2 = 224.
    c.y = g_StageSelectLayout.firstRowY + g_StageSelectLayout.rowStep * (c.row - m_nTop);
    // Stages are numbered from 1, rows from 0.
    SelectStage(c.row + 1);
    CreateSurface();
    m_nSubState = 0;
}

void cStageSelectScene::UpdateRange() {
    m_nCount = CountListedStages();
    m_nRows = VisibleStageRows(m_nCount, m_nTop);
}

// The zeros are the key fields that a world-map link would pass; rankings load only while the play
// mode keeps them.
void cStageSelectScene::SelectStage(int n) {
    cPlayData& play = g_PlayData;
    play.SetCurrentStage(ChallengeStageName(n).c_str(), 0, 0, 0);
    if (g_SceneMgr.m_bRanking)
        LoadRanking(g_RankingDb, g_SceneMgr.m_nPlayMode, play.m_strStage, play.m_bLinkVar, play.m_nLinkVarNo,
                    play.m_nLinkVarValue);
}

void cStageSelectScene::CreateSurface() {
    // The list covers the whole screen; without a surface the main window is asked to close and
    // nothing is drawn.
    DDSURFACEDATA* surface = MakeMenuSurface(640, 480);
    if (!surface) {
        PostMainWindowClose();
        return;
    }
    DrawList(surface);
}

void cStageSelectScene::RedrawList() {
    if (!g_MenuSurfaces.empty()) DrawList(&g_MenuSurfaces.front());
}

void cStageSelectScene::DrawList(DDSURFACEDATA* surface) {
    const cPlayData& play = g_PlayData;
    Font32.DrawWindow(surface, 1, 1, 638, 478);
    const std::string& heading = g_SystemData.m_vTitleMenu.At(2).m_strText;
    // Font32 glyphs are 32 wide, so 16 per character is half the heading's width, centring it on
    // 320.
    Font32.Printf(surface, 320 - 16 * CountChars(heading.c_str()), 32, "%s", heading.c_str());
    if (IsSwitchOn(kSysChallengeBestTotal) && play.m_nBestTotal > 0) {
        const std::string& label = g_SystemData.m_vText.At(4);
        // Centred for 16-wide glyphs: a 5-character label and a total of 1234 give n = 9 and x =
        // 320 - 72 = 248.
        const int n = CountChars(label.c_str()) + CountDigits(play.m_nBestTotal);
        Font16.Printf(surface, 320 - 16 * n / 2, 88, "%s%d", label.c_str(), play.m_nBestTotal);
    }
    const bool rankView = ChallengeRankingsOn() && play.m_bRankView;
    const bool scores = IsSwitchOn(kSysChallengeBestScores);
    // The column heading of best scores only shows while the ranking table does not cover the
    // list.
    if (!rankView && scores) Font32.Printf(surface, 32, 128, "         %s", g_SystemData.m_vText.At(3).c_str());
    // Recounted here so the rows drawn match the current top and stage count.
    UpdateRange();
    const std::string& label = g_SystemData.m_vText.At(0);
    const int labelChars = CountChars(label.c_str());
    for (int i = 0; i < m_nRows; ++i) {
        const int n = m_nTop + i;
        const int y = g_StageSelectLayout.firstRowY + g_StageSelectLayout.rowStep * i;
        Font32.Printf(surface, 64, y, "%s%d", label.c_str(), n + 1);
        // A stage beyond the results vector shows no clear mark and a score of 0.
        const cIntPair* result = n < play.m_vResult.Size() ? &play.m_vResult[static_cast<size_t>(n)] : nullptr;
        if (result && result->m_nFirst)
            DDBlt(surface, 32 * (labelChars + 4), y, 32, 32, &Picture(kSysBmpAccessory), 96, 0, DDBLT_KEYED);
        if (scores) Font32.Printf(surface, 32 * labelChars + 192, y, "%d", result ? result->m_nSecond : 0);
    }
    if (rankView)
        g_RankingDb.DrawTable(surface, g_StageSelectLayout.rankX, g_StageSelectLayout.rankY, play.m_nRankType, -1);
}

void cStageSelectScene::Draw() {
    if (g_MenuSurfaces.empty()) return;
    DDSURFACEDATA& surface = g_MenuSurfaces.front();
    // A surface made again after the display lost it comes back blank.
    if (surface.bLost) {
        DrawList(&surface);
        // Cleared so the list is drawn only once after each loss.
        surface.bLost = 0;
    }
    // The opaque copy covers the whole back buffer, so nothing of the last frame remains.
    DDBlt(&g_BackBufferSD, 0, 0, 640, 480, &surface, 0, 0, DDBLT_OPAQUE);
    AnimatePalette();
}

void cStageSelectScene::FadeIn() {
    // The palette of an 8-bit display fades whatever the surfaces hold.
    if (g_nBpp == 8) RedrawList();
    Draw();
    FadeInStep();
}

void cStageSelectScene::Main() {
    cInputState& input = g_InputStates.At(0);
    cPlayData& play = g_PlayData;
    const StageSelectLayout& l = g_StageSelectLayout;
    // The count is taken again before the move so scrolling works on the list as it stands now.
    UpdateRange();
    g_CursorStack.MoveList(input, 1, m_nTop, l.firstRowY, l.rowStep, l.cursorX, m_nRows, m_nCount, 1);
    PlayCursorSound(input, 3, kSeCursor);
    const int row = g_CursorStack.Current().row;
    // Any direction reselects and redraws, even when the cursor did not move at an end of the
    // list.
    if (input.m_sDir & (kDirLeft | kDirRight | kDirUp | kDirDown)) {
        SelectStage(row + 1);
        RedrawList();
    }
    // An empty list has no stage to start.
    if ((input.m_sButton & kButtonDecide) && m_nCount > 0) {
        const std::string name = ChallengeStageName(row + 1);
        // A stage that cannot be loaded is refused and named; the scene stays in the list, and
        // this frame draws nothing.
        if (!OpenStageFile(name.c_str(), 1, &g_StageSettings, &g_HeroDef)) {
            PlaySystemSe(kSeRefused);
            ErrorPrintf("ステージファイル %s が読み込めません！", name.c_str());
            return;
        }
        PlaySystemSe(kSeDecide);
        // The current stage is the path of the loaded stage, not the built name.
        play.SetCurrentStage(g_Stage.m_strPath.c_str(), 0, 0, 0);
        play.m_nSeriesNo = 1;
        play.m_nStageNo = row + 1;
        if (g_SystemData.m_vInfiniteLives.At(kModeChallenge) != 0) {
            play.m_nStartLives = play.m_nLives = kInfiniteLives;
        } else {
            play.m_nStartLives = g_SystemData.m_vLives.At(kModeChallenge);
            // One of the start lives is taken at once: 3 start lives leave 2.
            play.m_nLives = play.m_nStartLives - 1;
        }
        play.m_bSeries = 1;
        // Kept in the manager so that Enter puts the list back here on return.
        g_SceneMgr.m_nSelCursor = row;
        g_SceneMgr.m_nSelTop = m_nTop;
        g_SceneMgr.m_nNextScene = kSceneStage;
        g_SceneMgr.m_nPrevScene = kSceneStageSelect;
        m_nState = kStateLeave;
        // The leave state begins next frame; this frame still shows the list.
        Draw();
        return;
    }
    if (input.m_sButton & kButtonCancel) {
        PlaySystemSe(kSeCancel);
        g_SceneMgr.m_nNextScene = kSceneTitle;
        g_SceneMgr.m_nPrevScene = kSceneStageSelect;
        m_nState = kStateLeave;
        Draw();
        return;
    }
    // The view button is handled first, so pressing both in one frame only changes the view.
    const int pressed = m_RankPress.Update(input.m_sButton, kButtonRankView | kButtonRankType);
    if (pressed & kButtonRankView) {
        if (ChallengeRankingsOn()) {
            PlaySystemSe(kSeRanking);
            play.m_bRankView = !play.m_bRankView;
            RedrawList();
        } else {
            // With the challenge rankings off the view is forced off, so no table is drawn.
            play.m_bRankView = 0;
        }
    } else if ((pressed & kButtonRankType) && ChallengeRankingsOn()) {
        // Stepping the type needs at least two ranking types; the list is redrawn either way.
        if (g_SystemData.CountModeFlags(kModeChallenge) >= 2) {
            PlaySystemSe(kSeRanking);
            play.StepRankingType(kModeChallenge, 1);
        }
        RedrawList();
    }
    Draw();
    // An empty list shows no cursor.
    if (m_nCount > 0) {
        const CURSORDATA& c = g_CursorStack.Current();
        DDBlt(&g_BackBufferSD, c.x, c.y, 32, 32, &Picture(kSysBmpAccessory), 0, 0, DDBLT_KEYED);
    }
}

void cStageSelectScene::Leave() { LeaveStep(kSceneStageSelect); }

void RegisterStageSelectScene() {
    RegisterSceneMaker(kSceneStageSelect,
                       []() -> std::unique_ptr<cScene> { return std::make_unique<cStageSelectScene>(); });
}
