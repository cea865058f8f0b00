// Arbitrary bytes as "user_data\KeyConfig.dat": the load takes the file's
// first 108 bytes when they are there and usable, and otherwise leaves the
// block as it was; a loaded block has its directions on keys or joysticks.
// A poll through the file's bytes taken raw, whatever they hold, must stay
// inside the block and give words of the right width.
#include <cstdint>
#include <cstring>

#include "app/input_state.h"
#include "fuzz_support.h"
#include "platform/input.h"
#include "platform/testing.h"

namespace {

using orvfuzz::Check;

void CheckWords(const cInputState& s) {
    Check((s.m_sDir & ~0xF) == 0);
    Check((s.m_sButton & ~0xFF) == 0);
    Check(s.m_nNumpad >= 1 && s.m_nNumpad <= 9);
}

bool Setup() {
    orvfuzz::EnterScratchFolder();
    orvfuzz::UseMemoryFiles();
    // A few devices and keys, so every kind of entry has something to find.
    plat::testing::SetJoystick(0, plat::JoyReading{0, 65535, 0x0000FF0Fu});
    plat::testing::SetJoystick(2, plat::JoyReading{65535, 0, 0x80000100u});
    plat::SetKeyDown(plat::kVkLeft, true);
    plat::SetKeyDown('X', true);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    orvfuzz::ServeInput("user_data\\KeyConfig.dat", data, size);
    cKeyConfig defaults{};
    DefaultKeyConfig(defaults);
    cKeyConfig block = defaults;
    const int loaded = LoadKeyConfig("user_data\\KeyConfig.dat", block);

    // Little-endian fields: the block's bytes are the file's, or the
    // defaults' (the fuzzing hosts are little-endian).
    unsigned char expected[kKeyConfigBytes], got[kKeyConfigBytes];
    std::memcpy(expected, &defaults, sizeof expected);
    std::memcpy(got, &block, sizeof got);
    if (loaded) {
        Check(size >= sizeof expected);
        std::memcpy(expected, data, sizeof expected);
        for (int i = 0; i < 4; ++i) {
            const KeyEntry& e = block.m_Entries[i];
            Check(e.m_nDevice >= 0 && e.m_nDevice <= kKeyDeviceKeyboard);
        }
    }
    Check(std::memcmp(expected, got, sizeof got) == 0);

    // The poll through whatever bytes the file has, over the defaults.
    if (size) std::memcpy(&block, data, size < sizeof block ? size : sizeof block);
    cInputState s;
    s.Poll(0, 3, 60, block);
    CheckWords(s);
    block.m_nUseMapping = 1;
    for (int i = 0; i < 3; ++i) {
        Check(s.PollKeyConfig(1, 1, block) == 1);
        CheckWords(s);
    }
    return 0;
}
