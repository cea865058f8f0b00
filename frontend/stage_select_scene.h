// The stage select of the challenge: one row for each open numbered stage
// ("data\stg4\cNN-1" and the stage extension, the first of its series) with
// its clear mark and best score, and the ranking of the selected stage when
// asked for. Deciding plays the stage; cancel returns to the title. The
// scene manager keeps the cursor, so the list comes back where it was.
#pragma once
#include <string>

#include "frontend/menu.h"
#include "frontend/scene_mgr.h"

// Where the list and the ranking window stand.
struct StageSelectLayout {
    int firstRowY = 160, rowStep = 32;
    int cursorX = 32;
    int rankX = 292, rankY = 108;
};
extern const StageSelectLayout g_StageSelectLayout;

// The file of challenge stage n (from 1).
std::string ChallengeStageName(int n);
// Stages the list offers: all of the project's when it opens them all,
// else those the play has opened.
int CountListedStages();
// Rows of a list of `count` shown from `top`: at most 10, never below 0.
int VisibleStageRows(int count, int top);

class cStageSelectScene : public cScene {
public:
    enum : int { kStateFadeIn = 0, kStateMain, kStateLeave };

    cStageSelectScene();
    ~cStageSelectScene() override;

    void Enter() override;
    void FadeIn() override;
    void Leave() override;
    void Main();

    void UpdateRange();
    // Stage n (from 1) becomes the current stage, with its rankings.
    void SelectStage(int n);
    void CreateSurface();
    void DrawList(DDSURFACEDATA* surface);
    void Draw();

    int m_nTop = 0;    // the scroll top
    int m_nCount = 0;  // stages in the list
    int m_nRows = 0;   // visible rows

private:
    void RedrawList();
    cButtonPress m_RankPress;
};

void RegisterStageSelectScene();
