#include "core/record_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <set>
#include <mutex>
#include <system_error>

#include "core/report_log.h"
#include "core/text.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace {

// Elements are stored little-endian; in memory they are the host's own.
uint64_t LoadLittle(const unsigned char* p, int size) {
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void StoreNative(void* out, uint64_t v, int size) {
    if (size == 1) *static_cast<uint8_t*>(out) = static_cast<uint8_t>(v);
    else if (size == 2) { uint16_t x = static_cast<uint16_t>(v); std::memcpy(out, &x, 2); }
    else if (size == 4) { uint32_t x = static_cast<uint32_t>(v); std::memcpy(out, &x, 4); }
    else std::memcpy(out, &v, 8);
}

bool ValidSize(int size) { return size == 1 || size == 2 || size == 4 || size == 8; }

std::string ProgramPath(const char* path) { return (path && *path) ? path : "err"; }

// Large enough that the file is read in a few calls, small enough that a
// huge file costs no more memory than this.
constexpr size_t kReadPiece = size_t{1} << 16;

// The piece of the file closed last, kept for the next one: files are
// opened one after another, and each would otherwise make its own. Never
// freed, so a file closed at exit still has somewhere to put it.
constinit std::atomic<unsigned char*> g_sparePiece{nullptr};

std::unique_ptr<unsigned char[]> TakePiece() {
    if (unsigned char* spare = g_sparePiece.exchange(nullptr, std::memory_order_acquire))
        return std::unique_ptr<unsigned char[]>(spare);
    return std::make_unique_for_overwrite<unsigned char[]>(kReadPiece);
}

void KeepPiece(std::unique_ptr<unsigned char[]> piece) {
    unsigned char* none = nullptr;
    if (piece && g_sparePiece.compare_exchange_strong(none, piece.get(), std::memory_order_release)) piece.release();
}

thread_local DataFileFault t_lastFault;

}  // namespace

const DataFileFault& LastDataFileFault() { return t_lastFault; }

void DataFile::Stop() {
    if (m_failed) return;
    m_failed = true;
    // Only a close stops a read: the file is not at fault, and the log says
    // nothing of it.
    t_lastFault = DataFileFault{DataFileFault::kStopped, m_path, std::string(), 0};
}

void DataFile::MarkCorrupt() {
    if (m_failed) return;
    std::string why;
    StrFormat(why, "broken at byte %lld", static_cast<long long>(m_pos));
    MarkCorrupt(std::move(why));
}

void DataFile::MarkCorrupt(std::string why) {
    if (m_failed) return;
    m_failed = true;
    NoteFault(DataFileFault::kBroken, std::move(why));
}

void DataFile::NoteFault(DataFileFault::Kind kind, std::string why) {
    t_lastFault = DataFileFault{kind, m_path, std::move(why), 0};
    // The player's own file is named by its reader, which knows what the
    // player has instead.
    if (!UserFile()) ReportDataFileBroken(m_path.c_str(), t_lastFault.why.c_str());
}

bool DataFile::Refill() {
    m_bufferPos = m_bufferEnd = 0;
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(kReadPiece), m_size - m_taken);
    if (want <= 0) return false;
    if (!m_buffer) m_buffer = TakePiece();
    m_bufferEnd = std::fread(m_buffer.get(), 1, static_cast<size_t>(want), m_file);
    m_taken += static_cast<int64_t>(m_bufferEnd);
    return m_bufferEnd > 0;
}

namespace {

thread_local std::string t_lastSaveFailure;

}  // namespace

const std::string& LastSaveFailure() { return t_lastSaveFailure; }

void DataFile::ReportNotSaved(int error) const {
    const std::string reason = error ? std::error_code(error, std::generic_category()).message() : "incomplete data";
    t_lastSaveFailure = reason;
    WriteReport("data file %s could not be saved (%s): the file on disk is unchanged", m_path.c_str(), reason.c_str());
}

bool DataFile::ReadBytesSlow(void* out, int64_t bytes) {
    if (m_failed || m_writing) return false;
    if (bytes <= 0) return true;
    if (bytes > BytesLeft()) {
        MarkCorrupt();
        return false;
    }
    // The position moves only once the whole read is in, so a report names
    // where the read began.
    auto* to = static_cast<unsigned char*>(out);
    for (int64_t done = 0; done < bytes;) {
        if (m_bufferPos == m_bufferEnd && !Refill()) {
            MarkCorrupt();
            return false;
        }
        const size_t n = std::min(static_cast<size_t>(bytes - done), m_bufferEnd - m_bufferPos);
        std::memcpy(to + done, m_buffer.get() + m_bufferPos, n);
        m_bufferPos += n;
        done += static_cast<int64_t>(n);
    }
    m_pos += bytes;
    return true;
}

void DataFile::ToHostOrder(void* data, int32_t count, int size) {
    if (size == 1) return;
    auto* p = static_cast<unsigned char*>(data);
    for (int32_t i = 0; i < count; ++i, p += size) StoreNative(p, LoadLittle(p, size), size);
}

bool DataFile::ReadValuesSlow(void* data, int32_t count, int size) {
    if (!ValidSize(size)) {
        MarkCorrupt();
        return false;
    }
    if (!ReadBytes(data, int64_t{count} * size)) return false;
    ToHostOrder(data, count, size);
    return true;
}

bool DataFile::ReadText(std::string& str, int64_t bytes) {
    if (bytes > 0 && !m_failed && static_cast<uint64_t>(bytes) <= m_bufferEnd - m_bufferPos) {
        const char* text = reinterpret_cast<const char*>(m_buffer.get() + m_bufferPos);
        const void* nul = std::memchr(text, '\0', static_cast<size_t>(bytes));
        str.assign(text, nul ? static_cast<const char*>(nul) - text : static_cast<ptrdiff_t>(bytes));
        Consume(static_cast<size_t>(bytes));
        return true;
    }
    if (bytes > BytesLeft()) {
        MarkCorrupt();
        return false;
    }
    std::string text(static_cast<size_t>(std::max<int64_t>(bytes, 0)), '\0');
    if (!ReadBytes(text.data(), bytes)) return false;
    text.resize(std::strlen(text.c_str()));  // never beyond the bytes read
    str = std::move(text);
    return true;
}

// Writing collects the file in the same piece and hands it on whole pieces
// at a time: a record writes many small blocks.
bool DataFile::WriteBytes(const void* data, int64_t bytes) {
    if (m_failed || !m_writing) return false;
    if (bytes > 0 && !m_buffer) m_buffer = TakePiece();
    const auto* from = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        if (m_bufferPos == kReadPiece && !Flush()) return false;
        const size_t n = std::min(static_cast<size_t>(bytes), kReadPiece - m_bufferPos);
        std::memcpy(m_buffer.get() + m_bufferPos, from, n);
        m_bufferPos += n;
        from += n;
        bytes -= static_cast<int64_t>(n);
    }
    return true;
}

bool DataFile::Flush() {
    if (m_bufferPos > 0 && !m_failed && std::fwrite(m_buffer.get(), 1, m_bufferPos, m_file) != m_bufferPos) {
        m_writeError = errno;
        m_failed = true;
    }
    m_bufferPos = 0;
    return !m_failed;
}

bool DataFile::WriteValues(const void* data, int32_t count, int size) {
    if (!ValidSize(size)) m_failed = true;
    // Stored little-endian, as such a host holds them.
    if constexpr (std::endian::native == std::endian::little) {
        return WriteBytes(data, count > 0 ? int64_t{count} * size : 0);
    } else {
        unsigned char chunk[4096];
        const auto* p = static_cast<const unsigned char*>(data);
        int used = 0;
        for (int32_t i = 0; i < count && !m_failed; ++i, p += size) {
            for (int b = size - 1; b >= 0; --b) chunk[used++] = p[b];
            if (used > static_cast<int>(sizeof chunk) - 8) {
                WriteBytes(chunk, used);
                used = 0;
            }
        }
        return WriteBytes(chunk, used);
    }
}

DataFile* OpenDataFileAs(const char* path, bool user) {
    // Also for a file that cannot be opened: a missing file must not be
    // reported as one refused for being newer just before it.
    g_FileTooNew = 0;
    std::string name = ProgramPath(path);
    t_lastFault = DataFileFault{DataFileFault::kNone, name, std::string(), 0};
    // Only a regular file opens: a folder or a pipe of that name is no file.
    FILE* f = plat::OpenFile(name, "rb");
    if (!f) {
        t_lastFault.kind = DataFileFault::kUnopened;
        t_lastFault.error = errno;
        return nullptr;
    }
    auto* file = new DataFile(f, std::move(name));
    if (user)
        file->m_catcher = std::make_unique<BadIndexCatcher>();
    else
        file->m_logHold = std::make_unique<ReportLogHold>();
    if (std::fseek(f, 0, SEEK_END) == 0) file->m_size = std::max<int64_t>(0, std::ftell(f));
    std::rewind(f);
    int32_t version = 0;
    if (!file->ReadInt(version)) {
        CloseDataFile(file);
        return nullptr;
    }
    g_FileVersion = version;
    if (version > g_DataVersion && version <= kNewestPlausibleVersion) {
        g_FileTooNew = 1;
        std::string why;
        StrFormat(why, "written by a newer version (%d)", version);
        t_lastFault = DataFileFault{DataFileFault::kTooNew, file->m_path, std::move(why), 0};
        CloseDataFile(file);
        return nullptr;
    }
    if (version < 0 || version > g_DataVersion) {
        std::string why;
        StrFormat(why, "broken at byte 0 (the version word %d)", version);
        file->m_failed = true;
        file->NoteFault(DataFileFault::kBroken, std::move(why));
        CloseDataFile(file);
        return nullptr;
    }
    return file;
}

DataFile* OpenDataFile(const char* path) { return OpenDataFileAs(path, false); }

DataFile* OpenUserDataFile(const char* path) { return OpenDataFileAs(path, true); }

namespace {

// The files named this run, by program path: the player's own and the
// project's apart, as their lines differ. Files are read on the game
// thread, the window's and the stage loader's.
struct NamedFiles {
    std::set<std::string> user, project;
};
std::mutex& g_namedLock = *new std::mutex;
NamedFiles& g_named = *new NamedFiles;

// True the first time this run, or since the file was last read to its end
// or written.
bool FirstNaming(std::set<std::string> NamedFiles::*kind, const std::string& path) {
    std::lock_guard lock(g_namedLock);
    return (g_named.*kind).insert(path).second;
}

// The file read to its end or written by the player: its next damage is
// news.
void ForgetFile(const std::string& path) {
    std::lock_guard lock(g_namedLock);
    if (!g_named.user.empty()) g_named.user.erase(path);
    if (!g_named.project.empty()) g_named.project.erase(path);
}

}  // namespace

std::string UnopenedFileWhy(int error) {
    switch (error) {
    case EISDIR: return "a folder, not a file";
    case ELOOP: return "a link that leads round in a loop";
    case ENOENT: return "a link that leads nowhere";
    case ENXIO: return "not a plain file";  // a pipe, a device, a socket
    default: return "it cannot be opened: " + std::error_code(error, std::generic_category()).message();
    }
}

void NameUserFileUnused(const char* path, const char* why, const char* instead) {
    const std::string name = ProgramPath(path);
    if (FirstNaming(&NamedFiles::user, name))
        WriteReport("user file %s was not read (%s): %s", name.c_str(), why, instead);
}

bool ReportUserFileUnused(const char* path, const char* instead) {
    const std::string name = ProgramPath(path);
    if (!plat::NameExists(name)) return false;
    const DataFileFault& fault = t_lastFault;
    // A read that was stopped has said so, and found nothing wrong.
    if (fault.path == name && fault.kind == DataFileFault::kStopped) return true;
    std::string why;
    if (fault.path != name || fault.kind == DataFileFault::kNone)
        why = "it cannot be read";
    else if (fault.kind == DataFileFault::kUnopened)
        why = UnopenedFileWhy(fault.error);
    else
        why = fault.why;
    NameUserFileUnused(name.c_str(), why.c_str(), instead);
    return true;
}

void ReportDataFileBroken(const char* path, const char* why) {
    const std::string name = ProgramPath(path);
    if (FirstNaming(&NamedFiles::project, name)) WriteReport("data file %s is %s", name.c_str(), why);
}

bool FirstGameFileNaming(const char* path) { return FirstNaming(&NamedFiles::project, ProgramPath(path)); }

bool GameFileNamed(const char* path) {
    const std::string name = ProgramPath(path);
    std::lock_guard lock(g_namedLock);
    return g_named.project.count(name) != 0;
}

void ForgetNamedUserFiles() {
    std::lock_guard lock(g_namedLock);
    g_named.user.clear();
    g_named.project.clear();
}

DataFile* CreateDataFile(const char* path) {
    std::string name = ProgramPath(path);
    plat::ReplacingFile replace;
    if (!plat::BeginReplace(name, &replace)) {
        DataFile(nullptr, name).ReportNotSaved(errno);
        return nullptr;
    }
    auto* file = new DataFile(replace.file, name);
    file->m_writing = true;
    file->m_replace = std::move(replace);
    if (!file->WriteInt(g_DataVersion)) {
        CloseDataFile(file);
        return nullptr;
    }
    return file;
}

int CloseDataFile(DataFile* file) {
    if (!file) return 0;
    bool ok = file->Ok();
    if (file->m_writing) {
        const bool whole = ok && file->Flush();
        errno = 0;
        ok = plat::EndReplace(&file->m_replace, whole);
        if (!ok) file->ReportNotSaved(whole ? errno : file->m_writeError);
    } else {
        // A bad index in a class tail read last is named as the file's.
        if (!ok && !file->m_failed) file->MarkCorrupt();
        std::fclose(file->m_file);
    }
    // Read to its end or written whole, the file holds nothing named
    // before: its next damage is news. A look at its first bytes is no read.
    if (ok && (file->m_writing || file->BytesLeft() == 0)) ForgetFile(file->m_path);
    KeepPiece(std::move(file->m_buffer));
    delete file;
    return ok ? 1 : 0;
}

bool ReadCount(int32_t& count, DataFile* file, int bytesEach) {
    if (!file->ReadInt(count)) return false;
    if (count > 0 && int64_t{count} * std::max(bytesEach, 1) > file->BytesLeft()) {
        file->MarkCorrupt();
        return false;
    }
    return true;
}

int ReadString(std::string& str, DataFile* file) {
    int32_t length = 0;
    if (!file->ReadInt(length)) return 0;
    if (length == 1) {
        str.clear();
        return 1;
    }
    // The writer never stores less than 1 (the NUL counts).
    if (length < 1 || length > file->BytesLeft()) {
        file->MarkCorrupt();
        return 0;
    }
    return file->ReadText(str, length) ? 1 : 0;
}

int WriteString(const std::string& str, DataFile* file) {
    int64_t length = static_cast<int64_t>(std::strlen(str.c_str()));
    if (length >= INT32_MAX) {
        file->Abandon();
        return 0;
    }
    if (!file->WriteInt(static_cast<int32_t>(length + 1))) return 0;
    return length == 0 || file->WriteBytes(str.c_str(), length + 1) ? 1 : 0;
}

// The generic part of a record.

bool cRecord::Read(DataFile* file) {
    if (!file) return false;
    // A reading thread that is asked to stop ends at its next record.
    if (plat::StopRequested()) file->Stop();
    RegisterLayout(g_FileVersion);
    if (ReadBlocks(file)) ReadStrings(file);
    if (!file->Ok()) file->MarkCorrupt();  // a bad index caught in a file of the player's own
    if (g_StripCR) StripCR();
    // Also after a broken read, so a later write has the current layout.
    MatchForm(g_DataVersion, kWrittenForm);
    if (g_FileVersion != g_DataVersion) RegisterLayout(g_DataVersion);
    return file->Ok();
}

bool cRecord::ReadBlocks(DataFile* file) {
    int32_t blocks = 0;
    if (!ReadCount(blocks, file, 1)) return false;
    // No writer stores a negative count; a file of the player's own that
    // holds one is damaged, and is not half-read as if it were empty.
    if (blocks < 0 && file->UserFile()) {
        file->MarkCorrupt();
        return false;
    }
    MatchForm(g_FileVersion, blocks);
    const std::vector<StoredField>& fields = m_pLayout->fields;
    const int registered = static_cast<int>(fields.size());
    const int32_t known = std::min(blocks, registered);
    for (int32_t i = 0; i < known; ++i) {
        const StoredField& f = fields[static_cast<size_t>(i)];
        if (!file->ReadValues(Base() + f.offset, f.count, f.size)) return false;
    }
    // A surplus block is reported as the checked list access reports a bad
    // index and read over the first block; with no first block there is
    // nothing to read it by, and the file cannot be followed any further.
    for (int32_t i = known; i < blocks; ++i) {
        // Thousands of them, each reported, may take a while: a stop is
        // heard between them.
        if (plat::StopRequested()) {
            file->Stop();
            return false;
        }
        // A file of the player's own is not followed past what it cannot
        // hold: it is refused whole.
        if (file->UserFile()) {
            file->MarkCorrupt();
            return false;
        }
        container_detail::ReportBadIndex("err V[%d] ( %d , %d )", i, registered, sizeof(RECORDFIELD));
        if (registered == 0) {
            file->MarkCorrupt();
            return false;
        }
        const StoredField& f = fields[0];
        if (!file->ReadValues(Base() + f.offset, f.count, f.size)) return false;
    }
    return true;
}

bool cRecord::ReadStrings(DataFile* file) {
    int32_t strings = 0;
    if (!ReadCount(strings, file, 4)) return false;
    if (strings < 0 && file->UserFile()) {
        file->MarkCorrupt();
        return false;
    }
    const std::vector<uint32_t>& places = m_pLayout->strings;
    const int registered = static_cast<int>(places.size());
    const int32_t known = std::min(strings, registered);
    for (int32_t i = 0; i < known; ++i)
        if (!ReadString(StringAt(places[static_cast<size_t>(i)]), file)) return false;
    for (int32_t i = known; i < strings; ++i) {
        if (file->UserFile()) {
            file->MarkCorrupt();
            return false;
        }
        container_detail::ReportBadIndex("err V[%d] ( %d , %d )", i, registered, sizeof(RECORDSTRING));
        if (registered == 0) {
            file->MarkCorrupt();
            return false;
        }
        if (!ReadString(StringAt(places[0]), file)) return false;
    }
    return true;
}

bool cRecord::Write(DataFile* file) {
    if (!file) return false;
    RegisterLayout(g_DataVersion);
    file->WriteInt(static_cast<int32_t>(m_pLayout->fields.size()));
    for (const StoredField& f : m_pLayout->fields) file->WriteValues(Base() + f.offset, f.count, f.size);
    file->WriteInt(static_cast<int32_t>(m_pLayout->strings.size()));
    for (uint32_t place : m_pLayout->strings) {
        std::string& str = StringAt(place);
        str.resize(std::strlen(str.c_str()));  // the record keeps what the file holds
        WriteString(str, file);
    }
    return file->Ok();
}

int cRecord::LoadFile(const char* path, Owner owner) {
    DataFile* file = owner == Owner::User ? OpenUserDataFile(path) : OpenDataFile(path);
    if (!file) return 0;
    bool ok = Read(file);
    return CloseDataFile(file) && ok ? 1 : 0;
}

int cRecord::SaveFile(const char* path) {
    DataFile* file = CreateDataFile(path);
    if (!file) return 0;
    if (!Write(file)) file->Abandon();
    return CloseDataFile(file);
}
