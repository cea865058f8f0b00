// What the fuzz targets share: a failed check that stops the run, the
// player's threads and threads of their own kept from input to input, files
// kept in memory so an input reaches the readers without the disk, and a
// scratch folder of their own as the current folder for what must be on
// disk, removed again when the run ends.
#pragma once
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/record_file.h"
#include "core/shell_link.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/testing.h"

namespace orvfuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// A thread kept for the whole run, doing one piece of work at a time while
// the caller waits.
class KeptThread {
public:
    KeptThread() : m_thread([this] { Serve(); }) {}
    ~KeptThread() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    KeptThread(const KeptThread&) = delete;
    KeptThread& operator=(const KeptThread&) = delete;

    void Run(const std::function<void()>& work) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_work = &work;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_work == nullptr; });
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || m_work != nullptr; });
            if (!m_work) return;
            const std::function<void()>* work = m_work;
            lock.unlock();
            (*work)();
            lock.lock();
            m_work = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;  // work handed over or done, or the stop
    const std::function<void()>* m_work = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};

// Runs `work` on a thread other than the caller's, kept for the whole run,
// and waits for it: where the player's sound device mixes, or a MIDI
// stream's callback thread refills it.
inline void OnThreadOfItsOwn(const std::function<void()>& work) {
    static KeptThread thread;
    thread.Run(work);
}

// Every file read and written from the first call on is in memory
// (readers of a path not held still look on the disk: the scratch folder).
inline void UseMemoryFiles() {
    static const bool on = [] {
        plat::testing::UseMemoryFiles(true);
        return true;
    }();
    (void)on;
}

// The input as the file of that program path. Each input is met as in a
// run of its own: a damaged file is named afresh.
inline void ServeInput(std::string_view path, const uint8_t* data, size_t size) {
    plat::testing::SetMemoryFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    ForgetNamedUserFiles();
}

// Whole contents of a file written in memory; "" when there is none.
inline std::string FileBytes(const char* name) { return plat::testing::MemoryFile(name); }

inline std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

inline void RemoveScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder(), ec);
}

// Makes the folder and enters it on the first call; its path. From then
// on the player's threads (the loader, the waits, the ranking window, the
// game's) each run on a thread kept from the input before: starting and
// ending threads for every input would take most of the fuzzer's time.
inline const std::string& EnterScratchFolder() {
    if (ScratchFolder().empty()) {
        plat::testing::ReuseThreads(true);
        std::string pattern = (std::filesystem::temp_directory_path() / "orvfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
        ScratchFolder() = pattern;
        std::atexit(RemoveScratchFolder);
    }
    return ScratchFolder();
}

// The scratch folder and the files in memory, with every box and dialog
// answered from the script instead of shown.
inline void EnterScriptedScratch() {
    EnterScratchFolder();
    UseMemoryFiles();
    plat::SetDialogBackend(plat::DialogBackend::Scripted);
}

// For a target that needs nothing else set up: the scratch folder and the
// files in memory on the first call, then the input as the file of `path`.
inline void ServeInputAlone(std::string_view path, const uint8_t* data, size_t size) {
    EnterScratchFolder();
    UseMemoryFiles();
    ServeInput(path, data, size);
}

// Whether the player was asked to close since the last call. The first call
// makes the main window that takes the close requests, as the player has
// one: reading a file of the player's own must never post one.
inline bool ClosePosted() {
    static const plat::WindowHandle window = [] {
        const plat::WindowHandle w = plat::CreateMessageWindow();
        g_hMainWnd = w;
        return w;
    }();
    bool posted = false;
    plat::Message m;
    while (plat::PeekWindowMessage(window, m)) posted = posted || m.id == plat::kWmClose;
    return posted;
}

}  // namespace orvfuzz
