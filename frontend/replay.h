// Replays: the input of one attempt at a stage, kept with the stage itself
// and the play record as the attempt began, so that the attempt plays
// again exactly (the same random seed, every frame's input read back in
// place of the keyboard). The running attempt is g_ReplayInput and the one
// before it g_ReplayInputPrev; F1 and F2 in play save them, and the title's
// replay command plays a replay file back.
//
// A replay file (user_data\rpl4\*.rpl4_901): the version word; the stage
// as a stage file holds it after its version word, trailer included (its
// settings from the start-of-play copy, its palettes and placements from
// the live stage); the replay record {1, seed, 0}; int32 D and D int16
// direction values; int32 B and B int16 button values; int32 D and D int32
// direction run lengths; int32 B and B int32 button run lengths; then, in
// files of versions after 172, the play record as the attempt began.
#pragma once
#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/program_object.h"
#include "core/record.h"

class cInputState;
class cPlayData;
class cStageInfo;

// First version whose replays hold the play record.
constexpr int kReplayPlayRecordFrom = 173;

class cReplayInput : public cRecord {
public:
    cReplayInput();
    // The input and the seed; playback starts again from the beginning.
    cReplayInput(const cReplayInput& other);
    cReplayInput& operator=(const cReplayInput& other);
    void RegisterFields(int version) override;
    // The replay record: the seed, then the four lists. A file whose lists
    // do not pair up (a frame or more in each stream, as many run lengths
    // as values, each run a frame or more), or that holds a word no frame
    // has (a direction beyond its four bits, buttons beyond the eight), is
    // broken.
    bool Read(DataFile* file) override;
    bool Write(DataFile* file) override;

    // Seed 0, no input, playback at the start.
    void Reset();
    // Appends one frame of the direction word and the button word, each
    // stream run-length encoded on its own.
    void Record(int16_t dir, int16_t button);
    // One frame's two words into dir and button; 1 (nothing written) once
    // either stream has ended.
    int Play(int16_t& dir, int16_t& button);
    // Playback from the first frame.
    void Rewind();
    // No frame recorded.
    bool Empty() const { return m_vDirValue.empty(); }

    // The replay file of this input with the stage (`live` for palettes and
    // placements, `settings` for the rest) and the play record `play`;
    // written whole before it replaces a file of that name. 1 saved.
    int SaveFile(const char* path, cStageInfo& live, cStageInfo& settings, cPlayData& play);
    // Reads a replay file into `live` (the stage, read where its palette
    // entries inherit from; it keeps the path), `settings` (its start-of-play
    // copy), this input and `play`: 1. A file that cannot be read whole,
    // with the trailer after its stage, or whose stage cannot be played as
    // it stands (cStageInfo::Unplayable) leaves all four as they were and
    // answers 0; so does one whose stage has no hero, after a box saying
    // so, answering -1.
    int LoadFile(const char* path, cStageInfo& live, cStageInfo& settings, cPlayData& play);

    cVector<int16_t> m_vDirValue;
    cVector<int16_t> m_vButtonValue;
    cVector<int32_t> m_vDirCount;
    cVector<int32_t> m_vButtonCount;
    int32_t m_nSeed = 0;
    // Playback: the current run of each stream and the frames played of it.
    int32_t m_nDirIndex = 0;
    int32_t m_nButtonIndex = 0;
    int32_t m_nDirFrame = 0;
    int32_t m_nButtonFrame = 0;
    // Version word of the file this input was loaded from; 0 when recorded.
    int32_t m_nFileVersion = 0;

private:
    void CopyInput(const cReplayInput& other);
};

PROGRAM_OBJECT_DECLARE(g_ReplayInput, cReplayInput);
PROGRAM_OBJECT_DECLARE(g_ReplayInputPrev, cReplayInput);

// The suggested name of a replay of the stage `stage` (the play record's
// base name of the stage file): user_data\rpl4\, the stage's file name
// with the challenge suffix of its world-map link, the local time and the
// replay extension ("...\Grassland__2017__07_24__13_05.rpl4_901"); a name
// taken gets " (2)" ... " (999)" before its extension. Absolute.
std::string MakeReplayFileName(const std::string& stage);

// F1 or F2 held in play: the running or the previous attempt goes to the
// save dialog. 1 when one was offered this frame; an attempt without input
// sounds the refusal instead, at most once a second.
int CheckReplaySaveKeys();
// The title's replay command: the open dialog of the window's thread. 1
// when a replay was chosen and loaded.
int RequestReplayLoad();

// The window's thread, after its dialogs: the replay file chosen is loaded
// (the live stage remembers its path, from which every attempt reads it
// again); the attempt `previous` (0 the running one, 1 the one before) is
// saved under the name chosen. 1 done; 0 after a box that says why, the
// game and its files as they were.
int LoadChosenReplay(const char* path);
int SaveChosenReplay(int previous, const char* path);

// The play step's side: this frame's input of player 0 from the replay
// being played (1 when it has ended, and nothing was written), and the
// frame played appended to the running attempt.
int PlayReplayInput(cInputState& input);
void RecordReplayInput(const cInputState& input);
// Every attempt at a replay reads it again from its file (the path the
// live stage keeps); 1 read, 0 after a box that says why, -1 when the
// player's close stopped the read (nothing said: the file is not at fault).
int ReloadReplay();

// Version word of the replay being played, for the rules that follow the
// version a replay was recorded by; 0 when none plays.
int PlayingReplayVersion();
