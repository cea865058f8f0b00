#include "core/report_log.h"

#include <cstdio>
#include <limits>
#include <mutex>

#include "core/message_box.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

namespace {

// Never destroyed: threads stopped by program-wide objects at exit may still
// write their last lines.
std::string& g_reportPath = *new std::string;

bool g_debugOn = false;
std::string& g_debugPath = *new std::string;
bool g_debugStarted = false;

// Every thread writes to the logs; a line is written whole before the
// next one starts, or two would overwrite each other at the same end.
std::mutex& g_logMutex = *new std::mutex;

// Holds alive, and the log kept open for them (null until their first
// line); under g_logMutex.
int g_holds = 0;
FILE* g_heldLog = nullptr;

// Unbuffered, so each line is one write: the log is whole on disk after
// every line even when the program dies. "r+" never creates the file, so a
// log deleted during the run stays deleted.
FILE* OpenLog() {
    if (g_reportPath.empty()) return nullptr;
    FILE* f = plat::OpenFile(g_reportPath, "r+b");
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

void CloseHeldLog() {
    if (g_heldLog) std::fclose(g_heldLog);
    g_heldLog = nullptr;
}

// The text and its newline reach the file in one write: a program that
// ends while another thread writes leaves no line without its end. One
// open-append-close per line, unless a hold keeps the log open.
int AppendLine(std::string line) {
    line += '\n';
    std::lock_guard<std::mutex> lock(g_logMutex);
    FILE* f = g_heldLog;
    if (!f) {
        f = OpenLog();
        if (!f) return 0;
        if (g_holds > 0) g_heldLog = f;
    }
    // At the end as it is now, whoever else wrote to it meanwhile.
    const bool whole = std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    if (f != g_heldLog) {
        std::fclose(f);
    } else if (!whole) {
        CloseHeldLog();  // the next line tries afresh
    }
    return whole ? 1 : 0;
}

std::string FormatLog(const char* format, va_list args) { return FormatBounded(kLogTextSize, format, args); }

// The same text to the report log and to the debug log.
int WriteBoth(const std::string& text) {
    int r = AppendLine(text);
    WriteDebugLogText(text.c_str());
    return r;
}

}  // namespace

namespace {

int StartReportLog(const char* path, const char* mode) {
    if (!path) return 0;
    FILE* f = plat::OpenFile(path, mode);
    if (!f) return 0;
    std::fclose(f);
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_reportPath = path;
        // A hold's lines go to the new log from now on.
        CloseHeldLog();
    }
    // Why a box came in the player's own drawing, or not at all, belongs
    // here with the rest.
    plat::SetBoxReport([](const char* line) { WriteReportText(line); });
    return 1;
}

}  // namespace

int InitReportLog(const char* path) { return StartReportLog(path, "wb"); }

int JoinReportLog(const char* path) { return StartReportLog(path, "ab"); }

const std::string& ReportLogPath() { return g_reportPath; }

ReportLogHold::ReportLogHold() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    ++g_holds;
}

ReportLogHold::~ReportLogHold() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (--g_holds == 0) CloseHeldLog();
}

int WriteReportV(const char* format, va_list args) {
    return AppendLine(FormatBounded(std::numeric_limits<size_t>::max(), format, args));
}

int WriteReport(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = WriteReportV(format, args);
    va_end(args);
    return r;
}

int WriteReportText(const char* text) { return AppendLine(text ? text : ""); }

int WriteReportDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatLog(format, args);
    va_end(args);
    return WriteBoth(text);
}

int ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatLog(format, args);
    va_end(args);
    int r = WriteBoth(text);
    // Shown even when the log is unwritable: the user must still learn why.
    ErrorBox(text.c_str());
    return r;
}

void InitDebugLog(bool on, const char* path) {
    g_debugOn = on;
    g_debugPath = path ? path : "";
    g_debugStarted = false;
}

bool DebugLogOn() { return g_debugOn; }

int WriteDebugLogText(const char* text) {
    if (!g_debugOn || g_debugPath.empty()) return 0;
    std::lock_guard<std::mutex> lock(g_logMutex);
    // The first write of a run starts the file afresh.
    FILE* f = plat::OpenFile(g_debugPath, g_debugStarted ? "ab" : "wb");
    if (!f) return 0;
    g_debugStarted = true;
    std::fputs(text ? text : "", f);
    std::fputc('\n', f);
    std::fclose(f);
    return 1;
}

int WriteDebugLogLine(const char* text) { return WriteDebugLogText(text); }

int WriteDebugLog(const char* format, ...) {
    if (!g_debugOn) return 0;
    va_list args;
    va_start(args, format);
    std::string text = FormatBounded(kFormatBufferSize, format, args);
    va_end(args);
    return WriteDebugLogText(text.c_str());
}

int WriteDebugLogAndClose(plat::WindowHandle window, const char* format, ...) {
    int r = 0;
    if (g_debugOn) {
        va_list args;
        va_start(args, format);
        std::string text = FormatBounded(kFormatBufferSize, format, args);
        va_end(args);
        r = WriteDebugLogText(text.c_str());
    }
    plat::PostWindowMessage(window, plat::kWmClose);
    return r;
}
