// The rankings of a stage: five tables of twenty places, one per ranking
// type (0 total score, 1 time left added up, 2 play time, 3 HP left, 4 SP
// left), kept in a small file per stage and play mode under user_data\. A
// clear offers its values to the tables; the ranking window shows one
// table, the result panel the values of the play.
//
// The file: the version word; the database record (no fields, no
// strings); int32 table count; each table as {1, high first, 0}, int32
// entry count, then each entry as {2, used, value, 1, name}.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/program_object.h"
#include "core/record.h"
#include "gfx/dd.h"

constexpr int kRankTypes = 5;
constexpr int kRankPlaces = 20;
// The ranking type of the play time, shown as minutes, seconds and
// hundredths and ranking lower values higher.
constexpr int kRankTypeTime = 2;

// One place of a table.
class cRankEntry : public cRecord {
public:
    cRankEntry();
    cRankEntry(const cRankEntry& other) = default;
    cRankEntry& operator=(const cRankEntry& other) = default;
    void RegisterFields(int version) override;

    int32_t m_bUsed = 0;
    std::string m_strName;
    int32_t m_nValue = 0;
};

// The places of one ranking type, best first.
class cRankTable : public cRecord {
public:
    // High first 0, twenty free places.
    cRankTable();
    cRankTable(const cRankTable& other) = default;
    cRankTable& operator=(const cRankTable& other) = default;
    void RegisterFields(int version) override;
    bool Read(DataFile* file) override;
    bool Write(DataFile* file) override;

    // The place a value takes: before the first free place or the first
    // value it beats strictly (an equal value goes below those that hold
    // it); -1 when the table has no room for it.
    int FindInsertPos(int value) const;
    // The value under `name` at its place, the last place dropping off;
    // nothing changes when it takes none.
    void Insert(const std::string& name, int value);
    // The ranking window of this table, of ranking type `type`, with the
    // place `cursor` marked (-1 none), its title at (x, y).
    void Draw(DDSURFACEDATA* surface, int x, int y, int type, int cursor) const;

    cVector<cRankEntry> m_vEntries;
    int32_t m_bHighFirst = 0;  // 1 higher values rank higher
};

// The rankings of one stage.
class cRankingDb : public cRecord {
public:
    // Five tables in the default order: only the time ranks lower values
    // higher.
    cRankingDb();
    void RegisterFields(int version) override;
    // A read file becomes five tables of twenty places, whatever it held.
    // Its values are brought into range and its tables into order as it
    // loads, and again before a write.
    bool Read(DataFile* file) override;
    bool Write(DataFile* file) override;
    // Every stored value as a play leaves it: a used flag other than 0 is
    // 1, each table ranks the way of its type, a value below 0 is 0, a name
    // is cut as the name dialog cuts it, and the used places come first,
    // best first.
    void KeepValuesInRange();

    // Cleared to five fresh tables.
    void Reset();
    // The ranking window of table `type`.
    void DrawTable(DDSURFACEDATA* surface, int x, int y, int type, int cursor) const;

    cVector<cRankTable> m_vTables;
};

PROGRAM_OBJECT_DECLARE(g_RankingDb, cRankingDb);

// The ranking file of a stage in a play mode: the mode's folder (story,
// challenge, stage file), the stage's base name without its folders (in
// story mode with the challenge suffix of its world-map link) and the
// ranking extension: "stage3." in mode 1 gives "user_data\challenge\stage3.rkg".
// 0 for a play mode without rankings.
int MakeRankingPath(std::string& out, int playMode, const std::string& stage, int linkVar, int linkVarNo,
                    int linkVarValue);
// Loads the stage's rankings into `db`; 1 loaded. Without a file, or with
// one that cannot be used, the tables are reset and the answer is 0; a file
// that is there but cannot be used is named in one report line.
int LoadRanking(cRankingDb& db, int playMode, const std::string& stage, int linkVar, int linkVarNo,
                int linkVarValue);
// Saves them (written whole before it replaces the file before); 1 saved.
// A file that cannot be written tells the user in a box; a play mode
// without rankings saves nothing and says nothing. A file that the last
// load found damaged, and that is still there, is never replaced: every
// such save, each the person's entry, says so in a box naming it.
int SaveRanking(cRankingDb& db, int playMode, const std::string& stage, int linkVar, int linkVarNo,
                int linkVarValue);

// The values of the play that the ranking types shown take, one row each,
// in a window at (x, y); each type with a place (places[type] != -1) is
// marked on its row.
void DrawResultPanel(DDSURFACEDATA* surface, int x, int y, const std::vector<int>& places);

// "mm:ss.hh" of a time in hundredths of a second; minutes past 99 take more
// digits.
void FormatTime(std::string& out, int hundredths);
// The decimal digits of the value's magnitude, 1 to 10.
int CountDigits(int value);
