// One running program per user: a lock file held with flock in a folder of
// the user's own. The file names the holder's process id, but that text is
// never trusted on its own: a process is ended only when the system shows
// it to be this same program, working in the same folder, with the lock
// file open.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/shell.h"

namespace plat {
namespace {

int g_lockFd = -1;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A folder in which nobody else may make, rename or remove a file: the
// user's own, writable by no one else, not a link to elsewhere.
bool OwnFolder(const std::string& folder) {
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// ORV_INSTANCE_DIR, else the user's runtime folder, else a folder of the
// user's own made under /tmp; nothing when the folder found is not the
// user's own.
std::optional<std::string> LockFolder() {
    std::string folder;
    if (const char* dir = std::getenv("ORV_INSTANCE_DIR"); dir && *dir) {
        folder = dir;
    } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        folder = run;
    } else {
        folder = "/tmp/orvendel-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
    }
    if (!OwnFolder(folder)) return std::nullopt;
    return folder;
}

std::optional<std::string> LockPath(std::string_view name) {
    std::optional<std::string> folder = LockFolder();
    if (!folder) return std::nullopt;
    // The name is Shift-JIS; its bytes in hex make a file name on any disk.
    std::string hex;
    char part[3];
    for (unsigned char c : name) {
        std::snprintf(part, sizeof part, "%02x", c);
        hex += part;
    }
    return *folder + "/orvendel-" + std::to_string(getuid()) + "-" + hex + ".lock";
}

// The lock file, opened for reading and writing; -1 when it cannot be, or
// when what is there is not a plain file of the user's.
int OpenLockFile(std::string_view name) {
    const std::optional<std::string> path = LockPath(name);
    if (!path) return -1;
    const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
        ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The process id the file names: decimal digits only, a line break after
// them at most; 0 for any other text.
int StoredPid(int fd) {
    char buf[16] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0 && buf[n - 1] == '\n') --n;
    if (n <= 0 || n > 9) return 0;
    long pid = 0;
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] < '0' || buf[i] > '9') return 0;
        pid = pid * 10 + (buf[i] - '0');
    }
    return static_cast<int>(pid);
}

// The holder writes its id just after it took the lock; a start in
// between finds the file still empty and gives it a moment.
int HolderPid(int fd) {
    for (int tries = 0; tries < 100; ++tries) {
        if (const int pid = StoredPid(fd)) return pid;
        usleep(1000);
    }
    return 0;
}

enum class Try { Taken, Held, Failed };

Try TakeLock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? Try::Held : Try::Failed;
    const std::string pid = std::to_string(getpid());
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        flock(fd, LOCK_UN);
        return Try::Failed;
    }
    g_lockFd = fd;
    return Try::Taken;
}

bool StatPath(const std::string& path, struct stat* st) { return stat(path.c_str(), st) == 0; }

// The process has the file `lock` open.
bool HasFileOpen(const std::string& proc, const struct stat& lock) {
    const std::string fdFolder = proc + "/fd";
    DIR* dir = opendir(fdFolder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        if (entry->d_name[0] != '.' && StatPath(fdFolder + "/" + entry->d_name, &st) && SameFile(st, lock)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The process is this program (the same executable file) working in the
// same folder, and it has the lock file open.
bool IsThisProgramHolding(int pid, int lockFd) {
    if (pid <= 0 || pid == getpid()) return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat theirExe {}, ourExe {}, theirCwd {}, ourCwd {}, lock {};
    return StatPath(proc + "/exe", &theirExe) && StatPath("/proc/self/exe", &ourExe) && SameFile(theirExe, ourExe) &&
           StatPath(proc + "/cwd", &theirCwd) && StatPath(".", &ourCwd) && SameFile(theirCwd, ourCwd) &&
           fstat(lockFd, &lock) == 0 && HasFileOpen(proc, lock);
}

// SIGKILL to the process shown to be the holder. A process handle taken
// before the check keeps an id reused in between from being hit.
bool KillHolder(int pid, int lockFd) {
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        const bool ok = IsThisProgramHolding(pid, lockFd) &&
                        syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
        close(pidfd);
        return ok;
    }
#endif
    return IsThisProgramHolding(pid, lockFd) && kill(pid, SIGKILL) == 0;
}

}  // namespace

InstanceLock AcquireInstanceLock(std::string_view name, int* otherPid) {
    if (otherPid) *otherPid = 0;
    if (g_lockFd >= 0) return InstanceLock::Acquired;
    const int fd = OpenLockFile(name);
    if (fd < 0) return InstanceLock::Failed;
    // A lock left by a process that is gone is simply taken over.
    const Try got = TakeLock(fd);
    if (got == Try::Taken) return InstanceLock::Acquired;
    if (got == Try::Failed) {
        close(fd);
        return InstanceLock::Failed;
    }
    if (otherPid) *otherPid = HolderPid(fd);
    close(fd);
    return InstanceLock::HeldByOther;
}

void ReleaseInstanceLock() {
    if (g_lockFd < 0) return;
    flock(g_lockFd, LOCK_UN);
    close(g_lockFd);
    g_lockFd = -1;
}

TakeOver TakeOverInstanceLock(std::string_view name, uint32_t waitMs) {
    if (g_lockFd >= 0) return TakeOver::Taken;
    const int fd = OpenLockFile(name);
    if (fd < 0) return TakeOver::NotThisProgram;
    if (TakeLock(fd) == Try::Taken) return TakeOver::Taken;
    if (!KillHolder(HolderPid(fd), fd)) {
        close(fd);
        return TakeOver::NotThisProgram;
    }
    // The lock is free once the last thread of the ended process is gone,
    // which may be well after its main thread.
    // Real time: a run on the virtual clock waits as long as any other.
    const double until = RealSeconds() + waitMs / 1000.0;
    do {
        if (TakeLock(fd) == Try::Taken) return TakeOver::Taken;
        usleep(1000);
    } while (RealSeconds() < until);
    close(fd);
    return TakeOver::StillHeld;
}

}  // namespace plat
