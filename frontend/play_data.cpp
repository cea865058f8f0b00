#include "frontend/play_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "app/requests.h"
#include "core/message_box.h"
#include "core/numeric.h"
#include "core/record_file.h"
#include "core/shell_link.h"
#include "core/report_log.h"
#include "core/text.h"
#include "frontend/ranking.h"
#include "frontend/scene_mgr.h"
#include "frontend/world_map_scene.h"
#include "gfx/font.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "project/database.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/stage_file.h"
#include "project/stage_info.h"
#include "project/world_map.h"
#include "stage/game_scene.h"

PROGRAM_OBJECT_DEFINE(g_PlayData, cPlayData);
PROGRAM_OBJECT_DEFINE(g_PlayDataStart, cPlayData);
PROGRAM_OBJECT_DEFINE(g_PlayDataPrev, cPlayData);
PROGRAM_OBJECT_DEFINE(g_SaveSlots, cVector<cSaveSlotInfo>);

namespace {

// The stage score never goes past this, nor a hero's HP and SP.
constexpr int32_t kMaxStageScore = 999999;
constexpr int32_t kMaxStatus = 999999;

// Smallest stored forms of the list entries, which bound their counts.
constexpr int kMinCarryBytes = 2 * kMinRecordBytes;
constexpr int kMinPairBytes = kMinRecordBytes;

bool PartOn(const cVector<uint8_t>& switches, int part) {
    return part >= 0 && part < switches.Size() && switches[static_cast<size_t>(part)] != 0;
}

// Part k is given back to the hero at the next stage's set-up: the project
// carries it and the record holds a stored value.
bool PartRestored(const cVector<int32_t>& flags, int part) {
    return PartOn(g_SystemData.m_vCarryPart, part) && part < flags.Size() && flags[static_cast<size_t>(part)] != 0;
}

// Part k of the definition, copied from one definition to another.
void CopyDefPart(int part, const cCharaDef& from, cCharaDef& to) {
    switch (part) {
    case 0:
        to.m_sChip = from.m_sChip;
        to.m_cSheetKind = from.m_cSheetKind;
        to.m_sChipRow = from.m_sChipRow;
        break;
    case 1: to.m_sAnimeSet = from.m_sAnimeSet; break;
    case 2: to.m_cLayer = from.m_cLayer; break;
    case 3: to.m_cTransparent = from.m_cTransparent; break;
    case 4:
        to.m_sStartEffect = from.m_sStartEffect;
        to.m_cStartEffectMode = from.m_cStartEffectMode;
        to.m_cStartEffectLoop = from.m_cStartEffectLoop;
        break;
    case 5: to.m_cFixedFacing = from.m_cFixedFacing; break;
    case 6: to.m_cFlight = from.m_cFlight; break;
    case 7: to.m_cInvincible = from.m_cInvincible; break;
    case 8: to.m_cGiantScale = from.m_cGiantScale; break;
    case 9: to.m_cScrollSync = from.m_cScrollSync; break;
    case 10:
        to.m_cSightShape = from.m_cSightShape;
        to.m_cSightRange = from.m_cSightRange;
        break;
    case 13: to.m_nMaxHP = from.m_nMaxHP; break;
    case 14: to.m_nMaxSP = from.m_nMaxSP; break;
    case 15: to.m_cMapBox = from.m_cMapBox; break;
    case 16: to.m_nBodyPower = from.m_nBodyPower; break;
    case 17: to.m_cBodyImpact = from.m_cBodyImpact; break;
    case 18: to.m_nDefence = from.m_nDefence; break;
    case 19: to.m_cImpactResist = from.m_cImpactResist; break;
    case 20: to.m_sStopEase = from.m_sStopEase; break;
    case 21: to.m_vFlow = from.m_vFlow; break;
    default: break;
    }
}

// Pads a list read from a file to the size the program indexes it by; what
// a file holds beyond that is kept.
void PadTo(cVector<int32_t>& list, int size) {
    if (list.Size() < size) list.resize(static_cast<size_t>(size), 0);
}

// A counted list of int32 read over the list; a count of 0 or less leaves it.
bool ReadInts(cVector<int32_t>& list, DataFile* file) { return ReadVector(list, file); }

// A counted list of records made afresh with the file's count of entries.
template <class R>
bool ReadFreshRecords(cVector<R>& list, DataFile* file, int minBytes) {
    int32_t n = 0;
    if (!ReadCount(n, file, minBytes)) return false;
    return ReadNewRecords(list, file, n, [] { return R(); });
}

// A switch of the record: any value but 0 is on, and is kept as 1. Values
// in range are not written: the window's thread keeps the stage music's.
void KeepFlag(int32_t& flag) {
    if (flag != 0 && flag != 1) flag = 1;
}

// A value outside [low, high] becomes `otherwise`.
template <class T>
void KeepIn(T& value, T low, T high, T otherwise) {
    if (value < low || value > high) value = otherwise;
}

// Counts and sums that only grow from 0.
void KeepNotNegative(int32_t& value) { value = std::max(value, 0); }

// The fields of a save time each inside their own range, so the slot list
// shows a date; a record never saved to a slot has all of them 0.
void KeepTime(SYSTEMTIME& t) {
    t.wYear = std::min<uint16_t>(t.wYear, 9999);
    t.wMonth = std::min<uint16_t>(t.wMonth, 12);
    t.wDayOfWeek = std::min<uint16_t>(t.wDayOfWeek, 6);
    t.wDay = std::min<uint16_t>(t.wDay, 31);
    t.wHour = std::min<uint16_t>(t.wHour, 23);
    t.wMinute = std::min<uint16_t>(t.wMinute, 59);
    t.wSecond = std::min<uint16_t>(t.wSecond, 59);
    t.wMilliseconds = std::min<uint16_t>(t.wMilliseconds, 999);
}

// A stage music number the window's thread can play: a record of the
// Bgm list, 0 for none.
void KeepPlayableBgm(int32_t& bgm) { KeepIn(bgm, 0, g_Database.m_vBgm.Size() - 1, 0); }

// The hero's definition as a stage end stores it: values a game's own
// charas may hold, not a palette entry they were taken from, and no
// appearance conditions, which no carry part takes.
void KeepCarriedDef(cCharaDef& def) {
    def.m_cInheritSrc = 0;
    def.m_sInheritIdx = 0;
    def.m_vCond.clear();
    def.KeepEditorRanges();
}

SYSTEMTIME Now() {
    const plat::LocalDateTime t = plat::LocalTime();
    SYSTEMTIME s;
    s.wYear = static_cast<uint16_t>(t.year);
    s.wMonth = static_cast<uint16_t>(t.month);
    s.wDayOfWeek = static_cast<uint16_t>(t.weekday);
    s.wDay = static_cast<uint16_t>(t.day);
    s.wHour = static_cast<uint16_t>(t.hour);
    s.wMinute = static_cast<uint16_t>(t.minute);
    s.wSecond = static_cast<uint16_t>(t.second);
    s.wMilliseconds = static_cast<uint16_t>(t.millisecond);
    return s;
}

// The most lives a play leaves: extra lives and flows stop at kMaxLives,
// and a play mode may start with more. At least two below the infinite
// count, since a story stage may start with one more than are left.
int32_t MostLivesAPlayLeaves() {
    int64_t most = kMaxLives;
    const cVector<int32_t>& lives = g_SystemData.m_vLives;
    for (int mode : {kModeStory, kModeChallenge, kModeSingle})
        if (mode < lives.Size()) most = std::max<int64_t>(most, lives[static_cast<size_t>(mode)]);
    return static_cast<int32_t>(std::min<int64_t>(most, kInfiniteLives - 2));
}

// Lives of a play loaded for play mode `mode`: infinite when the mode has
// them, else a record that had infinite ones starts with the mode's own.
void LivesForMode(cPlayData& play, int mode) {
    if (g_SystemData.m_vInfiniteLives.At(mode) != 0) {
        play.m_nStartLives = play.m_nLives = kInfiniteLives;
    } else if (play.m_nLives == kInfiniteLives) {
        play.m_nLives = g_SystemData.m_vLives.At(mode);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// cPlayData: the record and its file

cPlayData::cPlayData() {
    RegisterFields(g_DataVersion);
    Reset(0);
}

void cPlayData::TakeLoaded(const cPlayData& loaded) {
    // The window's thread touches the stage music pair only while it serves
    // a stage music request, and the game thread, the one that loads, waits
    // for each request to be served: the pair is never seen half taken.
    *this = loaded;
}

void cPlayData::TakeReplayRecord(const cPlayData& loaded) {
    const int32_t bgm = m_nStageBgm;
    const int32_t bgmLoop = m_bStageBgmLoop;
    *this = loaded;
    m_nStageBgm = bgm;
    m_bStageBgmLoop = bgmLoop;
}

void cPlayData::Reset(int challengeStages) {
    const int32_t bgm = m_nStageBgm;
    const int32_t bgmLoop = m_bStageBgmLoop;
    Clear();
    m_SaveTime = SYSTEMTIME();
    m_vCarryFlag.assign(kCarryPartCount, 0);
    m_vCarry.assign(1, cCarryStatus());
    m_vProgress.assign(kProgressFlags, 0);
    m_vProgress[0] = 1;
    m_vVar.assign(kCommonVars, 0);
    m_vClear.clear();
    m_vResult.assign(static_cast<size_t>(std::max(challengeStages, 0)), cIntPair());
    m_nOpenStages = 1;
    m_nSlot = -1;
    m_strName = "aaa";
    m_pLink = nullptr;
    m_vCheckVar.assign(kCommonVars, 0);
    m_nCheckLives = m_nCheckScore = 0;
    m_nStageBgm = bgm;
    m_bStageBgmLoop = bgmLoop;
}

void cPlayData::RegisterFields(int version) {
    ClearFields();
    AddInt(&m_bCarryStored);
    AddInt(&m_nMapX);
    AddInt(&m_nMapY);
    AddInt(&m_nLinkRef);
    AddInt(&m_nLap);
    if (StoredFrom(version, 758)) AddInt(&m_bLinkVar);
    if (StoredFrom(version, 758)) AddInt(&m_nLinkVarNo);
    if (StoredFrom(version, 758)) AddInt(&m_nLinkVarValue);
    AddInt(&m_nStageNo);
    AddInt(&m_nSeriesNo);
    AddInt(&m_nStartLives);
    AddInt(&m_nLives);
    AddInt(&m_nScore);
    AddInt(&m_nTotalScore);
    AddInt(&m_nBestTotal);
    AddInt(&m_nTotalTime);
    AddInt(&m_nTotalPlayTime);
    if (StoredFrom(version, 182)) AddInt(&m_nTotalHP);
    if (StoredFrom(version, 182)) AddInt(&m_nTotalSP);
    AddInt(&m_bSeries);
    AddInt(&m_nStageBgm);
    if (StoredFrom(version, 166)) AddInt(&m_bStageBgmLoop);
    if (StoredFrom(version, 194)) AddInt(&m_nMapDir);
    if (StoredFrom(version, 190)) AddInt(&m_bRetreat);
    if (StoredFrom(version, 191)) AddInt(&m_nRetreatX);
    if (StoredFrom(version, 191)) AddInt(&m_nRetreatY);
    AddInt(&m_nOpenStages);
    AddInt(&m_nSlot);
    if (StoredFrom(version, 169)) AddInt(&m_bAutoSave);
    AddInt(&m_bRankView);
    AddInt(&m_nRankType);
    if (StoredFrom(version, 678)) AddInt(&m_bStartPos);
    if (StoredFrom(version, 678)) AddInt(&m_nStartX);
    if (StoredFrom(version, 678)) AddInt(&m_nStartY);
    if (StoredFrom(version, 679)) AddInt(&m_nStartDir);
    AddString(&m_strStage);
    if (StoredFrom(version, 724)) AddString(&m_strStageKey);
    AddString(&m_strName);
}

bool cPlayData::Read(DataFile* file) {
    const int version = g_FileVersion;
    bool ok = cRecord::Read(file) && file->ReadValues(&m_SaveTime, 8, 2);
    if (ok && StoredFrom(version, 501)) ok = ReadInts(m_vCarryFlag, file);
    ok = ok && ReadFreshRecords(m_vCarry, file, kMinCarryBytes) &&
         ReadFreshRecords(m_vClear, file, kMinRecordBytes) && ReadFreshRecords(m_vResult, file, kMinPairBytes) &&
         ReadInts(m_vProgress, file) && ReadInts(m_vVar, file);
    // Older files, in the order their fields were added.
    if (version < 166) m_bStageBgmLoop = 1;
    if (version < 169) m_bAutoSave = 0;
    if (version < 182) m_nTotalHP = m_nTotalSP = 0;
    if (version < 190) m_bRetreat = 0;
    if (version <= 190) m_nRetreatX = m_nRetreatY = 0;
    if (version < 194) m_nMapDir = 0;
    if (version <= 500) m_vCarryFlag.assign(kCarryPartCount, 1);
    // Files before the last variable was added hold 1000; anything past
    // them is not theirs.
    if (version < 754) {
        m_vVar.resize(kCommonVars - 1, 0);
        m_vCheckVar.assign(kCommonVars, 0);
    }
    if (version < 804 && !m_vProgress.empty()) m_vProgress[0] = 1;
    // The program indexes these lists up to their full sizes: a short list
    // from a file is padded, never cut (variable 1000 of a file of 1000
    // variables is 0, as in a new play).
    PadTo(m_vCarryFlag, kCarryPartCount);
    PadTo(m_vProgress, kProgressFlags);
    PadTo(m_vVar, kCommonVars);
    if (m_vCarry.empty()) m_vCarry.push_back(cCarryStatus());
    Validate();
    return ok && file->Ok();
}

bool cPlayData::Write(DataFile* file) {
    Validate();
    return cRecord::Write(file) && file->WriteValues(&m_SaveTime, 8, 2) && WriteVector(m_vCarryFlag, file) &&
           WriteRecords(m_vCarry, file) && WriteRecords(m_vClear, file) && WriteRecords(m_vResult, file) &&
           WriteVector(m_vProgress, file) && WriteVector(m_vVar, file);
}

void cPlayData::Validate() {
    m_vInRangeNotes.clear();
    const cWorldMap& map = g_WorldMap;
    if (m_nMapX < 0 || m_nMapX >= map.m_nWidth) m_nMapX = map.m_nStartX;
    if (m_nMapY < 0 || m_nMapY >= map.m_nHeight) m_nMapY = map.m_nStartY;
    const int stages = std::max(g_SystemData.Get(kSysStageCount), 0);
    if (m_vResult.Size() != stages) m_vResult.resize(static_cast<size_t>(stages), cIntPair());
    // The first challenge stage is always open.
    m_nOpenStages = std::clamp(m_nOpenStages, std::min(1, stages), stages);
    KeepValuesInRange();
}

void cPlayData::KeepValuesInRange() {
    // Every value as play leaves it: a file of the player's own that reads
    // whole but holds a number no play makes is played as near to it as
    // the number allows, never with the number itself.
    for (int32_t* flag : {&m_bCarryStored, &m_bLinkVar, &m_bSeries, &m_bStageBgmLoop, &m_bRetreat, &m_bAutoSave,
                          &m_bRankView, &m_bStartPos})
        KeepFlag(*flag);
    m_nLinkRef = 0;
    for (int32_t* sum : {&m_nLap, &m_nStageNo, &m_nSeriesNo, &m_nTotalScore, &m_nBestTotal, &m_nTotalTime,
                         &m_nTotalPlayTime, &m_nTotalHP, &m_nTotalSP})
        KeepNotNegative(*sum);
    m_nScore = std::clamp(m_nScore, 0, kMaxStageScore);
    // More lives than the infinite count are infinite.
    m_nStartLives = std::clamp(m_nStartLives, 0, kInfiniteLives);
    m_nLives = std::clamp(m_nLives, 0, kInfiniteLives);
    // Finite lives stay finite: one short of the infinite count, a story
    // stage would start with that count, take no life and save it.
    const int32_t most = MostLivesAPlayLeaves();
    if (m_nLives > most && m_nLives < kInfiniteLives) {
        InRangeNote note{true, {}};
        StrFormat(note.text, "its %d lives are more than a play leaves and not endless: the play has %d", m_nLives,
                  most);
        m_vInRangeNotes.push_back(note);
        m_nLives = most;
    }
    KeepPlayableBgm(m_nStageBgm);
    KeepIn(m_nMapDir, 0, 3, 0);
    // A place to go back to off the map is the hero's own.
    if (m_nRetreatX < 0 || m_nRetreatX >= g_WorldMap.m_nWidth) m_nRetreatX = m_nMapX;
    if (m_nRetreatY < 0 || m_nRetreatY >= g_WorldMap.m_nHeight) m_nRetreatY = m_nMapY;
    KeepIn(m_nSlot, -1, kSaveSlots - 1, -1);
    KeepIn(m_nRankType, 0, kRankTypes - 1, 0);
    // A start tile no stage has: the next stage starts where its hero stands.
    if (m_nStartX < 0 || m_nStartX > INT16_MAX || m_nStartY < 0 || m_nStartY > INT16_MAX) {
        m_bStartPos = 0;
        m_nStartX = m_nStartY = 0;
    }
    // Left, right, or (kept from older files) the way the hero faced.
    KeepIn(m_nStartDir, 0, 2, 0);
    KeepRankName(m_strName);
    KeepTime(m_SaveTime);
    for (int32_t& flag : m_vCarryFlag) KeepFlag(flag);
    for (int hero = 0; hero < m_vCarry.Size(); ++hero)
        KeepCarriedValuesInRange(hero, m_vCarry[static_cast<size_t>(hero)]);
    for (cStageClearRecord& record : m_vClear) {
        KeepFlag(record.m_nKeyed);
        KeepNotNegative(record.m_nScore);
    }
    for (cIntPair& result : m_vResult) {
        KeepFlag(result.m_nFirst);
        KeepNotNegative(result.m_nSecond);
    }
    for (int32_t& flag : m_vProgress) KeepFlag(flag);
}

void cPlayData::KeepCarriedValuesInRange(int hero, cCarryStatus& carry) {
    carry.m_nHP = std::clamp(carry.m_nHP, 0, kMaxStatus);
    carry.m_nSP = std::clamp(carry.m_nSP, 0, kMaxStatus);
    carry.m_nTime = std::clamp(carry.m_nTime, 0, kMaxTimeLimit);
    carry.m_nLives = std::clamp(carry.m_nLives, 0, kInfiniteLives);
    KeepPlayableBgm(carry.m_nBgm);
    KeepCarriedDef(carry.m_Def);
    auto restored = [&](int part) { return m_bCarryStored && PartRestored(m_vCarryFlag, part); };
    // A stage end stores HP and SP with the maximum of the same hero, and
    // play never takes them past it. Only a maximum the next stage takes
    // is the hero's there.
    InRangeNote note;
    if (restored(kPartHP) && restored(kPartMaxHP) && carry.m_nHP > carry.m_Def.m_nMaxHP) {
        StrFormat(note.text, "hero %d carries %d HP, more than his maximum, %d: he has %d", hero + 1, carry.m_nHP,
                  carry.m_Def.m_nMaxHP, carry.m_Def.m_nMaxHP);
        m_vInRangeNotes.push_back(note);
        carry.m_nHP = carry.m_Def.m_nMaxHP;
    }
    if (restored(kPartSP) && restored(kPartMaxSP) && carry.m_nSP > carry.m_Def.m_nMaxSP) {
        StrFormat(note.text, "hero %d carries %d SP, more than his maximum, %d: he has %d", hero + 1, carry.m_nSP,
                  carry.m_Def.m_nMaxSP, carry.m_Def.m_nMaxSP);
        m_vInRangeNotes.push_back(note);
        carry.m_nSP = carry.m_Def.m_nMaxSP;
    }
    // Carried lives become the lives left at the next stage's set-up.
    const int32_t most = MostLivesAPlayLeaves();
    if (carry.m_nLives > most && carry.m_nLives < kInfiniteLives) {
        StrFormat(note.text, "hero %d carries %d lives, more than a play leaves and not endless: he carries %d",
                  hero + 1, carry.m_nLives, most);
        m_vInRangeNotes.push_back(note);
        carry.m_nLives = most;
    }
}

void cPlayData::ReportInRangeNotes(const char* path) const {
    // Lives a play mode with infinite lives sets anew are played as that.
    const bool infinite = g_SystemData.m_vInfiniteLives.At(kModeStory) != 0;
    for (const InRangeNote& note : m_vInRangeNotes)
        if (!(note.lives && infinite))
            WriteReport("user file %s: %s; the file is left as it is until the next save", path, note.text.c_str());
}

// ---------------------------------------------------------------------------
// The stage being played and its scores

void cPlayData::SetCurrentStage(const char* path, int linkVar, int linkVarNo, int linkVarValue) {
    const std::string full = path ? path : "";
    m_bLinkVar = linkVar;
    m_nLinkVarNo = linkVarNo;
    m_nLinkVarValue = linkVarValue;
    m_bSeries = 0;
    // Only the file's own name counts: a "-1" or a '.' in a folder's name
    // would give stages of that folder one shared base, and one ranking file.
    const size_t name = AfterLastSeparator(full.c_str(), full.size());
    m_strStage.clear();
    for (size_t i = full.size(); i-- > name;) {
        if (full[i] == '-' && i + 1 < full.size() && full[i + 1] == '1') {
            m_bSeries = 1;
            m_strStage = full.substr(0, i) + ".";
            break;
        }
    }
    if (!m_bSeries) {
        const size_t dot = full.rfind('.');
        if (dot != std::string::npos && dot >= name) m_strStage = full.substr(0, dot + 1);
    }
    m_strStageKey = m_strStage;
    AppendChallengeSuffix(m_strStageKey, linkVar, linkVarNo, linkVarValue);
}

void AppendChallengeSuffix(std::string& key, int linkVar, int linkVarNo, int linkVarValue) {
    if (!linkVar) return;
    StrSyncLength(key);
    const bool dot = !key.empty() && key.back() == '.';
    if (dot) key.pop_back();
    AppendFormat(key, "_c%03d_%d", linkVarNo, linkVarValue);
    if (dot) key += '.';
}

void cPlayData::SetStageScore(const std::string& path, const std::string& key, int linkVar, int linkVarNo,
                              int linkVarValue, int score) {
    for (cStageClearRecord& record : m_vClear) {
        if (record.m_strKey != key) continue;
        if (record.m_nScore >= score) return;
        m_nBestTotal = SaturateInt(int64_t{m_nBestTotal} + score - record.m_nScore);
        record.m_nScore = score;
        return;
    }
    cStageClearRecord record;
    record.m_nScore = score;
    record.m_strPath = path;
    record.m_strKey = key;
    record.m_nKeyed = linkVar;
    record.m_nKeyA = linkVarNo;
    record.m_nKeyB = linkVarValue;
    m_vClear.push_back(record);
    m_nBestTotal = SaturateInt(int64_t{m_nBestTotal} + score);
}

int cPlayData::GetStageScore(const std::string& key) const {
    for (const cStageClearRecord& record : m_vClear)
        if (record.m_strKey == key) return record.m_nScore;
    return 0;
}

void cPlayData::CalcTotalScore() { m_nBestTotal = TotalScoreOnMap(); }

int32_t cPlayData::TotalScoreOnMap() const {
    int64_t total = 0;
    for (const cStageClearRecord& record : m_vClear)
        if (g_WorldMap.FindPointByStage(record.m_strPath, record.m_nKeyed, record.m_nKeyA, record.m_nKeyB))
            total += record.m_nScore;
    return SaturateInt(total);
}

void cPlayData::StepRankingType(int playMode, int step) {
    if (playMode < 0 || playMode >= g_SystemData.m_vPlayMode.Size()) return;
    const cVector<uint8_t>& shown = g_SystemData.m_vPlayMode[static_cast<size_t>(playMode)].m_vRankFlag;
    const int types = shown.Size();
    auto on = [&](int t) { return t >= 0 && t < types && shown[static_cast<size_t>(t)] != 0; };
    int shownCount = 0;
    for (int t = 0; t < types; ++t) shownCount += on(t) ? 1 : 0;
    if (shownCount == 0) return;
    // A table past the list counts as the first.
    int type = m_nRankType >= 0 && m_nRankType < types ? m_nRankType : 0;
    if (step == 0) {
        if (on(type)) {
            m_nRankType = type;
            return;
        }
        step = 1;
    }
    const int dir = step > 0 ? 1 : -1;
    int64_t n = step > 0 ? int64_t{step} : -int64_t{step};
    while (n > 0) {
        do {
            type += dir;
            if (type >= types) type = 0;
            if (type < 0) type = types - 1;
        } while (!on(type));
        // From a shown table, each round of the shown ones comes back to it.
        n = (n - 1) % shownCount;
    }
    m_nRankType = type;
}

void cPlayData::ResetProgress() {
    if (m_nLap < INT32_MAX) ++m_nLap;
    m_vProgress.assign(kProgressFlags, 0);
    m_vProgress[0] = 1;
    m_nMapX = g_WorldMap.m_nStartX;
    m_nMapY = g_WorldMap.m_nStartY;
}

// ---------------------------------------------------------------------------
// Checkpoints

void cPlayData::SaveCheckpoint() {
    m_vCheckVar = m_vVar;
    m_nCheckLives = m_nLives;
    m_nCheckScore = m_nTotalScore;
}

int cPlayData::LoadCheckpoint(int all) {
    bool vars = true;
    if (!all) {
        if (g_bStartStageFile) {
            vars = IsSwitchOn(kSysRestoreVarsStartup);
        } else {
            switch (g_SceneMgr.m_nPlayMode) {
            case kModeStory: vars = IsSwitchOn(kSysRestoreVarsStory); break;
            case kModeChallenge: vars = IsSwitchOn(kSysRestoreVarsChallenge); break;
            case kModeSingle: vars = IsSwitchOn(kSysRestoreVarsSingle); break;
            default: break;
            }
        }
    }
    // A checkpoint is always taken before play; one never taken keeps the
    // variables whole rather than emptying them.
    if (vars && !m_vCheckVar.empty()) m_vVar = m_vCheckVar;
    if (all) m_nLives = m_nCheckLives;
    m_nTotalScore = m_nCheckScore;
    return m_nTotalScore;
}

// ---------------------------------------------------------------------------
// The hero status carried between stages

void cPlayData::StoreHeroStatus(int index, const cCharaDef& def, int hp, int sp, int effect, int effectMode,
                                int effectLoop, int timeLeft, int lives, int bgm) {
    if (index < 0) return;
    m_bCarryStored = 1;
    // A second hero gets an entry of its own.
    if (index >= m_vCarry.Size()) m_vCarry.resize(static_cast<size_t>(index) + 1, cCarryStatus());
    PadTo(m_vCarryFlag, kCarryPartCount);
    cCarryStatus& carry = m_vCarry[static_cast<size_t>(index)];
    // The stored definition holds values, not the palette entry they were
    // taken from.
    carry.m_Def.m_cInheritSrc = 0;
    for (int part = 0; part < kCarryPartCount; ++part) {
        if (!PartOn(g_SystemData.m_vCarryPart, part)) continue;
        switch (part) {
        case 4:
            carry.m_Def.m_sStartEffect = static_cast<int16_t>(effect);
            carry.m_Def.m_cStartEffectMode = static_cast<int8_t>(effectMode);
            carry.m_Def.m_cStartEffectLoop = static_cast<int8_t>(effectLoop);
            break;
        case kPartHP: carry.m_nHP = hp; break;
        case kPartSP: carry.m_nSP = sp; break;
        case kPartTime: carry.m_nTime = timeLeft; break;
        case kPartLives: carry.m_nLives = lives; break;
        case kPartBgm: carry.m_nBgm = bgm; break;
        default: CopyDefPart(part, def, carry.m_Def); break;
        }
        m_vCarryFlag[static_cast<size_t>(part)] = 1;
    }
}

void cPlayData::RestoreHeroStatus(int index, cCharaDef& def, cStageInfo& stage) {
    if (!m_bCarryStored || index < 0 || index >= m_vCarry.Size()) return;
    const cCarryStatus& carry = m_vCarry[static_cast<size_t>(index)];
    for (int part = 0; part < kCarryPartCount; ++part) {
        if (part == kPartHP || part == kPartSP) continue;
        if (!PartOn(g_SystemData.m_vCarryPart, part) || part >= m_vCarryFlag.Size() ||
            !m_vCarryFlag[static_cast<size_t>(part)])
            continue;
        switch (part) {
        case kPartTime: stage.m_nTimeLimit = carry.m_nTime; break;
        case kPartLives: m_nLives = carry.m_nLives; break;
        case kPartBgm: stage.m_nBgm = carry.m_nBgm; break;
        default:
            CopyDefPart(part, carry.m_Def, def);
            if (part == 0 && def.m_sChip == 0) def.m_sChip = 1;
            // Flows of the stage before name entries of its palettes, which
            // this stage may not have.
            if (part == 21) def.ValidateFlows();
            break;
        }
    }
}

void cPlayData::RestoreHeroValues(int index, int32_t& hp, int32_t& sp) const {
    if (!m_bCarryStored || index < 0 || index >= m_vCarry.Size()) return;
    const cCarryStatus& carry = m_vCarry[static_cast<size_t>(index)];
    auto restored = [&](int part) { return PartRestored(m_vCarryFlag, part); };
    // A hero never leaves a stage without HP: none carried is the hero's own.
    if (restored(kPartHP) && carry.m_nHP > 0) hp = carry.m_nHP;
    if (restored(kPartSP)) sp = carry.m_nSP;
}

void cPlayData::ClearCarryFlags() {
    for (int part = 0; part < m_vCarryFlag.Size(); ++part)
        if (PartOn(g_SystemData.m_vMissClearPart, part)) m_vCarryFlag[static_cast<size_t>(part)] = 0;
}

// ---------------------------------------------------------------------------
// Slots and the challenge file

int cPlayData::SaveToSlot(int slot) {
    const std::string path = MakeSlotFileName(slot);
    if (path.empty()) {
        WriteReport("save slot %d does not exist: nothing saved", slot);
        return 0;
    }
    m_SaveTime = Now();
    if (!SaveUserFile(*this, path.c_str())) return 0;
    g_SaveSlots.At(slot).SetFrom(*this);
    return 1;
}

int cPlayData::LoadFromSlot(int slot) {
    const std::string path = MakeSlotFileName(slot);
    if (path.empty()) return 0;
    cPlayData loaded;
    if (LoadUserFile(loaded, path.c_str(), nullptr, "the slot is not loaded; the file is left as it is") != 1) return 0;
    TakeLoaded(loaded);
    // The file keeps the slot it was saved from, which a copy of the file
    // under another slot's name would otherwise be saved over.
    if (m_nSlot != slot) {
        if (m_nSlot == -1)
            WriteReport("user file %s: it names no save slot: it is saved as slot %d, its own", path.c_str(),
                        slot + 1);
        else
            WriteReport("user file %s: it was saved from slot %d: it is saved as slot %d, its own", path.c_str(),
                        m_nSlot + 1, slot + 1);
        m_nSlot = slot;
    }
    LivesForMode(*this, kModeStory);
    ReportInRangeNotes(path.c_str());
    KeepMapPlaceReachable(path.c_str());
    return 1;
}

void cPlayData::KeepMapPlaceReachable(const char* path) {
    const WorldMapReach reach(g_WorldMap, *this);
    if (!reach.Reaches(m_nMapX, m_nMapY)) {
        // A place no road leads to would hold the hero there for good: he
        // goes back to the last stage he entered, or to the start.
        int x = reach.m_nStartX;
        int y = reach.m_nStartY;
        reach.FindStageCell(m_nStageNo, x, y);
        WriteReport("user file %s: the hero's world-map place (%d, %d) cannot be reached from the map's start with "
                    "the roads the slot has open: he stands on (%d, %d); the file is left as it is until the next "
                    "save",
                    path, m_nMapX, m_nMapY, x, y);
        m_nMapX = x;
        m_nMapY = y;
    }
    // The cell a stage left without its clear goes back to.
    if (!reach.Reaches(m_nRetreatX, m_nRetreatY)) {
        m_nRetreatX = m_nMapX;
        m_nRetreatY = m_nMapY;
    }
}

int cPlayData::LoadChallenge() {
    cPlayData loaded;
    // The play goes on as with no file; the file stays until the next
    // challenge record is saved, and the box says so.
    if (LoadUserFile(loaded, g_PathTable[kPathChallengeFile],
                     "記録のない状態で始めます。次に記録を保存するとき、このファイルは置き換えられます。",
                     "the challenge starts without its record; the file is left as it is until the next record is "
                     "saved") != 1)
        return 0;
    TakeLoaded(loaded);
    LivesForMode(*this, kModeChallenge);
    KeepChallengeResultsAgreeing(g_PathTable[kPathChallengeFile]);
    return 1;
}

void cPlayData::KeepChallengeResultsAgreeing(const char* path) {
    int lastCleared = 0;
    int64_t sum = 0;
    for (int i = 0; i < m_vResult.Size(); ++i) {
        const cIntPair& result = m_vResult[static_cast<size_t>(i)];
        if (result.m_nFirst) lastCleared = i + 1;
        sum += result.m_nSecond;
    }
    // A clear opens the stage after it: the stages a person has cleared are
    // kept, and the open count grows to them rather than dropping them.
    const int open = std::max(m_nOpenStages, std::min(lastCleared + 1, m_vResult.Size()));
    // Each clear adds its gain to the total, so it is the stages' best
    // scores added up.
    const int32_t total = SaturateInt(sum);
    if (open == m_nOpenStages && total == m_nBestTotal) return;
    std::string why;
    if (open != m_nOpenStages)
        StrFormat(why, "stage %d is marked cleared with the open stages at %d: they are raised to %d", lastCleared,
                  m_nOpenStages, open);
    if (total != m_nBestTotal) {
        std::string more;
        StrFormat(more, "the best total %d is not the sum of the stages' best scores: it is taken as %d",
                  m_nBestTotal, total);
        why += (why.empty() ? "" : "; ") + more;
    }
    WriteReport("user file %s: %s; the file is left as it is until the next record is saved", path, why.c_str());
    m_nOpenStages = open;
    m_nBestTotal = total;
}

int cPlayData::SaveChallenge() { return SaveUserFile(*this, g_PathTable[kPathChallengeFile]); }

std::string MakeSlotFileName(int slot) {
    if (slot < 0 || slot >= kSaveSlots) return std::string();
    std::string name;
    StrFormat(name, "%s%02d.dat", g_PathTable[kPathStorySave], slot + 1);
    return name;
}

void cSaveSlotInfo::SetFrom(const cPlayData& record) {
    m_bExists = 1;
    m_Time = record.m_SaveTime;
}

void cSaveSlotInfo::DrawDate(DDSURFACEDATA* surface, int x, int y) const {
    Font16.Printf(surface, x, y, "%04d/%02d/%02d %02d:%02d\n", m_Time.wYear, m_Time.wMonth, m_Time.wDay, m_Time.wHour,
                  m_Time.wMinute);
}

void RefreshSaveSlots(cVector<cSaveSlotInfo>& slots) {
    cPlayData record;
    for (int i = 0; i < slots.Size(); ++i) {
        cSaveSlotInfo& slot = slots[static_cast<size_t>(i)];
        slot = cSaveSlotInfo();
        const std::string path = MakeSlotFileName(i);
        // Whatever holds the name and cannot be read (an empty or newer
        // file, a folder, a pipe, a link going nowhere) is no empty slot:
        // a new game there would write over it.
        DataFile* file = OpenUserDataFile(path.c_str());
        bool whole = false;
        if (file) {
            record.m_SaveTime = SYSTEMTIME();
            whole = record.Read(file);
            whole = CloseDataFile(file) && whole;
        }
        if (whole)
            slot.SetFrom(record);
        else if (ReportUserFileUnused(path.c_str(), "the slot is listed as damaged; the file is left as it is"))
            slot.m_bDamaged = 1;
    }
}

void DrawSaveSlots(DDSURFACEDATA* surface, int x, int y, const cVector<cSaveSlotInfo>& slots, int top, int rows) {
    Font16.DrawWindow(surface, x, y, 320, rows * 16);
    for (int i = 0; i < rows; ++i) {
        const int slot = top + i;
        if (slot < 0 || slot >= slots.Size()) break;
        const int rowY = y + 16 * i;
        if (i < rows - 1) DDFillRect(surface, x, rowY + 15, 320, 1, 240);
        Font16.Printf(surface, x + 16, rowY, "%d", slot + 1);
        const cSaveSlotInfo& info = slots[static_cast<size_t>(slot)];
        if (info.m_bExists)
            info.DrawDate(surface, x + 64, rowY);
        else if (info.m_bDamaged)
            Font16.Printf(surface, x + 64, rowY, "破損しています");
    }
}

// ---------------------------------------------------------------------------
// User files

int SaveUserFile(cRecord& record, const char* path) {
    // What a step held by a request or a box would save once the person's
    // quit was answered comes after the quit: the file stays as it was, and
    // no box says so.
    if (QuitUnderWay()) return 0;
    if (record.SaveFile(path)) return 1;
    ReportSaveFailure(path);
    return 0;
}

void ReportSaveFailure(const char* path) {
    ErrorPrintf("%s の保存に失敗しました！\n(%s)", path, LastSaveFailure().c_str());
}

int LoadUserFile(cRecord& record, const char* path, const char* next, const char* instead) {
    if (record.LoadFile(path, cRecord::Owner::User)) return 1;
    return ReportLoadFailure(path, next, instead);
}

int ReportLoadFailure(const char* path, const char* next, const char* instead) {
    // A link in a loop is no missing file.
    if (!ReportUserFileUnused(path, instead)) return 0;
    // The log names the file once a run; the box comes at every load, each
    // one the person's choice of the file, who must see why nothing starts.
    const DataFileFault& fault = LastDataFileFault();
    const DataFileFault::Kind kind = fault.path == path ? fault.kind : DataFileFault::kBroken;
    if (kind == DataFileFault::kStopped) return -1;
    const std::string tail = next ? std::string("\n") + next : std::string();
    if (kind == DataFileFault::kTooNew) {
        ErrorPrintf("%s は新しいバージョンのファイルなので読み込めません！%s", path, tail.c_str());
    } else if (kind == DataFileFault::kUnopened) {
        // One that does not open says why.
        const std::string reason = std::error_code(fault.error, std::generic_category()).message();
        ErrorPrintf("%s を読み込めません！\n(%s)%s", path, reason.c_str(), tail.c_str());
    } else {
        // It broke off or holds what no record does.
        ErrorPrintf("%s が破損しているので読み込めません！%s", path, tail.c_str());
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Starting a play

void StartNewGame() {
    cPlayData& play = g_PlayData;
    play.Reset(g_SystemData.Get(kSysStageCount));
    play.m_nMapX = g_WorldMap.m_nStartX;
    play.m_nMapY = g_WorldMap.m_nStartY;
    play.m_nLap = 0;
    if (g_SystemData.m_vInfiniteLives.At(kModeStory) != 0) {
        play.m_nStartLives = play.m_nLives = kInfiniteLives;
    } else {
        play.m_nStartLives = g_SystemData.m_vLives.At(kModeStory);
        play.m_nLives = play.m_nStartLives - 1;
    }
}

int StartStageFile(const char* path, int numbered, StageRefusal refusal) {
    char copy[kMaxPath];
    std::snprintf(copy, sizeof copy, "%s", path ? path : "");
    g_PlayData.Reset(g_SystemData.Get(kSysStageCount));
    if (!OpenStageFile(copy, numbered, &g_StageSettings, &g_HeroDef, refusal)) return 0;
    g_PlayData.m_nStageNo = 1;
    g_PlayData.m_nSeriesNo = 1;
    if (g_bStartStageFile || g_SystemData.m_vInfiniteLives.At(kModeSingle) != 0) {
        g_PlayData.m_nStartLives = g_PlayData.m_nLives = kInfiniteLives;
    } else {
        g_PlayData.m_nStartLives = g_SystemData.m_vLives.At(kModeSingle);
        g_PlayData.m_nLives = g_PlayData.m_nStartLives - 1;
    }
    std::string relative = copy;
    MakeRelativePath(relative);
    g_PlayData.SetCurrentStage(relative.c_str(), 0, 0, 0);
    return 1;
}
