/*
 * Implements the shared test helpers: a temporary folder that becomes the current folder, an
 * environment scope that resets the layer's run mode, whole-file host reads and writes, hex
 * conversion and, in ThreadSanitizer builds, a report hook. ScopedTempFolder remembers the old
 * folder, then creates and enters the new one; its destructor returns to the old folder before
 * removing the new one.
 */
#include "support/test_support.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/testing.h"
#include "support/thread_reports.h"

#if defined(__SANITIZE_THREAD__)
#define ORV_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_TEST_TSAN 1
#endif
#endif

#ifdef ORV_TEST_TSAN
namespace {
// Set by ThreadReportsEndThisProcess and read by the report hook on whatever thread reports, hence
// atomic.
std::atomic<bool> g_reportsEnd{false};
}  // namespace

// ThreadSanitizer calls this after writing each report it does not
// suppress, holding its report lock: the process ends by system calls of
// its own, past the sanitizer's _exit, which would wait for that lock.
extern "C" void __tsan_on_report(const void*) {
    if (!g_reportsEnd) return;
    static const char words[] = "ThreadSanitizer reported in a process whose reports end it\n";
    (void)!syscall(SYS_write, 2, words, sizeof words - 1);
    syscall(SYS_exit_group, 66);
}
#endif

namespace orvtest {

ScopedTempFolder::ScopedTempFolder() {
    char buf[4096];
    // If getcwd fails, m_previous stays empty and the destructor does not change folder.
    if (getcwd(buf, sizeof buf)) m_previous = buf;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvtest-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the buffer, so pattern then holds the created folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_host = pattern;
    if (chdir(m_host.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedTempFolder::~ScopedTempFolder() {
    if (!m_previous.empty() && chdir(m_previous.c_str()) != 0) std::perror("chdir");
    std::error_code ec;
    // Removal errors go to ec and are ignored.
    std::filesystem::remove_all(m_host, ec);
}

ScopedRunMode::ScopedRunMode(const char* headless, const char* videoDriver)
    : m_headless("ORV_HEADLESS", headless), m_driver("SDL_VIDEODRIVER", videoDriver) {
    // The ScopedEnv members have already set the new values, so the next run-mode query is made
    // under them.
    plat::testing::ForgetRunMode();
}

ScopedRunMode::Forget::~Forget() { plat::testing::ForgetRunMode(); }

std::string ReadHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteHostFile(const std::string& hostPath, const std::string& bytes) {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool HostFileExists(const std::string& hostPath) {
    std::error_code ec;
    return std::filesystem::exists(hostPath, ec);
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    // Example: the two bytes 0x83 and 0x47 give "83 47".
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    // Pairs are read two characters at a time and blanks are skipped: "83 47" reads "83" at 0,
    // skips 2, and reads "47" at 3. A lone last character is dropped, and std::stoi throws on a
    // pair with no hex digits.
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

void ThreadReportsEndThisProcess() {
#ifdef ORV_TEST_TSAN
    g_reportsEnd = true;
#endif
}

}  // namespace orvtest
