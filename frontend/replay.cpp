#include "frontend/replay.h"

#include <cstdio>
#include <string>

#include "core/record_file.h"
#include "core/report_log.h"
#include "core/text.h"
#include "frontend/play_data.h"
#include "platform/clock.h"
#include "platform/paths.h"

cReplayInput g_ReplayInput;
cReplayInput g_ReplayInputPrev;

int cReplayInput::LoadFile(const char* path, cStageInfo&, cStageInfo&, cPlayData&) {
    WriteReport("%s: replays are not kept yet", path ? path : "");
    return 0;
}

int cReplayInput::SaveFile(const char* path, cStageInfo&, cStageInfo&, cPlayData&) {
    WriteReport("%s: replays are not kept yet", path ? path : "");
    return 0;
}

int MakeReplayFileName(char* out, size_t capacity, const char* stagePath) {
    if (!out || capacity == 0) return 1;
    if (!stagePath || !*stagePath) {
        out[0] = '\0';
        MakeAbsolutePath(out, capacity);
        return 1;
    }
    char ext[32];
    std::snprintf(ext, sizeof ext, "rpl4_%d", g_DataVersion);
    char name[kMaxPath];
    std::snprintf(name, sizeof name, "%s", stagePath);
    StripFolder(name);
    std::string key = name;
    AppendChallengeSuffix(key, g_PlayData.m_bLinkVar, g_PlayData.m_nLinkVarNo, g_PlayData.m_nLinkVarValue);
    std::string path = "user_data\\rpl4\\" + key;
    StripExt(path);
    const plat::LocalDateTime t = plat::LocalTime();
    AppendFormat(path, "__%04d__%02d_%02d__%02d_%02d.", t.year, t.month, t.day, t.hour, t.minute);
    char base[kMaxPath];
    if (!ReplaceExt(base, sizeof base, path.c_str(), ext)) std::snprintf(base, sizeof base, "%s", path.c_str());
    char chosen[kMaxPath];
    std::snprintf(chosen, sizeof chosen, "%s", base);
    for (int i = 2; i <= 999 && plat::PathExists(chosen); ++i) MakeNumberedName(chosen, sizeof chosen, base, i);
    MakeAbsolutePath(chosen, sizeof chosen);
    std::snprintf(out, capacity, "%s", chosen);
    return 1;
}
