// The world map: the hub of story play, where the hero stands on the
// map's cells and the links of its points lead to stages. Of it there is
// yet only what a story needs to begin and to come back: the music, the
// saving on the return from play, the link of the hero's cell and the
// stage that starts at once when the hero stands on a link it may not pass.
// Walking the map, its question, its drawing and its menu come later; until
// then the scene goes back to the title where the person would choose.
#pragma once
#include "frontend/scene_mgr.h"

class cWorldLink;
class cWorldPoint;

class cWorldMapScene : public cScene {
public:
    enum : int { kStateFadeIn = 0, kStateMove, kStateConfirmEnter, kStateLeave };

    cWorldMapScene();

    void Enter() override;
    void FadeIn() override;
    void Leave() override;
    void Move();

    // The first link of the point whose conditions hold, or null.
    static const cWorldLink* FindLink(const cWorldPoint* point);
    // Its stage has been cleared; it may be walked over.
    static int IsLinkCleared(const cWorldLink* link);
    static int IsLinkPassable(const cWorldLink* link);
    // The play record for the stage of the current link, just loaded.
    void StartLinkStage();
    void Draw();

    int m_nColumn = 0;  // the hero's cell
    int m_nRow = 0;
    const cWorldPoint* m_pPoint = nullptr;
    const cWorldLink* m_pLink = nullptr;
    int m_bStartFailed = 0;  // an automatic start failed and has said so
};

void RegisterWorldMapScene();
// The scenes of later parts of the front end (the world-map menu, the
// stage select): each gives the screen back to the title.
void RegisterPendingScenes();
