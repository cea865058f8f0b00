// Arbitrary bytes as "user_data\KeyConfig.dat", used as the player uses
// the keys, on the player's threads: the start takes the file's first 108
// bytes on the window's thread when they are there and usable (else the
// default keys), then every frame of the game thread (this one) polls
// through them as the scenes do, with the menu filters and the histories and
// edge sequences of stage play, while keys and sticks change on the window's
// thread as the desktop's events change them. A loaded block leaves no
// direction or button dead, with joysticks attached or not: each is pressed
// by some key or joystick input. A poll through the file's bytes taken raw,
// whatever they hold, stays inside the block and gives words of the right
// width.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "../support/play_drive.h"
#include "app/input_state.h"
#include "frontend/scene_mgr.h"
#include "fuzz_support.h"
#include "platform/input.h"
#include "platform/testing.h"

namespace {

using orvfuzz::Check;

constexpr int kFrames = 8;

void CheckWords(const cInputState& s) {
    Check((s.m_sDir & ~0xF) == 0);
    Check((s.m_sButton & ~0xFF) == 0);
    Check(s.m_nNumpad >= 1 && s.m_nNumpad <= 9);
}

// Every joystick the block can name is there, centred, nothing pressed.
void CentreJoysticks() {
    for (unsigned id = 0; id < kMaxMappedJoysticks; ++id) plat::testing::SetJoystick(id, plat::JoyReading{});
}

// What the player's window thread does: the start's read, and the keys and
// sticks as the desktop reports them.
void OnWindowThread(const std::function<void()>& work) { playdrive::WindowThread::Run(work); }

bool Setup() {
    orvfuzz::EnterScratchFolder();
    orvfuzz::UseMemoryFiles();
    orvfuzz::ClosePosted();  // the main window
    playdrive::ServeWindowUntilExit();
    return true;
}

// The bits of every entry the input now held presses, polled as the
// scene manager polls.
int EntriesPressed(const cKeyConfig& block) {
    static const int kDirs[4] = {kDirLeft, kDirRight, kDirUp, kDirDown};
    cInputState s;
    if (block.m_nUseMapping)
        Check(s.PollKeyConfig(1, 60, block) == 1);
    else
        Check(s.Poll(0, 3, 60, block) == 1);
    int entries = 0;
    for (int i = 0; i < kKeyConfigEntries; ++i)
        if (i < 4 ? (s.m_sDir & kDirs[i]) != 0 : (s.m_sButton & (1 << (i - 4))) != 0) entries |= 1 << i;
    return entries;
}

// A loaded block locks nothing: with no joystick attached, and with every
// joystick it can name attached, each direction and button is pressed by
// some joystick input, or by some key that presses nothing else and that
// the player does not answer itself. This asks what each input could
// press, not how play goes, so it sets them on this thread, quickly.
void CheckNothingLocked(const cKeyConfig& block) {
    constexpr int kAll = (1 << kKeyConfigEntries) - 1;
    for (bool joysticks : {false, true}) {
        plat::ClearKeys();
        plat::testing::ClearJoysticks();
        if (joysticks) CentreJoysticks();
        int reached = EntriesPressed(block);
        Check(reached == 0);
        for (int vk = 1; vk < 256 && reached != kAll; ++vk) {
            const bool playersOwn =
                vk == plat::kVkEscape || vk == plat::kVkSpace || (vk >= plat::kVkF1 && vk <= plat::kVkF3);
            if (!plat::KeyCodeSent(vk) || playersOwn) continue;
            plat::SetKeyDown(vk, true);
            const int pressed = EntriesPressed(block);
            if ((pressed & (pressed - 1)) == 0) reached |= pressed;
            plat::SetKeyDown(vk, false);
        }
        for (unsigned id = 0; joysticks && id < kKeyDeviceKeyboard && reached != kAll; ++id) {
            for (int input = 0; input < 36; ++input) {
                plat::JoyReading r;
                if (input < 32) r.buttons = 1u << input;
                if (input == 32) r.x = 0;
                if (input == 33) r.x = 65535;
                if (input == 34) r.y = 0;
                if (input == 35) r.y = 65535;
                plat::testing::SetJoystick(id, r);
                reached |= EntriesPressed(block);
            }
            plat::testing::SetJoystick(id, plat::JoyReading{});
        }
        Check(reached == kAll);
    }
    plat::testing::ClearJoysticks();
}

// Frames as the scenes and stage play read them, keys and sticks changing.
void PlayFrames(const uint8_t* data, size_t size) {
    cInputState& s = g_InputStates.At(0);
    s = cInputState();
    s.SetRepeat(18, 6);
    static const int kKeys[] = {plat::kVkLeft, plat::kVkUp, 'Z', 'X', 'C', 'V', 'A', 'F', plat::kVkF1, plat::kVkSpace};
    for (int f = 0; f < kFrames; ++f) {
        const uint8_t b = size ? data[(static_cast<size_t>(f) * 13) % size] : 0;
        OnWindowThread([b, f] {
            for (size_t k = 0; k < std::size(kKeys); ++k) plat::SetKeyDown(kKeys[k], ((b + f) >> (k % 8)) & 1);
            plat::testing::SetJoystick(0, plat::JoyReading{b * 257u, (255u - b) * 257u, b * 0x01010101u});
            plat::testing::SetJoystick(2, plat::JoyReading{65535, 0, 0x80000100u | b});
        });
        g_SceneMgr.PollInput(g_InputStates);
        CheckWords(s);
        s.ApplyDirRepeat();
        s.ApplyButtonEdge(f % 3 == 0 ? 0 : 3);
        s.PushHistory();
        s.UpdateSequences();
        CheckWords(s);
        const int key = GetFirstPressedKey(s);
        Check(key >= 0 && key < cInputState::kDirSequences);
        const int code = GetInputDirection(key, f & 1, f & 2, 0);
        Check(code == 0 || (code >= 2 && code <= 11));
        Check((s.GetHistory(f & 1, f * 3) & ~0xFF) == 0);
    }
    OnWindowThread(plat::ClearKeys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    orvfuzz::ServeInput("user_data\\KeyConfig.dat", data, size);
    cKeyConfig defaults{};
    DefaultKeyConfig(defaults);
    cKeyConfig& block = g_KeyConfig;
    block = defaults;
    int loaded = 0;
    OnWindowThread([&] { loaded = LoadKeyConfig("user_data\\KeyConfig.dat", block); });

    // Little-endian fields: the block's bytes are the file's, or the
    // defaults' (the fuzzing hosts are little-endian).
    unsigned char expected[kKeyConfigBytes], got[kKeyConfigBytes];
    std::memcpy(expected, &defaults, sizeof expected);
    std::memcpy(got, &block, sizeof got);
    if (loaded) {
        Check(size >= sizeof expected);
        std::memcpy(expected, data, sizeof expected);
        CheckNothingLocked(block);
    }
    Check(std::memcmp(expected, got, sizeof got) == 0);
    PlayFrames(data, size);

    // The poll through whatever bytes the file has, over the defaults.
    cKeyConfig raw = defaults;
    if (size) std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    cInputState s;
    s.Poll(0, 3, 60, raw);
    CheckWords(s);
    raw.m_nUseMapping = 1;
    for (int i = 0; i < 3; ++i) {
        Check(s.PollKeyConfig(1, 1, raw) == 1);
        CheckWords(s);
    }
    return 0;
}
