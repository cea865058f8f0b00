// Stand-ins while the command handlers are built: each does nothing but
// say so once in the report log.
#include <bitset>
#include <cstdint>

#include "core/report_log.h"
#include "flow/cmd_handlers.h"
#include "project/command_tables.h"

void ReportUnbuiltCmd(int flowKind) {
    static std::bitset<256> said;
    const auto key = static_cast<uint8_t>(flowKind);
    if (said[key]) return;
    said[key] = true;
    WriteReport("flow command of kind %d (%s) does nothing in this version", flowKind,
                CmdName(kCmdCategoryFlow, flowKind));
}

// System commands (kinds 26 to 36).
int CmdChangeGraphic(cChara&, cFlowCmd&) { ReportUnbuiltCmd(26); return 0; }
int CmdChangeBasicAnimeSet(cChara&, cFlowCmd&) { ReportUnbuiltCmd(27); return 0; }
int CmdRunAnime(cChara&, cFlowCmd&) { ReportUnbuiltCmd(28); return 0; }
int CmdRunEffect(cChara&, cFlowCmd&) { ReportUnbuiltCmd(29); return 0; }
int CmdRunCharaEffect(cChara&, cFlowCmd&) { ReportUnbuiltCmd(30); return 0; }
int CmdShowPicture(cChara&, cFlowCmd&) { ReportUnbuiltCmd(32); return 0; }
int CmdChangeScreenColor(cChara&, cFlowCmd&) { ReportUnbuiltCmd(33); return 0; }
int CmdChangeBackground(cChara&, cFlowCmd&) { ReportUnbuiltCmd(34); return 0; }
int CmdPlaySound(cFlowCmd&, cChara&) { ReportUnbuiltCmd(35); return 0; }
int CmdPlayBgm(cFlowCmd&) { ReportUnbuiltCmd(36); return 0; }
