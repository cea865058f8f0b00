// The saves of the scenes that come after something that can hold the game
// (a request to the window's thread, a box): a quit answered Yes while it
// holds, or a failure the game cannot go on from, leaves the player's
// file as it was; without them the same step saves it. Each step runs on
// the game thread, as in the player, and the window's thread takes the
// quit as the question's Yes does: it asks the game thread to stop while
// the request waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/shell_link.h"
#include "core/thread.h"
#include "frontend/drive_fixture.h"
#include "frontend/map_menu_scene.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/scene_mgr.h"
#include "frontend/world_map_scene.h"
#include "platform/testing.h"
#include "support/play_drive.h"

namespace {

constexpr const char* kSlot = "user_data/story/Story01.dat";

// The request at which the quit is answered Yes (0: none).
std::atomic<uint32_t> g_quitAtId{0};
std::atomic<uintptr_t> g_quitAtParam{0};

intptr_t QuitAtRequest(plat::WindowHandle, uint32_t id, uintptr_t wParam, intptr_t) {
    if (g_quitAtId != 0 && id == g_quitAtId && wParam == g_quitAtParam) thGame.AskToStop();
    return 0;
}

unsigned RunStep(void* step) {
    (*static_cast<const std::function<void()>*>(step))();
    return 1;
}

// One save of a scene: the quit made to come in its step, and the step.
struct Save {
    const char* what;
    std::function<void()> quit;
    std::function<void()> step;
};

void QuitAt(uint32_t id, uintptr_t param) {
    g_quitAtId = id;
    g_quitAtParam = param;
}

const Save kSaves[] = {
    {"the world map entered back from a stage, auto-save on: the quit at its music",
     [] { QuitAt(WM_REQ_BGM, 1); },
     [] {
         g_PlayData.m_bAutoSave = 1;
         g_SceneMgr.m_nPrevScene = kSceneStage;
         cWorldMapScene map;
         map.Enter();
     }},
    {"the world map entered back from a stage, auto-save on: a picture of the map that cannot be loaded",
     [] { std::filesystem::remove("bmp/WorldMapChip.bmp"); },
     [] {
         g_PlayData.m_bAutoSave = 1;
         g_SceneMgr.m_nPrevScene = kSceneStage;
         cWorldMapScene map;
         map.Enter();
     }},
    {"the map menu's auto-save turned on, which saves the slot: the quit at its decide sound",
     [] { QuitAt(WM_REQ_SE, 1); },
     [] {
         g_PlayData.m_bAutoSave = 0;
         cMapMenuScene menu;
         menu.Enter();
         menu.m_nState = cMapMenuScene::kStateAutoSave;
         menu.m_nSubState = 1;
         g_CursorStack.Push(0);  // on 「はい」
         cInputState& input = g_InputStates.At(0);
         input.m_sDir = 0;
         input.m_sButton = kButtonDecide;
         menu.AutoSave();
     }},
};

class QuitSavesTest : public drivetest::DriveTest {
protected:
    QuitSavesTest() : DriveTest(QuitAtRequest) {}
    void TearDown() override {
        thGame.Exit();
        thGame.Wait();
        QuitAt(0, 0);
        plat::testing::ClearDialogTranscript();
        DriveTest::TearDown();
    }
};

TEST_F(QuitSavesTest, AQuitOrAFailureInTheStepLeavesTheSlotAsItWas) {
    for (const Save& save : kSaves) {
        for (const bool quit : {false, true}) {
            SCOPED_TRACE(testing::Message() << save.what << (quit ? "" : " (no quit)"));
            std::filesystem::remove_all("user_data");
            ASSERT_TRUE(playdrive::SetUpProject());
            g_SceneMgr.SetPlayMode(kModeStory);
            g_PlayData.m_nSlot = 0;
            plat::testing::ClearDialogTranscript();
            if (quit) save.quit();
            std::function<void()> step = save.step;
            ASSERT_TRUE(thGame.Start(RunStep, &step));
            thGame.Wait();
            EXPECT_EQ(std::filesystem::exists(kSlot), !quit);
            // Nothing says that the save failed.
            for (const plat::testing::DialogRecord& box : plat::testing::DialogTranscript())
                EXPECT_EQ(box.text.find("保存"), std::string::npos) << box.text;
            QuitAt(0, 0);
            g_bFatalClose = 0;
            plat::Message posted;
            while (plat::PeekWindowMessage(window, posted)) {
            }
            playdrive::ReleaseDrive();
        }
    }
}

}  // namespace
