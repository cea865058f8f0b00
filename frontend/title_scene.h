// The title: the title picture and its menu of seven commands (new game,
// continue, stage select, stage file, replay, options, quit), of which the
// project's enabled ones show; for a new or a continued story the list of
// the 99 save slots. It sets the play mode for what follows and hands over
// to the world map, the stage select, stage play or the options, or closes
// the program.
#pragma once
#include "frontend/scene_mgr.h"

// Title commands: the index of an entry of the project's title menu.
enum TitleCmd : int {
    kTitleNewGame = 0,
    kTitleContinue = 1,
    kTitleStageSelect = 2,
    kTitleStageFile = 3,
    kTitleReplay = 4,
    kTitleOptions = 5,
    kTitleQuit = 6,
    kTitleCmdCount = 7,
};

// Where the title's menu and the slot list stand.
struct TitleLayout {
    int menuX = 192, menuY = 240;
    int slotsX = 160, slotsY = 160;
};
extern const TitleLayout g_TitleLayout;

class cTitleScene : public cScene {
public:
    enum : int { kStateFadeIn = 0, kStateMain, kStateNewGameSlots, kStateContinueSlots, kStateLeave };

    cTitleScene();
    ~cTitleScene() override;

    void Enter() override;
    void FadeIn() override;
    void Leave() override;
    void Main();
    void NewGameSlots();
    void ContinueSlots();

    // Asks the window's thread for the stage-file dialog; 1 when a file was
    // chosen and loaded.
    int OpenStageFile();
    // The title picture and the menu.
    void Draw();
    void CreateMenuSurface();
    void DrawMenu(DDSURFACEDATA* surface);

    int m_nCmdCount = 0;              // enabled entries
    int m_nCmd[kTitleCmdCount] = {};  // their commands, row by row
    int m_nMenuX = 0;
    int m_nSlotTop = 0;   // the slot list's scroll top
    int m_nSlotRows = 0;  // and its visible rows

private:
    // The slot list shared by the new-game and the continue states: the
    // slot decided on, -1 none (the state has then done the frame).
    int SlotListFrame();
};

// The front end's scenes for the scene manager.
void RegisterFrontEndScenes();
