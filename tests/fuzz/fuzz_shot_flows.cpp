// Arbitrary bytes as a data file holding a counted list of flows, the way a
// chara definition holds them, read on the loader thread as a stage file's
// charas are; a flying chara of a small stage runs them beside the hero on
// the game thread (this one) for some frames, with keys pressed, and is
// drawn. The frames of the waits the flows start count too, and at the last
// one the window closes, as a person might close it, which ends any wait.
// Whatever shots, swords and summons the flows make, in every formation and
// movement kind, play and drawing end without touching anything outside
// what they made, every shot in play stands in exactly one faction list,
// and every link a chara keeps names a shot still in play.
#include <cstdint>
#include <set>

#include "fuzz_support.h"
#include "fuzz_stage_support.h"
#include "app/requests.h"
#include "core/record_file.h"
#include "core/shell_link.h"
#include "core/timing.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

using orvfuzz::Check;

// Frames of play and of the waits together.
constexpr int kPlayFrames = 20;

bool Prepare() {
    orvfuzz::EnterScratchFolder();
    orvfuzz::UseMemoryFiles();
    g_StripCR = 1;
    g_bEditorLaunch = 0;
    // The window has the focus: waits run their frames.
    g_bActive = 1;
    orvfuzz::UseFrameBudget(kPlayFrames);
    return true;
}

struct ResetAfterRun {
    ~ResetAfterRun() { orvfuzz::ReleaseKeys(); }
    orvfuzz::ResetStageAfterRun stage;
};

bool LoadFlows(const char* name, cVector<cFlow>& flows) {
    DataFile* file = OpenDataFile(name);
    if (!file) return false;
    bool ok = ReadRecordVector(flows, file);
    return CloseDataFile(file) && ok;
}

// A stage of 30 x 20 tiles: the hero on a floor along row 11, the chara
// flying over it with the flows.
void BuildStage(const cVector<cFlow>& flows) {
    g_Stage.SetDefault();
    g_Stage.m_nWidth = 30;
    g_Stage.m_nHeight = 20;
    g_Stage.m_nViewExtX = 30 * 32;
    g_Stage.m_nViewExtY = 20 * 32;
    g_Stage.m_nHitLevel = 2;  // two sub-steps a frame keep a run short
    cCharaDef hero;
    hero.m_nCarryItem = -1;
    hero.m_cOperatedBy = 0;
    hero.m_sChip = 1;  // a chip: a placed chara, not an empty one
    hero.m_cBlockClass = 0;
    hero.m_nMaxHP = 1000;
    hero.m_sCol = 2;
    hero.m_sRow = 10;
    g_Stage.m_vChara.push_back(hero);
    cCharaDef chara;
    chara.m_nCarryItem = -1;
    chara.m_sChip = 2;
    chara.m_cFlight = 1;
    chara.m_cBlockClass = 1;
    chara.m_sCol = 10;
    chara.m_sRow = 8;
    chara.m_vFlow.Edit() = flows;
    g_Stage.m_vChara.push_back(chara);
    for (int x = 0; x < 30; ++x) {
        cPltBlock block;
        block.m_sChip = 1;
        block.m_cHit = 1;
        block.m_sCol = static_cast<int16_t>(x);
        block.m_sRow = 11;
        g_Stage.m_vBlock.push_back(block);
    }
}

void CheckShots(const cGameScene& scene) {
    std::set<const cShot*> inPlay;
    for (const cShot& shot : scene.m_lShots) inPlay.insert(&shot);
    size_t grouped = 0;
    for (const cShotGroup& group : scene.m_vShotGroups)
        for (const cShot* shot : group) {
            Check(inPlay.count(shot) == 1);
            ++grouped;
        }
    Check(grouped == inPlay.size());
    auto checkLinks = [&](const cChara& chara) {
        for (const SHOTLINK& link : chara.m_ShotLinks) Check(inPlay.count(link.shot) == 1);
    };
    for (const cHero& hero : g_Heroes) checkLinks(hero);
    for (const cStageChara& chara : g_Charas) checkLinks(chara);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const ResetAfterRun reset;
    orvfuzz::ServeInput("in.dat", data, size);
    cVector<cFlow> flows;
    if (!orvfuzz::ReadOnLoaderThread([&] { return LoadFlows("in.dat", flows); })) return 0;
    BuildStage(flows);
    g_StageSettings = g_Stage;
    g_HeroDef = g_Stage.m_vChara.At(0);
    // The clock the stage seeds from, and the time limit's counter, start
    // alike in every run, and the keys follow from its bytes: a run is
    // repeated exactly.
    plat::testing::UseVirtualTime(1000);
    CountEvery(0, 60);
    orvfuzz::KeyChooser keys(data, size);
    orvfuzz::ScriptKeys(keys, kPlayFrames);
    cGameScene scene;
    g_pGameScene = &scene;
    scene.SetStage(0, 1);
    if (!scene.m_bStageReady) return 0;
    scene.m_nState = cGameScene::kStatePlay;
    orvfuzz::PlayWithinBudget(scene, INT64_MAX, [&scene] { CheckShots(scene); });
    scene.Draw(0, 1, 0, 1);
    return 0;
}
