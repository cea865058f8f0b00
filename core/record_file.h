// Data files: the version word, then records in their generic form and
// their class tails, every number little-endian whatever the host.
//
// A file read from outside is never trusted: a count or length that cannot
// fit in the bytes left, or an early end, marks the file broken, every later
// read fails, and LoadFile answers 0. A project file's break is one report
// line, once a run (ReportDataFileBroken); a file of the player's own is
// named by its reader, once a run (ReportUserFileUnused). Files are written
// to a temporary file that replaces the old one only when complete.
#pragma once
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/containers.h"
#include "core/report_log.h"
#include "core/record.h"
#include "platform/paths.h"

// Why the last data file this thread opened could not be used.
struct DataFileFault {
    // kStopped: the reading thread was asked to stop; nothing is wrong.
    enum Kind { kNone, kUnopened, kTooNew, kBroken, kStopped };
    Kind kind = kNone;
    std::string path;  // program form
    std::string why;   // as the report names it: "broken at byte 8"
    int error = 0;     // kUnopened: the errno of the open
};

class DataFile {
public:
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // False once the file is broken (reading) or a write failed; for a file
    // of the player's own also once a bad index was met while it was open.
    bool Ok() const { return !m_failed && !(m_catcher && m_catcher->Caught()); }
    // Opened by OpenUserDataFile.
    bool UserFile() const { return m_catcher != nullptr; }
    // Program form, as opened.
    const std::string& Path() const { return m_path; }

    // Reading. Each fails, and marks the file broken, when the bytes are
    // not there. The file is taken in large pieces and decoded from memory;
    // the reads that the piece in hand holds take the short way here.
    int64_t BytesLeft() const { return m_size - m_pos; }
    bool ReadBytes(void* out, int64_t bytes) {
        if (bytes > 0 && !m_failed && static_cast<uint64_t>(bytes) <= m_bufferEnd - m_bufferPos) {
            std::memcpy(out, m_buffer.get() + m_bufferPos, static_cast<size_t>(bytes));
            Consume(static_cast<size_t>(bytes));
            return true;
        }
        return ReadBytesSlow(out, bytes);
    }
    // count elements of size 1, 2, 4 or 8 bytes into memory at data.
    bool ReadValues(void* data, int32_t count, int size) {
        const int64_t bytes = int64_t{count} * size;
        // The sizes 1, 2, 4 and 8 are the bits set in 0x116.
        if (bytes > 0 && static_cast<uint64_t>(bytes) <= m_bufferEnd - m_bufferPos && !m_failed &&
            static_cast<unsigned>(size) <= 8 && (0x116u >> size & 1u) != 0) {
            const unsigned char* from = m_buffer.get() + m_bufferPos;
            // Single members, the most of them, in one load each.
            switch (bytes) {
                case 1: std::memcpy(data, from, 1); break;
                case 2: std::memcpy(data, from, 2); break;
                case 4: std::memcpy(data, from, 4); break;
                case 8: std::memcpy(data, from, 8); break;
                default: std::memcpy(data, from, static_cast<size_t>(bytes)); break;
            }
            Consume(static_cast<size_t>(bytes));
            if constexpr (std::endian::native != std::endian::little) ToHostOrder(data, count, size);
            return true;
        }
        return ReadValuesSlow(data, count, size);
    }
    bool ReadInt(int32_t& value) { return ReadValues(&value, 1, 4); }
    // `bytes` bytes of text, kept up to their first NUL.
    bool ReadText(std::string& str, int64_t bytes);
    // For readers of class tails that find their data impossible.
    void MarkCorrupt();
    // The same, naming what the reader found in place of the byte it
    // stopped at ("the stage it holds cannot be played: ...").
    void MarkCorrupt(std::string why);
    // Every later read fails, as in a broken file, without a report line:
    // the reading thread was asked to stop.
    void Stop();

    // Writing.
    bool WriteBytes(const void* data, int64_t bytes);
    bool WriteValues(const void* data, int32_t count, int size);
    bool WriteInt(int32_t value) { return WriteValues(&value, 1, 4); }
    // The file is not to be kept: closing drops it and keeps the old one.
    void Abandon() { m_failed = true; }

private:
    friend DataFile* OpenDataFileAs(const char* path, bool user);
    friend DataFile* CreateDataFile(const char* path);
    friend int CloseDataFile(DataFile* file);
    DataFile(FILE* file, std::string path) : m_file(file), m_path(std::move(path)) {}
    void ReportNotSaved(int error) const;
    // Keeps why the file failed for its reader; a project file's is
    // reported at once.
    void NoteFault(DataFileFault::Kind kind, std::string why);

    void Consume(size_t bytes) {
        m_bufferPos += bytes;
        m_pos += static_cast<int64_t>(bytes);
    }
    bool ReadBytesSlow(void* out, int64_t bytes);
    bool ReadValuesSlow(void* data, int32_t count, int size);
    // Writing: hands the collected bytes to the file; false once a write
    // failed.
    bool Flush();
    // The next piece of the file into the buffer; false at its end.
    bool Refill();
    static void ToHostOrder(void* data, int32_t count, int size);

    FILE* m_file;
    std::string m_path;  // program form, for the report
    bool m_writing = false;
    plat::ReplacingFile m_replace;  // writing: the file that replaces the old one when whole
    int64_t m_size = 0;
    int64_t m_pos = 0;
    bool m_failed = false;
    // Reading: the piece of the file in hand, and how much of the file has
    // been taken; never beyond m_size. Writing: the bytes not yet handed to
    // the file, up to m_bufferPos.
    int64_t m_taken = 0;
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_bufferPos = 0;
    size_t m_bufferEnd = 0;
    int m_writeError = 0;  // errno of the first failed write
    std::unique_ptr<BadIndexCatcher> m_catcher;  // a file of the player's own
    // A file of the program's own: its bad indexes are each a line of the
    // report log, which stays open while it is read.
    std::unique_ptr<ReportLogHold> m_logHold;
};

// The newest version word taken for a later version's file. The kit numbers
// its versions with three digits, a small step at a time: a word beyond them,
// or below 0, was written by no version and is damage.
constexpr int kNewestPlausibleVersion = 999;

// Opens a data file for reading (an empty path names "err") and reads its
// version word into g_FileVersion. Null when the file cannot be opened, is
// too short for the word, holds a word no version writes (broken at byte 0),
// or is newer than g_DataVersion (g_FileTooNew 1; 0 after every other open,
// failed or not).
DataFile* OpenDataFile(const char* path);
// The same for a file of the player's own (under user_data\, or a replay):
// what in a project file asks the main window to close (a block or string
// the record does not have, a bad index on this thread while the file is
// open) breaks this file instead, and the caller refuses it. Closed on the
// thread that opened it.
DataFile* OpenUserDataFile(const char* path);
// Why the last data file this thread opened could not be used.
const DataFileFault& LastDataFileFault();

// Naming the files that cannot be used: each once a run, in one report
// line, however often it is met; a box, where its reader shows one, comes
// at every choice of the file, as the person must see why nothing starts.
// A file is named again only once the player has read it to its end or
// written it anew: its next damage is news.
//
// After a load of a file of the player's own that failed: when something
// holds the name (a link that leads nowhere or round in a loop included),
// the line "user file P was not read (why): instead", unless the file was
// named before; `instead` says what the player has in its place and what
// becomes of the file. False when nothing holds the name: a missing file is
// named by nobody.
bool ReportUserFileUnused(const char* path, const char* instead);
// The same with the reader's own reason, for a file not read as a data file.
void NameUserFileUnused(const char* path, const char* why, const char* instead);
// The reason for a name that exists but did not open as a file, from the
// errno of the open: "a folder, not a file", "a link that leads round in a
// loop".
std::string UnopenedFileWhy(int error);
// A project file's damage met by its reader rather than by a record's
// read: the line "data file P is WHY", once a run.
void ReportDataFileBroken(const char* path, const char* why);
// True the first time this run that another file of the game's (a
// picture) is named, as unreadable or as read but not made into a surface:
// its line is written once however often it is loaded.
bool FirstGameFileNaming(const char* path);
// Whether such a file has been named this run.
bool GameFileNamed(const char* path);
// Every file may be named again, as in a new run.
void ForgetNamedUserFiles();

// Starts writing a data file with the version word g_DataVersion; null
// when it cannot be created.
DataFile* CreateDataFile(const char* path);
// Closes the file; a written file replaces the old one only now, when it
// was written whole. 1 when the file was read or written without fault.
// A file that could not be created or written whole leaves the old one and
// a report line naming it: the user learns that the save did not happen.
// One read to its end without fault, or written whole, is named again when
// it is next found damaged.
int CloseDataFile(DataFile* file);
// Why the last file this thread could not save was not saved ("No space
// left on device"), for telling the user.
const std::string& LastSaveFailure();

// A list count: false (the file marked broken) when n elements of at least
// bytesEach bytes cannot be in what is left. A count of 0 or less is valid.
bool ReadCount(int32_t& count, DataFile* file, int bytesEach);

// A loose string: int32 length + 1, then the bytes and a NUL (nothing more
// for the empty string). The text is cut at its first NUL.
int ReadString(std::string& str, DataFile* file);
int WriteString(const std::string& str, DataFile* file);

template <class T>
concept RawElement = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// Counted lists of class tails: int32 n, then the n elements. A count of 0
// or less reads no element and leaves the list as it was; otherwise the list
// is resized to n and every element read.
template <RawElement T>
bool ReadVector(cVector<T>& list, DataFile* file) {
    int32_t n = 0;
    if (!ReadCount(n, file, sizeof(T))) return false;
    if (n <= 0) return true;
    list.resize(static_cast<size_t>(n));
    return file->ReadValues(list.data(), n, sizeof(T));
}

template <RawElement T>
bool WriteVector(const cVector<T>& list, DataFile* file) {
    return file->WriteInt(list.Size()) && file->WriteValues(list.data(), list.Size(), sizeof(T));
}

// Smallest record: its two counts.
constexpr int kMinRecordBytes = 8;

// New entries are default records (cleared); each entry is read whole,
// generic part and tail.
template <std::derived_from<cRecord> R>
bool ReadRecords(cVector<R>& list, DataFile* file) {
    int32_t n = 0;
    if (!ReadCount(n, file, kMinRecordBytes)) return false;
    if (n <= 0) return true;
    if (list.Size() > n) list.erase(list.begin() + n, list.end());
    while (list.Size() < n) list.push_back(ElementTraits<R>::MakeDefault());
    for (R& record : list)
        if (!record.Read(file)) return false;
    return true;
}

template <std::derived_from<cRecord> R>
bool WriteRecords(cVector<R>& list, DataFile* file) {
    if (!file->WriteInt(list.Size())) return false;
    for (R& record : list)
        if (!record.Write(file)) return false;
    return true;
}

// The loop of the counted lists that are read afresh (nested lists, the
// database, condition and flow lists): the list is emptied, then n entries
// made by makeEntry are read in turn; n of 0 or less leaves it empty. Entries are made one at a time as they are read, so
// a count that the bytes could barely hold costs nothing before the file
// proves it.
template <class R, class Make>
bool ReadNewRecords(cVector<R>& list, DataFile* file, int32_t n, Make makeEntry) {
    list.clear();
    for (int32_t i = 0; i < n; ++i) {
        list.push_back(makeEntry());
        if (!list.back().Read(file)) return false;
    }
    return true;
}

// A counted list of records inside a record's tail: the list becomes n
// records made by makeEntry (n of 0 leaves it empty). A count that the bytes
// left cannot hold, a negative one among them, breaks the file before
// anything is made.
template <class R, class Make>
bool ReadNestedRecords(cVector<R>& list, DataFile* file, int minRecordBytes, Make makeEntry) {
    int32_t n = 0;
    if (!ReadCount(n, file, minRecordBytes)) return false;
    if (n < 0) {
        file->MarkCorrupt();
        return false;
    }
    return ReadNewRecords(list, file, n, makeEntry);
}
