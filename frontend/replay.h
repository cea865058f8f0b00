// Replays: the input of one attempt at a stage, kept with the stage and the
// play record as the attempt began. The records, their files and their
// playback are not kept yet: a replay file can be named, and loading or
// saving one says that replays are not kept and fails.
#pragma once
#include <cstddef>

class cStageInfo;
class cPlayData;

class cReplayInput {
public:
    // 1 when the file was read into the stage data and the play record.
    int LoadFile(const char* path, cStageInfo& live, cStageInfo& startCopy, cPlayData& play);
    // 1 when the attempt was written.
    int SaveFile(const char* path, cStageInfo& live, cStageInfo& startCopy, cPlayData& play);
};

// The running attempt and the one before it.
extern cReplayInput g_ReplayInput;
extern cReplayInput g_ReplayInputPrev;

// The name a replay of the stage is offered under: the stage file's name
// (with the challenge suffix of the play record) in user_data\rpl4, the
// local date and time, the replay extension; numbered " (2)" ... " (999)"
// while such a file exists; absolute. An empty stage path gives the game
// folder. 1.
int MakeReplayFileName(char* out, size_t capacity, const char* stagePath);
