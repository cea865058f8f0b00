#include "frontend/world_map_scene.h"

#include <memory>

#include "core/message_box.h"
#include "core/numeric.h"
#include "core/shell_link.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "gfx/dd.h"
#include "gfx/dd_fade.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/world_map.h"

namespace {

bool LinkConditionHolds(const cWorldLink& link) {
    const cPlayData& play = g_PlayData;
    if (link.m_nRequiredFlag > 0 &&
        (link.m_nRequiredFlag >= play.m_vProgress.Size() || !play.m_vProgress[static_cast<size_t>(link.m_nRequiredFlag)]))
        return false;
    if (link.m_nVariable != 0) {
        const int n = link.m_nVariable;
        if (n < 0 || n >= play.m_vVar.Size()) return false;
        const int64_t v = play.m_vVar[static_cast<size_t>(n)];
        const int64_t d = link.m_nCompareValue;
        const int64_t magnitude = v < 0 ? -v : v;
        bool holds = false;
        switch (link.m_nOperator) {
        case 0: holds = v == d; break;
        case 1: holds = v != d; break;
        case 2: holds = v >= d; break;
        case 3: holds = v <= d; break;
        case 4: holds = v > d; break;
        case 5: holds = v < d; break;
        case 6: holds = d == 0 || magnitude % d == 0; break;
        case 7: holds = d != 0 && magnitude % d != 0; break;
        default: holds = false; break;
        }
        if (!holds) return false;
    }
    return play.m_nBestTotal >= link.m_nScoreThreshold;
}

}  // namespace

cWorldMapScene::cWorldMapScene() {
    m_apState = {
        [this] { FadeIn(); },
        [this] { Move(); },
        [this] { Move(); },
        [this] { Leave(); },
    };
    m_nState = -1;
}

const cWorldLink* cWorldMapScene::FindLink(const cWorldPoint* point) {
    if (!point) return nullptr;
    for (const cWorldLink& link : point->m_vLink)
        if (LinkConditionHolds(link)) return &link;
    return nullptr;
}

int cWorldMapScene::IsLinkCleared(const cWorldLink* link) {
    if (!link) return 0;
    const cVector<int32_t>& progress = g_PlayData.m_vProgress;
    return link->m_nStageNo >= 0 && link->m_nStageNo < progress.Size() &&
                   progress[static_cast<size_t>(link->m_nStageNo)] != 0
               ? 1
               : 0;
}

int cWorldMapScene::IsLinkPassable(const cWorldLink* link) {
    if (!link) return 0;
    return link->m_nPass ? 1 : IsLinkCleared(link);
}

void cWorldMapScene::Enter() {
    g_SceneMgr.RequestSceneBgm(1);
    g_CursorStack.Reset();
    cPlayData& play = g_PlayData;
    play.CalcTotalScore();
    m_nColumn = play.m_nMapX;
    m_nRow = play.m_nMapY;
    m_pPoint = g_WorldMap.FindPointXY(m_nColumn, m_nRow);
    m_pLink = FindLink(m_pPoint);
    // Back from play: the slot last saved to takes the progress at once.
    if (play.m_bAutoSave && g_SceneMgr.m_nPrevScene == kSceneStage) {
        if (play.m_nSlot >= 0 && play.m_nSlot < kSaveSlots) play.SaveToSlot(play.m_nSlot);
    }
    m_nSubState = 0;
}

void cWorldMapScene::Draw() { DDFillRect(&g_BackBufferSD, 0, 0, 640, 480, static_cast<uint32_t>(g_WorldMap.m_nBgColor)); }

void cWorldMapScene::FadeIn() {
    Draw();
    if (!DDFadeIn(g_Palette, 0, 255, 0, 0, 0, g_SceneMgr.m_nFadeSpeed, g_BasePalette, 0)) return;
    m_nState = kStateMove;
    if (!m_pLink || m_pLink->m_nKind != kLinkStage) return;
    cPlayData& play = g_PlayData;
    if (play.m_bRetreat) {
        play.m_bRetreat = 0;
        if (!IsLinkCleared(m_pLink)) {
            m_nColumn = play.m_nRetreatX;
            m_nRow = play.m_nRetreatY;
        }
        return;
    }
    if (g_SceneMgr.m_nPrevScene == kSceneMapMenu || IsLinkCleared(m_pLink) || IsLinkPassable(m_pLink)) return;
    // A link the hero may not pass starts its stage at once.
    if (!OpenStageFile(m_pLink->m_strStageFile.c_str(), 1, &g_StageSettings, &g_HeroDef)) {
        if (!m_bStartFailed) {
            m_bStartFailed = 1;
            ErrorPrintf("ステージファイル %s が読み込めません！", m_pLink->m_strStageFile.c_str());
            PostMainWindowClose();
        }
        return;
    }
    StartLinkStage();
    play.m_nRetreatX = m_nColumn;
    play.m_nRetreatY = m_nRow;
    g_SceneMgr.m_nNextScene = kSceneStage;
    m_nSubState = 0;
    m_nState = kStateLeave;
}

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

void cWorldMapScene::Move() {
    // Walking the map comes later: the person chooses again at the title.
    g_SceneMgr.m_nNextScene = kSceneTitle;
    m_nState = kStateLeave;
    Draw();
}

void cWorldMapScene::Leave() {
    Draw();
    LeaveStep(kSceneWorldMap);
}

void RegisterWorldMapScene() {
    RegisterSceneMaker(kSceneWorldMap, []() -> std::unique_ptr<cScene> { return std::make_unique<cWorldMapScene>(); });
}

namespace {

// Gives the screen back to the title on its first frame.
class cPendingScene : public cScene {
public:
    explicit cPendingScene(int type) : m_nType(type) {
        m_apState = {[this] {
            g_SceneMgr.m_nPrevScene = m_nType;
            g_SceneMgr.m_nScene = kSceneTitle;
        }};
        m_nState = -1;
    }

private:
    int m_nType;
};

template <int Type>
std::unique_ptr<cScene> MakePending() {
    return std::make_unique<cPendingScene>(Type);
}

}  // namespace

void RegisterPendingScenes() {
    RegisterSceneMaker(kSceneMapMenu, MakePending<kSceneMapMenu>);
    RegisterSceneMaker(kSceneStageSelect, MakePending<kSceneStageSelect>);
}
