#include "frontend/replay.h"

#include <climits>
#include <utility>

#include "app/input_state.h"
#include "app/requests.h"
#include "core/message_box.h"
#include "core/record_file.h"
#include "core/report_log.h"
#include "core/text.h"
#include "frontend/play_data.h"
#include "frontend/scene_mgr.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "project/stage_info.h"
#include "project/system_data.h"

PROGRAM_OBJECT_DEFINE(g_ReplayInput, cReplayInput);
PROGRAM_OBJECT_DEFINE(g_ReplayInputPrev, cReplayInput);

namespace {

constexpr int kSeDecide = 1;
constexpr int kSeRefused = 3;
// Frames between two refusal sounds of a key held on an empty attempt.
constexpr int kRefusalFrames = 60;
constexpr int kLastNumberedName = 999;

// Counts down while a refusal sound may not play again.
int g_nRefusalCooldown = 0;

// The counted list of a stream's values or run lengths; no writer stores
// a negative count.
template <class T>
bool ReadStream(cVector<T>& list, DataFile* file) {
    int32_t n = 0;
    if (!ReadCount(n, file, sizeof(T))) return false;
    if (n < 0) file->MarkCorrupt();
    if (n <= 0) return file->Ok();
    list.resize(static_cast<size_t>(n));
    return file->ReadValues(list.data(), n, sizeof(T));
}

// A stream of a frame or more, each value with its run of a frame or more.
bool Paired(const cVector<int16_t>& values, const cVector<int32_t>& counts) {
    if (values.empty() || values.Size() != counts.Size()) return false;
    for (int32_t n : counts)
        if (n < 1) return false;
    return true;
}

// Words the play step can have used: the four direction bits, the eight
// buttons.
constexpr int kDirBits = 0xF;
constexpr int kButtonBits = 0xFF;

bool WordsWithin(const cVector<int16_t>& values, int bits) {
    for (int16_t v : values)
        if (v & ~bits) return false;
    return true;
}

// One word of the frame appended to its stream.
void RecordWord(cVector<int16_t>& values, cVector<int32_t>& counts, int16_t word) {
    // A run at the int limit goes on as a new run of the same value.
    if (!values.empty() && values.back() == word && counts.back() < INT32_MAX) {
        ++counts.back();
        return;
    }
    values.push_back(word);
    counts.push_back(1);
}

// One word of the frame played from its stream.
int16_t PlayWord(const cVector<int16_t>& values, const cVector<int32_t>& counts, int32_t& index, int32_t& frame) {
    const int16_t word = values.At(index);
    if (++frame >= counts.At(index)) {
        frame = 0;
        ++index;
    }
    return word;
}

// Why a replay file was not read: a missing one is named as well.
void ReportReplayUnreadable(const char* path) {
    if (ReportLoadFailure(path, nullptr, "the replay is not played; the file is left as it is") == 0)
        ErrorPrintf("%s が見つかりません！", path ? path : "");
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

cReplayInput::cReplayInput() { Clear(); }

cReplayInput::cReplayInput(const cReplayInput& other) : cRecord(other) { CopyInput(other); }

cReplayInput& cReplayInput::operator=(const cReplayInput& other) {
    cRecord::operator=(other);
    CopyInput(other);
    return *this;
}

void cReplayInput::CopyInput(const cReplayInput& other) {
    m_vDirValue = other.m_vDirValue;
    m_vButtonValue = other.m_vButtonValue;
    m_vDirCount = other.m_vDirCount;
    m_vButtonCount = other.m_vButtonCount;
    m_nSeed = other.m_nSeed;
    m_nFileVersion = other.m_nFileVersion;
}

void cReplayInput::RegisterFields(int) {
    ClearFields();
    AddInt(&m_nSeed);
}

void cReplayInput::Reset() {
    Clear();
    m_vDirValue.clear();
    m_vButtonValue.clear();
    m_vDirCount.clear();
    m_vButtonCount.clear();
    m_nFileVersion = 0;
    Rewind();
}

void cReplayInput::Rewind() { m_nDirIndex = m_nButtonIndex = m_nDirFrame = m_nButtonFrame = 0; }

bool cReplayInput::Read(DataFile* file) {
    // Every list is the file's own: none keeps what a replay read before
    // held.
    m_vDirValue.clear();
    m_vButtonValue.clear();
    m_vDirCount.clear();
    m_vButtonCount.clear();
    Rewind();
    if (!cRecord::Read(file) || !ReadStream(m_vDirValue, file) || !ReadStream(m_vButtonValue, file) ||
        !ReadStream(m_vDirCount, file) || !ReadStream(m_vButtonCount, file))
        return false;
    // A run without its length, or of no frame, would play from outside the
    // lists or never end; a replay without a frame would only start again
    // and again (no attempt without one is ever saved).
    if (!Paired(m_vDirValue, m_vDirCount) || !Paired(m_vButtonValue, m_vButtonCount)) file->MarkCorrupt();
    // A word no frame was played with was never recorded.
    if (!WordsWithin(m_vDirValue, kDirBits) || !WordsWithin(m_vButtonValue, kButtonBits)) file->MarkCorrupt();
    return file->Ok();
}

bool cReplayInput::Write(DataFile* file) {
    return cRecord::Write(file) && WriteVector(m_vDirValue, file) && WriteVector(m_vButtonValue, file) &&
           WriteVector(m_vDirCount, file) && WriteVector(m_vButtonCount, file);
}

void cReplayInput::Record(int16_t dir, int16_t button) {
    RecordWord(m_vDirValue, m_vDirCount, dir);
    RecordWord(m_vButtonValue, m_vButtonCount, button);
}

int cReplayInput::Play(int16_t& dir, int16_t& button) {
    if (m_nDirIndex >= m_vDirValue.Size() || m_nButtonIndex >= m_vButtonValue.Size()) return 1;
    dir = PlayWord(m_vDirValue, m_vDirCount, m_nDirIndex, m_nDirFrame);
    button = PlayWord(m_vButtonValue, m_vButtonCount, m_nButtonIndex, m_nButtonFrame);
    return 0;
}

int cReplayInput::SaveFile(const char* path, cStageInfo& live, cStageInfo& settings, cPlayData& play) {
    DataFile* file = CreateDataFile(path);
    if (!file) return 0;
    if (!live.WriteForReplay(file, settings) || !Write(file) || !play.Write(file)) file->Abandon();
    return CloseDataFile(file);
}

int cReplayInput::LoadFile(const char* path, cStageInfo& live, cStageInfo& settings, cPlayData& play) {
    DataFile* file = OpenUserDataFile(path);
    if (!file) return 0;
    const int version = g_FileVersion;
    // The stage is read where its entries inherit from, the live stage; the
    // one before waits aside and comes back when the file is refused.
    cStageInfo previous = std::move(live);
    live.m_strPath = previous.m_strPath;
    live.m_bNumbered = previous.m_bNumbered;
    live.m_bLoaded = previous.m_bLoaded;
    cReplayInput input;
    cPlayData record;
    bool ok = live.Read(file);
    // The input and the play record must start where the stage ends.
    if (ok && version >= kStageTrailerFrom && live.m_nTrailer != kStageTrailer) file->MarkCorrupt();
    ok = file->Ok() && input.Read(file);
    if (ok && version >= kReplayPlayRecordFrom) ok = record.Read(file);
    ok = CloseDataFile(file) && ok;
    const bool heroless = ok && !live.HasHero();
    if (!ok || heroless) {
        live = std::move(previous);
        if (!heroless) return 0;
        ErrorPrintf("主人公が配置されていないのでプレイできません！");
        return -1;
    }
    settings.MakeSettingsCopyOf(live);
    *this = input;
    m_nFileVersion = version;
    Rewind();
    if (version >= kReplayPlayRecordFrom) play.TakeReplayRecord(record);
    return 1;
}

// ---------------------------------------------------------------------------
// Names and requests

std::string MakeReplayFileName(const std::string& stage) {
    std::string out;
    if (stage.empty()) {
        MakeAbsolutePath(out);
        return out;
    }
    std::string ext;
    StrFormat(ext, "rpl4_%d", kDataVersion);
    std::string name = stage;
    name.erase(0, AfterLastSeparator(name.c_str(), StrSyncLength(name)));
    const cPlayData& play = g_PlayData;
    AppendChallengeSuffix(name, play.m_bLinkVar, play.m_nLinkVarNo, play.m_nLinkVarValue);
    StrFormat(out, "user_data\\rpl4\\%s", name.c_str());
    StripExt(out);
    const plat::LocalDateTime now = plat::LocalTime();
    AppendFormat(out, "__%04d__%02d_%02d__%02d_%02d.%s", now.year, now.month, now.day, now.hour, now.minute,
                 ext.c_str());
    // A second replay of the same minute is numbered; past the last number
    // the name stands whether it is taken or not.
    const std::string base = out;
    for (int i = 2; plat::PathExists(out) && i <= kLastNumberedName; ++i) {
        char numbered[kMaxPath] = {};
        if (!MakeNumberedName(numbered, sizeof numbered, base.c_str(), i)) break;
        out = numbered;
    }
    MakeAbsolutePath(out);
    return out;
}

int CheckReplaySaveKeys() {
    if (IsReplayPlayback() || !IsSwitchOn(kSysReplayRecording)) return 0;
    if (g_nRefusalCooldown > 0) --g_nRefusalCooldown;
    int previous = 0;
    // One dialog a press: a key still held after its dialog asks no more.
    if (plat::TakeKeyPress(plat::kVkF1))
        previous = 0;
    else if (plat::TakeKeyPress(plat::kVkF2))
        previous = 1;
    else
        return 0;
    const cReplayInput& input = previous ? g_ReplayInputPrev : g_ReplayInput;
    if (input.Empty()) {
        if (g_nRefusalCooldown <= 0) {
            PlaySystemSe(kSeRefused);
            g_nRefusalCooldown = kRefusalFrames;
        }
        return 0;
    }
    PlaySystemSe(kSeDecide);
    SendFileRequest(WM_REQ_SAVEREPLAY, static_cast<uintptr_t>(previous));
    return 1;
}

int RequestReplayLoad() { return SendFileRequest(WM_REQ_LOADREPLAY); }

int LoadChosenReplay(const char* path) {
    const int loaded = g_ReplayInput.LoadFile(path, g_Stage, g_StageSettings, g_PlayData);
    if (loaded == 1) {
        g_Stage.m_strPath = path ? path : "";
        return 1;
    }
    if (loaded == 0) ReportReplayUnreadable(path);
    return 0;
}

int SaveChosenReplay(int previous, const char* path) {
    cReplayInput& input = previous ? g_ReplayInputPrev : g_ReplayInput;
    cPlayData& play = previous ? g_PlayDataPrev : g_PlayDataStart;
    if (input.SaveFile(path, g_Stage, g_StageSettings, play)) return 1;
    ReportSaveFailure(path);
    return 0;
}

// ---------------------------------------------------------------------------
// Play

int PlayReplayInput(cInputState& input) { return g_ReplayInput.Play(input.m_sDir, input.m_sButton); }

void RecordReplayInput(const cInputState& input) { g_ReplayInput.Record(input.m_sDir, input.m_sButton); }

int ReloadReplay() {
    const std::string path = g_Stage.m_strPath;
    const int loaded = g_ReplayInput.LoadFile(path.c_str(), g_Stage, g_StageSettings, g_PlayData);
    if (loaded == 1) return 1;
    // The player closing stopped the read: the file is as good as it was.
    const DataFileFault& fault = LastDataFileFault();
    if (loaded == 0 && fault.kind == DataFileFault::kStopped && fault.path == path) return -1;
    if (loaded == 0) ReportReplayUnreadable(path.c_str());
    return 0;
}

int PlayingReplayVersion() { return IsReplayPlayback() ? g_ReplayInput.m_nFileVersion : 0; }
