// Arbitrary bytes as "user_data\Boot.dat", read by the start-up choice's
// own loader. A choice that loads holds a drawing mode and a flag of 0 or
// 1 and saves to the 20 bytes it was read from in their written form; a
// file that does not load leaves the defaults, which ask again. No file
// ever asks the player to close.
#include <cstdint>

#include "app/dialogs.h"
#include "fuzz_support.h"
#include "project/path_table.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;

bool Prepare() {
    orvfuzz::EnterScratchFolder();
    orvfuzz::UseMemoryFiles();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const char* path = g_PathTable[kPathBoot];
    orvfuzz::ServeInput(path, data, size);
    orvfuzz::ClosePosted();

    cBootData boot;
    boot.m_nDrawMode = 0;
    boot.m_bNoAsk = 1;
    const int loaded = boot.Load(path);
    Check(!orvfuzz::ClosePosted());
    if (loaded != 1) {
        Check(boot.m_nDrawMode == 1 && boot.m_bNoAsk == 0);
        return 0;
    }
    Check((boot.m_nDrawMode == 0 || boot.m_nDrawMode == 1) && (boot.m_bNoAsk == 0 || boot.m_bNoAsk == 1));
    Check(boot.Save("a.dat") == 1);
    Check(FileBytes("a.dat").size() == 20);
    cBootData again;
    Check(again.Load("a.dat") == 1);
    Check(again.m_nDrawMode == boot.m_nDrawMode && again.m_bNoAsk == boot.m_bNoAsk);
    return 0;
}
