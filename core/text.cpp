/*
 * Shift-JIS-aware formatting, substring, character-count and backslash-path helpers. Formatting
 * measures the whole text with vsnprintf and then trims it with SjisCutLength, so a cut never
 * splits a double-byte pair. Folder and extension lookups go through AfterLastSeparator and
 * ExtDot, which step over pairs so that a 0x5C trail byte is never taken as a separator. Relative
 * and absolute conversion split both paths into normalized parts and compare them with SamePart.
 * The char* overloads copy into a std::string, do the work there, and write back only through
 * CopyOut.
 */
#include "core/text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/dialog_ui.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

namespace {

// Copies text into a buffer of the given capacity; 0 (and the buffer left
// as it was) when it does not fit.
int CopyOut(char* target, size_t capacity, const std::string& text) {
    // The capacity must include the NUL, so "abc" needs 4.
    if (!target || text.size() + 1 > capacity) return 0;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return 1;
}

// Position of the dot that starts the file name's extension, or npos. Only a
// dot after the last folder separator counts, so "dir.x\name" has none.
size_t ExtDot(const std::string& path) {
    size_t from = AfterLastSeparator(path.c_str(), path.size());
    size_t dot = path.rfind('.');
    return (dot == std::string::npos || dot < from) ? std::string::npos : dot;
}

// ASCII letters compare without case, as on the file systems the stored
// paths come from; double-byte characters compare exactly.
bool SamePart(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // A pair is compared byte for byte and its trail byte is skipped, so a trail byte in the
        // 'A'..'Z' range is never case-folded.
        if (IsSjisDoubleByte(a.c_str() + i)) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        // Adding 32 maps 'A'..'Z' onto 'a'..'z'; no other byte changes.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// The parts of an absolute path with "." dropped and ".." applied.
std::vector<std::string> NormalParts(const std::string& path) {
    std::vector<std::string> out;
    for (auto& part : plat::SplitProgramPath(path)) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." never pops a drive part and does nothing on an empty list, so "C:\a\..\..\b"
            // gives the parts C: and b.
            if (!out.empty() && !(out.size() == 1 && HasDrive(out[0]))) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return out;
}

// The result has no leading separator, so a drive-less absolute path loses its '\';
// MakeAbsolutePath puts it back.
std::string JoinParts(const std::vector<std::string>& parts, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (!out.empty()) out += '\\';
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string FormatBounded(size_t size, const char* format, va_list args) {
    // Returning here keeps size - 1 below from wrapping around.
    if (size == 0) return {};
    // The whole text first, so that a cut can tell a lead byte at the limit
    // from a single-byte character.
    va_list again;
    // The first vsnprintf consumes args, so the second call needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    // A negative n (an encoding error) or an n of 0 leaves the text empty.
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        // The +1 above held vsnprintf's NUL, and this resize drops it. With size 5 and "abcdef",
        // the limit is 4 and the result is "abcd", or "abc" when a pair starts at byte 3.
        text.resize(SjisCutLength(text.c_str(), static_cast<size_t>(n), size - 1));
    }
    va_end(again);
    return text;
}

void StrFormatV(std::string& target, const char* format, va_list args) {
    // FormatBounded builds a new string before the assignment, so arguments that point into target
    // are read intact.
    target = FormatBounded(kFormatBufferSize, format, args);
}

void StrFormat(std::string& target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    StrFormatV(target, format, args);
    va_end(args);
}

void AppendFormat(std::string& target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatBounded(kFormatBufferSize, format, args);
    va_end(args);
    target += text;
}

void IntToStr(std::string& target, int32_t value, int width, bool leadingZeros, bool plusSign) {
    // The magnitude is unsigned so that INT_MIN has one.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int digits = 1;
    for (uint32_t m = magnitude; m >= 10; m /= 10) ++digits;
    // A width below the digit count grows rather than truncates: 1234 with width 2 gives "1234".
    if (width <= 0 || width < digits) width = digits;

    std::string text(static_cast<size_t>(width), '0');
    uint32_t m = magnitude;
    // Stopping when m is 0 leaves the prefilled '0's, so value 0 with width 3 starts as "000".
    for (int i = width - 1; i >= 0 && m != 0; --i) {
        text[static_cast<size_t>(i)] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (!leadingZeros) {
        // The i + 1 bound keeps the last digit, so 0 becomes "  0" and 42 with width 5 becomes "
        // 42".
        for (size_t i = 0; i + 1 < text.size() && text[i] == '0'; ++i) text[i] = ' ';
    }
    // The sign goes in front of the padded digits, outside the width: -42 with width 5 and blanks
    // gives "-   42".
    if (value < 0) text.insert(text.begin(), '-');
    else if (plusSign) text.insert(text.begin(), '+');
    target = std::move(text);
}

size_t StrSyncLength(std::string& s) {
    size_t len = std::strlen(s.c_str());
    // Besides stopping at a NUL, a text of 5120 bytes or more is cut to 5119 at a character
    // boundary.
    if (len >= kFormatBufferSize) len = SjisCutLength(s.c_str(), len, kFormatBufferSize - 1);
    s.resize(len);
    return len;
}

std::string StrMid(const std::string& source, int start, int length) {
    std::string src = source;
    StrSyncLength(src);
    // 64-bit arithmetic keeps len + pos and pos + len from overflowing int.
    int64_t len = length;
    int64_t pos = start;
    if (pos < 0) {
        // A window that ends before the text starts holds nothing; only a
        // length the caller passed negative means "to the end".
        if (length >= 0 && len + pos <= 0) return {};
        // StrMid("abcdef", -2, 4) gives len 2 at pos 0, so "ab"; with a negative length, len stays
        // negative and the rest of the text is taken.
        len += pos;
        pos = 0;
    } else if (pos > static_cast<int64_t>(src.size())) {
        return {};
    }
    if (len == 0) return {};
    if (len < 0 || pos + len > static_cast<int64_t>(src.size())) return src.substr(static_cast<size_t>(pos));
    return src.substr(static_cast<size_t>(pos), static_cast<size_t>(len));
}

bool IsSjisDoubleByte(const char* p) {
    // p[1] is read only after p[0] is a lead byte; at the end of a string it is the NUL, which is
    // no trail byte.
    return p && plat::IsSjisLeadByte(static_cast<uint8_t>(p[0])) &&
           plat::IsSjisTrailByte(static_cast<uint8_t>(p[1]));
}

void GetDlgItemString(plat::WindowHandle dialog, int id, std::string& target, int maxLength) {
    // A maxLength of 0 or less acts as 1 and gives an empty text.
    const int limit = std::clamp(maxLength, 1, static_cast<int>(kFormatBufferSize));
    std::string text = plat::GetDialogItemText(dialog, id);
    text.resize(SjisCutLength(text.c_str(), text.size(), static_cast<size_t>(limit - 1)));
    target = std::move(text);
}

void SetDlgItemString(plat::WindowHandle dialog, int id, const std::string& text) {
    plat::SetDialogItemText(dialog, id, text);
}

int CountChars(const char* text) { return text ? CountChars(text, std::strlen(text)) : 0; }

int CountChars(const char* text, size_t length) {
    if (!text) return 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        // The i + 1 bound keeps a pair from reaching past length; a lone lead byte at the end
        // counts as one.
        if (i + 1 < length && IsSjisDoubleByte(text + i)) {
            ++i;
            ++count;
        } else if (text[i] != '\n') {
            ++count;
        }
    }
    return count;
}

size_t SjisCutLength(const char* text, size_t length, size_t limit) {
    // A text within the limit is returned whole, even if its last byte is a lone lead byte.
    if (length <= limit) return length;
    size_t i = 0;
    while (i < limit) {
        bool pair = i + 1 < length && plat::IsSjisLeadByte(static_cast<uint8_t>(text[i])) &&
                    plat::IsSjisTrailByte(static_cast<uint8_t>(text[i + 1]));
        size_t step = pair ? 2 : 1;
        // A pair straddling the limit stays out: for "a" followed by a pair, limit 2 gives 1 and
        // limit 3 gives 3.
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

size_t AfterLastSeparator(const char* path, size_t scanLength) {
    size_t after = 0;
    // The scan also stops at a NUL inside scanLength.
    for (size_t i = 0; i < scanLength && path[i]; ++i) {
        if (IsSjisDoubleByte(path + i)) {
            ++i;
        } else if (path[i] == '\\') {
            after = i + 1;
        }
    }
    return after;
}

int MakeAbsolutePath(std::string& path) {
    if (plat::IsAbsoluteProgramPath(path)) return 1;
    std::string current = plat::CurrentFolder();
    // Without a current folder the path stays as it was.
    if (current.empty()) return 0;
    std::string joined = JoinParts(NormalParts(current + "\\" + path));
    // With current "C:\game", "..\data\a.bmp" becomes "C:\data\a.bmp".
    path = HasDrive(current) ? joined : "\\" + joined;
    return 1;
}

int MakeAbsolutePath(char* path, size_t capacity) {
    if (!path) return 0;
    std::string p = path;
    if (!MakeAbsolutePath(p)) return 0;
    return CopyOut(path, capacity, p);
}

int MakeRelativePath(std::string& path) {
    if (!plat::IsAbsoluteProgramPath(path)) return 1;
    std::string current = plat::CurrentFolder();
    if (current.empty()) return 0;
    std::vector<std::string> from = NormalParts(current);
    std::vector<std::string> to = NormalParts(path);
    // Paths on different drives have no relative form.
    if (HasDrive(current) != HasDrive(path)) return 0;
    // Drive parts compare through SamePart, so "c:" matches "C:".
    if (HasDrive(path) && (from.empty() || to.empty() || !SamePart(from[0], to[0]))) return 0;

    size_t common = 0;
    while (common < from.size() && common < to.size() && SamePart(from[common], to[common])) ++common;
    std::string rest = JoinParts(to, common);
    std::string out;
    if (common == from.size()) {
        // With current "C:\game", "C:\game\data\a.bmp" gives ".\data\a.bmp", and the folder itself
        // gives ".".
        out = rest.empty() ? "." : ".\\" + rest;
    } else {
        // One ".." for each current part below the common ones: with current C:\game\stage,
        // C:\game\bgm\x.mid gives "..\bgm\x.mid".
        for (size_t i = common; i < from.size(); ++i) out += (out.empty() ? ".." : "\\..");
        if (!rest.empty()) out += "\\" + rest;
    }
    path = out;
    return 1;
}

int MakeRelativePath(char* path, size_t capacity) {
    if (!path) return 0;
    std::string p = path;
    if (!MakeRelativePath(p)) return 0;
    return CopyOut(path, capacity, p);
}

void StripFolder(char* path) {
    if (!path) return;
    size_t len = std::strlen(path);
    // A text of one character has no folder to strip.
    if (len < 2) return;
    // A separator in the last position does not count: a\b\ keeps b\.
    size_t after = AfterLastSeparator(path, len - 1);
    // memmove, because source and target overlap; len - after + 1 includes the NUL.
    if (after > 0) std::memmove(path, path + after, len - after + 1);
}

int ReplaceExt(char* target, size_t capacity, const char* path, const char* ext) {
    if (!path) return 0;
    std::string p = path;
    size_t dot = ExtDot(p);
    if (dot == std::string::npos) {
        // With no extension, the path is still copied when it fits, yet the result is 0.
        CopyOut(target, capacity, p);
        return 0;
    }
    // A null ext removes the dot as well: "a.txt" gives "a", and with "bmp" it gives "a.bmp".
    std::string out = ext ? p.substr(0, dot + 1) + ext : p.substr(0, dot);
    return CopyOut(target, capacity, out);
}

int StripExt(std::string& path) {
    size_t dot = ExtDot(path);
    if (dot == std::string::npos) return 0;
    path.resize(dot);
    return 1;
}

int StripExt(char* path) {
    if (!path) return 0;
    std::string p = path;
    if (!StripExt(p)) return 0;
    // The result is never longer, so a NUL written in place needs no capacity.
    path[p.size()] = '\0';
    return 1;
}

int GetExt(char* target, size_t capacity, const char* path) {
    if (!path) return 0;
    std::string p = path;
    size_t dot = ExtDot(p);
    if (dot == std::string::npos) return 0;
    // The extension comes without its dot; "a." yields an empty text and 1.
    return CopyOut(target, capacity, p.substr(dot + 1));
}

int MakeNumberedName(char* target, size_t capacity, const char* path, int number) {
    if (!path) return 0;
    std::string p = path;
    size_t dot = ExtDot(p);
    if (dot == std::string::npos) return 0;
    std::string ext = p.substr(dot + 1);
    if (ext.size() > 31) return 0;
    std::string out;
    // "a.bmp" with number 3 gives "a (3).bmp".
    StrFormat(out, "%s (%d).%s", p.substr(0, dot).c_str(), number, ext.c_str());
    return CopyOut(target, capacity, out);
}

int FindNumberedFile(std::string& target, const std::string& path, const std::string& ext) {
    std::string base = path;
    size_t dot = ExtDot(base);
    // A path with no extension is kept as it is, and ext is not used.
    if (dot != std::string::npos) base = base.substr(0, dot + 1) + ext;
    // One listing of the folder gives every number there; the highest whose
    // name is there as a path wins.
    size_t after = 0;
    // Unlike AfterLastSeparator, '/' also counts here.
    for (size_t i = 0; i < base.size(); ++i) {
        if (IsSjisDoubleByte(base.c_str() + i)) ++i;
        else if (base[i] == '\\' || base[i] == '/') after = i + 1;
    }
    const std::string folder = after > 0 ? base.substr(0, after) : ".";
    const std::string name = base.substr(after);
    std::vector<int> numbers;
    for (const std::string& entry : plat::ListFolder(folder)) {
        // An entry must be the name, '_' and three digits: for "save.dat", "save.dat_007" gives 7.
        if (entry.size() != name.size() + 4 || entry[name.size()] != '_') continue;
        const char* digits = entry.c_str() + name.size() + 1;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (!digit(digits[0]) || !digit(digits[1]) || !digit(digits[2])) continue;
        if (!SamePart(entry.substr(0, name.size()), name)) continue;
        numbers.push_back((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
    }
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    // Entries differing only in case give the same number, so duplicates are dropped.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string numbered;
    for (int n : numbers) {
        // The name is rebuilt with base's own spelling and three digits: 7 becomes "_007".
        StrFormat(numbered, "%s_%d%d%d", base.c_str(), n / 100, n / 10 % 10, n % 10);
        // A link in a loop is still the file asked for (its load says what
        // is wrong with it); one that leads nowhere names nothing.
        if (plat::PathExists(numbered) || plat::LinkLoops(numbered)) {
            target = numbered;
            return 1;
        }
    }
    // When no number is found, target is left unchanged.
    return 0;
}

int FindNumberedFile(char* target, size_t capacity, const char* path, const char* ext) {
    if (!path || !ext) return 0;
    std::string found;
    if (!FindNumberedFile(found, path, ext)) return 0;
    return CopyOut(target, capacity, found);
}
