// The regression suite of stage play: one replay of each stage of the
// bundled game (NAME.rpl4_901 beside this file), played back unthrottled
// in virtual time on the game started as the player starts it, with the
// hash of the picture at every 30th frame of play and at the last one
// checked against NAME.hashes. A replay is recorded from the scripted play
// NAME.script, and played back at once: each frame of play must show what
// the frame of the recording showed.
//
// Re-recording (after the sample game's stages, pictures or the rules of
// play changed on purpose): ORV_RECORD_REPLAYS=<this folder> runs the
// scripts and writes every NAME.rpl4_901 and NAME.hashes anew, with a PNG
// of each checked frame in the current folder to look at. See README.md.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/requests.h"
#include "app/startup.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "frontend/title_scene.h"
#include "gfx/dd.h"
#include "platform/bitmap.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "project/stage_info.h"
#include "project/system_ini.h"
#include "stage/game_scene.h"
#include "support/logged_test.h"
#include "support/test_support.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace {

using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

constexpr int kCheckEvery = 30;
// A playback that never comes back to its start has gone wrong; it stops.
constexpr int kMostFrames = 20000;

// The stage's name: its file's without the extension.
std::string StageName(int index) {
    std::string name = sample::kStageFiles[index];
    return name.substr(0, name.find('.'));
}

// FNV-1a of 64 bits over the back buffer's pixels row by row, each as its
// bytes A, R, G, B: the hash the repeatable runs give a picture.
uint64_t PictureHash(std::vector<uint32_t>* keep = nullptr) {
    cSurfaceLock lock(&g_BackBufferSD);
    uint64_t h = 0xcbf29ce484222325ull;
    if (!lock.Bits() || lock.BytesPerPixel() != 4) return 0;
    if (keep) keep->assign(640 * 480, 0);
    for (int y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(lock.Bits()) + static_cast<size_t>(y) * lock.PitchPixels();
        for (int x = 0; x < 640; ++x) {
            const uint32_t argb = row[x] | 0xFF000000u;
            if (keep) (*keep)[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] = argb;
            for (int shift : {24, 16, 8, 0}) {
                h ^= (argb >> shift) & 0xFF;
                h *= 0x100000001b3ull;
            }
        }
    }
    return h;
}

std::string Hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Play frame -> hash of the picture it left.
using FrameHashes = std::map<int, std::string>;

std::string HashList(const FrameHashes& hashes) {
    std::string out;
    for (const auto& [frame, hash] : hashes) out += std::to_string(frame) + " " + hash + "\n";
    return out;
}

// The first frame whose hash differs or that one side lacks; -1 when none.
int FirstDifference(const FrameHashes& a, const FrameHashes& b) {
    for (const auto& [frame, hash] : a) {
        auto it = b.find(frame);
        if (it == b.end() || it->second != hash) return frame;
    }
    for (const auto& [frame, hash] : b)
        if (!a.count(frame)) return frame;
    return -1;
}

FrameHashes ReadHashList(const std::string& text) {
    FrameHashes hashes;
    std::istringstream in(text);
    int frame = 0;
    std::string hash;
    while (in >> frame >> hash) hashes[frame] = hash;
    return hashes;
}

// The scripted play: "<frame> down <vk>", "<frame> up <vk>" (frames of play
// from 0) and "<frame> end", the number of frames recorded.
struct Script {
    std::vector<std::pair<int, std::pair<int, bool>>> keys;
    int end = 0;
};

Script ReadScript(const std::string& text) {
    Script s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        int frame = 0;
        std::string what, vk;
        if (!(words >> frame >> what)) continue;
        if (what == "end") s.end = frame;
        else if ((what == "down" || what == "up") && words >> vk)
            s.keys.push_back({frame, {static_cast<int>(std::stol(vk, nullptr, 0)), what == "down"}});
    }
    return s;
}

const char* SourceFolder() {
    if (const char* record = std::getenv("ORV_RECORD_REPLAYS")) return record;
    return ORV_REPLAYS_DIR;
}

class StageReplays : public orvtest::LoggedTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        plat::testing::UseVirtualTime(1000);
        plat::testing::ClearInputScript();
        std::string error;
        ASSERT_TRUE(sample::WriteGame(".", &error)) << error;
        // The game as the player starts it, its window's requests served on
        // this thread.
        g_WindowGroupObject.Build();
        g_MainWndObject.Build();
        g_WindowPosObject.Build();
        g_MainWnd.m_hWnd = window;
        plat::SetWindowProc(window, MainWndProc);
        ASSERT_TRUE(GameInit(CommandLine{}));
        m_started = true;
        // The frame rate shown counts the machine's frames, not the game's.
        g_SystemIni.ShowFps = 0;
        // The window has the focus, as a played one does: a wait that holds
        // the game (a timed message) runs its frames only then.
        g_bActive = 1;
    }
    void TearDown() override {
        g_bActive = 0;
        if (m_started) GameRelease();
        g_MainWndObject.Release();
        g_WindowGroupObject.Release();
        g_WindowPosObject.Release();
        plat::testing::ClearInputScript();
        plat::testing::UseRealTime();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }

    // A fresh stage scene of the play mode and title command given.
    static void EnterStage(int mode, int titleCmd) {
        g_SceneMgr.DeleteScenes();
        g_SceneMgr.SetPlayMode(mode);
        g_SceneMgr.m_nTitleCmd = titleCmd;
        g_SceneMgr.m_nPrevScene = kSceneTitle;
        g_SceneMgr.m_nScene = kSceneStage;
    }
    static bool Playing() { return g_pGameScene && g_pGameScene->m_nState == cGameScene::kStatePlay; }

    // Plays the stage from its file with the script's keys, one frame of
    // play per script frame from the first frame of play; the hash of each
    // frame that leaves the stage in play, as a playback takes them, and in
    // `frames` the number of frames played (fewer than the script's when
    // the attempt ended before its last frame; a clear on the last frame
    // counts it).
    FrameHashes Record(const Script& script, const std::string& stage, int* frames) {
        EnterStage(kModeSingle, kTitleStageFile);
        EXPECT_EQ(StartStageFile(("data\\stg4\\" + stage + ".stg4").c_str(), 1), 1);
        // The second start banner off: the attempt then draws as many frames
        // before its play as a replay does before its own, and what counts
        // the frames drawn (a carried item's blinking icon) stands where it
        // will stand in the playback.
        g_Stage.m_bBannerB = g_StageSettings.m_bBannerB = 0;
        FrameHashes hashes;
        for (int i = 0; i < kMostFrames && !Playing(); ++i) g_SceneMgr.Frame();
        plat::testing::ClearInputScript();  // frames of the script count from here
        for (const auto& [frame, key] : script.keys) plat::testing::ScriptInput(frame, key.first, key.second);
        *frames = 0;
        for (int frame = 0; frame < script.end && Playing(); ++frame) {
            g_SceneMgr.Frame();
            ++*frames;
            if (Playing()) hashes[frame] = Hex(PictureHash());
        }
        return hashes;
    }

    // Plays the replay file back from its start until it starts again;
    // the hash of each frame of play, and a picture of each wanted.
    FrameHashes Play(const std::string& path, std::map<int, std::vector<uint32_t>>* pictures = nullptr) {
        EnterStage(kModeReplay, kTitleCmdReplay);
        plat::ClearKeys();  // nothing held from the recording
        EXPECT_EQ(LoadChosenReplay(path.c_str()), 1);
        FrameHashes hashes;
        int frame = 0;
        bool played = false;
        for (int i = 0; i < kMostFrames; ++i) {
            const bool playFrame = Playing();
            if (played && !playFrame) break;  // the replay has ended and starts again
            g_SceneMgr.Frame();
            if (!playFrame) continue;
            played = true;
            if (Playing()) {
                std::vector<uint32_t>* keep = nullptr;
                if (pictures && frame % kCheckEvery == 0) keep = &(*pictures)[frame];
                hashes[frame] = Hex(PictureHash(keep));
            }
            ++frame;
        }
        return hashes;
    }

    // The checkpoints of a playback: every 30th frame and the last.
    static FrameHashes Checkpoints(const FrameHashes& all) {
        FrameHashes picked;
        for (const auto& [frame, hash] : all)
            if (frame % kCheckEvery == 0) picked[frame] = hash;
        if (!all.empty()) picked.insert(*all.rbegin());
        return picked;
    }

    bool m_started = false;
};

}  // namespace

TEST_P(StageReplays, PlaysAsRecorded) {
    const std::string name = StageName(GetParam());
    const std::string folder = SourceFolder();
    const std::string replay = "user_data\\rpl4\\" + name + ".rpl4_901";

    if (std::getenv("ORV_RECORD_REPLAYS")) {
        const Script script = ReadScript(ReadHostFile(folder + "/" + name + ".script"));
        ASSERT_GT(script.end, 0) << name << ".script has no end";
        int frames = 0;
        const FrameHashes recorded = Record(script, name, &frames);
        ASSERT_EQ(frames, script.end) << "the recorded attempt ended early";
        ASSERT_EQ(SaveChosenReplay(0, replay.c_str()), 1);
        std::map<int, std::vector<uint32_t>> pictures;
        const FrameHashes played = Play(replay, &pictures);
        ASSERT_EQ(played, recorded) << "the playback differs from the play that recorded it, first at frame "
                                    << FirstDifference(played, recorded) << " (" << played.size() << " frames played, "
                                    << recorded.size() << " recorded)";
        WriteHostFile(folder + "/" + name + ".rpl4_901", ReadHostFile("user_data/rpl4/" + name + ".rpl4_901"));
        WriteHostFile(folder + "/" + name + ".hashes", HashList(Checkpoints(played)));
        for (auto& [frame, argb] : pictures) {
            const std::string png = std::string(ORV_REPLAYS_PICTURES) + "/" + name + "-frame-" + std::to_string(frame) + ".png";
            plat::WritePng(png.c_str(), argb.data(), 640, 480);
        }
        std::printf("recorded %s: %d frames; pictures in %s\n", name.c_str(), script.end, ORV_REPLAYS_PICTURES);
        return;
    }

    const std::string bytes = ReadHostFile(folder + "/" + name + ".rpl4_901");
    ASSERT_FALSE(bytes.empty()) << "no replay " << name << ".rpl4_901 (record it, see README.md)";
    WriteHostFile("user_data/rpl4/" + name + ".rpl4_901", bytes);
    const FrameHashes expected = ReadHashList(ReadHostFile(folder + "/" + name + ".hashes"));
    const FrameHashes got = Checkpoints(Play(replay));
    ASSERT_FALSE(expected.empty());
    for (const auto& [frame, hash] : expected) {
        auto it = got.find(frame);
        ASSERT_TRUE(it != got.end()) << name << ": the playback ended before frame " << frame;
        ASSERT_EQ(it->second, hash) << name << ": the picture of frame " << frame << " of play differs";
    }
    EXPECT_EQ(got.size(), expected.size()) << name << ": the playback ran past its recorded frames";
}

INSTANTIATE_TEST_SUITE_P(SampleGame, StageReplays, ::testing::Range(0, sample::kStages),
                         [](const ::testing::TestParamInfo<int>& stage) { return StageName(stage.param); });
