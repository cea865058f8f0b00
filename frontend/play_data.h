// The record of one play: the world-map place and progress, the common
// variables, the stage being played, lives, scores and the ranking sums,
// the best score of every cleared stage, the challenge results, the hero
// status carried from stage to stage, the save slot and the last name
// entered. The live record g_PlayData is what play changes; g_PlayDataStart
// and g_PlayDataPrev keep it as the running and the previous attempt began,
// for replays. The same record is the content of the 99 story save slots
// and of the challenge file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/program_object.h"
#include "core/record.h"
#include "gfx/dd.h"
#include "project/db_graphics.h"
#include "project/stage_clear.h"
#include "project/stage_file.h"
#include "project/system_data.h"

class cStageInfo;
class cWorldLink;

// Lives of this count are infinite: never taken, shown as "-".
constexpr int kInfiniteLives = 999999;
// Extra lives and flows give lives up to this count; a play mode may start
// with more.
constexpr int kMaxLives = 99;
// The common variables of flows and conditions, shared by every stage.
constexpr int kCommonVars = 1001;
// Progress flags of the story: flag n is world-map stage n cleared.
constexpr int kProgressFlags = 1000;
// Story save slots: files Story01.dat to Story99.dat.
constexpr int kSaveSlots = 99;
// Carried parts (of the project's carry switches and a record's carry
// flags): the hero's HP and SP with their maxima, and the values of the
// record rather than of the definition.
constexpr int kPartHP = 11;
constexpr int kPartSP = 12;
constexpr int kPartMaxHP = 13;
constexpr int kPartMaxSP = 14;
constexpr int kPartTime = 22;
constexpr int kPartLives = 23;
constexpr int kPartBgm = 24;

// The local time of a save, as the files store it: eight 16-bit fields.
struct SYSTEMTIME {
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

class cPlayData : public cRecord {
public:
    // Registered for the current version, then Reset(0).
    cPlayData();

    // The loaded record in place of this one, every field of the file. Its
    // stage music names what played when it was saved; the stage scene
    // starts from no music before it asks for the stage's.
    void TakeLoaded(const cPlayData& loaded);
    // The same for a replay's record, but the music playing stays: the
    // record names the music of before its attempt, and every attempt of a
    // replay reads it again just before the stage asks for its music, which
    // it would then take for playing already and leave silent.
    void TakeReplayRecord(const cPlayData& loaded);
    // A fresh play for `challengeStages` challenge stages. The music playing
    // is the window's thread's and stays as it is.
    void Reset(int challengeStages);
    void RegisterFields(int version) override;
    // The record, the save time and the lists; files of older versions are
    // upgraded. Lists of fixed size come back at least that size.
    bool Read(DataFile* file) override;
    bool Write(DataFile* file) override;
    // The world-map place inside the map, the challenge results sized to the
    // project's challenge stages and the open stages within them, and every
    // other value inside the range play gives it.
    void Validate();

    // The stage being played: its path and the link values of its world-map
    // point. m_strStage becomes the base name that the next stage of a
    // series and the ranking file are named from: "data\stg4\c03-1.stg4"
    // gives "data\stg4\c03." and marks a series, "boss.stg4" gives "boss.".
    // The key of the score records adds the link values.
    void SetCurrentStage(const char* path, int linkVar, int linkVarNo, int linkVarValue);
    // Keeps `score` as the best of the stage `key` when it beats the best
    // kept, and m_nBestTotal with it.
    void SetStageScore(const std::string& path, const std::string& key, int linkVar, int linkVarNo,
                       int linkVarValue, int score);
    // The best score kept for the stage `key`; 0 for none.
    int GetStageScore(const std::string& key) const;
    // m_nBestTotal from the records of stages still on the world map.
    void CalcTotalScore();
    // That total, the record left as it is.
    int32_t TotalScoreOnMap() const;
    // An after-clear action of the world map: the story starts another lap,
    // with every stage to be cleared again from the map's start.
    void ResetProgress();
    // The shown ranking table made one that play mode `playMode` shows:
    // with step 0 it stays when shown, else it moves `step` shown tables
    // forward (backward for a negative step); unchanged when none is shown.
    void StepRankingType(int playMode, int step);

    // What a retry starts from: variables, lives and total score of the
    // stage start.
    void SaveCheckpoint();
    // Back to the stage start. With `all` (a retry, a replay) variables,
    // lives and total score; without (after a miss) the total score, and
    // the variables when the play mode's project switch says so. The total
    // score restored.
    int LoadCheckpoint(int all);

    // Keeps the carried parts of hero `index` for the next stage.
    void StoreHeroStatus(int index, const cCharaDef& def, int hp, int sp, int effect, int effectMode,
                         int effectLoop, int timeLeft, int lives, int bgm);
    // The carried parts into the placed hero's definition, the stage's time
    // limit and music, and the lives; then the HP and SP left.
    void RestoreHeroStatus(int index, cCharaDef& def, cStageInfo& stage);
    void RestoreHeroValues(int index, int32_t& hp, int32_t& sp) const;
    // After a miss: the parts the project forgets.
    void ClearCarryFlags();

    // The slot files. A load reads into a record of its own that replaces
    // this one only when the whole file was read; both answer 1 or 0, and a
    // failure has told the user why in a box. A slot loaded is that slot
    // from then on, whatever slot its file was saved from.
    int SaveToSlot(int slot);
    int LoadFromSlot(int slot);
    int LoadChallenge();
    // Saves the challenge file.
    int SaveChallenge();

    // Registered, in file order.
    int32_t m_bCarryStored = 0;  // a hero status waits for the next stage
    int32_t m_nMapX = 0;         // world-map cursor cell
    int32_t m_nMapY = 0;
    int32_t m_nLinkRef = 0;      // stored in place of the link, always 0
    int32_t m_nLap = 0;          // times the story started another lap
    int32_t m_bLinkVar = 0;
    int32_t m_nLinkVarNo = 0;
    int32_t m_nLinkVarValue = 0;
    int32_t m_nStageNo = 0;
    int32_t m_nSeriesNo = 0;     // the number of the stage in its series
    int32_t m_nStartLives = 0;
    int32_t m_nLives = 0;        // 999999: infinite
    int32_t m_nScore = 0;        // of the stage
    int32_t m_nTotalScore = 0;
    int32_t m_nBestTotal = 0;    // the best scores kept, added up
    int32_t m_nTotalTime = 0;    // the four ranking sums
    int32_t m_nTotalPlayTime = 0;
    int32_t m_nTotalHP = 0;
    int32_t m_nTotalSP = 0;
    int32_t m_bSeries = 0;
    int32_t m_nStageBgm = 0;     // stage music playing, 0 none; written by the window's thread
    int32_t m_bStageBgmLoop = 0;
    int32_t m_nMapDir = 0;       // 0 down, 1 up, 2 left, 3 right
    int32_t m_bRetreat = 0;      // the world map was chosen from a stage
    int32_t m_nRetreatX = 0;
    int32_t m_nRetreatY = 0;
    int32_t m_nOpenStages = 1;   // challenge stages offered in the stage select
    int32_t m_nSlot = -1;        // save slot last used, -1 none
    int32_t m_bAutoSave = 0;     // save to m_nSlot on every return to the world map
    int32_t m_bRankView = 0;
    int32_t m_nRankType = 0;     // the ranking table shown
    int32_t m_bStartPos = 0;     // the next stage starts at the tile below
    int32_t m_nStartX = 0;
    int32_t m_nStartY = 0;
    int32_t m_nStartDir = 0;
    std::string m_strStage;      // base name, ending in '.'; empty for none
    std::string m_strStageKey;   // key of the stage's score record
    std::string m_strName = "aaa";  // the name last entered for a ranking

    // The tail.
    SYSTEMTIME m_SaveTime;
    cVector<int32_t> m_vCarryFlag = cVector<int32_t>(kCarryPartCount, 0);  // part k holds a stored value
    cVector<cCarryStatus> m_vCarry;      // per hero
    cVector<cStageClearRecord> m_vClear;  // per cleared story stage
    cVector<cIntPair> m_vResult;         // per challenge stage: cleared, best score
    cVector<int32_t> m_vProgress = cVector<int32_t>(kProgressFlags, 0);
    cVector<int32_t> m_vVar = cVector<int32_t>(kCommonVars, 0);

    // Not stored.
    const cWorldLink* m_pLink = nullptr;  // the world-map link whose stage is played
    cVector<int32_t> m_vCheckVar = cVector<int32_t>(kCommonVars, 0);
    int32_t m_nCheckLives = 0;
    int32_t m_nCheckScore = 0;

private:
    // A value the last Validate brought into range that a person would miss
    // in play: told in the report log when the record is a slot continued.
    struct InRangeNote {
        bool lives = false;  // the lives left, which a play mode may set anew
        std::string text;
    };
    std::vector<InRangeNote> m_vInRangeNotes;

    void KeepValuesInRange();
    void KeepCarriedValuesInRange(int hero, cCarryStatus& carry);
    // The notes in the report log, each naming the slot's file at `path`.
    void ReportInRangeNotes(const char* path) const;
    // A loaded slot's hero on a world-map cell he can walk to from the map's
    // start with the roads the slot has open; the file at `path` is named
    // in the report log when he is moved.
    void KeepMapPlaceReachable(const char* path);
    // A loaded challenge record whose results disagree with its open count
    // or its best total is played as its results say; the file at `path`
    // is named in the report log when it is.
    void KeepChallengeResultsAgreeing(const char* path);
};

PROGRAM_OBJECT_DECLARE(g_PlayData, cPlayData);
PROGRAM_OBJECT_DECLARE(g_PlayDataStart, cPlayData);
PROGRAM_OBJECT_DECLARE(g_PlayDataPrev, cPlayData);

// The key of a stage reached through a link that sets a variable gets the
// variable's number and value: "c03." with 5 and 2 becomes "c03_c005_2.".
void AppendChallengeSuffix(std::string& key, int linkVar, int linkVarNo, int linkVarValue);

// Prepares the play record for one stage file and loads it; 1 loaded.
// `refusal`: what a damaged or heroless stage does besides its box.
int StartStageFile(const char* path, int numbered, StageRefusal refusal = StageRefusal::kClose);
// A new story from the world map's start.
void StartNewGame();

// ---- save slots ----

// What the slot list shows of one slot file.
struct cSaveSlotInfo {
    int32_t m_bExists = 0;
    // Something is there that cannot be read whole (m_bExists 0): it is
    // listed as damaged and never taken for an empty slot.
    int32_t m_bDamaged = 0;
    SYSTEMTIME m_Time;

    void SetFrom(const cPlayData& record);
    // "YYYY/MM/DD hh:mm" of the save time.
    void DrawDate(DDSURFACEDATA* surface, int x, int y) const;
};

PROGRAM_OBJECT_DECLARE(g_SaveSlots, cVector<cSaveSlotInfo>);

// "user_data\story\StoryNN.dat" of slot 0..98 (NN = slot + 1); "" outside.
std::string MakeSlotFileName(int slot);
// Reads every slot file into the list.
void RefreshSaveSlots(cVector<cSaveSlotInfo>& slots);
// `rows` slots from `top` in a window of 320 x 16 rows at (x, y).
void DrawSaveSlots(DDSURFACEDATA* surface, int x, int y, const cVector<cSaveSlotInfo>& slots, int top, int rows);

// ---- user files ----

// Saves a record to a user file (written whole to a new file that then
// replaces the old one); a failure tells the user in a box naming the file
// and the reason. 1 saved. Once the quit is under way (QuitUnderWay) it
// writes nothing and says nothing: 0.
int SaveUserFile(cRecord& record, const char* path);
// Loads a record from a user file: 1 loaded, 0 no such file (nothing said),
// -1 the file is there but cannot be used. Such a file is named in a report
// line with `instead`, what the player has in its place, once a run, and in
// a box with `next` as its last line when given (what happens now) at every
// load: each is the person's choice of the file. Damage in the file never
// ends the player, and the file is left as it is.
int LoadUserFile(cRecord& record, const char* path, const char* next = nullptr,
                 const char* instead = "nothing of it is loaded; the file is left as it is");
// What those two tell the user when a file was not saved, or not loaded
// (the answer of LoadUserFile).
void ReportSaveFailure(const char* path);
int ReportLoadFailure(const char* path, const char* next = nullptr,
                      const char* instead = "nothing of it is loaded; the file is left as it is");
