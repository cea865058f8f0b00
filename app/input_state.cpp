#include "app/input_state.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/record_file.h"
#include "core/report_log.h"
#include "platform/paths.h"

namespace {

constexpr int32_t kRunMax = std::numeric_limits<int32_t>::max();

// Stick thresholds on the 0..65535 scale.
constexpr uint32_t kStickLow = 10000;
constexpr uint32_t kStickHigh = 55535;

// Sequence conditions: an exact direction word, or a bit test.
struct SeqCondition {
    bool exact;
    int value;
};
constexpr SeqCondition kDirConditions[cInputState::kDirSequences] = {
    {true, 0}, {true, 1}, {true, 2}, {true, 4}, {true, 8}, {true, 5}, {true, 9}, {true, 6}, {true, 10}, {false, 15},
};

bool Holds(const SeqCondition& c, int word) { return c.exact ? word == c.value : (word & c.value) != 0; }

// Direction d (0 left, 1 right, 2 up, 3 down) held: its bit and its step
// on the keypad.
void AddDirection(cInputState& s, int d) {
    static const int kBits[4] = {kDirLeft, kDirRight, kDirUp, kDirDown};
    static const int kSteps[4] = {-1, +1, -3, +3};
    s.m_sDir = static_cast<int16_t>(s.m_sDir | kBits[d]);
    s.m_nNumpad += kSteps[d];
}

void Saturate(int32_t& run) {
    if (run < kRunMax) ++run;
}

void UpdateSequence(KeySequence& seq, bool held) {
    if (seq.size() != cInputState::kSequenceLength) seq.assign(cInputState::kSequenceLength, KeyEdge{0, 0});
    const int32_t state = seq.front().m_nState;
    if ((state == 0 && held) || (state == 1 && !held)) {
        seq.pop_back();
        seq.insert(seq.begin(), KeyEdge{held ? 1 : 0, 1});
    } else {
        Saturate(seq.front().m_nRun);
    }
}

// Twice the retry count without overflow, for the pause after a failed read.
int32_t RetryPause(int retry) {
    int64_t n = 2 * static_cast<int64_t>(retry);
    return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), kRunMax));
}

// ---- the block as the file's little-endian bytes ----

uint32_t GetLe(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void FromBytes(const unsigned char* in, cKeyConfig& block) {
    for (int i = 0; i < kKeyConfigEntries; ++i) {
        const unsigned char* e = in + 8 * i;
        block.m_Entries[i].m_nDevice = static_cast<int32_t>(GetLe(e, 4));
        block.m_Entries[i].m_sCode = static_cast<int16_t>(GetLe(e + 4, 2));
        block.m_Entries[i].m_sUnused = static_cast<int16_t>(GetLe(e + 6, 2));
    }
    block.m_nEntryCount = static_cast<int32_t>(GetLe(in + 96, 4));
    block.m_nJoyCount = static_cast<int32_t>(GetLe(in + 100, 4));
    block.m_nUseMapping = static_cast<int32_t>(GetLe(in + 104, 4));
}

// The default key of each entry: the arrows, then Z X C V A S D F.
constexpr int16_t kDefaultKeys[kKeyConfigEntries] = {
    plat::kVkLeft, plat::kVkRight, plat::kVkUp, plat::kVkDown, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F',
};
const char* const kEntryNames[kKeyConfigEntries] = {
    "left", "right", "up", "down", "decide", "cancel",
    "button 3", "button 4", "button 5", "button 6", "button 7", "button 8",
};
const char* const kDefaultKeyNames[kKeyConfigEntries] = {
    "Left", "Right", "Up", "Down", "Z", "X", "C", "V", "A", "S", "D", "F",
};

// The entries the block holds: the four directions always, the buttons up
// to its count.
int EntriesInBlock(const cKeyConfig& c) { return std::clamp(c.m_nEntryCount, 4, kKeyConfigEntries); }

// What another tool can have written: a mapping flag of 0 or 1, four to
// twelve entries, at most the joysticks the poll reads, and each entry in
// use a key code, or a stick position or buttons of a joystick the poll
// reads. Anything else is damage.
bool KeyConfigUsable(const cKeyConfig& c) {
    if (c.m_nUseMapping != 0 && c.m_nUseMapping != 1) return false;
    if (c.m_nEntryCount < 4 || c.m_nEntryCount > kKeyConfigEntries) return false;
    if (c.m_nJoyCount < 0 || c.m_nJoyCount > kMaxMappedJoysticks) return false;
    for (int i = 0; i < c.m_nEntryCount; ++i) {
        const KeyEntry& e = c.m_Entries[i];
        if (e.m_nDevice < 0 || e.m_nDevice > kKeyDeviceKeyboard) return false;
        if (e.m_nDevice == kKeyDeviceKeyboard) {
            if (e.m_sCode < 1 || e.m_sCode > 254) return false;
        } else if (e.m_nDevice >= c.m_nJoyCount || e.m_sCode == 0) {
            return false;
        }
    }
    return true;
}

// What on the joystick, as it is now, presses an entry of that code: bits
// 0-15 the buttons it masks that the joystick has, bits 16-19 the stick
// position it names (left, right, up, down) where the joystick has that
// axis. 0: nothing does.
uint32_t JoyControls(const plat::JoyReading& r, int code) {
    const int buttons = std::clamp(r.buttonCount, 0, 32);
    const uint32_t present = buttons == 32 ? 0xFFFFFFFFu : (1u << buttons) - 1;
    uint32_t controls = static_cast<uint16_t>(code) & present;
    int axis = -1;
    if (code == kJoyAxisLeft) axis = 0;
    if (code == kJoyAxisRight) axis = 1;
    if (code == kJoyAxisUp) axis = 2;
    if (code == kJoyAxisDown) axis = 3;
    if (axis >= 0 && r.axes >= (axis < 2 ? 1 : 2)) controls |= 1u << (16 + axis);
    return controls;
}

// Keys the player answers itself: Escape quits or asks to, Space pauses a
// stage, F1 and F2 save a replay, F3 enters a clear in the rankings. An
// entry on one of them could not be pressed without that happening too.
bool IsPlayerKey(int vk) {
    return vk == plat::kVkEscape || vk == plat::kVkSpace || vk == plat::kVkF1 || vk == plat::kVkF2 ||
           vk == plat::kVkF3;
}

std::string KeyName(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    if (vk >= plat::kVkF1 && vk <= plat::kVkF12) return "F" + std::to_string(vk - plat::kVkF1 + 1);
    switch (vk) {
    case plat::kVkLeft: return "Left";
    case plat::kVkRight: return "Right";
    case plat::kVkUp: return "Up";
    case plat::kVkDown: return "Down";
    case plat::kVkEscape: return "Escape";
    case plat::kVkSpace: return "Space";
    case plat::kVkReturn: return "Enter";
    case plat::kVkShift: return "Shift";
    case plat::kVkControl: return "Ctrl";
    case plat::kVkMenu: return "Alt";
    case plat::kVkLShift: return "left Shift";
    case plat::kVkRShift: return "right Shift";
    case plat::kVkLControl: return "left Ctrl";
    case plat::kVkRControl: return "right Ctrl";
    case plat::kVkLMenu: return "left Alt";
    case plat::kVkRMenu: return "right Alt";
    default: return "key code " + std::to_string(vk);
    }
}

// Why entry i's own key or joystick cannot press it, so its default key
// stands in: a direction or button that nothing attached could press, or
// only together with another entry or with what the player itself does on
// that key, would lock the menus or play.
enum class StandIn {
    kNone,
    kNotInBlock,
    kKeyNotSent,
    kPlayerKey,
    kKeyShared,
    kJoystickAbsent,
    kJoystickLacks,
    kJoystickShared
};
// StandInsKey gives each reason three bits.
static_assert(static_cast<int>(StandIn::kJoystickShared) < 8, "a reason takes three bits of the number");

// The readings of joysticks 0..7 this time, null where one was not read;
// a null table counts every joystick entry as pressed by its joystick.
using JoyReadings = const plat::JoyReading* const*;

StandIn EntryStandIn(const cKeyConfig& c, int i, JoyReadings joysticks) {
    const int entries = EntriesInBlock(c);
    if (i >= entries) return StandIn::kNotInBlock;
    const KeyEntry& e = c.m_Entries[i];
    if (e.m_nDevice == kKeyDeviceKeyboard) {
        if (!plat::KeyCodeSent(e.m_sCode)) return StandIn::kKeyNotSent;
        if (IsPlayerKey(e.m_sCode)) return StandIn::kPlayerKey;
        for (int j = 0; j < entries; ++j) {
            const KeyEntry& other = c.m_Entries[j];
            if (j != i && other.m_nDevice == kKeyDeviceKeyboard && plat::KeyCodesShareAKey(other.m_sCode, e.m_sCode))
                return StandIn::kKeyShared;
        }
        return StandIn::kNone;
    }
    if (!joysticks) return StandIn::kNone;
    const bool known = e.m_nDevice >= 0 && e.m_nDevice < kKeyDeviceKeyboard;
    const plat::JoyReading* joystick = known ? joysticks[e.m_nDevice] : nullptr;
    if (!joystick) return StandIn::kJoystickAbsent;
    const uint32_t own = JoyControls(*joystick, e.m_sCode);
    if (own == 0) return StandIn::kJoystickLacks;
    // Buttons and stick positions that press another entry of the same
    // joystick too cannot press this one alone.
    uint32_t others = 0;
    for (int j = 0; j < entries; ++j)
        if (j != i && c.m_Entries[j].m_nDevice == e.m_nDevice) others |= JoyControls(*joystick, c.m_Entries[j].m_sCode);
    return (own & ~others) != 0 ? StandIn::kNone : StandIn::kJoystickShared;
}

// What stands in for what: each entry's reason; and where the default key
// standing in for one is another entry's own key (that key would press
// both, and the menus take decide before cancel), the first such pair:
// then the default keys stand for every entry.
struct StandIns {
    StandIn why[kKeyConfigEntries] = {};
    int taken = -1;  // the entry whose default key is taken
    int owner = -1;  // the entry that has that key
};

StandIns FindStandIns(const cKeyConfig& c, JoyReadings joysticks) {
    StandIns s;
    for (int i = 0; i < kKeyConfigEntries; ++i) s.why[i] = EntryStandIn(c, i, joysticks);
    for (int i = 0; i < kKeyConfigEntries && s.taken < 0; ++i) {
        if (s.why[i] == StandIn::kNone) continue;
        for (int j = 0; j < EntriesInBlock(c); ++j) {
            const KeyEntry& owner = c.m_Entries[j];
            if (s.why[j] == StandIn::kNone && owner.m_nDevice == kKeyDeviceKeyboard &&
                plat::KeyCodesShareAKey(owner.m_sCode, kDefaultKeys[i])) {
                s.taken = i;
                s.owner = j;
                break;
            }
        }
    }
    return s;
}

// The same stand-ins give the same number; 0 when nothing stands in.
int64_t StandInsKey(const StandIns& s) {
    int64_t key = s.taken >= 0 ? 1 : 0;
    for (const StandIn why : s.why) key = key << 3 | static_cast<int64_t>(why);
    return key;
}

std::string StandInReason(const cKeyConfig& c, const StandIns& s, int i) {
    const KeyEntry& e = c.m_Entries[i];
    switch (s.why[i]) {
    case StandIn::kNone: break;
    case StandIn::kNotInBlock: return "the file has " + std::to_string(c.m_nEntryCount) + " entries";
    case StandIn::kKeyNotSent: return "no key sends code " + std::to_string(e.m_sCode);
    case StandIn::kPlayerKey: return "the player keeps " + KeyName(e.m_sCode) + " for itself";
    case StandIn::kKeyShared: return KeyName(e.m_sCode) + " presses another entry too";
    case StandIn::kJoystickAbsent: return "joystick " + std::to_string(e.m_nDevice) + " is not attached; until it is";
    case StandIn::kJoystickLacks: return "joystick " + std::to_string(e.m_nDevice) + " has no such button or stick";
    case StandIn::kJoystickShared:
        return "what presses it on joystick " + std::to_string(e.m_nDevice) + " presses another entry too";
    }
    return {};
}

// The report line's list of the entries whose default keys stand in, those
// with the same reason together; empty when every entry is pressed by its
// own key or joystick.
std::string StandInList(const cKeyConfig& c, const StandIns& s) {
    if (s.taken >= 0)
        return "every entry by its default key, as " + std::string(kDefaultKeyNames[s.taken]) + ", standing in for " +
               kEntryNames[s.taken] + " (" + StandInReason(c, s, s.taken) + "), is the file's key of " +
               kEntryNames[s.owner];
    std::string list, entries, reason;
    auto endGroup = [&] {
        if (entries.empty()) return;
        list += (list.empty() ? "" : "; ") + entries + " (" + reason + ")";
        entries.clear();
    };
    for (int i = 0; i < kKeyConfigEntries; ++i) {
        if (s.why[i] == StandIn::kNone) continue;
        const std::string why = StandInReason(c, s, i);
        if (why != reason) endGroup();
        reason = why;
        entries += (entries.empty() ? "" : ", ") + std::string(kEntryNames[i]) + " by " + kDefaultKeyNames[i];
    }
    endGroup();
    return list;
}

// The stand-ins the report log last told of: those of the start, then each
// change a poll finds as joysticks come and go.
std::atomic<int64_t> g_standInsTold{0};

}  // namespace

PROGRAM_OBJECT_DEFINE(g_KeyConfig, cKeyConfig);
PROGRAM_OBJECT_DEFINE(g_InputStates, cVector<cInputState>);

// ---- the key configuration ----

int LoadKeyConfig(const char* path, cKeyConfig& block) {
    const std::string name = path ? path : "";
    const char* instead = "the default keys are used; the file is left as it is";
    FILE* f = plat::OpenFile(name, "rb");
    if (!f) {
        // Anything else of that name (a folder, a pipe, a device, a link
        // that leads nowhere or round in a loop) is named as a damaged file.
        const int error = errno;
        if (!name.empty() && plat::NameExists(name)) NameUserFileUnused(path, UnopenedFileWhy(error).c_str(), instead);
        return 0;
    }
    unsigned char bytes[kKeyConfigBytes];
    const size_t got = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    // Half a block, or one whose values no key could have, would leave keys
    // that do nothing: the player keeps the keys it has, and is told why.
    cKeyConfig read{};
    if (got == sizeof bytes) FromBytes(bytes, read);
    if (got != sizeof bytes || !KeyConfigUsable(read)) {
        NameUserFileUnused(path, got != sizeof bytes ? "shorter than its 108 bytes" : "values no key can have", instead);
        return 0;
    }
    if (!read.m_nUseMapping) {
        // The entries are not read: the plain poll's keys and joystick.
        block = read;
        return 1;
    }
    // A key of the file's that cannot press its entry stands in by its
    // default key for good: where another entry has that key, the file
    // could never be played as written.
    if (const StandIns keys = FindStandIns(read, nullptr); keys.taken >= 0) {
        const std::string taken = std::string(kDefaultKeyNames[keys.taken]) + ", the default key standing in for " +
                                  kEntryNames[keys.taken] + ", is the file's key of " + kEntryNames[keys.owner];
        NameUserFileUnused(path, taken.c_str(), instead);
        return 0;
    }
    // The joysticks are as they are now; the polls tell of each change.
    plat::JoyReading readings[kKeyDeviceKeyboard];
    const plat::JoyReading* attached[kKeyDeviceKeyboard] = {};
    for (int id = 0; id < std::min(read.m_nJoyCount, kKeyDeviceKeyboard); ++id)
        if (plat::ReadJoystick(static_cast<unsigned>(id), &readings[id])) attached[id] = &readings[id];
    const StandIns now = FindStandIns(read, attached);
    if (const std::string list = StandInList(read, now); !list.empty())
        WriteReport("user file %s: the default keys stand in for what nothing attached can press: %s",
                    name.c_str(), list.c_str());
    g_standInsTold = StandInsKey(now);
    block = read;
    return 1;
}

void DefaultKeyConfig(cKeyConfig& block) {
    for (int i = 0; i < kKeyConfigEntries; ++i) block.m_Entries[i] = KeyEntry{kKeyDeviceKeyboard, kDefaultKeys[i], 0};
    block.m_nEntryCount = kKeyConfigEntries;
    block.m_nJoyCount = 1;
    block.m_nUseMapping = 0;
}

// ---- the input state ----

cInputState::cInputState() {
    ResetSequences();
    DefaultJoyButtons();
}

void cInputState::DefaultJoyButtons() {
    for (int j = 0; j < kJoyButtons; ++j) m_sJoyButton[j] = static_cast<int16_t>(1 << j);
}

bool cInputState::TryJoystick(unsigned id, int retry, plat::JoyReading* reading) {
    return TryJoystick(id, retry, reading, m_nJoyPresent, m_nJoyRetry);
}

bool cInputState::TryJoystick(unsigned id, int retry, plat::JoyReading* reading, int32_t& present, int32_t& countdown) {
    if (present == 1 || countdown < 1) {
        if (plat::ReadJoystick(id, reading)) {
            present = 1;
            return true;
        }
        present = 0;
        countdown = RetryPause(retry);
        return false;
    }
    --countdown;
    return false;
}

bool cInputState::TestJoyAxis(const plat::JoyReading& reading, int code) {
    switch (code) {
    case kJoyAxisLeft: return reading.x <= kStickLow;
    case kJoyAxisRight: return reading.x >= kStickHigh;
    case kJoyAxisUp: return reading.y <= kStickLow;
    case kJoyAxisDown: return reading.y >= kStickHigh;
    default: return false;
    }
}

int cInputState::Poll(unsigned joyId, int steps, int retry, const cKeyConfig& config) {
    if (config.m_nUseMapping) return 0;
    bool joyDirHeld = false, joyButtonHeld = false;
    plat::JoyReading r;
    if (TryJoystick(joyId, retry, &r) && (steps & 1)) {
        ClearDir();
        if (r.x <= kStickLow)
            AddDirection(*this, 0);
        else if (r.x >= kStickHigh)
            AddDirection(*this, 1);
        if (r.y <= kStickLow)
            AddDirection(*this, 2);
        else if (r.y >= kStickHigh)
            AddDirection(*this, 3);
        int buttons = 0;
        for (int j = 0; j < kJoyButtons; ++j)
            if (static_cast<uint16_t>(m_sJoyButton[j]) & r.buttons) buttons |= 1 << j;
        m_sButton = static_cast<int16_t>(buttons);
        joyDirHeld = m_nNumpad != 5;
        joyButtonHeld = m_sButton != 0;
    }
    if (!(steps & 2)) return 1;

    if (!joyDirHeld) {
        ClearDir();
        static const int kArrows[4] = {plat::kVkLeft, plat::kVkRight, plat::kVkUp, plat::kVkDown};
        for (int d = 0; d < 4; ++d)
            if (plat::KeyDown(kArrows[d])) AddDirection(*this, d);
    }
    if (!joyButtonHeld) {
        static const char kKeys[kJoyButtons] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
        int buttons = 0;
        for (int j = 0; j < kJoyButtons; ++j)
            if (plat::KeyDown(kKeys[j])) buttons |= 1 << j;
        m_sButton = static_cast<int16_t>(buttons);
    }
    return 1;
}

int cInputState::PollKeyConfig(int players, int retry, const cKeyConfig& config) {
    if (!config.m_nUseMapping) return 0;
    // Counts beyond what the block can hold are cut to it, so a damaged
    // file cannot make the poll read past the entries or the readings.
    // Each joystick pauses its own reads after a failed one, so one the
    // file names and nobody plugged in leaves the others to play.
    const int joyCount = std::clamp(config.m_nJoyCount, 0, kMaxMappedJoysticks);
    plat::JoyReading readings[kMaxMappedJoysticks];
    const plat::JoyReading* attached[kKeyDeviceKeyboard] = {};
    for (int id = 0; id < joyCount; ++id) {
        const bool read = TryJoystick(static_cast<unsigned>(id), retry, &readings[id], m_nMappedJoyPresent[id],
                                      m_nMappedJoyRetry[id]);
        if (read && id < kKeyDeviceKeyboard) attached[id] = &readings[id];
    }
    if (players < 1) return 1;

    // What stands in follows what is attached now, and the report log hears
    // of each change once.
    const StandIns standIns = FindStandIns(config, attached);
    const int64_t key = StandInsKey(standIns);
    if (g_standInsTold.exchange(key) != key) {
        const std::string list = StandInList(config, standIns);
        if (list.empty())
            WriteReport("key configuration: every entry is pressed as the file says again");
        else
            WriteReport("key configuration: the default keys now stand in for what nothing attached can press: %s",
                        list.c_str());
    }

    ClearDir();
    int buttons = 0;
    for (int i = 0; i < kKeyConfigEntries; ++i) {
        const KeyEntry& e = config.m_Entries[i];
        bool pressed = false;
        if (standIns.taken >= 0 || standIns.why[i] != StandIn::kNone)
            pressed = plat::KeyDown(kDefaultKeys[i]);
        else if (e.m_nDevice == kKeyDeviceKeyboard)
            pressed = plat::KeyDown(e.m_sCode);
        else if (const plat::JoyReading* joystick = e.m_nDevice >= 0 && e.m_nDevice < kKeyDeviceKeyboard
                                                         ? attached[e.m_nDevice]
                                                         : nullptr)
            pressed = TestJoyAxis(*joystick, e.m_sCode) || (static_cast<uint16_t>(e.m_sCode) & joystick->buttons) != 0;
        if (!pressed) continue;
        if (i < 4)
            AddDirection(*this, i);
        else
            buttons |= 1 << (i - 4);
    }
    m_sButton = static_cast<int16_t>(buttons);
    return 1;
}

int cInputState::GetNumpadDir() {
    int v = (m_sDir & kDirLeft) ? 4 : (m_sDir & kDirRight) ? 6 : 5;
    if (m_sDir & kDirUp)
        v -= 3;
    else if (m_sDir & kDirDown)
        v += 3;
    m_nNumpad = v;
    return v;
}

void cInputState::SetRepeat(int delay, int interval) {
    m_nRepeatDelay = delay;
    m_nRepeatInterval = interval;
}

void cInputState::ApplyDirRepeat() {
    const int previous = m_sRepeatHistory & 0xF;
    const int raw = m_sDir & 0xF;
    m_sRepeatHistory = static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint16_t>(m_sRepeatHistory) << 4) | raw));
    const uint32_t delay = static_cast<uint32_t>(m_nRepeatDelay);
    // An interval of 0 repeats every frame instead of dividing by zero.
    const uint32_t interval = m_nRepeatInterval == 0 ? 1u : static_cast<uint32_t>(m_nRepeatInterval);
    auto part = [&](int bits, int32_t& counter) {
        if ((raw & bits) != (previous & bits)) {
            counter = 0;
            return;
        }
        const uint32_t n = static_cast<uint32_t>(counter) + 1;
        counter = static_cast<int32_t>(n);
        if (!(n >= delay && n % interval == 0)) m_sDir = static_cast<int16_t>(m_sDir & ~bits);
    };
    part(kDirLeft | kDirRight, m_nRepeatCountH);
    part(kDirUp | kDirDown, m_nRepeatCountV);
}

void cInputState::ApplyButtonEdge(int mask) {
    if (mask == 0) mask = 0xFF;
    const int held = m_sButton & mask;
    if (m_nButtonLatch == 0) {
        if (held) m_nButtonLatch = 1;
        return;
    }
    m_sButton = static_cast<int16_t>(m_sButton & ~mask);
    if (!held) m_nButtonLatch = 0;
}

void cInputState::ClearDir() {
    m_sDir = 0;
    m_nNumpad = 5;
}

void cInputState::ClearButtons() { m_sButton = 0; }

void cInputState::ClearHistory() {
    for (auto& ring : m_History)
        for (auto& e : ring) e = InputRun{0, 0};
    m_nHistoryHead[0] = m_nHistoryHead[1] = 0;
}

void cInputState::ResetSequences() {
    m_DirSeq.assign(kDirSequences, KeySequence(kSequenceLength, KeyEdge{0, 0}));
    m_ButtonSeq.assign(kButtonSequences, KeySequence(kSequenceLength, KeyEdge{0, 0}));
}

void cInputState::Reset() {
    ClearHistory();
    ResetSequences();
    ClearDir();
    ClearButtons();
}

void cInputState::PushHistory() {
    const int16_t words[2] = {m_sDir, m_sButton};
    for (int k = 0; k < 2; ++k) {
        int32_t& head = m_nHistoryHead[k];
        head &= kHistoryLength - 1;
        InputRun& e = m_History[k][head];
        if (e.m_sValue == words[k]) {
            Saturate(e.m_nRun);
        } else {
            head = (head + 1) & (kHistoryLength - 1);
            m_History[k][head] = InputRun{words[k], 1};
        }
    }
}

int cInputState::GetHistory(int ring, int framesBack) const {
    if (ring < 0 || ring > 1) return 0;
    int index = m_nHistoryHead[ring] & (kHistoryLength - 1);
    int64_t n = static_cast<int64_t>(framesBack) + 1;
    for (int i = 0; i < kHistoryLength; ++i) {
        const InputRun& e = m_History[ring][index];
        if (e.m_nRun >= n) break;
        n -= e.m_nRun;
        index = (index - 1) & (kHistoryLength - 1);
    }
    return m_History[ring][index].m_sValue;
}

void cInputState::UpdateSequences() {
    if (m_DirSeq.size() != kDirSequences || m_ButtonSeq.size() != kButtonSequences) ResetSequences();
    for (int i = 0; i < kDirSequences; ++i) UpdateSequence(m_DirSeq[i], Holds(kDirConditions[i], m_sDir));
    UpdateSequence(m_ButtonSeq[0], m_sButton == 0);
    for (int k = 1; k < kButtonSequences; ++k) UpdateSequence(m_ButtonSeq[k], (m_sButton & (1 << (k - 1))) != 0);
}

// ---- reading the sequences ----

int GetFirstPressedKey(const cInputState& state) {
    const int n = std::min<int>(static_cast<int>(state.m_DirSeq.size()), cInputState::kDirSequences);
    for (int i = 0; i < n; ++i)
        if (!state.m_DirSeq[i].empty() && state.m_DirSeq[i].front().m_nState == 1) return i;
    return 0;
}

int GetInputDirection(int index, int ruleFlag, int facingRight, int replayVersion) {
    const int facing = facingRight ? 3 : 2;
    bool rule1 = ruleFlag != 0;
    // A replay keeps the rule of the version that recorded it.
    if (replayVersion >= 1 && replayVersion <= 777)
        rule1 = true;
    else if (replayVersion == 778 || replayVersion == 779)
        rule1 = false;
    static const int kCodes[9] = {0, 2, 3, 6, 7, 8, 9, 10, 11};
    if (index >= 1 && index <= 8) return kCodes[index];
    if (index == 9) return rule1 ? 0 : facing;
    // Index 0, and any index no sequence has, reads as no key: the facing.
    return facing;
}
