// The options: the player's colour scheme, music switch, sound volume,
// ranking entry mode and player name, reached from the title. A number is
// changed in place with up and down; the colour scheme and the volume take
// effect at once, the music switch when the fade out ends. The press that
// leaves saves the options. The screen always returns to the title.
#pragma once
#include <cstdint>
#include <vector>

#include "frontend/scene_mgr.h"

// Rows of the project's options menu.
enum OptionItem : int {
    kOptionTone = 0,
    kOptionMusic = 1,
    kOptionVolume = 2,
    kOptionRankEntry = 3,
    kOptionName = 4,
    kOptionBack = 5,
};

// Where the options stand on their screen.
struct OptionLayout {
    int itemX = 64, itemY = 96, rowStep = 16;
    int valueX = 208;
    int cursorX = 48, valueCursorX = 192;
};
extern const OptionLayout g_OptionLayout;

class cOptionScene : public cScene {
public:
    enum : int { kStateFadeIn = 0, kStateMain, kStateLeave };
    enum : int { kSubStart = 0, kSubChoose, kSubEdit };

    cOptionScene();
    ~cOptionScene() override;

    void Enter() override;
    void FadeIn() override;
    void Leave() override;
    void Main();

    // The screen's picture, drawn once into a menu surface.
    void CreateSurface();
    void DrawItems(DDSURFACEDATA* surface);
    void Draw();
    // Starts or stops the music player as the music switch now says.
    void ApplyBgmSetting();
    // The value of the row being edited takes effect.
    void ApplyValue();

    int m_nItemCount = 0;
    std::vector<int> m_vItem;  // the rows' items
    int m_nEditItem = -1;
    int32_t m_nOldValue = 0;
    int32_t* m_pValue = nullptr;
    int m_nMin = 0, m_nMax = 0;

private:
    void Choose();
    void Edit();
    // The X or the last row: the fade to the title begins and the options
    // are saved.
    void StartLeaving();
    // The cursors over the drawn screen.
    void DrawCursor(int x, int y, bool active);
};

void RegisterOptionScene();
