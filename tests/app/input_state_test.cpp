/*
 * Checks the input layer through what it produces. It covers the per-frame filters on cInputState
 * (direction repeat, button edge, numpad value) and the plain poll of joystick 0 and fixed keys.
 * It covers the mapped poll, which reads a cKeyConfig's twelve entries and lets default keys stand
 * in for whatever nothing attached can press. It also covers the history ring, the per-direction
 * sequences, direction codes, and the loading of KeyConfig.dat with its report-log lines. Each
 * test sets the fake keyboard through plat and fake joysticks through plat::testing, polls, and
 * compares the output words. Most tests are tables of named cases, and each case's name goes with
 * every failure message.
 */
#include "app/input_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "core/report_log.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

namespace pt = plat::testing;
using plat::JoyReading;

// Clearing first makes each set replace whatever the previous case held rather than add to it,
// which every per-case loop relies on.
void HoldKeys(const std::vector<int>& keys) {
    plat::ClearKeys();
    for (int k : keys) plat::SetKeyDown(k, true);
}

// x and y are the axis positions; buttons is a bit mask of pressed buttons, none by default.
JoyReading Stick(uint32_t x, uint32_t y, uint32_t buttons = 0) { return JoyReading{x, y, buttons}; }
// Both axes at 32767 lie between the thresholds the plain-poll cases pin down (X 10001 to 55534
// reads no direction), so this reading gives neither a direction nor a button.
const JoyReading kCentred = Stick(32767, 32767);

// The fakes are emptied in SetUp and in TearDown, so a test starts with no key and no joystick
// whatever ran before it, and leaves none behind for the tests that don't use this fixture.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ClearKeys();
        pt::ClearJoysticks();
    }
    void TearDown() override {
        plat::ClearKeys();
        pt::ClearJoysticks();
    }
};

// DefaultKeyConfig leaves m_nUseMapping at 0 (see DefaultsAndTheGlobalBlock), and PollKeyConfig
// does nothing for such a block; setting 1 makes the same default keys drive the mapped poll.
cKeyConfig MappedDefaults() {
    cKeyConfig c{};
    DefaultKeyConfig(c);
    c.m_nUseMapping = 1;
    return c;
}

// Buttons on two joysticks, and the keys C, V, S and D each moved one
// entry along, onto buttons 5 to 8.
cKeyConfig TwoJoysticksAndMovedKeys() {
    cKeyConfig c = MappedDefaults();
    const int16_t stick[4] = {kJoyAxisLeft, kJoyAxisRight, kJoyAxisUp, kJoyAxisDown};
    // Entries 0 to 3 are left, right, up and down; here all four follow joystick 0's stick.
    for (int i = 0; i < 4; ++i) c.m_Entries[i] = KeyEntry{0, stick[i], 0};
    c.m_Entries[4] = KeyEntry{0, 1, 0};  // decide, cancel: joystick 0's first two buttons
    c.m_Entries[5] = KeyEntry{0, 2, 0};
    c.m_Entries[6] = KeyEntry{1, 1, 0};  // buttons 3 and 4 on joystick 1
    c.m_Entries[7] = KeyEntry{1, 2, 0};
    const int16_t moved[4] = {'C', 'V', 'S', 'D'};  // buttons 5 to 8, each one entry along
    for (int i = 0; i < 4; ++i) c.m_Entries[8 + i] = KeyEntry{kKeyDeviceKeyboard, moved[i], 0};
    // With the default count of 1 only joystick 0 is read, and entries on device 1 press nothing;
    // a count of 2 brings joystick 1 into range.
    c.m_nJoyCount = 2;
    return c;
}


// ---- menu filters ----

TEST(InputRepeat, HeldDirectionsPassOnTheirFramesOnly) {
    // delay is the number of frames before a held direction first repeats, interval the frames
    // between repeats after that; frames is the last frame run, inclusive.
    struct Case {
        const char* name;
        int delay, interval, frames;
        std::function<int(int)> raw;  // direction word of a frame
        std::vector<int> horizontal, vertical;  // frames on which each part passes
    };
    // With delay 18 and interval 6, up held from frame 0 passes at 0, 18, 24, 30 and 36. When left
    // joins at 10 only the horizontal part starts over, passing at 10, 28, 34 and 40, while up
    // keeps its own times. Switching from left to right counts as a new press. A release of any
    // length restarts the count from the new press (7, 25, 31). Interval 0 passes every frame once
    // the delay has run.
    const Case cases[] = {
        {"up held", 18, 6, 40, [](int) { return kDirUp; }, {}, {0, 18, 24, 30, 36}},
        {"left joins at 10: only the horizontal counter restarts", 18, 6, 40,
         [](int f) { return kDirUp | (f >= 10 ? kDirLeft : 0); }, {10, 28, 34, 40}, {0, 18, 24, 30, 36}},
        {"left, then right at 10", 18, 6, 30, [](int f) { return f < 10 ? kDirLeft : kDirRight; }, {0, 10, 28}, {}},
        {"left let go for two frames", 18, 6, 31, [](int f) { return f == 5 || f == 6 ? 0 : kDirLeft; },
         {0, 7, 25, 31}, {}},
        {"interval 0 repeats every frame after the delay", 2, 0, 5, [](int) { return kDirDown; }, {}, {0, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        cInputState s;
        s.SetRepeat(c.delay, c.interval);
        std::vector<int> h, v;
        for (int f = 0; f <= c.frames; ++f) {
            // The raw word goes straight into m_sDir, and ApplyDirRepeat overwrites it in place
            // with only the parts allowed to pass on this frame.
            s.m_sDir = static_cast<int16_t>(c.raw(f));
            s.ApplyDirRepeat();
            if (s.m_sDir & (kDirLeft | kDirRight)) h.push_back(f);
            if (s.m_sDir & (kDirUp | kDirDown)) v.push_back(f);
            // Whatever was filtered out, the low four bits of m_sRepeatHistory are expected to
            // keep this frame's unfiltered word.
            EXPECT_EQ(s.m_sRepeatHistory & 0xF, c.raw(f)) << c.name;
        }
        EXPECT_EQ(h, c.horizontal) << c.name;
        EXPECT_EQ(v, c.vertical) << c.name;
    }
}

TEST(InputButtonEdge, OnePressPassesOnceUntilEveryMaskedButtonIsReleased) {
    struct Case {
        const char* name;
        int mask;
        std::vector<int> raw, passed;
    };
    // With mask 0 every button is filtered: raw 1,1,3,3,2,0,2 passes 1 once, then nothing, not
    // even the added button 1, until the word reaches 0; the press after that passes 2. With mask
    // 1 only bit 0 is filtered, so raw 3 after a held 1 passes 2, because bit 1 goes through on
    // every frame it is down.
    const Case cases[] = {
        {"button 0 held, then button 1 added", 0, {1, 1, 3, 3, 2, 0, 2}, {1, 0, 0, 0, 0, 0, 2}},
        {"two pressed together", 0, {3, 3, 0, 1}, {3, 0, 0, 1}},
        {"buttons outside the mask pass unfiltered", 1, {1, 3, 3, 0, 2}, {1, 2, 2, 0, 2}},
        {"high buttons with mask 0", 0, {128, 128, 0, 64}, {128, 0, 0, 64}},
    };
    for (const Case& c : cases) {
        cInputState s;
        std::vector<int> out;
        for (int word : c.raw) {
            s.m_sButton = static_cast<int16_t>(word);
            // ApplyButtonEdge rewrites m_sButton in place, so the passed value is read back from
            // the same field.
            s.ApplyButtonEdge(c.mask);
            out.push_back(s.m_sButton);
        }
        EXPECT_EQ(out, c.passed) << c.name;
    }
}

TEST(InputNumpad, ValueOfTheDirectionWord) {
    // Words 1, 2, 4 and 8 give 4, 6, 2 and 8, and 0 gives 5. Diagonals combine them: 5 gives 1, 10
    // gives 9 and 9 gives 7. Opposite bits settle on one side: 3 gives 4, as 1 alone does, and 12
    // gives 2, as 4 alone does.
    const std::pair<int, int> cases[] = {{0, 5}, {1, 4}, {2, 6}, {3, 4}, {4, 2}, {8, 8}, {12, 2}, {5, 1}, {10, 9}, {9, 7}};
    for (auto [dir, numpad] : cases) {
        cInputState s;
        s.m_sDir = static_cast<int16_t>(dir);
        EXPECT_EQ(s.GetNumpadDir(), numpad) << dir;
        // GetNumpadDir also stores its result in m_nNumpad, checked here on its own.
        EXPECT_EQ(s.m_nNumpad, numpad) << dir;
    }
}

// ---- the plain poll ----

TEST_F(InputTest, PlainPollJoystickAndKeyboardPrecedence) {
    // steps picks what is read: 3 reads both devices, 2 only the keyboard and 1 only the joystick,
    // as the last two cases show.
    struct Case {
        const char* name;
        std::optional<JoyReading> joy;
        std::vector<int> keys;
        int steps;
        int dir, numpad, buttons;
    };
    // A stick direction hides every keyboard direction. A default stick button hides every
    // keyboard button, while keyboard directions still count. A stick button outside the defaults
    // counts as none, so Z still gives button 0. X reads left at 10000 and below, right at 55535
    // and above, nothing between; Y reads up and down at the same bounds. The keys Z, X, C, V, A,
    // S, D and F give buttons 0 to 7.
    const Case cases[] = {
        {"keyboard left and right", std::nullopt, {plat::kVkLeft, plat::kVkRight}, 3, 3, 5, 0},
        {"keyboard up-left and buttons", std::nullopt, {plat::kVkUp, plat::kVkLeft, 'Z', 'F'}, 3, 5, 1, 0x81},
        {"every keyboard button", std::nullopt, {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'}, 3, 0, 5, 0xFF},
        {"stick left hides the right arrow", Stick(0, 32767), {plat::kVkRight}, 3, 1, 4, 0},
        {"centred stick leaves the keyboard", kCentred, {plat::kVkRight, 'X'}, 3, 2, 6, 2},
        {"stick button hides every key button", Stick(32767, 32767, 1), {'X', 'C', plat::kVkDown}, 3, 8, 8, 1},
        {"stick button 9 is no default button", Stick(32767, 32767, 1u << 9), {'Z'}, 3, 0, 5, 1},
        {"X 10000 is left", Stick(10000, 32767), {}, 3, 1, 4, 0},
        {"X 10001 is nothing", Stick(10001, 32767), {}, 3, 0, 5, 0},
        {"X 55534 is nothing", Stick(55534, 32767), {}, 3, 0, 5, 0},
        {"X 55535 is right", Stick(55535, 32767), {}, 3, 2, 6, 0},
        {"Y 10000 is up", Stick(32767, 10000), {}, 3, 4, 2, 0},
        {"Y 55535 is down", Stick(32767, 55535), {}, 3, 8, 8, 0},
        {"down-left", Stick(0, 65535), {}, 3, 9, 7, 0},
        {"keyboard step only", Stick(0, 32767), {plat::kVkRight}, 2, 2, 6, 0},
        {"joystick step only", std::nullopt, {plat::kVkRight, 'Z'}, 1, 0, 5, 0},
    };
    for (const Case& c : cases) {
        pt::ClearJoysticks();
        if (c.joy) pt::SetJoystick(0, *c.joy);
        HoldKeys(c.keys);
        cInputState s;
        // A zeroed block has m_nUseMapping 0, the kind Poll acts on; it returns 1 when it ran.
        EXPECT_EQ(s.Poll(0, c.steps, 60, cKeyConfig{}), 1) << c.name;
        EXPECT_EQ(s.m_sDir, c.dir) << c.name;
        EXPECT_EQ(s.m_nNumpad, c.numpad) << c.name;
        EXPECT_EQ(s.m_sButton, c.buttons) << c.name;
    }
}

TEST_F(InputTest, PlainPollUsesTheJoystickButtonMasks) {
    cInputState s;
    // m_sJoyButton[i] is the mask of joystick buttons that give button i. With bits 9 and 1
    // pressed and these masks, only button 0 (value 1) results. After DefaultJoyButtons, bit 1
    // gives button 1 (value 2) and bit 9 gives nothing.
    s.m_sJoyButton[0] = 1 << 9;  // joystick button 9 as button 0
    s.m_sJoyButton[1] = 0;       // button 1 on no joystick button
    pt::SetJoystick(0, Stick(32767, 32767, (1u << 9) | (1u << 1)));
    cKeyConfig plain{};
    s.Poll(0, 3, 60, plain);
    EXPECT_EQ(s.m_sButton, 1);
    s.DefaultJoyButtons();
    s.Poll(0, 3, 60, plain);
    EXPECT_EQ(s.m_sButton, 2);
}

TEST_F(InputTest, FailedJoystickReadPausesReadsFor120Polls) {
    cKeyConfig plain{};
    cInputState s;
    s.Poll(0, 3, 60, plain);  // no device: the read fails
    EXPECT_EQ(s.m_nJoyPresent, 0);
    // The stick is plugged in right after the failed read, yet the next 120 polls leave it unread
    // and take the keyboard's right; the 121st reads it and sets m_nJoyPresent.
    pt::SetJoystick(0, Stick(0, 32767));
    plat::SetKeyDown(plat::kVkRight, true);
    for (int i = 1; i <= 120; ++i) {
        s.Poll(0, 3, 60, plain);
        ASSERT_EQ(s.m_sDir, kDirRight) << "poll " << i << ": the keyboard goes on, the stick is not read";
    }
    s.Poll(0, 3, 60, plain);
    EXPECT_EQ(s.m_sDir, kDirLeft);
    EXPECT_EQ(s.m_nJoyPresent, 1);

    // Unplugged while present: the next poll fails at once.
    pt::RemoveJoystick(0);
    s.Poll(0, 3, 60, plain);
    EXPECT_EQ(s.m_sDir, kDirRight);
    // A failure while present sets m_nJoyRetry to 120 at once, the same pause that follows a first
    // failure.
    EXPECT_EQ(s.m_nJoyRetry, 120);
}

// ---- the mapped poll ----

TEST_F(InputTest, MappedPollEntries) {
    // edit changes the mapped default block; joys lists joystick ids with their readings, and an
    // empty list means nothing attached.
    struct Case {
        const char* name;
        std::function<void(cKeyConfig&)> edit;
        std::vector<std::pair<unsigned, JoyReading>> joys;
        std::vector<int> keys;
        int dir, numpad, buttons;
    };
    // entry(i, device, code) returns an edit that writes entry i with that device and code and a
    // zero unused field.
    auto entry = [](int i, int device, int code) {
        return [=](cKeyConfig& c) { c.m_Entries[i] = KeyEntry{device, static_cast<int16_t>(code), 0}; };
    };
    // Code 256 on entry 0 is pressed by the stick at X 10000 or by button bit 256, but by neither
    // X 10001 nor bit 128, so one code covers a stick position and a button bit. Code 2048 on
    // entry 4 is pressed by Y 55535 and gives button 0. Code 0x0C on entry 5 is pressed by bit
    // 0x08 alone and gives value 2, so any bit of the code counts. Entry counts above twelve read
    // twelve, joystick counts above 16 read sixteen, and a negative count reads none.
    const Case cases[] = {
        {"code 256 by the stick", entry(0, 0, 256), {{0, Stick(10000, 32767)}}, {}, 1, 4, 0},
        {"code 256 by joystick button 9", entry(0, 0, 256), {{0, Stick(32767, 32767, 256)}}, {}, 1, 4, 0},
        {"code 256 neither", entry(0, 0, 256), {{0, Stick(10001, 32767, 128)}}, {}, 0, 5, 0},
        {"code 2048 as button 0", entry(4, 0, 2048), {{0, Stick(32767, 55535)}}, {}, 0, 5, 1},
        {"a button mask of several buttons", entry(5, 0, 0x0C), {{0, Stick(32767, 32767, 0x08)}}, {}, 0, 5, 2},
        {"joystick past the joystick count", entry(0, 1, 256), {{1, Stick(0, 32767)}}, {}, 0, 5, 0},
        {"joystick within the count",
         [&](cKeyConfig& c) {
             entry(0, 1, 256)(c);
             c.m_nJoyCount = 2;
         },
         {{0, kCentred}, {1, Stick(0, 32767)}}, {}, 1, 4, 0},
        {"keyboard left and right", nullptr, {{0, kCentred}}, {plat::kVkLeft, plat::kVkRight, 'F'}, 3, 5, 0x80},
        {"keys still count with the joystick missing", entry(4, 0, 1), {}, {plat::kVkUp, 'X'}, 4, 2, 2},
        {"device and codes outside every range: the default keys stand in",
         [&](cKeyConfig& c) {
             entry(0, -1, 256)(c);
             entry(1, 9, 512)(c);
             entry(2, kKeyDeviceKeyboard, -1)(c);
             entry(3, kKeyDeviceKeyboard, 300)(c);
         },
         {{0, Stick(0, 32767)}}, {plat::kVkUp, plat::kVkDown}, 12, 5, 0},
        {"keys with nine joysticks read: device 8 is still the keyboard", [](cKeyConfig& c) { c.m_nJoyCount = 9; },
         {{0, kCentred}, {1, kCentred}, {2, kCentred}, {3, kCentred}, {4, kCentred}, {5, kCentred}, {6, kCentred},
          {7, kCentred}, {8, kCentred}},
         {'Z'}, 0, 5, 1},
        {"entry count 99 reads twelve", [](cKeyConfig& c) { c.m_nEntryCount = 99; }, {}, {'F', 'Z'}, 0, 5, 0x81},
        {"entry count -3: the default keys stand in for the buttons", [](cKeyConfig& c) { c.m_nEntryCount = -3; },
         {}, {'Z', plat::kVkDown}, 8, 8, 1},
        {"joystick count past 16 reads sixteen",
         [&](cKeyConfig& c) {
             c.m_nJoyCount = INT_MAX;
             entry(0, 7, 256)(c);
         },
         {{0, kCentred}, {1, kCentred}, {2, kCentred}, {3, kCentred}, {4, kCentred}, {5, kCentred}, {6, kCentred},
          {7, Stick(0, 32767)}},
         {}, 1, 4, 0},
        {"negative joystick count reads none",
         [&](cKeyConfig& c) {
             c.m_nJoyCount = INT_MIN;
             entry(0, 0, 256)(c);
         },
         {{0, Stick(0, 32767)}}, {}, 0, 5, 0},
    };
    // Each case builds a fresh cInputState, so no read pause left by an earlier case's absent
    // joystick carries over.
    for (const Case& c : cases) {
        pt::ClearJoysticks();
        for (const auto& [id, reading] : c.joys) pt::SetJoystick(id, reading);
        HoldKeys(c.keys);
        cKeyConfig config = MappedDefaults();
        if (c.edit) c.edit(config);
        cInputState s;
        // The first argument is the player; with 1 and a mapped block the poll runs and returns 1.
        EXPECT_EQ(s.PollKeyConfig(1, 60, config), 1) << c.name;
        EXPECT_EQ(s.m_sDir, c.dir) << c.name;
        EXPECT_EQ(s.m_nNumpad, c.numpad) << c.name;
        EXPECT_EQ(s.m_sButton, c.buttons) << c.name;
    }
}

// Where nothing attached can press an entry, its default key stands in, so
// no key configuration leaves the menus without decide, cancel or a
// direction; the entry's own key or joystick is not read meanwhile.
TEST_F(InputTest, DefaultKeysStandInForWhatNothingAttachedPresses) {
    // key and joy build edits that put entry i on the keyboard or on joystick 0 with the given
    // code; count sets the entry count.
    auto key = [](int i, int code) {
        return [=](cKeyConfig& c) { c.m_Entries[i] = KeyEntry{kKeyDeviceKeyboard, static_cast<int16_t>(code), 0}; };
    };
    auto joy = [](int i, int code) {
        return [=](cKeyConfig& c) { c.m_Entries[i] = KeyEntry{0, static_cast<int16_t>(code), 0}; };
    };
    auto count = [](int n) { return [=](cKeyConfig& c) { c.m_nEntryCount = n; }; };
    // buttonCount and axes describe what the attached joystick can press: a code for a button past
    // its count, or for an axis it lacks, leaves the entry to its default key, as the cases below
    // show.
    JoyReading twoButtons = Stick(32767, 32767, 0x3);
    twoButtons.buttonCount = 2;
    JoyReading noStick = Stick(32767, 32767);
    noStick.axes = 0;
    noStick.buttonCount = 8;
    JoyReading xOnly = noStick;
    xOnly.axes = 1;
    JoyReading xOnlyLeft = xOnly;
    xOnlyLeft.x = 0;
    struct Case {
        const char* name;
        std::function<void(cKeyConfig&)> edit;
        std::optional<JoyReading> joystick0;  // none: not attached
        std::vector<int> keys;
        int dir, buttons;
    };
    // A keyboard code no key sends (1, 7, 254) gives the entry to its default key, so Z is decide
    // and holding 7 or 254 presses nothing. A key some key does send, such as Return, keeps the
    // entry, and Z then presses nothing. Entries past the entry count use their default keys, so
    // with count 4, Z, X and F give 0x83. A joystick entry falls to its default while joystick 0
    // is absent or lacks that button or axis.
    const Case cases[] = {
        {"decide on code 1", key(4, 1), std::nullopt, {'Z'}, 0, 1},
        {"decide on code 7, the code itself", key(4, 7), std::nullopt, {7}, 0, 0},
        {"decide on code 254", key(4, 254), std::nullopt, {'Z', 'X'}, 0, 3},
        {"cancel on code 7", key(5, 7), std::nullopt, {'X'}, 0, 2},
        {"cancel on code 254", key(5, 254), std::nullopt, {'X', 254}, 0, 2},
        {"a key some key sends is its own", key(4, plat::kVkReturn), std::nullopt, {'Z'}, 0, 0},
        {"entry count 4", count(4), std::nullopt, {'Z', 'X', 'F'}, 0, 0x83},
        {"entry count 5, decide on Enter",
         [&](cKeyConfig& c) {
             count(5)(c);
             key(4, plat::kVkReturn)(c);
         },
         std::nullopt, {plat::kVkReturn, 'X'}, 0, 3},
        {"decide on joystick 0, not attached", joy(4, 1), std::nullopt, {'Z'}, 0, 1},
        {"decide on joystick 0, attached", joy(4, 1), Stick(32767, 32767, 1), {}, 0, 1},
        {"decide on joystick 0, attached: Z is not decide", joy(4, 1), kCentred, {'Z'}, 0, 0},
        {"decide on the third button of a joystick of two", joy(4, 4), twoButtons, {'Z'}, 0, 1},
        {"left on a joystick without a stick", joy(0, kJoyAxisLeft), noStick, {plat::kVkLeft}, kDirLeft, 0},
        {"left on a stick of X alone", joy(0, kJoyAxisLeft), xOnlyLeft, {}, kDirLeft, 0},
        {"up on a stick of X alone", joy(2, kJoyAxisUp), xOnly, {plat::kVkUp}, kDirUp, 0},
        {"every entry on joystick 0, not attached",
         [&](cKeyConfig& c) {
             const int codes[] = {kJoyAxisLeft, kJoyAxisRight, kJoyAxisUp, kJoyAxisDown, 1, 2, 4, 8, 16, 32, 64, 128};
             for (int i = 0; i < kKeyConfigEntries; ++i) joy(i, codes[i])(c);
         },
         std::nullopt, {plat::kVkDown, plat::kVkLeft, 'Z', 'X', 'F'}, kDirLeft | kDirDown, 0x83},
    };
    // Joystick 0 is attached or left absent per case, so whether a default stands in depends on
    // that case's attachment alone.
    for (const Case& c : cases) {
        pt::ClearJoysticks();
        if (c.joystick0) pt::SetJoystick(0, *c.joystick0);
        HoldKeys(c.keys);
        cKeyConfig config = MappedDefaults();
        c.edit(config);
        cInputState s;
        EXPECT_EQ(s.PollKeyConfig(1, 60, config), 1) << c.name;
        EXPECT_EQ(s.m_sDir, c.dir) << c.name;
        EXPECT_EQ(s.m_sButton, c.buttons) << c.name;
    }
}

// A key that cannot press its entry alone (one the file gives to two
// entries, or one the player answers itself) leaves the entry to its
// default key; the key itself presses none of them.
TEST_F(InputTest, KeysOfTwoEntriesOrThePlayersOwnLeaveTheirEntriesToTheDefaultKeys) {
    // key writes one keyboard entry; keys applies a list of (entry, code) pairs to the same block.
    auto key = [](int i, int code) {
        return [=](cKeyConfig& c) { c.m_Entries[i] = KeyEntry{kKeyDeviceKeyboard, static_cast<int16_t>(code), 0}; };
    };
    auto keys = [&](std::vector<std::pair<int, int>> entries) {
        return [=](cKeyConfig& c) {
            for (const auto& [i, code] : entries) key(i, code)(c);
        };
    };
    // One poll of a case's block: the keys held and the direction and button words expected.
    struct Probe {
        std::vector<int> keys;
        int dir, buttons;
    };
    struct Case {
        const char* name;
        std::function<void(cKeyConfig&)> edit;
        std::vector<Probe> probes;
    };
    // Decide and cancel both on Q make Q press nothing and give decide to Z and cancel to X. Both
    // on X leaves X as cancel, X being cancel's default key, while Z takes decide. Shift and left
    // Shift count as one key here; left and right Shift count as two. Escape, Space and F1 to F3
    // are keys the player keeps for itself, so entries on them fall back; F4 stays the file's.
    const Case cases[] = {
        {"decide and cancel on Q",
         keys({{4, 'Q'}, {5, 'Q'}}),
         {{{'Q'}, 0, 0}, {{'Z'}, 0, 1}, {{'X'}, 0, 2}, {{plat::kVkUp}, kDirUp, 0}}},
        {"decide and cancel on X: X is cancel alone",
         keys({{4, 'X'}, {5, 'X'}}),
         {{{'X'}, 0, 2}, {{'Z'}, 0, 1}}},
        {"up and down on one key",
         keys({{2, 'I'}, {3, 'I'}}),
         {{{'I'}, 0, 0}, {{plat::kVkUp}, kDirUp, 0}, {{plat::kVkDown}, kDirDown, 0}}},
        {"down and decide on K",
         keys({{3, 'K'}, {4, 'K'}}),
         {{{'K'}, 0, 0}, {{plat::kVkDown}, kDirDown, 0}, {{'Z'}, 0, 1}}},
        {"every entry on Q",
         [&](cKeyConfig& c) {
             for (int i = 0; i < kKeyConfigEntries; ++i) key(i, 'Q')(c);
         },
         {{{'Q'}, 0, 0}, {{plat::kVkLeft, 'Z', 'F'}, kDirLeft, 0x81}, {{plat::kVkRight, 'X'}, kDirRight, 2}}},
        {"decide on Shift, cancel on left Shift",
         keys({{4, plat::kVkShift}, {5, plat::kVkLShift}}),
         {{{plat::kVkShift, plat::kVkLShift}, 0, 0}, {{'Z'}, 0, 1}, {{'X'}, 0, 2}}},
        {"decide on left Shift, cancel on right Shift: two keys",
         keys({{4, plat::kVkLShift}, {5, plat::kVkRShift}}),
         {{{plat::kVkLShift}, 0, 1}, {{plat::kVkRShift}, 0, 2}, {{'Z', 'X'}, 0, 0}}},
        {"down on Escape", key(3, plat::kVkEscape), {{{plat::kVkEscape}, 0, 0}, {{plat::kVkDown}, kDirDown, 0}}},
        {"decide on Escape", key(4, plat::kVkEscape), {{{plat::kVkEscape}, 0, 0}, {{'Z'}, 0, 1}}},
        {"cancel on Escape", key(5, plat::kVkEscape), {{{plat::kVkEscape}, 0, 0}, {{'X'}, 0, 2}}},
        {"right on Space", key(1, plat::kVkSpace), {{{plat::kVkSpace}, 0, 0}, {{plat::kVkRight}, kDirRight, 0}}},
        {"fire on F1, jump on F2, button 3 on F3",
         keys({{4, plat::kVkF1}, {5, plat::kVkF2}, {6, plat::kVkF3}}),
         {{{plat::kVkF1, plat::kVkF2, plat::kVkF3}, 0, 0}, {{'Z', 'X', 'C'}, 0, 7}}},
        {"F4 is the file's own", key(4, plat::kVkF4), {{{plat::kVkF4}, 0, 1}, {{'Z'}, 0, 0}}},
    };
    for (const Case& c : cases) {
        cKeyConfig config = MappedDefaults();
        c.edit(config);
        // Each probe gets a fresh state but shares the case's block, so one block is checked
        // against several sets of held keys.
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(std::string(c.name) + ", keys " + ::testing::PrintToString(p.keys));
            HoldKeys(p.keys);
            cInputState s;
            EXPECT_EQ(s.PollKeyConfig(1, 60, config), 1);
            EXPECT_EQ(s.m_sDir, p.dir);
            EXPECT_EQ(s.m_sButton, p.buttons);
        }
    }
}

// The same for a joystick: an entry whose every button and stick position
// presses another entry of that joystick too is left to its default key;
// one with a button of its own keeps the joystick.
TEST_F(InputTest, JoystickControlsOfTwoEntriesLeaveTheirEntriesToTheDefaultKeys) {
    // joy(device, i, code) puts entry i on the given joystick; both applies two edits in turn.
    auto joy = [](int device, int i, int code) {
        return [=](cKeyConfig& c) { c.m_Entries[i] = KeyEntry{device, static_cast<int16_t>(code), 0}; };
    };
    auto both = [](auto a, auto b) {
        return [=](cKeyConfig& c) {
            a(c);
            b(c);
        };
    };
    struct Probe {
        std::vector<int> keys;
        JoyReading joystick0, joystick1;
        int dir, buttons;
    };
    const JoyReading button1 = Stick(32767, 32767, 1), button2 = Stick(32767, 32767, 2);
    const JoyReading stickUp = Stick(32767, 0);
    struct Case {
        const char* name;
        std::function<void(cKeyConfig&)> edit;
        std::vector<Probe> probes;
    };
    // Decide on code 3 (bits 1 and 2) with cancel on code 2: cancel's only bit also presses
    // decide, so cancel falls to X. Decide keeps the joystick through bit 1, which is its alone,
    // so either bit gives decide (value 1) and Z gives nothing. Bit 1 of two different joysticks
    // is two controls, so neither entry falls back.
    const Case cases[] = {
        {"decide and cancel on button 1",
         both(joy(0, 4, 1), joy(0, 5, 1)),
         {{{}, button1, kCentred, 0, 0}, {{'Z'}, kCentred, kCentred, 0, 1}, {{'X'}, kCentred, kCentred, 0, 2}}},
        {"decide on buttons 1 and 2, cancel on button 2",
         both(joy(0, 4, 3), joy(0, 5, 2)),
         {{{}, button1, kCentred, 0, 1},
          {{}, button2, kCentred, 0, 1},
          {{'X'}, kCentred, kCentred, 0, 2},
          {{'Z'}, kCentred, kCentred, 0, 0}}},
        {"up and down on the stick's up",
         both(joy(0, 2, kJoyAxisUp), joy(0, 3, kJoyAxisUp)),
         {{{}, stickUp, kCentred, 0, 0},
          {{plat::kVkUp}, kCentred, kCentred, kDirUp, 0},
          {{plat::kVkDown}, kCentred, kCentred, kDirDown, 0}}},
        {"button 1 of two joysticks is two buttons",
         both(joy(0, 4, 1), joy(1, 5, 1)),
         {{{}, button1, kCentred, 0, 1}, {{}, kCentred, button1, 0, 2}, {{'Z', 'X'}, kCentred, kCentred, 0, 0}}},
    };
    for (const Case& c : cases) {
        cKeyConfig config = MappedDefaults();
        // A joystick count of 2 brings joystick 1 into range for every case; the edit runs after
        // it, so a case may change it.
        config.m_nJoyCount = 2;
        c.edit(config);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(std::string(c.name) + ", keys " + ::testing::PrintToString(p.keys) + ", buttons " +
                         std::to_string(p.joystick0.buttons) + " and " + std::to_string(p.joystick1.buttons));
            // Both joysticks are attached on every probe, so each fallback here comes from shared
            // controls, not from absence.
            pt::SetJoystick(0, p.joystick0);
            pt::SetJoystick(1, p.joystick1);
            HoldKeys(p.keys);
            cInputState s;
            EXPECT_EQ(s.PollKeyConfig(1, 60, config), 1);
            EXPECT_EQ(s.m_sDir, p.dir);
            EXPECT_EQ(s.m_sButton, p.buttons);
        }
    }
}

// A joystick plugged in takes its entries over from the default keys once
// it is read, and gives them back as soon as it is pulled out.
TEST_F(InputTest, AJoystickPluggedInLaterTakesItsEntriesOver) {
    cKeyConfig config = MappedDefaults();
    config.m_Entries[4] = KeyEntry{0, 1, 0};  // decide on joystick 0's first button
    cInputState s;
    plat::SetKeyDown('Z', true);
    // No joystick yet: the read fails, starting the 120-poll pause, and Z stands in for decide.
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sButton, 1);
    pt::SetJoystick(0, Stick(32767, 32767, 1));
    plat::SetKeyDown('Z', false);
    int polls = 0;
    // Z is released, so only the joystick's button can give 1; that happens on poll 121, when the
    // pause ends and joystick 0 is read again.
    do {
        s.PollKeyConfig(1, 60, config);
        ++polls;
    } while (s.m_sButton != 1 && polls < 200);
    EXPECT_EQ(polls, 121) << "read again after the pause of a failed read";
    // Attached and centred, the joystick owns decide, and a held Z presses nothing.
    pt::SetJoystick(0, kCentred);
    plat::SetKeyDown('Z', true);
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sButton, 0);
    // Pulled out, the joystick fails on the next poll, and Z stands in at once without waiting out
    // a pause.
    pt::RemoveJoystick(0);
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sButton, 1);
}

TEST_F(InputTest, DefaultBlockMappedReadsTheKeysAsThePlainPoll) {
    const std::vector<std::vector<int>> keySets = {
        {}, {plat::kVkLeft}, {plat::kVkLeft, plat::kVkRight, plat::kVkUp}, {plat::kVkDown, 'Z', 'D'},
        {'X', 'C', 'V', 'A', 'S', 'F'}, {'Q', plat::kVkSpace},
    };
    // The mapped default block and the same block with mapping off must agree for every key set,
    // including keys no entry uses such as Q and Space; with no joystick attached only the
    // keyboard counts.
    const cKeyConfig mapped = MappedDefaults();
    cKeyConfig plainBlock = mapped;
    plainBlock.m_nUseMapping = 0;
    for (const auto& keys : keySets) {
        HoldKeys(keys);
        cInputState a, b;
        a.Poll(0, 3, 60, plainBlock);
        b.PollKeyConfig(1, 60, mapped);
        EXPECT_EQ(a.m_sDir, b.m_sDir);
        EXPECT_EQ(a.m_nNumpad, b.m_nNumpad);
        EXPECT_EQ(a.m_sButton, b.m_sButton);
    }
}

TEST_F(InputTest, EachPollRunsOnlyForItsKindOfBlock) {
    plat::SetKeyDown(plat::kVkLeft, true);
    cInputState s;
    cKeyConfig plain = MappedDefaults();
    plain.m_nUseMapping = 0;
    // PollKeyConfig acts only on blocks with a nonzero m_nUseMapping and Poll only on blocks where
    // it is 0. The other one returns 0 and leaves m_sDir at 0 despite the held left key.
    EXPECT_EQ(s.PollKeyConfig(1, 60, plain), 0);
    EXPECT_EQ(s.m_sDir, 0);
    EXPECT_EQ(s.Poll(0, 3, 60, MappedDefaults()), 0);
    EXPECT_EQ(s.m_sDir, 0);
    EXPECT_EQ(s.PollKeyConfig(0, 60, MappedDefaults()), 1);  // no player: nothing filled
    EXPECT_EQ(s.m_sDir, 0);
}

// A joystick the file names and nobody plugged in pauses its own reads
// only: the others play on at every poll.
TEST_F(InputTest, AFailingJoystickPausesOnlyItsOwnReads) {
    cKeyConfig config = MappedDefaults();
    config.m_nJoyCount = 2;
    config.m_Entries[0] = KeyEntry{0, static_cast<int16_t>(kJoyAxisLeft), 0};
    config.m_Entries[1] = KeyEntry{1, static_cast<int16_t>(kJoyAxisRight), 0};
    pt::SetJoystick(0, Stick(0, 32767));  // joystick 1 is missing
    cInputState s;
    // Poll 1 reads joystick 0's left and fails on joystick 1, starting a pause for joystick 1
    // only.
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sDir, kDirLeft);
    pt::SetJoystick(1, Stick(65535, 32767));
    // Joystick 1 is attached from poll 2, yet through poll 121 only joystick 0 is read; poll 122
    // reads both, and right joins left.
    for (int i = 2; i <= 121; ++i) {
        s.PollKeyConfig(1, 60, config);
        ASSERT_EQ(s.m_sDir, kDirLeft) << "poll " << i;
    }
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sDir, kDirLeft | kDirRight);
}

// ---- histories and sequences ----

TEST(InputHistory, RunsAndLookingBack) {
    cInputState s;
    // Ring 0 follows m_sDir and ring 1 follows m_sButton; each ring entry holds a value and its
    // run of equal frames.
    const int dirs[] = {0, 0, 1, 1, 1, 2};
    const int buttons[] = {4, 4, 4, 4, 0, 0};
    for (int i = 0; i < 6; ++i) {
        s.m_sDir = static_cast<int16_t>(dirs[i]);
        s.m_sButton = static_cast<int16_t>(buttons[i]);
        s.PushHistory();
    }
    // GetHistory(kind, back) counts back in frames, not runs: back 2 still lands in the run of
    // three 1s.
    for (int back = 0; back < 6; ++back) {
        EXPECT_EQ(s.GetHistory(0, back), dirs[5 - back]) << back;
        EXPECT_EQ(s.GetHistory(1, back), buttons[5 - back]) << back;
    }
    // The head entry is the newest run: direction 2 pushed once, button 0 pushed twice.
    EXPECT_EQ(s.m_History[0][s.m_nHistoryHead[0]].m_nRun, 1);
    EXPECT_EQ(s.m_History[1][s.m_nHistoryHead[1]].m_nRun, 2);
    // Kinds other than 0 and 1 give 0.
    EXPECT_EQ(s.GetHistory(2, 0), 0);
    EXPECT_EQ(s.GetHistory(-1, 0), 0);
    s.GetHistory(0, INT_MAX);  // must not overflow
    // ClearHistory returns every value to 0 and the head to entry 0.
    s.ClearHistory();
    EXPECT_EQ(s.GetHistory(0, 0), 0);
    EXPECT_EQ(s.m_nHistoryHead[0], 0);
}

TEST(InputHistory, RingWrapsAfter32RunsAndRunsSaturate) {
    cInputState s;
    // Forty different values make forty runs of one frame each.
    for (int i = 1; i <= 40; ++i) {
        s.m_sDir = static_cast<int16_t>(i);
        s.PushHistory();
    }
    // The ring holds 32 runs, so the head sits at 40 & 31 = 8, backs 0 to 31 give 40 down to 9,
    // and the eight oldest runs are overwritten.
    EXPECT_EQ(s.m_nHistoryHead[0], 40 & 31);
    for (int back = 0; back < 32; ++back) ASSERT_EQ(s.GetHistory(0, back), 40 - back) << back;

    // Two more pushes of the same value 40 would carry the run past INT_MAX; instead it stops at
    // INT_MAX.
    s.m_History[0][s.m_nHistoryHead[0]].m_nRun = INT_MAX - 1;
    s.PushHistory();
    s.PushHistory();
    EXPECT_EQ(s.m_History[0][s.m_nHistoryHead[0]].m_nRun, INT_MAX);
    // With the head run that long, looking back 1000 frames stays inside it.
    EXPECT_EQ(s.GetHistory(0, 1000), 40);
}

TEST(InputSequences, EdgesRunsAndTheFirstPressedKey) {
    cInputState s;
    const int dirs[] = {1, 1, 1, 0, 0, 5};
    const int buttons[] = {3, 3, 0, 0, 0, 2};
    // Each UpdateSequences call adds one frame to every queue. Every queue keeps 32 (state, run)
    // entries, newest at index 0, and a new entry starts whenever that queue's state flips.
    for (int i = 0; i < 6; ++i) {
        s.m_sDir = static_cast<int16_t>(dirs[i]);
        s.m_sButton = static_cast<int16_t>(buttons[i]);
        s.UpdateSequences();
    }
    auto newest = [](const KeySequence& q, int i) { return std::make_pair(q[i].m_nState, q[i].m_nRun); };
    using P = std::pair<int32_t, int32_t>;
    // Left's queue matches only the exact word 1, so frame 5's word 5 is not left: pressed for
    // frames 0 to 2, not pressed for 3 to 5. Entry 2 is one of the (0, 0) entries an unused queue
    // holds.
    EXPECT_EQ(newest(s.m_DirSeq[1], 0), P(0, 3));  // left: 3 frames held, then 3 not
    EXPECT_EQ(newest(s.m_DirSeq[1], 1), P(1, 3));
    EXPECT_EQ(newest(s.m_DirSeq[1], 2), P(0, 0));
    EXPECT_EQ(newest(s.m_DirSeq[0], 0), P(0, 1));  // neutral
    EXPECT_EQ(newest(s.m_DirSeq[0], 1), P(1, 2));
    EXPECT_EQ(newest(s.m_DirSeq[5], 0), P(1, 1));  // up-left exactly
    EXPECT_EQ(newest(s.m_DirSeq[9], 0), P(1, 1));  // any direction
    EXPECT_EQ(newest(s.m_DirSeq[9], 1), P(0, 2));
    // m_ButtonSeq[0] counts as pressed while no button is: frames 2 to 4, then not at frame 5.
    EXPECT_EQ(newest(s.m_ButtonSeq[0], 0), P(0, 1));  // no button
    EXPECT_EQ(newest(s.m_ButtonSeq[0], 1), P(1, 3));
    EXPECT_EQ(newest(s.m_ButtonSeq[1], 0), P(0, 4));  // button 0
    // Button 1 was held at frames 0 and 1, let go for 2 to 4, and pressed again at 5.
    EXPECT_EQ(newest(s.m_ButtonSeq[2], 0), P(1, 1));  // button 1, pressed again
    EXPECT_EQ(newest(s.m_ButtonSeq[2], 1), P(0, 3));
    for (const auto& q : s.m_DirSeq) EXPECT_EQ(q.size(), 32u);
    for (const auto& q : s.m_ButtonSeq) EXPECT_EQ(q.size(), 32u);
    // Up-left (5) and any direction (9) both began a pressed run on this frame; 5 is the one
    // expected.
    EXPECT_EQ(GetFirstPressedKey(s), 5);

    // Forty alternations keep 32 entries, the oldest dropped.
    for (int i = 0; i < 40; ++i) {
        // Word 8 goes in on odd i, and i 39 is odd, so the last frame leaves m_DirSeq[4] freshly
        // pressed.
        s.m_sDir = static_cast<int16_t>(i % 2 ? 8 : 0);
        s.UpdateSequences();
    }
    EXPECT_EQ(s.m_DirSeq[4].size(), 32u);
    EXPECT_EQ(newest(s.m_DirSeq[4], 0), P(1, 1));
    EXPECT_EQ(GetFirstPressedKey(s), 4);

    // A run already at INT_MAX stays there after another matching frame.
    s.m_DirSeq[4][0].m_nRun = INT_MAX;
    s.UpdateSequences();
    EXPECT_EQ(s.m_DirSeq[4][0].m_nRun, INT_MAX);

    // ResetSequences refills every queue with (0, 0) entries, still 32 each.
    s.ResetSequences();
    EXPECT_EQ(GetFirstPressedKey(s), 0);
    EXPECT_EQ(newest(s.m_DirSeq[9], 31), P(0, 0));
}

TEST(InputState, ResetClearsWordsHistoriesAndSequences) {
    cInputState s;
    s.m_sDir = 6;
    s.m_sButton = 3;
    s.m_nNumpad = 9;
    s.PushHistory();
    s.UpdateSequences();
    // Reset returns m_nNumpad to 5, the value GetNumpadDir gives for word 0, and empties both
    // histories and every sequence.
    s.Reset();
    EXPECT_EQ(s.m_sDir, 0);
    EXPECT_EQ(s.m_sButton, 0);
    EXPECT_EQ(s.m_nNumpad, 5);
    EXPECT_EQ(s.m_nHistoryHead[0], 0);
    EXPECT_EQ(s.m_History[0][1].m_nRun, 0);
    EXPECT_EQ(GetFirstPressedKey(s), 0);
    EXPECT_EQ(s.m_DirSeq[7][0].m_nRun, 0);
    ASSERT_EQ(g_InputStates.Size(), 1);
}

// ---- direction codes ----

TEST(InputDirection, CodesAndRules) {
    struct Case {
        int index, ruleFlag, facingRight, replayVersion, code;
    };
    // Any direction (9) gives 0 with ruleFlag 1 and otherwise 3 facing right or 2 facing left.
    // Replay versions 1 to 777 give 0 whatever the flag; 778 and 779 give the facing codes even
    // with the flag set; 780 and negative versions follow version 0. Indices 3 to 8 give 6 to 11.
    // Index 0 and the out-of-range indices 10 and -1 give 3 facing right and 2 facing left.
    const Case cases[] = {
        {0, 1, 1, 0, 3}, {0, 0, 0, 0, 2},  {1, 1, 1, 0, 2},   {2, 0, 0, 0, 3},   {3, 1, 0, 0, 6},
        {4, 1, 0, 0, 7}, {5, 1, 0, 0, 8},  {6, 1, 0, 0, 9},   {7, 1, 0, 0, 10},  {8, 1, 0, 0, 11},
        {9, 1, 1, 0, 0}, {9, 0, 1, 0, 3},  {9, 0, 0, 0, 2},   {9, 0, 1, 1, 0},   {9, 0, 1, 777, 0},
        {9, 1, 1, 778, 3}, {9, 1, 0, 779, 2}, {9, 0, 1, 780, 3}, {9, 1, 1, 780, 0}, {9, 0, 1, -5, 3},
        {10, 1, 1, 0, 3}, {-1, 1, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetInputDirection(c.index, c.ruleFlag, c.facingRight, c.replayVersion), c.code)
            << c.index << " " << c.ruleFlag << " " << c.replayVersion;
}

TEST_F(InputTest, LeftAndRightTogetherMatchOnlyAnyDirection) {
    HoldKeys({plat::kVkLeft, plat::kVkRight});
    cInputState s;
    s.Poll(0, 3, 60, cKeyConfig{});
    s.UpdateSequences();
    // Left and right together leave word 3 with numpad 5 from the poll, and only the any-direction
    // queue matches, so GetFirstPressedKey gives 9.
    EXPECT_EQ(s.m_sDir, 3);
    EXPECT_EQ(s.m_nNumpad, 5);
    ASSERT_EQ(GetFirstPressedKey(s), 9);
    // The three-argument form is expected to give the version-0 codes here.
    EXPECT_EQ(GetInputDirection(9, 1, 1), 0);
    EXPECT_EQ(GetInputDirection(9, 0, 1), 3);
}

// ---- the key file ----

std::string BlockBytes(const cKeyConfig& c) {
    // Writes little-endian: twelve 8-byte entries (device 4 bytes, code 2, unused 2), then entry
    // count, joystick count and mapping flag at 4 bytes each, so 96 + 12 = 108 bytes in all, with
    // the entry count at offset 96 and the flag at 104.
    std::string out;
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    };
    for (const KeyEntry& e : c.m_Entries) {
        put(static_cast<uint32_t>(e.m_nDevice), 4);
        put(static_cast<uint16_t>(e.m_sCode), 2);
        put(static_cast<uint16_t>(e.m_sUnused), 2);
    }
    put(static_cast<uint32_t>(c.m_nEntryCount), 4);
    put(static_cast<uint32_t>(c.m_nJoyCount), 4);
    put(static_cast<uint32_t>(c.m_nUseMapping), 4);
    return out;
}

TEST(KeyConfigFile, DefaultsAndTheGlobalBlock) {
    cKeyConfig c{};
    DefaultKeyConfig(c);
    const int codes[] = {0x25, 0x27, 0x26, 0x28, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
    for (int i = 0; i < 12; ++i) {
        // Every default entry is on device 8, the keyboard.
        EXPECT_EQ(c.m_Entries[i].m_nDevice, 8);
        EXPECT_EQ(c.m_Entries[i].m_sCode, codes[i]);
    }
    EXPECT_EQ(c.m_nEntryCount, 12);
    EXPECT_EQ(c.m_nJoyCount, 1);
    EXPECT_EQ(c.m_nUseMapping, 0);
    // g_KeyConfig is expected to start out as exactly this default block.
    EXPECT_EQ(BlockBytes(g_KeyConfig), BlockBytes(c));
}

TEST(KeyConfigFile, ShortLongMissingAndHostileFiles) {
    orvtest::ScopedTempFolder folder;
    ASSERT_TRUE(plat::MakeFolder("user_data"));
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    cKeyConfig defaults{};
    DefaultKeyConfig(defaults);
    const std::string full = BlockBytes(defaults);
    pt::SetJoystick(0, kCentred);

    cKeyConfig written = defaults;
    written.m_Entries[0] = KeyEntry{0, static_cast<int16_t>(kJoyAxisLeft), 0};
    written.m_Entries[3].m_sCode = 'K';
    written.m_Entries[5].m_sUnused = -1;  // not read
    written.m_nJoyCount = 2;
    written.m_nUseMapping = 1;
    const std::string writtenBytes = BlockBytes(written);
    cKeyConfig noKey = written;
    noKey.m_Entries[3].m_sCode = -1;
    // Buttons nothing can press, where the default keys would work.
    cKeyConfig keyZero = written;
    keyZero.m_Entries[4].m_sCode = 0;
    cKeyConfig joyNothing = written;
    joyNothing.m_Entries[5] = KeyEntry{1, 0, 0};  // no stick position, no button
    cKeyConfig joyUnread = written;
    joyUnread.m_Entries[6] = KeyEntry{2, static_cast<int16_t>(kJoyAxisUp), 0};  // only joysticks 0 and 1 are read
    // Entries nothing attached presses now: read, their default keys
    // standing in, and named in one line.
    cKeyConfig keySeven = written;
    keySeven.m_Entries[4].m_sCode = 7;
    cKeyConfig fiveEntries = written;
    fiveEntries.m_nEntryCount = 5;
    cKeyConfig joyAbsent = written;
    joyAbsent.m_Entries[5] = KeyEntry{1, 2, 0};
    cKeyConfig plainSeven = keySeven;  // the entries of a plain block are never read
    plainSeven.m_nUseMapping = 0;
    // A default key that would stand in, and is another entry's key.
    cKeyConfig cancelOnDecide = written;
    cancelOnDecide.m_Entries[4].m_sCode = 'X';
    cancelOnDecide.m_Entries[5].m_sCode = 254;
    cKeyConfig joyOnCancel = written;
    joyOnCancel.m_Entries[4] = KeyEntry{0, 1, 0};
    joyOnCancel.m_Entries[5].m_sCode = 'Z';
    // Keys that cannot press their entries alone.
    cKeyConfig twoOnQ = written;
    twoOnQ.m_Entries[4].m_sCode = twoOnQ.m_Entries[5].m_sCode = 'Q';
    cKeyConfig cancelOnEscape = written;
    cancelOnEscape.m_Entries[5].m_sCode = plat::kVkEscape;
    cKeyConfig fourUpOnZ = written;  // decide past the count, on Z too
    fourUpOnZ.m_nEntryCount = 4;
    fourUpOnZ.m_Entries[2].m_sCode = 'Z';

    // A block read whole with values a key can have is taken as it stands;
    // anything else leaves the block as it was, and says why once.
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file
        int result;
        const char* why;  // the report line's reason, when one is written
        const char* standIns = nullptr;  // the line of the default keys standing in
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0, nullptr},
        {"whole", writtenBytes, 1, nullptr},
        {"longer than the block", writtenBytes + std::string(200, '\x7F'), 1, nullptr},
        {"empty", std::string(), 0, "shorter than its 108 bytes"},
        {"six bytes", orvtest::FromHex("00 00 00 00 00 01"), 0, "shorter than its 108 bytes"},
        {"cut inside the entry count", full.substr(0, 96) + orvtest::FromHex("05 00 00"), 0,
         "shorter than its 108 bytes"},
        {"all 0xFF", std::string(108, '\xFF'), 0, "values no key can have"},
        {"a direction on no key", BlockBytes(noKey), 0, "values no key can have"},
        {"a button on key code 0", BlockBytes(keyZero), 0, "values no key can have"},
        {"a button on joystick code 0", BlockBytes(joyNothing), 0, "values no key can have"},
        {"a button on a joystick never read", BlockBytes(joyUnread), 0, "values no key can have"},
        {"huge counts", std::string(96, '\0') + orvtest::FromHex("FF FF FF 7F 10 00 00 00 01 00 00 00"), 0,
         "values no key can have"},
        {"a mapping flag of 2", full.substr(0, 104) + orvtest::FromHex("02 00 00 00"), 0, "values no key can have"},
        {"decide on key code 7", BlockBytes(keySeven), 1, nullptr, "decide by Z (no key sends code 7)"},
        {"five entries", BlockBytes(fiveEntries), 1, nullptr,
         "cancel by X, button 3 by C, button 4 by V, button 5 by A, button 6 by S, button 7 by D, button 8 by F (the "
         "file has 5 entries)"},
        {"cancel on a joystick not attached", BlockBytes(joyAbsent), 1, nullptr,
         "cancel by X (joystick 1 is not attached; until it is)"},
        {"decide on key code 7, not read through the entries", BlockBytes(plainSeven), 1, nullptr},
        {"cancel's default key is decide's", BlockBytes(cancelOnDecide), 0,
         "X, the default key standing in for cancel, is the file's key of decide"},
        {"decide on a joystick, its default key cancel's: pressed as written while attached", BlockBytes(joyOnCancel),
         1, nullptr},
        {"decide and cancel on Q", BlockBytes(twoOnQ), 1, nullptr,
         "decide by Z, cancel by X (Q presses another entry too)"},
        {"cancel on Escape", BlockBytes(cancelOnEscape), 1, nullptr,
         "cancel by X (the player keeps Escape for itself)"},
        {"four entries, up on Z and the uncounted decide too", BlockBytes(fourUpOnZ), 0,
         "Z, the default key standing in for decide, is the file's key of up"},
        {"two joysticks, one absent, keys moved along: kept as written", BlockBytes(TwoJoysticksAndMovedKeys()), 1,
         nullptr,
         "every entry by its default key, as C, standing in for button 3 (joystick 1 is not attached; until it is), "
         "is the file's key of button 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file)
            orvtest::WriteHostFile("user_data/KeyConfig.dat", *c.file);
        else
            std::remove("user_data/KeyConfig.dat");
        ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
        ForgetNamedUserFiles();  // each file in a run of its own
        cKeyConfig block = defaults;
        EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", block), c.result);
        // On success the block holds the file's first 108 bytes, trailing bytes ignored; on
        // failure it still holds the defaults.
        EXPECT_EQ(orvtest::Hex(BlockBytes(block)), orvtest::Hex(c.result ? c.file->substr(0, 108) : full));
        const std::string log = orvtest::ReadHostFile("Report_Game.txt");
        std::string line;
        if (c.why)
            line = std::string("user file user_data\\KeyConfig.dat was not read (") + c.why +
                   "): the default keys are used; the file is left as it is\n";
        if (c.standIns)
            line = std::string("user file user_data\\KeyConfig.dat: the default keys stand in for what nothing "
                               "attached can press: ") +
                   c.standIns + "\n";
        EXPECT_EQ(log, line);
        // The file is never rewritten or removed, whatever the outcome.
        EXPECT_EQ(orvtest::ReadHostFile("user_data/KeyConfig.dat"), c.file.value_or(""));
    }

    cKeyConfig block = defaults;
    EXPECT_EQ(LoadKeyConfig("user_data", block), 0);  // a folder is no key file
    std::remove("user_data/KeyConfig.dat");
    ASSERT_EQ(mkfifo("user_data/KeyConfig.dat", 0600), 0);
    EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", block), 0);  // nor a pipe, and it never waits for one
    std::remove("user_data/KeyConfig.dat");
    // A null path is refused too, and none of these refusals touches the block.
    EXPECT_EQ(LoadKeyConfig(nullptr, block), 0);
    EXPECT_EQ(BlockBytes(block), full);

    // Every count and device at its extremes, as a damaged file would have
    // them: the poll stays inside the block and reads nothing.
    std::memset(&block, 0xFF, sizeof block);
    // The stick sits in a corner with every button bit set, and still no direction or button comes
    // through.
    pt::SetJoystick(0, Stick(0, 0, 0xFFFFFFFFu));
    cInputState s;
    EXPECT_EQ(s.PollKeyConfig(1, 60, block), 1);
    EXPECT_EQ(s.m_sDir, 0);
    EXPECT_EQ(s.m_sButton, 0);
    // Zeroed entries with counts far past the block's size; the entry count is held to twelve.
    block = cKeyConfig{};
    block.m_nEntryCount = INT_MAX;
    block.m_nJoyCount = 16;
    block.m_nUseMapping = 1;
    EXPECT_EQ(s.PollKeyConfig(1, 60, block), 1);  // joystick 0 code 0 everywhere: nothing
    EXPECT_EQ(s.m_sDir, 0);
    // This test runs without the fixture, so joystick 0 is cleared here by hand.
    pt::ClearJoysticks();
}

// A file with buttons on two joysticks and keyboard entries that hold the
// default keys of some of them. With its joysticks attached it is pressed
// as it says; while one is absent, a default key standing in for one of
// its entries would be another entry's key, so the default keys stand for
// every entry until it is back. The report log hears of each change once.
TEST_F(InputTest, WhatStandsInFollowsTheJoysticksAttachedAtEachPoll) {
    orvtest::ScopedTempFolder folder;
    ASSERT_TRUE(plat::MakeFolder("user_data"));
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    // The file is written before loading and both joysticks are attached, so loading finds nothing
    // to stand in and logs nothing.
    const std::string bytes = BlockBytes(TwoJoysticksAndMovedKeys());
    orvtest::WriteHostFile("user_data/KeyConfig.dat", bytes);
    pt::SetJoystick(0, kCentred);
    pt::SetJoystick(1, kCentred);
    cKeyConfig config{};
    ASSERT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", config), 1);
    EXPECT_EQ(orvtest::Hex(BlockBytes(config)), orvtest::Hex(bytes));
    cInputState s;
    auto poll = [&](std::vector<int> keys, JoyReading j0, JoyReading j1) {
        HoldKeys(keys);
        pt::SetJoystick(0, j0);
        pt::SetJoystick(1, j1);
        s.PollKeyConfig(1, 60, config);
    };
    // Attached: as the file says, joystick 1's first button is button 3,
    // C is button 5, and Z and X are nothing.
    poll({'C', 'Z', 'X'}, Stick(0, 32767, 2), Stick(32767, 32767, 1));
    // Cancel by joystick 0's bit 2 gives 2, button 3 by joystick 1's bit 1 gives 4, and C as
    // button 5 gives 16: 0x16.
    EXPECT_EQ(s.m_sDir, kDirLeft);
    EXPECT_EQ(s.m_sButton, 0x16);
    EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), "");

    // Joystick 1 pulled out: C would stand in for button 3 and is button
    // 5's key, so every entry is its default key, joystick 0's too.
    pt::RemoveJoystick(1);
    HoldKeys({'C', 'Z', plat::kVkDown});
    pt::SetJoystick(0, Stick(0, 32767, 2));
    // Joystick 0 stays attached with its stick left and bit 2 set, yet none of it is read; Z gives
    // 1, C as button 3's default gives 4, and the down key gives the direction.
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sDir, kDirDown);
    EXPECT_EQ(s.m_sButton, 0x05);
    const std::string fallback =
        "key configuration: the default keys now stand in for what nothing attached can press: every entry by its "
        "default key, as C, standing in for button 3 (joystick 1 is not attached; until it is), is the file's key "
        "of button 5\n";
    EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), fallback);
    // 150 polls outlast the 120-poll pause, so joystick 1 is tried again and fails again without a
    // second log line.
    for (int i = 0; i < 150; ++i) s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), fallback) << "told once";

    // Plugged in again: read at its next try, as the file says once more.
    HoldKeys({});
    pt::SetJoystick(0, Stick(32767, 32767, 2));
    pt::SetJoystick(1, Stick(32767, 32767, 2));
    int polls = 0;
    do {
        s.PollKeyConfig(1, 60, config);
        ++polls;
    } while (s.m_sButton != 0x0A && polls < 200);
    EXPECT_LE(polls, 121);
    EXPECT_EQ(s.m_sButton, 0x0A) << "cancel by joystick 0's second button, button 4 by joystick 1's";
    // Going back to the file's entries writes a line of its own.
    const std::string back = fallback + "key configuration: every entry is pressed as the file says again\n";
    EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), back);

    // Both gone: the default keys again, told again as more stands in.
    pt::ClearJoysticks();
    HoldKeys({'Z', 'X', 'V', plat::kVkRight});
    s.PollKeyConfig(1, 60, config);
    EXPECT_EQ(s.m_sDir, kDirRight);
    EXPECT_EQ(s.m_sButton, 0x0B);
    EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), back + fallback);
    // After every change the key file still holds the bytes written at the start.
    EXPECT_EQ(orvtest::ReadHostFile("user_data/KeyConfig.dat"), bytes);
}

}  // namespace
