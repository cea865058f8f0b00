#include "frontend/ranking.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/requests.h"
#include "core/message_box.h"
#include "core/record_file.h"
#include "core/text.h"
#include "frontend/play_data.h"
#include "frontend/scene_mgr.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "platform/paths.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/system_ini.h"

PROGRAM_OBJECT_DEFINE(g_RankingDb, cRankingDb);

namespace {

// The system text of the first ranking type's label; the others follow.
constexpr int kRankLabelText = 5;
constexpr int kRankTypesHintText = 25;
// The ranking window's last 16-dot column that a value may take: the one
// that ends on its frame.
constexpr int kLastValueColumn = 16;
// Smallest stored forms: a table is its record of one field and its entry
// count, an entry its two fields and its name.
constexpr int kMinTableBytes = 16;
constexpr int kMinEntryBytes = 20;

constexpr int32_t kDefaultHighFirst[kRankTypes] = {1, 1, 0, 1, 1};

// The place mark of the ranking window and the result panel.
void DrawPlaceMark(DDSURFACEDATA* surface, int x, int y) {
    DDBlt(surface, x, y, 16, 16, &g_SysBmp[kSysBmpAccessory], 16, 48, DDBLT_KEYED);
}

const std::string& RankLabel(int type) { return g_SystemData.m_vText.At(kRankLabelText + type); }

// Text that shows letters as letters: the font's icon letters are off
// while it is drawn when the project draws them.
void PrintLetters(DDSURFACEDATA* surface, int x, int y, const std::string& text) {
    const bool icons = g_SystemData.Get(kSysIconLetters) != 0;
    if (icons) Font16.m_bIcon = 0;
    Font16.Printf(surface, x, y, "%s", text.c_str());
    if (icons) Font16.m_bIcon = 1;
}

int32_t DefaultHighFirst(int type) { return type >= 0 && type < kRankTypes ? kDefaultHighFirst[type] : 0; }

cRankTable DefaultTable(int type) {
    cRankTable table;
    table.m_bHighFirst = DefaultHighFirst(type);
    return table;
}

// The play's value of each ranking type.
int PlayValue(int type) {
    const cPlayData& play = g_PlayData;
    switch (type) {
    case 0: return play.m_nTotalScore;
    case 1: return play.m_nTotalTime;
    case 2: return play.m_nTotalPlayTime;
    case 3: return play.m_nTotalHP;
    default: return play.m_nTotalSP;
    }
}

// The result panel shows a type the stage takes part in, and, unless a
// start stage file is played, that the play mode keeps.
bool PanelShows(int type) {
    const cStageInfo& stage = g_Stage;
    if (type >= stage.m_vExtra.Size() || stage.m_vExtra[static_cast<size_t>(type)] == 0) return false;
    if (g_bStartStageFile) return true;
    const int mode = g_SceneMgr.m_nPlayMode;
    if (mode < 0 || mode >= g_SystemData.m_vPlayMode.Size()) return false;
    const cVector<uint8_t>& flags = g_SystemData.m_vPlayMode[static_cast<size_t>(mode)].m_vRankFlag;
    return type < flags.Size() && flags[static_cast<size_t>(type)] != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries and tables

cRankEntry::cRankEntry() { Clear(); }

void cRankEntry::RegisterFields(int) {
    ClearFields();
    AddInt(&m_bUsed);
    AddInt(&m_nValue);
    AddString(&m_strName);
}

cRankTable::cRankTable() {
    Clear();
    m_vEntries.assign(kRankPlaces, cRankEntry());
}

void cRankTable::RegisterFields(int) {
    ClearFields();
    AddInt(&m_bHighFirst);
}

bool cRankTable::Read(DataFile* file) {
    // Entries are made as they are read, so a count the file cannot hold
    // costs nothing before the bytes run out.
    return cRecord::Read(file) && ReadNestedRecords(m_vEntries, file, kMinEntryBytes, [] { return cRankEntry(); });
}

bool cRankTable::Write(DataFile* file) { return cRecord::Write(file) && WriteRecords(m_vEntries, file); }

int cRankTable::FindInsertPos(int value) const {
    for (int i = 0; i < m_vEntries.Size(); ++i) {
        const cRankEntry& e = m_vEntries[static_cast<size_t>(i)];
        if (!e.m_bUsed) return i;
        if (m_bHighFirst ? value > e.m_nValue : value < e.m_nValue) return i;
    }
    return -1;
}

void cRankTable::Insert(const std::string& name, int value) {
    const int place = FindInsertPos(value);
    cRankEntry entry;
    entry.m_bUsed = 1;
    entry.m_strName = name;
    entry.m_nValue = value;
    if (place >= 0)
        m_vEntries.insert(m_vEntries.begin() + place, entry);
    else
        m_vEntries.push_back(entry);
    m_vEntries.pop_back();
}

void cRankTable::Draw(DDSURFACEDATA* surface, int x, int y, int type, int cursor) const {
    Font16.DrawWindow(surface, x + 1, y + 1, 270, 350);
    if (g_SystemIni.English)
        PrintLetters(surface, x, y, "Ranking     " + RankLabel(type));
    else
        Font16.Printf(surface, x, y, "ランキング    %s", RankLabel(type).c_str());
    const bool time = type == kRankTypeTime;
    // The values end in one column: for numbers the column of the first
    // value's last digit, a time's last character in the window's last
    // column; a number too long for its column ends there too. Nine and
    // ten digits then stand between the name and the frame.
    const int digits = CountDigits(m_vEntries.empty() ? 0 : m_vEntries[0].m_nValue);
    const int lastColumn = time ? kLastValueColumn : std::min(digits + 8, kLastValueColumn);
    for (int i = 0; i < kRankPlaces && i < m_vEntries.Size(); ++i) {
        const cRankEntry& e = m_vEntries[static_cast<size_t>(i)];
        if (!e.m_bUsed) continue;
        const int row = y + 16 * (i + 1);
        Font16.Printf(surface, x + 16, row, "%d", i + 1);
        PrintLetters(surface, x + 64, row, e.m_strName);
        std::string text;
        if (time)
            FormatTime(text, e.m_nValue);
        else
            StrFormat(text, "%d", e.m_nValue);
        const int chars = static_cast<int>(text.size());
        Font16.Printf(surface, x + (lastColumn + 1 - chars) * 16, row, "%s", text.c_str());
    }
    if (g_SystemData.CountModeFlags(g_SceneMgr.m_nPlayMode) > 1) {
        const std::string& hint = g_SystemData.m_vText.At(kRankTypesHintText);
        Font16.Printf(surface, x + 136 - 8 * CountChars(hint.c_str()), y + 16 * (kRankPlaces + 1), "%s", hint.c_str());
    }
    if (cursor != -1) DrawPlaceMark(surface, x, y + 16 * (cursor + 1));
}

// ---------------------------------------------------------------------------
// The database

cRankingDb::cRankingDb() {
    Clear();
    for (int t = 0; t < kRankTypes; ++t) m_vTables.push_back(DefaultTable(t));
}

void cRankingDb::RegisterFields(int) { RegisterNoFields(); }

void cRankingDb::Reset() {
    Clear();
    m_vTables.clear();
    for (int t = 0; t < kRankTypes; ++t) m_vTables.push_back(DefaultTable(t));
}

bool cRankingDb::Read(DataFile* file) {
    int t = 0;
    const bool ok = cRecord::Read(file) &&
                    ReadNestedRecords(m_vTables, file, kMinTableBytes, [&t] { return DefaultTable(t++); });
    // The program keeps five tables of twenty places whatever a file held:
    // every table and place is drawn and offered a value.
    if (m_vTables.Size() > kRankTypes) m_vTables.erase(m_vTables.begin() + kRankTypes, m_vTables.end());
    while (m_vTables.Size() < kRankTypes) m_vTables.push_back(DefaultTable(m_vTables.Size()));
    // In order before surplus places go, so that the best twenty stay.
    KeepValuesInRange();
    for (cRankTable& table : m_vTables) table.m_vEntries.resize(kRankPlaces, cRankEntry());
    return ok && file->Ok();
}

bool cRankingDb::Write(DataFile* file) {
    KeepValuesInRange();
    return cRecord::Write(file) && WriteRecords(m_vTables, file);
}

void cRankingDb::KeepValuesInRange() {
    for (int t = 0; t < m_vTables.Size(); ++t) {
        cRankTable& table = m_vTables[static_cast<size_t>(t)];
        // A type ranks one way only (old files had HP and SP the wrong way
        // round); a table the other way would take new values wrongly.
        table.m_bHighFirst = DefaultHighFirst(t);
        for (cRankEntry& entry : table.m_vEntries) {
            // Drawn and ranked as used, as the flag was read.
            if (entry.m_bUsed != 0) entry.m_bUsed = 1;
            // Scores, times and HP and SP left are never below 0.
            entry.m_nValue = std::max<int32_t>(entry.m_nValue, 0);
            KeepRankName(entry.m_strName);
        }
        // Used places best first, then the free ones: a new value finds its
        // place by walking down from the top. Equal values keep their order,
        // the earlier entry above.
        const bool high = table.m_bHighFirst != 0;
        std::stable_sort(table.m_vEntries.begin(), table.m_vEntries.end(),
                         [high](const cRankEntry& a, const cRankEntry& b) {
                             if (a.m_bUsed != b.m_bUsed) return a.m_bUsed > b.m_bUsed;
                             return a.m_bUsed && (high ? a.m_nValue > b.m_nValue : a.m_nValue < b.m_nValue);
                         });
    }
}

void cRankingDb::DrawTable(DDSURFACEDATA* surface, int x, int y, int type, int cursor) const {
    m_vTables.At(type).Draw(surface, x, y, type, cursor);
}

// ---------------------------------------------------------------------------
// The file

int MakeRankingPath(std::string& out, int playMode, const std::string& stage, int linkVar, int linkVarNo,
                    int linkVarValue) {
    out.clear();
    if (playMode < kModeStory || playMode > kModeSingle) return 0;
    std::string name = stage;
    if (playMode == kModeStory) AppendChallengeSuffix(name, linkVar, linkVarNo, linkVarValue);
    name.erase(0, AfterLastSeparator(name.c_str(), StrSyncLength(name)));
    StrFormat(out, "%s%s%s", g_PathTable[kPathRankStory + playMode], name.c_str(), g_ExtTable[kExtRanking]);
    return 1;
}

namespace {

// Ranking files found damaged in this run and not read whole since. Only
// the game thread loads and saves rankings.
std::set<std::string>& DamagedRankingFiles() {
    static std::set<std::string> files;
    return files;
}

}  // namespace

int LoadRanking(cRankingDb& db, int playMode, const std::string& stage, int linkVar, int linkVarNo,
                int linkVarValue) {
    std::string path;
    if (!MakeRankingPath(path, playMode, stage, linkVar, linkVarNo, linkVarValue)) {
        db.Reset();
        return 0;
    }
    auto& damaged = DamagedRankingFiles();
    if (db.LoadFile(path.c_str(), cRecord::Owner::User)) {
        damaged.erase(path);
        return 1;
    }
    db.Reset();
    // A damaged file is kept for the player to rescue: its rankings start
    // empty and are not saved over it. Named once in the log, however often
    // the stage is chosen.
    if (ReportUserFileUnused(path.c_str(),
                             "the stage's rankings start empty and are not saved over it; the file is left as it is"))
        damaged.insert(path);
    return 0;
}

int SaveRanking(cRankingDb& db, int playMode, const std::string& stage, int linkVar, int linkVarNo,
                int linkVarValue) {
    std::string path;
    if (!MakeRankingPath(path, playMode, stage, linkVar, linkVarNo, linkVarValue)) return 0;
    // Anything that holds the name, a link in a loop too, is kept. Each
    // entry is the person's, who must learn every time that it is not kept.
    if (DamagedRankingFiles().contains(path) && plat::NameExists(path)) {
        ErrorPrintf("%s が破損しているので、ランキングは保存されません。\nファイルはそのまま残してあります。",
                    path.c_str());
        return 0;
    }
    return SaveUserFile(db, path.c_str());
}

// ---------------------------------------------------------------------------
// The result panel and the numbers

void DrawResultPanel(DDSURFACEDATA* surface, int x, int y, const std::vector<int>& places) {
    int shown = 0, labelWidth = 0, valueWidth = 0;
    for (int t = 0; t < kRankTypes; ++t) {
        if (!PanelShows(t)) continue;
        ++shown;
        labelWidth = std::max(labelWidth, CountChars(RankLabel(t).c_str()));
        valueWidth = std::max(valueWidth, t == kRankTypeTime ? 8 : CountDigits(PlayValue(t)));
    }
    if (shown == 0) return;
    Font16.DrawWindow(surface, x, y, (valueWidth + labelWidth + 3) * 16, 16 * shown);
    int row = y;
    for (int t = 0; t < kRankTypes; ++t) {
        if (!PanelShows(t)) continue;
        Font16.Printf(surface, x + 16, row, "%s", RankLabel(t).c_str());
        if (t == kRankTypeTime) {
            std::string text;
            FormatTime(text, PlayValue(t));
            Font16.Printf(surface, x + 16 + 16 * (labelWidth + 1), row, "%s", text.c_str());
        } else {
            Font16.Printf(surface, x + 32 + 16 * labelWidth, row, "%d", PlayValue(t));
        }
        // The mark stands on the row of the type that took a place.
        if (static_cast<size_t>(t) < places.size() && places[static_cast<size_t>(t)] != -1)
            DrawPlaceMark(surface, x, row);
        row += 16;
    }
}

void FormatTime(std::string& out, int hundredths) {
    const int64_t t = hundredths;
    const int64_t parts[3] = {t / 6000, t / 100 % 60, t % 100};
    auto part = [](int64_t v) {
        std::string s;
        StrFormat(s, "%s%02lld", v < 0 ? "-" : "", static_cast<long long>(std::llabs(v)));
        return s;
    };
    StrFormat(out, "%s:%s.%02lld", part(parts[0]).c_str(), part(parts[1]).c_str(),
              static_cast<long long>(std::llabs(parts[2])));
}

int CountDigits(int value) {
    int n = 1;
    for (int v = value / 10; v != 0; v /= 10) ++n;
    return n;
}
