// The presentation commands: where the effect command puts its effect and
// at what size, the picture command's life of pictures with their surfaces
// kept in step (show, move, replace by ID, remove, the stage's end, a file
// that cannot be read), backgrounds, sounds heard only in view, music,
// graphics, animes and chara effects.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/requests.h"
#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "frontend/play_data.h"
#include "objects/stage_fixture.h"
#include "project/database.h"
#include "project/flow.h"
#include "support/headless_layer.h"
#include "support/sent_messages.h"
#include "support/test_support.h"

namespace {

// Parameters of the picture command.
enum : int {
    kPicNumber = 0,
    kPicPos = 1,
    kPicX = 2,
    kPicY = 3,
    kPicPercent = 7,
    kPicMode = 8,
    kPicTime = 9,
    kPicHasId = 12,
    kPicId = 13,
    kPicUnit = 15,
};

class CmdPresentTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        orvtest::g_Sent.clear();
        plat::SetWindowProc(window, orvtest::RecordSent);
        g_Charas.emplace_back();
        chara = &g_Charas.back();
        cCharaDef d;
        d.m_nCarryItem = -1;
        chara->Init(1, d, nullptr, 800, 600, 0, 0);
        chara->m_nId = 5;
    }
    void TearDown() override {
        if (layer) {
            scene.ClearPictures();
            orvtest::StopHeadlessLayer();
        }
        StageTest::TearDown();
    }
    void StartLayer() {
        ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
        layer = true;
        orvtest::WriteLayerBmp("a.bmp", 20, 10, [](int, int) { return 4; });
        orvtest::WriteLayerBmp("b.bmp", 30, 12, [](int, int) { return 5; });
        g_Database.m_vPicture.resize(5);
        g_Database.m_vPicture[1].m_strFile = "a.bmp";
        g_Database.m_vPicture[2].m_strFile = "b.bmp";
        g_Database.m_vPicture[3].m_strFile = "a.bmp";
        g_Database.m_vPicture[4].m_strFile = "gone.bmp";
    }
    static cFlowCmd Cmd(int kind, std::vector<std::pair<int, int>> set, int params = 22) {
        cFlowCmd c;
        c.m_cKind = static_cast<int8_t>(kind);
        c.m_vParam.assign(static_cast<size_t>(params), 0);
        for (auto [i, v] : set) c.m_vParam[static_cast<size_t>(i)] = v;
        return c;
    }
    // The picture command with picture `n`, an ID when id >= 0, at the
    // screen point (x, y) in dots.
    int Show(int n, int id, int x = 0, int y = 0, int mode = 1, int time = 0) {
        cFlowCmd c = Cmd(32, {{kPicNumber, n}, {kPicPos, 3}, {kPicUnit, 1}, {kPicX, x}, {kPicY, y},
                              {kPicPercent, 100}, {kPicMode, mode}, {kPicTime, time}, {kPicHasId, id >= 0},
                              {kPicId, id < 0 ? 0 : id}});
        return CmdShowPicture(*chara, c);
    }
    // The pictures' IDs, the surfaces' widths and the definitions' files,
    // in list order; the three lists go in step.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const cPicture& p : scene.m_lPictures) ids.push_back(p.m_nPictureId);
        return ids;
    }
    static std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (const DDSURFACEDEF& d : g_PictureDef) files.push_back(d.szFile);
        return files;
    }
    void ExpectInStep() const {
        EXPECT_EQ(g_PictureSD.size(), scene.m_lPictures.size());
        EXPECT_EQ(g_PictureDef.size(), scene.m_lPictures.size());
    }
    std::string Report() const { return orvtest::ReadHostFile("Report_Game.txt"); }
    int ClosesPosted() const {
        int n = 0;
        plat::Message m;
        while (plat::PeekWindowMessage(window, m)) n += m.id == plat::kWmClose ? 1 : 0;
        return n;
    }

    cStageChara* chara = nullptr;
    bool layer = false;
};

// ---------------------------------------------------------------------------
// Effects

struct PosCase {
    const char* name;
    int mode, unit, cx, cy, ox, oy, w, h;
    double camX, camY;
    double x, y;
};

TEST_F(CmdPresentTest, EffectPosPutsTheEffectByModeAndUnit) {
    // The chara's sprite stands at (100, 60) on the screen, 32 x 32; the
    // margins are 10 blocks.
    chara->m_nScreenL = 100, chara->m_nScreenT = 60, chara->m_nSpriteW = chara->m_nSpriteH = 32;
    const PosCase cases[] = {
        {"screen centre", 0, 0, 0, 0, 0, 0, 64, 32, 0, 0, 288, 224},
        {"screen centre, camera and offsets", 0, 0, 0, 0, 3, -2, 64, 32, 640, 400, 931, 622},
        {"chara centre", 1, 0, 0, 0, 1, 1, 8, 8, 640, 400, 640 + 100 + 16 + 1 - 4, 400 + 60 + 16 + 1 - 4},
        {"screen top-left, blocks", 3, 0, 2, 3, 0, 0, 8, 8, 640, 400, 704, 496},
        {"screen top-left, dots", 3, 1, 2, 3, 0, 0, 8, 8, 640, 400, 642, 403},
        {"screen centre point, blocks", 4, 0, 2, 3, 0, 0, 64, 32, 0, 0, 48, 96},
        {"screen centre point, dots", 4, 1, 100, 100, 0, 0, 64, 32, 0, 0, 68, 84},
        {"stage top-left, blocks", 5, 0, 2, 3, 1, 1, 8, 8, 640, 400, 385, 417},
        {"stage top-left, dots", 5, 1, 2, 3, 0, 0, 8, 8, 640, 400, 322, 323},
        {"stage centre point, blocks", 6, 0, 2, 3, 0, 0, 8, 8, 0, 0, 396, 428},
        {"stage centre point, dots", 6, 1, 2, 3, 0, 0, 8, 8, 0, 0, 318, 319},
        {"a mode the editor never writes: the centre", 9, 0, 2, 3, 0, 0, 64, 32, 0, 0, 288, 224},
        {"a unit the editor never writes: the centre", 5, 7, 2, 3, 0, 0, 64, 32, 0, 0, 288, 224},
    };
    for (const PosCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene.m_ScrollX.m_dPos = c.camX;
        scene.m_ScrollY.m_dPos = c.camY;
        double x = -1, y = -1;
        EffectPos(x, y, c.w, c.h, *chara, c.mode, c.unit, c.cx, c.cy, c.ox, c.oy);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(CmdPresentTest, TheEffectCommandSizesItsEffectAndNumberZeroClearsThem) {
    g_Database.m_vEffect.resize(2);
    g_Database.m_vEffect[1].m_nWidth = 33;
    g_Database.m_vEffect[1].m_nHeight = 16;
    BuildEffectPatterns(g_EffectPatterns);
    cFlowCmd run = Cmd(29, {{0, 1}, {6, 150}});
    CmdRunEffect(*chara, run);
    ASSERT_EQ(scene.m_lEffects.size(), 1u);
    const cEffectObj& fx = scene.m_lEffects.front();
    EXPECT_EQ(fx.m_nWidth, 50);  // 49.5, away from zero
    EXPECT_EQ(fx.m_nHeight, 24);
    EXPECT_EQ(fx.m_bStretch, 1);
    EXPECT_EQ(fx.m_dX, 320 - 25);
    CmdRunEffect(*chara, run);
    EXPECT_EQ(scene.m_lEffects.size(), 2u);
    cFlowCmd clear = Cmd(29, {{0, 0}});
    CmdRunEffect(*chara, clear);
    EXPECT_TRUE(scene.m_lEffects.empty());
    // While the window closes nothing new appears.
    scene.m_bQuit = 1;
    CmdRunEffect(*chara, run);
    EXPECT_TRUE(scene.m_lEffects.empty());
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(CmdPresentTest, PicturesAreShownReplacedByIdAndRemovedWithTheirSurfaces) {
    StartLayer();
    Show(1, 7, 10, 20);
    Show(2, 8);
    Show(1, -1);
    EXPECT_EQ(Ids(), (std::vector<int>{7, 8, 0}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.bmp", "b.bmp", "a.bmp"}));
    EXPECT_EQ(g_PictureSD.front().nWidth, 20);
    EXPECT_EQ(scene.m_lPictures.front().m_nWidth, 20);

    // Shown again by its ID from the same file: the surface stays, and so
    // does the place in the list; the picture moves where it is told.
    const DDSURFACEDATA* first = &g_PictureSD.front();
    Show(3, 7, 50, 60);
    EXPECT_EQ(Ids(), (std::vector<int>{7, 8, 0}));
    EXPECT_EQ(&g_PictureSD.front(), first);
    EXPECT_EQ(scene.m_lPictures.front().m_nPicture, 3);
    EXPECT_EQ(scene.m_lPictures.front().m_nX, 50);
    EXPECT_EQ(scene.m_lPictures.front().m_nY, 60);

    // Another file: a new surface in the same place.
    Show(2, 7);
    EXPECT_EQ(Ids(), (std::vector<int>{7, 8, 0}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"b.bmp", "b.bmp", "a.bmp"}));
    EXPECT_EQ(g_PictureSD.front().nWidth, 30);
    EXPECT_EQ(scene.m_lPictures.front().m_nWidth, 30);

    // Removed by an ID nobody has: nothing; by its ID: that one only.
    Show(0, 99);
    EXPECT_EQ(Ids(), (std::vector<int>{7, 8, 0}));
    Show(0, 8);
    EXPECT_EQ(Ids(), (std::vector<int>{7, 0}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"b.bmp", "a.bmp"}));
    ExpectInStep();

    // Without an ID, number 0 removes them all.
    Show(0, -1);
    EXPECT_TRUE(scene.m_lPictures.empty());
    ExpectInStep();
    EXPECT_EQ(ClosesPosted(), 0);
}

TEST_F(CmdPresentTest, APictureEndsByItselfOrWithTheStageAndTakesItsSurfaceAlong) {
    StartLayer();
    Show(1, 1);
    Show(2, 2, 0, 0, kPicTimed, 1);  // a tenth of a second: six frames
    Show(1, 3);
    for (int frame = 0; frame < 6; ++frame) scene.DrawPictures(&g_BackBufferSD, 0, 0);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
    scene.DrawPictures(&g_BackBufferSD, 0, 0);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.bmp", "a.bmp"}));
    ExpectInStep();
    // The stage's set-up empties them all.
    scene.ClearPictures();
    EXPECT_TRUE(scene.m_lPictures.empty());
    ExpectInStep();
}

TEST_F(CmdPresentTest, APictureShownManyTimesAtOnceKeepsOneCopyOfItsPixels) {
    StartLayer();
    auto textures = [] {
        std::set<const plat::RasterTexture*> distinct;
        for (const DDSURFACEDATA& sd : g_PictureSD) distinct.insert(sd.lpDT->lpTexture.get());
        return distinct.size();
    };
    // A flow showing its picture every frame: pictures 1 and 3 are the one
    // file, picture 2 another.
    for (int frame = 0; frame < 40; ++frame) Show(1 + frame % 3, -1, frame, 0, kPicTimed, 10);
    ExpectInStep();
    EXPECT_EQ(textures(), 2u);
    // The file changed on the disk: shown again it is loaded anew, and
    // shared from then on.
    orvtest::WriteLayerBmp("a.bmp", 20, 10, [](int x, int) { return x < 10 ? 4 : 6; });
    Show(1, -1, 0, 100, kPicTimed, 20);
    Show(3, -1, 40, 100, kPicTimed, 20);
    EXPECT_EQ(textures(), 3u);

    // Each goes with its time, leaving the others whole, and draws what
    // its file showed when it was loaded.
    const uint32_t left = orvtest::BackBufferRaw(4), right = orvtest::BackBufferRaw(6);
    for (int frame = 0; frame < 61; ++frame) scene.DrawPictures(&g_BackBufferSD, 0, 0);
    EXPECT_EQ(scene.m_lPictures.size(), 2u);
    EXPECT_EQ(textures(), 1u);
    ExpectInStep();
    DDFillSurface(&g_BackBufferSD, 1);
    scene.DrawPictures(&g_BackBufferSD, 0, 0);
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, 5, 105), left);
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, 15, 105), right);
    EXPECT_EQ(orvtest::ReadLayerRaw(&g_BackBufferSD, 55, 105), right);
}

TEST_F(CmdPresentTest, APictureFileThatCannotBeReadLeavesTheListsInStepAndAsksToClose) {
    StartLayer();
    Show(1, 1);
    Show(2, 2);
    Show(4, -1);  // appended
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
    ExpectInStep();
    Show(4, 1);  // replacing another file
    EXPECT_EQ(Ids(), (std::vector<int>{2}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"b.bmp"}));
    ExpectInStep();
    EXPECT_EQ(ClosesPosted(), 2);
    // The file is named once, with why; the box says it each time.
    EXPECT_NE(Report().find("LoadImage Err gone.bmp (cannot read the file)\n"), std::string::npos) << Report();
    EXPECT_EQ(Report().find("gone.bmp 読み込み失敗！"), std::string::npos) << Report();
    // Play goes on (the close may be refused): later pictures find their
    // own surfaces.
    Show(1, 5);
    EXPECT_EQ(Files(), (std::vector<std::string>{"b.bmp", "a.bmp"}));
    EXPECT_EQ(scene.m_lPictures.back().m_nWidth, 20);
}

TEST_F(CmdPresentTest, APictureAtACharaTakesItsCentreAndItsId) {
    StartLayer();
    chara->m_dX = 800, chara->m_dY = 600, chara->m_nWidth = 32, chara->m_nHeight = 32;
    cFlowCmd c = Cmd(32, {{kPicNumber, 1}, {kPicPos, 1}, {kPicPercent, 100}, {4, 3}, {5, -2}});
    CmdShowPicture(*chara, c);
    ASSERT_EQ(scene.m_lPictures.size(), 1u);
    const cPicture& p = scene.m_lPictures.front();
    EXPECT_EQ(p.m_nOwnerId, 5);
    EXPECT_EQ(p.m_dOwnerCX, 816);
    // The stage point of its top-left, taken once.
    EXPECT_EQ(p.m_nX, 816 - 10 + 3);
    EXPECT_EQ(p.m_nY, 616 - 5 - 2);
}

// ---------------------------------------------------------------------------
// Backgrounds, sound, music, graphics, animes, chara effects

TEST_F(CmdPresentTest, TheBackgroundCommandShowsHidesOrTurnsOnlyBackgroundsThatExist) {
    g_Stage.m_vBackground.resize(2);
    struct Case {
        int number, action, want0, want1;
    };
    const Case cases[] = {{1, 1, 0, 1}, {2, 2, 0, 0}, {2, 2, 0, 1}, {1, 0, 1, 1},
                          {0, 1, 1, 1}, {3, 1, 1, 1}, {1, 5, 1, 1}};
    for (const Case& c : cases) {
        cFlowCmd cmd = Cmd(34, {{0, c.number}, {1, c.action}});
        CmdChangeBackground(*chara, cmd);
        EXPECT_EQ(g_Stage.m_vBackground[0].m_bShown, c.want0) << c.number << " " << c.action;
        EXPECT_EQ(g_Stage.m_vBackground[1].m_bShown, c.want1) << c.number << " " << c.action;
    }
}

TEST_F(CmdPresentTest, ASoundOnlyInViewIsSilentOutOfViewAndMusicKeepsItsLoop) {
    cFlowCmd sound = Cmd(35, {{0, 3}});
    sound.m_cSoundInView = 1;
    chara->m_bInView = 0;
    CmdPlaySound(sound, *chara);
    EXPECT_EQ(orvtest::SentCount(WM_REQ_SE, 16 + 3), 0);
    chara->m_bInView = 1;
    CmdPlaySound(sound, *chara);
    sound.m_cSoundInView = 0;
    chara->m_bInView = 0;
    CmdPlaySound(sound, *chara);
    EXPECT_EQ(orvtest::SentCount(WM_REQ_SE, 16 + 3), 2);

    cFlowCmd music = Cmd(36, {{0, 2}, {1, 1}});
    CmdPlayBgm(music);
    ASSERT_EQ(orvtest::SentCount(WM_REQ_BGM, 4), 1);
    EXPECT_EQ(orvtest::g_Sent.back().lParam, 2);
    EXPECT_EQ(g_PlayData.m_bStageBgmLoop, 1);
}

TEST_F(CmdPresentTest, GraphicsAnimesAndCharaEffectsChangeTheChara) {
    cFlowCmd graphic = Cmd(26, {{0, 4}, {1, 0x10003}, {2, 2}});
    CmdChangeGraphic(*chara, graphic);
    EXPECT_EQ(chara->m_nGraphicKind, 4);
    EXPECT_EQ(chara->m_Def.m_cSheetKind, 4);
    EXPECT_EQ(chara->m_nGraphic, 3);  // 16 bits
    EXPECT_EQ(chara->m_Def.m_sChip, 3);
    EXPECT_EQ(chara->m_Def.m_sChipRow, 2);

    g_Database.m_vAnime.resize(3);
    BuildAnimePatterns(g_AnimePatterns);
    cFlowRun flow;
    flow.m_nFlowKey = 12;
    scene.m_pCurFlowRun = &flow;
    cFlowCmd anime = Cmd(28, {{0, 2}});
    CmdRunAnime(*chara, anime);
    scene.m_pCurFlowRun = nullptr;
    CmdRunAnime(*chara, anime);
    ASSERT_EQ(chara->m_OverlayAnimes.size(), 2u);
    EXPECT_EQ(chara->m_OverlayAnimes.front().flowKey, 12);
    EXPECT_EQ(chara->m_OverlayAnimes.back().flowKey, -1);
    EXPECT_EQ(chara->m_OverlayAnimes.front().anime, 2);
    EXPECT_EQ(chara->m_OverlayAnimes.front().flag, 0);
    cFlowCmd stop = Cmd(28, {{0, 2}, {1, 1}});
    CmdRunAnime(*chara, stop);
    EXPECT_TRUE(chara->m_OverlayAnimes.empty());

    g_Database.m_vCharaEffect.resize(3);
    g_Database.m_vCharaEffectRev = g_Database.m_vCharaEffect;
    cFlowCmd effect = Cmd(30, {{0, 2}, {1, 1}, {2, 1}});
    CmdRunCharaEffect(*chara, effect);
    EXPECT_EQ(chara->m_Effect.m_sEffect, 2);
    EXPECT_EQ(chara->m_Effect.m_bLoop, 1);
}

}  // namespace
