// Arbitrary bytes as a story save slot and as the challenge file, read as
// the title reads them: the slot list, a continued story, a challenge. A
// play that loads has every list at the size the program indexes it by and
// saves, loads back and saves to the same bytes; one that does not load
// leaves the live play as it was and has told the user in one box. No file
// ever asks the player to close.
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/play_data.h"
#include "fuzz_support.h"
#include "platform/dialogs.h"
#include "project/path_table.h"
#include "project/system_data.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;

bool Prepare() {
    // A file that cannot be used shows a box: answered from the script.
    orvfuzz::EnterScriptedScratch();
    g_StripCR = 1;
    g_SystemData.Set(kSysStageCount, 4);
    return true;
}

void CheckWhole(cPlayData& play) {
    Check(play.m_vCarryFlag.Size() >= kCarryPartCount);
    Check(play.m_vProgress.Size() >= kProgressFlags);
    Check(play.m_vVar.Size() >= kCommonVars);
    Check(play.m_vCarry.Size() >= 1);
    Check(play.m_vResult.Size() == 4);
    Check(play.m_nOpenStages <= 4);
}

// The live play loads the file by `load`; whole or untouched.
template <class Load>
void LoadLive(Load load) {
    g_PlayData.Reset(4);
    g_PlayData.m_nTotalScore = -5;
    plat::testing::ClearDialogTranscript();
    const int loaded = load();
    Check(!orvfuzz::ClosePosted());
    if (!loaded) {
        Check(g_PlayData.m_nTotalScore == -5);
        Check(plat::testing::DialogTranscript().size() <= 1);
        return;
    }
    CheckWhole(g_PlayData);
    Check(g_PlayData.SaveFile("a.dat") == 1);
    cPlayData again;
    Check(again.LoadFile("a.dat") == 1);
    Check(again.SaveFile("b.dat") == 1);
    Check(FileBytes("a.dat") == FileBytes("b.dat"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string slot = MakeSlotFileName(0);
    plat::testing::SetMemoryFiles({slot, g_PathTable[kPathChallengeFile]}, bytes);
    ForgetNamedUserFiles();  // a run of its own

    orvfuzz::ClosePosted();
    RefreshSaveSlots(g_SaveSlots);
    Check(!orvfuzz::ClosePosted());
    for (int i = 1; i < g_SaveSlots.Size(); ++i) Check(!g_SaveSlots.At(i).m_bExists);
    LoadLive([] { return g_PlayData.LoadFromSlot(0); });
    LoadLive([] { return g_PlayData.LoadChallenge(); });
    plat::testing::ClearDialogTranscript();
    return 0;
}
