#include "core/containers.h"

#include <cstdio>

#include "core/report_log.h"
#include "core/shell_link.h"

namespace {

// Catchers alive on this thread, and the bad indexes they were handed.
thread_local int t_catchers = 0;
thread_local uint64_t t_caught = 0;
// Those reported on this thread, outside any catcher.
thread_local uint64_t t_reported = 0;

}  // namespace

BadIndexCatcher::BadIndexCatcher() : m_start(t_caught) { ++t_catchers; }

BadIndexCatcher::~BadIndexCatcher() { --t_catchers; }

bool BadIndexCatcher::Caught() const { return t_caught != m_start; }

uint64_t BadIndexesReported() { return t_reported; }

namespace container_detail {

void ReportBadIndex(const char* format, int index, int count, size_t elementSize) {
    if (t_catchers > 0) {
        ++t_caught;
        return;
    }
    ++t_reported;
    // A damaged file can bring thousands of these lines: no string is made
    // for each, and none at all when no log takes it. Three numbers always
    // fit.
    if (DebugLogOn() || !ReportLogPath().empty()) {
        char message[128];
        std::snprintf(message, sizeof message, format, index, count, static_cast<int>(elementSize));
        WriteDebugLogText(message);
        WriteReportText(message);
    }
    PostMainWindowClose();
}

}  // namespace container_detail
