// Arbitrary bytes as a story save slot and as the challenge file, read as
// the title reads them: the slot list, a continued story, a challenge. A
// play that loads has every list at the size the program indexes it by,
// values that agree (a carried HP and SP within their maxima, finite lives
// that stay finite) and saves, loads back and saves to the same bytes (a
// challenge record with its open stages and best total as its results
// say); one that does not load leaves the live play as it was and has told
// the user in one box. Then the play is used as the player uses it: the
// story continued from the slot (the world map walked with keys, its
// ranking shown and turned, its menu with the slot list and auto-save, its
// stage entered, played, cleared and entered in the rankings through the
// ranking window) and the challenge from the stage select (its list and
// rankings, a stage cleared, the ranking window). No file ever asks the
// player to close.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../support/play_drive.h"
#include "core/numeric.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "fuzz_support.h"
#include "gfx/dd.h"
#include "platform/dialogs.h"
#include "platform/presenter.h"
#include "project/path_table.h"
#include "project/system_data.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;

bool Prepare() {
    // The project's pictures and stage files stay on the disk of the scratch
    // folder; what the drives write (slots, rankings) is held in memory and
    // forgotten after each input.
    orvfuzz::EnterScratchFolder();
    setenv("ORV_HEADLESS", "1", 0);
    plat::OpenFrameWindow("fuzz", 640, 480, false);
    // Vertical sync on, as the player starts: a frame waits for its blank
    // once instead of polling the clock a millisecond at a time.
    Check(DDInit(1, 0, 640, 480, 32, 1, 1, 1, 60, 0, nullptr, nullptr, 0, 0) != 0);
    Check(playdrive::SetUpProject());
    // A file that cannot be used shows a box: answered from the script.
    orvfuzz::EnterScriptedScratch();
    g_StripCR = 1;
    orvfuzz::ClosePosted();
    return true;
}

// The window's thread of the drives, started once for the whole run.
void StartWindowThread() {
    playdrive::ServeWindowUntilExit();
}

void CheckWhole(cPlayData& play) {
    Check(play.m_vCarryFlag.Size() >= kCarryPartCount);
    Check(play.m_vProgress.Size() >= kProgressFlags);
    Check(play.m_vVar.Size() >= kCommonVars);
    Check(play.m_vCarry.Size() >= 1);
    Check(play.m_vResult.Size() == playdrive::kChallengeStages);
    Check(play.m_nOpenStages <= playdrive::kChallengeStages);
}

// A challenge record as the stage select lists it: every stage marked
// cleared open with the one after it, the best total the stages' best
// scores added up.
void CheckChallengeAgrees(const cPlayData& play) {
    int lastCleared = 0;
    int64_t sum = 0;
    for (int i = 0; i < play.m_vResult.Size(); ++i) {
        if (play.m_vResult[static_cast<size_t>(i)].m_nFirst) lastCleared = i + 1;
        sum += play.m_vResult[static_cast<size_t>(i)].m_nSecond;
    }
    Check(play.m_nOpenStages >= std::min(lastCleared + 1, play.m_vResult.Size()));
    Check(play.m_nBestTotal == SaturateInt(sum));
}

// Values that each read whole but that no play leaves together are played
// as the nearest a play leaves: a carried HP or SP that the next stage
// gives back with its maximum is no more than that maximum, and finite
// lives stay below the infinite count and within the most a play leaves
// (99, or a play mode's start lives where more, but two short of the
// infinite count at most, as a story stage starts with one more life than
// are left).
void CheckValuesAgree(const cPlayData& play) {
    auto on = [](const auto& list, int part) {
        return part < list.Size() && list[static_cast<size_t>(part)] != 0;
    };
    auto restored = [&](int part) {
        return play.m_bCarryStored && on(g_SystemData.m_vCarryPart, part) && on(play.m_vCarryFlag, part);
    };
    int64_t mostLives = 99;
    for (int mode : {kModeStory, kModeChallenge, kModeSingle})
        if (mode < g_SystemData.m_vLives.Size())
            mostLives = std::max<int64_t>(mostLives, g_SystemData.m_vLives[static_cast<size_t>(mode)]);
    mostLives = std::min<int64_t>(mostLives, kInfiniteLives - 2);
    auto livesAgree = [&](int32_t lives) {
        return lives == kInfiniteLives || (lives >= 0 && lives <= mostLives);
    };
    Check(livesAgree(play.m_nLives));
    for (const cCarryStatus& carry : play.m_vCarry) {
        if (restored(kPartHP) && restored(kPartMaxHP)) Check(carry.m_nHP <= carry.m_Def.m_nMaxHP);
        if (restored(kPartSP) && restored(kPartMaxSP)) Check(carry.m_nSP <= carry.m_Def.m_nMaxSP);
        Check(livesAgree(carry.m_nLives));
    }
}

// The live play loads the file by `load`; whole or untouched.
template <class Load>
bool LoadLive(Load load) {
    g_PlayData.Reset(playdrive::kChallengeStages);
    g_PlayData.m_nTotalScore = -5;
    plat::testing::ClearDialogTranscript();
    const int loaded = load();
    Check(!orvfuzz::ClosePosted());
    if (!loaded) {
        Check(g_PlayData.m_nTotalScore == -5);
        Check(plat::testing::DialogTranscript().size() <= 1);
        return false;
    }
    CheckWhole(g_PlayData);
    CheckValuesAgree(g_PlayData);
    Check(g_PlayData.SaveFile("a.dat") == 1);
    cPlayData again;
    Check(again.LoadFile("a.dat") == 1);
    Check(again.SaveFile("b.dat") == 1);
    Check(FileBytes("a.dat") == FileBytes("b.dat"));
    return true;
}

// Everything a drive made goes, and every file written: the program is as
// start-up left it.
void Release() {
    playdrive::ReleaseDrive();
    playdrive::SetUpProgram();
    // Fades of one frame: the drives reach every place in fewer frames.
    g_SceneMgr.m_nFadeSpeed = 255;
    plat::testing::ClearMemoryFiles();
    plat::testing::ClearDialogTranscript();
}

// The input as the first slot's file and the challenge file.
void ServeBytes(std::string_view bytes) {
    plat::testing::SetMemoryFiles({MakeSlotFileName(0), g_PathTable[kPathChallengeFile]}, bytes);
}

// The program as start-up left it, with the input as its files.
void StartAfresh(std::string_view bytes) {
    Release();
    ServeBytes(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    StartWindowThread();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The last run left the program as start-up leaves it.
    ServeBytes(bytes);
    plat::testing::ClearDialogTranscript();
    ForgetNamedUserFiles();  // a run of its own

    orvfuzz::ClosePosted();
    RefreshSaveSlots(g_SaveSlots);
    Check(!orvfuzz::ClosePosted());
    for (int i = 1; i < g_SaveSlots.Size(); ++i) Check(!g_SaveSlots.At(i).m_bExists);
    const bool slotWhole = LoadLive([] { return g_PlayData.LoadFromSlot(0); });
    const bool challengeWhole = LoadLive([] { return g_PlayData.LoadChallenge(); });
    if (challengeWhole) CheckChallengeAgrees(g_PlayData);

    // A file that cannot be read was refused above, and play goes on as
    // with no file: only what loads is played.
    if (slotWhole) {
        StartAfresh(bytes);
        const playdrive::Reached story = playdrive::DriveStory();
        Check(!orvfuzz::ClosePosted());
        Check(story.worldMap && story.mapMenu);
        Check(plat::testing::DialogTranscript().empty());
    }
    if (challengeWhole) {
        StartAfresh(bytes);
        const playdrive::Reached challenge = playdrive::DriveChallenge();
        Check(!orvfuzz::ClosePosted());
        Check(challenge.stageSelect && challenge.stage);
        Check(plat::testing::DialogTranscript().empty());
    }
    // What this run made goes with it: a run that leaves more blocks than
    // it found has the fuzzer play it again to look for a leak.
    Release();
    ForgetNamedUserFiles();
    return 0;
}
