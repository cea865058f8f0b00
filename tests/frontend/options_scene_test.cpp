// The options screen: its rows, values changed in place and wrapping,
// what takes effect at once (the sound volume) and what on leaving (the
// music switch), a cancel putting the old value back, the name asked of the
// window's thread, and the options saved by the press that leaves, kept
// through a quit that comes after it.
#include "frontend/options_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/requests.h"
#include "audio/bgm_player.h"
#include "audio/sound_slots.h"
#include "core/thread.h"
#include "frontend/menu.h"
#include "frontend/program_objects.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "objects/draw_fixture.h"
#include "platform/glyphs.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/system_data.h"
#include "support/headless_layer.h"
#include "support/logged_test.h"
#include "support/sent_messages.h"

namespace {

using orvtest::SentParams;

// The window: records what the game side sends; the name dialog's answer.
intptr_t Window(plat::WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (id == WM_REQ_NAME) {
        g_Option.m_strName = "ABC";
        g_bNameEntryDone = 1;
    }
    return orvtest::RecordSent(w, id, wParam, lParam);
}

std::string Wave() {
    auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    return "RIFF" + le32(4 + 24 + 8 + 20) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(22050) +
           le32(44100) + le16(2) + le16(16) + "data" + le32(20) + std::string(20, '\x10');
}

class OptionsTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
        g_DDConfig.lpGameDefs = g_SysBmpDef;
        g_DDConfig.nGameSurfaceCount = kSysBmpCount;
        std::filesystem::create_directories("bmp");
        std::filesystem::create_directories("user_data");
        // The active cursor's cell (64, 0) in colour 41, the inactive one's in 42.
        orvtest::WriteLayerBmp("bmp/Accessory.bmp", 256, 64, [](int x, int) { return x < 64 ? 40 : x < 80 ? 41 : 42; });
        orvtest::WriteLayerBmp("bmp/Window.bmp", 64, 64, [](int, int) { return 50; });
        orvtest::WriteHostFile("se.wav", Wave());
        ASSERT_TRUE(DS_Init(window, 22050, 8, 1));
        // Two sounds of two voices each, all at the options' volume.
        g_SoundSlots.resize(2);
        for (DSSOUNDDATA& slot : g_SoundSlots) ASSERT_TRUE(DS_CreateSoundSlot(&slot, "se.wav", 2, -150));
        orvtest::g_Sent.clear();
        plat::SetWindowProc(window, Window);
        g_SceneMgr.m_nFadeSpeed = 90;
        g_SceneMgr.m_nScene = kSceneOptions;
        g_SceneMgr.m_nNextScene = -1;
    }
    void TearDown() override {
        orvtest::g_Sent.clear();
        g_BgmPlayer.Release();
        DS_Release();
        g_SoundSlots.clear();
        ReleaseMenuSurfaces();
        for (DDSURFACEDATA& surface : g_SysBmp) DDReleaseSurface(&surface);
        g_DDConfig.lpGameDefs = nullptr;
        g_DDConfig.nGameSurfaceCount = 0;
        orvtest::StopHeadlessLayer();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }

    static void Step(cScene& scene, int16_t dir = 0, int16_t button = 0) {
        cInputState& input = g_InputStates.At(0);
        input.m_sDir = dir;
        input.m_sButton = button;
        scene.Frame();
    }
    static void Press(cScene& scene, int16_t dir, int16_t button = 0) {
        Step(scene, dir, button);
        Step(scene);
    }
    static void Open(cOptionScene& scene) {
        for (int i = 0; i < 4 && scene.m_nState != cOptionScene::kStateMain; ++i) Step(scene);
        ASSERT_EQ(scene.m_nState, cOptionScene::kStateMain);
        Step(scene);
    }
    // Row `row` chosen for editing.
    static void Edit(cOptionScene& scene, int row) {
        for (int i = 0; i < row; ++i) Press(scene, kDirDown);
        Press(scene, 0, kButtonDecide);
        ASSERT_EQ(scene.m_nSubState, cOptionScene::kSubEdit);
    }
    static void Leave(cOptionScene& scene) {
        for (int i = 0; i < 6 && g_SceneMgr.m_nScene != kSceneTitle; ++i) Step(scene);
    }
    static std::vector<int> Volumes() {
        std::vector<int> v;
        for (DSSOUNDDATA& slot : g_SoundSlots)
            for (int b = 0; b < slot.nCount; ++b) v.push_back(DS_GetVolume(&slot, b));
        return v;
    }
};

TEST_F(OptionsTest, NumbersChangeInPlaceAndWrapAtBothEnds) {
    const struct Case {
        const char* what;
        int row;
        int32_t cOption::*member;
        int start;
        std::vector<int16_t> presses;
        int value;
    } cases[] = {
        {"colour scheme 23 up", kOptionTone, &cOption::m_nTone, 23, {kDirUp}, 0},
        {"colour scheme 0 down", kOptionTone, &cOption::m_nTone, 0, {kDirDown}, 23},
        {"music on, up", kOptionMusic, &cOption::m_nMusic, 1, {kDirUp}, 0},
        {"volume 10 up", kOptionVolume, &cOption::m_nVolume, 10, {kDirUp}, 0},
        {"ranking entry 0 down twice", kOptionRankEntry, &cOption::m_nRankEntry, 0, {kDirDown, kDirDown}, 2},
        // Steps onto an end stay there.
        {"volume 1 down", kOptionVolume, &cOption::m_nVolume, 1, {kDirDown}, 0},
        {"volume 9 up", kOptionVolume, &cOption::m_nVolume, 9, {kDirUp}, 10},
        {"music off, up", kOptionMusic, &cOption::m_nMusic, 0, {kDirUp}, 1},
        {"colour scheme 1 down", kOptionTone, &cOption::m_nTone, 1, {kDirDown}, 0},
        {"colour scheme 22 up", kOptionTone, &cOption::m_nTone, 22, {kDirUp}, 23},
        // Up and down in one frame: up, then down.
        {"both at once", kOptionRankEntry, &cOption::m_nRankEntry, 3, {kDirUp | kDirDown}, 3},
    };
    for (const Case& c : cases) {
        g_Option.*c.member = c.start;
        {
            cOptionScene scene;
            Open(scene);
            Edit(scene, c.row);
            for (int16_t p : c.presses) Press(scene, p);
            Press(scene, 0, kButtonDecide);
            EXPECT_EQ(g_Option.*c.member, c.value) << c.what;
            EXPECT_EQ(scene.m_nSubState, cOptionScene::kSubChoose) << c.what;
        }
        g_Option = cOption();
    }
}

TEST_F(OptionsTest, TheVolumeSoundsAtOnceAndACancelPutsTheOldOneBack) {
    g_Option.m_nVolume = 7;
    cOptionScene scene;
    Open(scene);
    Edit(scene, kOptionVolume);
    Press(scene, kDirUp);
    Press(scene, kDirUp);
    EXPECT_EQ(g_Option.m_nVolume, 9);
    EXPECT_EQ(Volumes(), (std::vector<int>{-30, -30, -30, -30}));
    // The top of the range is full volume, not silence.
    Press(scene, kDirUp);
    EXPECT_EQ(g_Option.m_nVolume, 10);
    EXPECT_EQ(Volumes(), (std::vector<int>{0, 0, 0, 0}));
    Press(scene, 0, kButtonCancel);
    EXPECT_EQ(g_Option.m_nVolume, 7);
    EXPECT_EQ(Volumes(), (std::vector<int>{-150, -150, -150, -150}));
    EXPECT_EQ(scene.m_nSubState, cOptionScene::kSubChoose);
    EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{1, 2})) << "decide, cancel";
}

TEST_F(OptionsTest, TheMusicSwitchTakesEffectOnLeavingAndTheOptionsAreSaved) {
    const struct Case {
        const char* what;
        int musicBefore;
        std::vector<int16_t> presses;
        bool initialisedAfter;
        bool requestCleared;
    } cases[] = {
        {"switched off: the player goes", 1, {kDirUp}, false, true},
        {"off and on again: nothing changes", 1, {kDirUp, kDirUp}, true, false},
        {"switched on: the player starts", 0, {kDirUp}, true, true},
    };
    for (const Case& c : cases) {
        g_Option.m_nMusic = c.musicBefore;
        if (c.musicBefore) {
            ASSERT_EQ(g_BgmPlayer.Init(1, g_OggTracks, g_MidiTracks, kBgmSlotCount, 0), 1);
        }
        {
            cOptionScene scene;
            Open(scene);
            g_SceneMgr.m_nBgmId = 5;
            Edit(scene, kOptionMusic);
            for (int16_t p : c.presses) Press(scene, p);
            Press(scene, 0, kButtonDecide);
            EXPECT_EQ(g_BgmPlayer.Initialised(), c.musicBefore != 0) << c.what << ": not before leaving";
            for (int i = kOptionMusic; i < kOptionBack; ++i) Press(scene, kDirDown);
            Press(scene, 0, kButtonDecide);
            Leave(scene);
        }
        EXPECT_EQ(g_SceneMgr.m_nScene, kSceneTitle) << c.what;
        EXPECT_EQ(g_SceneMgr.m_nPrevScene, kSceneOptions) << c.what;
        EXPECT_EQ(g_BgmPlayer.Initialised(), c.initialisedAfter) << c.what;
        EXPECT_EQ(g_SceneMgr.m_nBgmId, c.requestCleared ? 0 : 5) << c.what;
        cOption saved;
        ASSERT_EQ(LoadOption(saved, g_PathTable[kPathOption]), 1) << c.what;
        EXPECT_EQ(saved.m_nMusic, g_Option.m_nMusic) << c.what;
        g_BgmPlayer.Release();
        std::filesystem::remove("user_data/Option.dat");
        g_Option = cOption();
        g_SceneMgr.m_nScene = kSceneOptions;
    }
}

unsigned RunSteps(void* steps) {
    (*static_cast<std::function<void()>*>(steps))();
    return 1;
}

// The leave run on the game thread, as in the player, this thread serving
// its requests as the window's thread does. The quit comes as the window's
// 「はい」 makes it (the game thread asked to stop): during the fade, where
// the close asks, or once the title is the scene, where it quits at once.
// Both come after the person's leave, which has saved the options.
TEST_F(OptionsTest, ThePressThatLeavesSavesTheOptionsOnceAndAQuitAfterItKeepsThem) {
    enum Quit { kNoQuit, kDuringTheFade, kOnTheTitle };
    const struct Case {
        const char* what;
        bool byLastRow;  // else X
        Quit quit;
    } cases[] = {
        {"X, no quit", false, kNoQuit},
        {"X, a quit during the fade", false, kDuringTheFade},
        {"X, a quit on the title", false, kOnTheTitle},
        {"the last row, no quit", true, kNoQuit},
        {"the last row, a quit during the fade", true, kDuringTheFade},
        {"the last row, a quit on the title", true, kOnTheTitle},
    };
    const char* path = g_PathTable[kPathOption];
    const char* file = "user_data/Option.dat";  // the same, as this machine names it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        g_Option = cOption();
        g_Option.m_nVolume = 7;
        g_SceneMgr.m_nScene = kSceneOptions;
        int savedAtPress = -1;
        int sceneAtPress = -1;
        std::function<void()> steps = [&] {
            cOptionScene scene;
            Open(scene);
            Edit(scene, kOptionVolume);
            Press(scene, kDirDown);
            Press(scene, 0, kButtonDecide);
            if (c.byLastRow) {
                for (int i = kOptionVolume; i < kOptionBack; ++i) Press(scene, kDirDown);
                Step(scene, 0, kButtonDecide);
            } else {
                Step(scene, 0, kButtonCancel);
            }
            // The frame of the press: the fade has not begun.
            cOption saved;
            if (LoadOption(saved, path) == 1) savedAtPress = saved.m_nVolume;
            sceneAtPress = g_SceneMgr.m_nScene;
            if (c.quit == kDuringTheFade) {
                Step(scene);
                thGame.AskToStop();
            }
            if (c.quit == kNoQuit) {
                // The press's save is the leave's only one: the rest of it,
                // with an X and a Z during the fade, writes the file no more.
                std::filesystem::remove(file);
                Step(scene, 0, kButtonCancel);
                Step(scene, 0, kButtonDecide);
            }
            Leave(scene);
            if (c.quit == kOnTheTitle && g_SceneMgr.m_nScene == kSceneTitle) thGame.AskToStop();
        };
        ASSERT_TRUE(thGame.Start(RunSteps, &steps));
        while (!thGame.Ended()) {
            plat::HandleSentMessages(window);
            plat::WaitWindowMessage(window, 1);
        }
        thGame.Wait();
        EXPECT_EQ(savedAtPress, 6) << "saved by the press";
        EXPECT_EQ(sceneAtPress, kSceneOptions) << "before the window's thread can see the title";
        EXPECT_EQ(g_SceneMgr.m_nScene, kSceneTitle);
        cOption saved;
        if (c.quit == kNoQuit) {
            EXPECT_FALSE(std::filesystem::exists(file)) << "saved twice";
        } else {
            EXPECT_EQ(LoadOption(saved, path), 1) << "gone after the quit";
            EXPECT_EQ(saved.m_nVolume, 6);
        }
    }
}

TEST_F(OptionsTest, TheNameIsAskedOfTheWindowsThreadAndCancelLeavesForTheTitle) {
    cOptionScene scene;
    Open(scene);
    EXPECT_EQ(SentParams(WM_REQ_BGM), (std::vector<uintptr_t>{3})) << "the options' music";
    for (int i = 0; i < kOptionName; ++i) Press(scene, kDirDown);
    Press(scene, 0, kButtonDecide);
    EXPECT_EQ(orvtest::SentCount(WM_REQ_NAME, 0), 1);
    EXPECT_EQ(g_bNameEntryDone, 1);
    EXPECT_EQ(scene.m_nSubState, cOptionScene::kSubChoose);
    Press(scene, 0, kButtonCancel);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneTitle);
    Leave(scene);
    cOption saved;
    ASSERT_EQ(LoadOption(saved, g_PathTable[kPathOption]), 1);
    EXPECT_EQ(saved.m_strName, "ABC");
}

TEST_F(OptionsTest, OnlyTheEnabledRowsShowAndBackAloneReturns) {
    for (cCmd& cmd : g_SystemData.m_vOptionMenu) cmd.m_nEnabled = 0;
    g_SystemData.m_vOptionMenu.At(kOptionBack).m_nEnabled = 1;
    cOptionScene scene;
    Open(scene);
    EXPECT_EQ(scene.m_nItemCount, 1);
    Press(scene, kDirDown);  // wraps onto itself
    EXPECT_EQ(g_CursorStack.Current().row, 0);
    Press(scene, 0, kButtonDecide);
    EXPECT_EQ(scene.m_nState, cOptionScene::kStateLeave);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneTitle);

    // None enabled: the colour scheme alone.
    g_SystemData.m_vOptionMenu.At(kOptionBack).m_nEnabled = 0;
    cOptionScene none;
    Open(none);
    EXPECT_EQ(none.m_vItem, (std::vector<int>{kOptionTone}));
}

TEST_F(OptionsTest, TheCursorsStandByTheRowsAndTheValue) {
    cOptionScene scene;
    Open(scene);
    Press(scene, kDirDown);
    Step(scene);
    const int y = g_OptionLayout.itemY + g_OptionLayout.rowStep;
    // The active cursor by the row chosen.
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, g_OptionLayout.cursorX + 4, y + 4), orvtest::BackBufferRaw(41));
    Press(scene, 0, kButtonDecide);
    Step(scene);
    // Editing: the row's cursor inactive, the value's active.
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, g_OptionLayout.cursorX + 4, y + 4), orvtest::BackBufferRaw(42));
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, g_OptionLayout.valueCursorX + 4, y + 4),
              orvtest::BackBufferRaw(41));
}

// Each row shows its own value; an edited one, and one a cancel puts back,
// at once.
TEST_F(OptionsTest, EachRowShowsItsOwnValue) {
    constexpr int kInk = 1;
    plat::testing::UseFixedPatternGlyphs(true);
    // The window's picture under the rows, as large as the screen, paints
    // over the values shown before.
    orvtest::WriteLayerBmp("bmp/Window.bmp", 640, 480, [](int, int) { return 50; });
    ASSERT_EQ(Font32.Create("ＭＳ ゴシック", 0, 32, 32, 32, kInk, &g_SysBmp[kSysBmpWindow], 1, 7, nullptr, 0), 1);
    ASSERT_EQ(Font16.Create("ＭＳ ゴシック", 0, 16, 16, 16, kInk, &g_SysBmp[kSysBmpWindow], 1, 7, nullptr, 0), 1);
    g_SystemData.m_vRankEntryMode = cVector<std::string>({"p", "q", "r", "s"});
    g_Option.m_nTone = 7;
    g_Option.m_nMusic = 0;
    g_Option.m_nVolume = 3;
    g_Option.m_nRankEntry = 2;
    g_Option.m_strName = "N";
    {
        cOptionScene scene;
        Open(scene);
        // The half-width characters from the value column of a row, a blank
        // cell as a space.
        auto shown = [](int row, int chars) {
            std::string s;
            for (int i = 0; i < chars; ++i) {
                const long c = drawtest::CharInCell(&g_MenuSurfaces.front(), kInk, g_OptionLayout.valueX + 16 * i,
                                                    g_OptionLayout.itemY + g_OptionLayout.rowStep * row);
                s += c < 0 ? ' ' : static_cast<char>(c);
            }
            return s;
        };
        EXPECT_EQ(shown(kOptionTone, 1), "7");
        EXPECT_EQ(shown(kOptionMusic, 3), "OFF");
        EXPECT_EQ(shown(kOptionVolume, 1), "3");
        EXPECT_EQ(shown(kOptionRankEntry, 1), "r");
        EXPECT_EQ(shown(kOptionName, 1), "N");
        Edit(scene, kOptionMusic);
        Press(scene, kDirUp);
        EXPECT_EQ(shown(kOptionMusic, 3), "ON ");
        Press(scene, 0, kButtonCancel);
        EXPECT_EQ(shown(kOptionMusic, 3), "OFF");
    }
    Font16.Release();
    Font32.Release();
    plat::testing::UseFixedPatternGlyphs(false);
}

}  // namespace
