// Arbitrary bytes as "user_data\Boot.dat", used as the start uses it when
// "Direct3D=2" asks for the drawing mode: read, then the question asked
// with the stored choice marked (and the answer saved) unless the file
// says not to ask. Whatever the file holds, the start goes on with drawing
// mode 0 or 1; a choice that loads holds values of 0 or 1 and saves to the
// 20 bytes it was read from in their written form; a file that does not
// load leaves the defaults, which ask again, and a file that is not asked
// about again is left as it is. No file ever asks the player to close.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "fuzz_game_support.h"
#include "fuzz_support.h"
#include "platform/testing.h"
#include "project/path_table.h"
#include "project/system_ini.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;

bool Prepare() {
    orvfuzz::EnterScriptedScratch();
    setenv("ORV_HEADLESS", "1", 1);
    orvfuzz::BuildMainWindow();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const char* path = g_PathTable[kPathBoot];
    orvfuzz::ServeInput(path, data, size);
    orvfuzz::ClosePosted();
    plat::testing::ClearDialogTranscript();  // the question's record of the run before

    cBootData boot;
    boot.m_nDrawMode = 0;
    boot.m_bNoAsk = 1;
    const int loaded = boot.Load(path);
    Check(!orvfuzz::ClosePosted());
    if (loaded != 1) {
        Check(boot.m_nDrawMode == 1 && boot.m_bNoAsk == 0);
    } else {
        Check((boot.m_nDrawMode == 0 || boot.m_nDrawMode == 1) && (boot.m_bNoAsk == 0 || boot.m_bNoAsk == 1));
        Check(boot.Save("a.dat") == 1);
        Check(FileBytes("a.dat").size() == 20);
        cBootData again;
        Check(again.Load("a.dat") == 1);
        Check(again.m_nDrawMode == boot.m_nDrawMode && again.m_bNoAsk == boot.m_bNoAsk);
    }

    // The start's question, answered with its marks as they stand.
    g_SystemIni.Direct3D = 2;
    g_BootData.m_nDrawMode = -5;
    g_BootData.m_bNoAsk = 7;
    Check(AskDrawingMode());
    Check(!orvfuzz::ClosePosted());
    Check(g_SystemIni.Direct3D == boot.m_nDrawMode);
    Check(g_BootData.m_nDrawMode == boot.m_nDrawMode && g_BootData.m_bNoAsk == boot.m_bNoAsk);
    if (boot.m_bNoAsk) {
        Check(FileBytes(path) == std::string(reinterpret_cast<const char*>(data), size));
    } else {
        cBootData saved;
        Check(saved.Load(path) == 1);
        Check(saved.m_nDrawMode == boot.m_nDrawMode && saved.m_bNoAsk == 0);
    }
    return 0;
}
