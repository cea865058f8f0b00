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

int CmdRunScreenEffect(cChara&, cFlowCmd&) { ReportUnbuiltCmd(31); return 0; }
