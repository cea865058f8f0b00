// The world-map menu, opened by cancel on the world map: on a plain dark
// screen the project's menu of four commands (save to a slot, auto-save on
// or off, back to the map, to the title), each a state of its own with a
// yes-or-no question of the project's texts.
#pragma once
#include "frontend/scene_mgr.h"

// Map menu commands: the index of an entry of the project's world-map menu.
enum MapMenuCmd : int {
    kMapMenuSave = 0,
    kMapMenuAutoSave = 1,
    kMapMenuBack = 2,
    kMapMenuTitle = 3,
    kMapMenuCmdCount = 4,
};

// Where the menu and its questions stand; the questions' x is centred.
struct MapMenuLayout {
    int menuX = 264, menuY = 192;
    int totalY = 260;
    int slotsX = 152, slotsY = 160;
    int saveY = 400;
    int autoSaveY = 224;
    int noSlotY = 232;
    int titleY = 224;
};
extern const MapMenuLayout g_MapMenuLayout;

class cMapMenuScene : public cScene {
public:
    // Command k runs state k + 2.
    enum : int {
        kStateFadeIn = 0,
        kStateMain,
        kStateSaveSlots,
        kStateAutoSave,
        kStateBackToMap,
        kStateToTitle,
        kStateLeave,
    };

    cMapMenuScene();
    ~cMapMenuScene() override;

    void Enter() override;
    void FadeIn() override;
    void Leave() override;
    void Main();
    void SaveSlots();
    void AutoSave();
    void BackToMap();
    void ToTitle();

    void Draw();
    void DrawMenu();
    void DrawTotal();

    int m_nCmdCount = 0;                // enabled entries
    int m_nCmd[kMapMenuCmdCount] = {};  // their commands, row by row
    int m_nSlotTop = 0;                 // the save list's scroll top
    int m_nSlotRows = 0;                // and its visible rows

private:
    void DrawCursor(int x, int y, bool active);
    void DrawSlotList();
    void ReturnToMain();
    void DrawQuestion(int x, int y, int text);
};

void RegisterMapMenuScene();
