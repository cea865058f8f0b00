/*
 * Keeps the player's option record. The constructor sets the defaults, and RegisterFields lists
 * the four numbers and then the name in file order. Validate puts each number that is out of range
 * back to its default and cuts the name as the name dialog would. LoadOption reads into a separate
 * record and copies it over the live one only when the whole read has succeeded.
 */
#include "project/option.h"

#include <utility>

#include "core/record_file.h"
#include "core/text.h"
#include "platform/text_codec.h"

namespace {

constexpr int32_t kToneDefault = 0;
constexpr int32_t kMusicDefault = 1;
constexpr int32_t kVolumeDefault = 7;
constexpr int32_t kRankEntryDefault = 0;
constexpr const char* kNameDefault = "aaa";

// An out-of-range value takes the fallback instead of being clamped, so a volume of 12 becomes 7,
// not 10.
void KeepInRange(int32_t& value, int32_t max, int32_t fallback) {
    if (value < 0 || value > max) value = fallback;
}

}  // namespace

void KeepRankName(std::string& name) {
    StrSyncLength(name);
    std::string kept;
    int chars = 0;
    size_t i = 0;
    while (i < name.size() && chars < kRankNameChars) {
        const char* at = name.c_str() + i;
        // A lead byte with a proper trail byte counts as one character. A lead byte that fails
        // this test is dropped on its own, and the byte after it is then looked at afresh.
        if (IsSjisDoubleByte(at)) {
            kept.append(at, 2);
            i += 2;
            ++chars;
        } else if (plat::IsSjisLeadByte(static_cast<uint8_t>(*at))) {
            ++i;  // half a character
        } else {
            kept += *at;
            ++i;
            ++chars;
        }
    }
    name = std::move(kept);
}

// Music, volume and name are set after Clear, so Clear cannot undo these defaults; tone and
// ranking entry keep what Clear left.
cOption::cOption() {
    Clear();
    m_nMusic = kMusicDefault;
    m_nVolume = kVolumeDefault;
    m_strName = kNameDefault;
}

void cOption::RegisterFields(int) {
    ClearFields();
    AddInt(&m_nTone);
    AddInt(&m_nMusic);
    AddInt(&m_nVolume);
    AddInt(&m_nRankEntry);
    AddString(&m_strName);
}

void cOption::Validate() {
    KeepInRange(m_nTone, kOptionToneMax, kToneDefault);
    KeepInRange(m_nMusic, kOptionMusicMax, kMusicDefault);
    KeepInRange(m_nVolume, kOptionVolumeMax, kVolumeDefault);
    KeepInRange(m_nRankEntry, kOptionRankEntryMax, kRankEntryDefault);
    KeepRankName(m_strName);
}

int LoadOption(cOption& option, const char* path) {
    cOption read;
    if (!read.LoadFile(path, cRecord::Owner::User)) {
        ReportUserFileUnused(path, "the options keep their defaults; the file is left as it is until the options are saved");
        return 0;
    }
    // Only a read that has fully succeeded reaches this assignment; every failure path returns
    // before it.
    option = read;
    return 1;
}

int SaveOption(cOption& option, const char* path) { return option.SaveFile(path); }
