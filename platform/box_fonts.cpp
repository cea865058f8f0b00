#include "platform/box_fonts.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/text_codec.h"
#include "platform/x11_library.h"

namespace plat {
namespace {

// ---- asking the server, in a child process ----

// The calls of libX11 the box's font set is made with.
struct Xlib {
    void* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(void*) = nullptr;
    void* (*createFontSet)(void*, const char*, char***, int*, char**) = nullptr;
    void (*freeFontSet)(void*, void*) = nullptr;
    void (*freeStringList)(char**) = nullptr;
    void* (*omOfOc)(void*) = nullptr;
    char* (*getOmValues)(void*, ...) = nullptr;
};

struct CharSetList {  // XOMCharSetList
    int count;
    char** names;
};

bool LoadXlib(Xlib* x) {
    void* lib = x11::Library(true);
    return lib && x11::Find(lib, x->openDisplay, "XOpenDisplay") && x11::Find(lib, x->closeDisplay, "XCloseDisplay") &&
           x11::Find(lib, x->createFontSet, "XCreateFontSet") && x11::Find(lib, x->freeFontSet, "XFreeFontSet") &&
           x11::Find(lib, x->freeStringList, "XFreeStringList") && x11::Find(lib, x->omOfOc, "XOMOfOC") &&
           x11::Find(lib, x->getOmValues, "XGetOMValues");
}

// Lines "locale L", "codeset C", "fontset 0|1", then "charset NAME 0|1" in
// the order the locale matches characters to them.
std::string AskInChild(const Xlib& x) {
    // The box sets the environment's locale (falling back to the one it
    // has) before it makes its font set; so does the child, for itself.
    setlocale(LC_ALL, "");
    std::string out = "locale ";
    const char* locale = setlocale(LC_CTYPE, nullptr);
    out += locale ? locale : "C";
    out += "\ncodeset ";
    out += nl_langinfo(CODESET);
    out += '\n';
    void* display = x.openDisplay(nullptr);
    if (!display) return out + "display 0\n";
    char** missing = nullptr;
    int missingCount = 0;
    char* defaultString = nullptr;
    void* fontSet = x.createFontSet(display, kX11BoxFontPattern, &missing, &missingCount, &defaultString);
    out += fontSet ? "fontset 1\n" : "fontset 0\n";
    if (fontSet) {
        CharSetList required{0, nullptr};
        if (!x.getOmValues(x.omOfOc(fontSet), "requiredCharSet", &required, nullptr)) {
            for (int i = 0; i < required.count; ++i) {
                bool present = true;
                for (int m = 0; m < missingCount; ++m)
                    if (std::strcmp(missing[m], required.names[i]) == 0) present = false;
                out += "charset ";
                out += required.names[i];
                out += present ? " 1\n" : " 0\n";
            }
        }
        x.freeFontSet(display, fontSet);
    }
    if (missing) x.freeStringList(missing);
    x.closeDisplay(display);
    return out;
}

X11BoxFonts ParseAnswer(const std::string& text, const std::string& display) {
    X11BoxFonts answer;
    answer.display = display;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "locale") answer.locale = value;
        if (key == "codeset") answer.codeset = value;
        if (key == "fontset") answer.fontSet = value == "1";
        if (key == "charset") {
            const size_t last = value.rfind(' ');
            if (last != std::string::npos)
                answer.charsets.emplace_back(value.substr(0, last), value.substr(last + 1) == "1");
        }
    }
    return answer;
}

// ---- what the answer can draw ----

int Decode(std::string_view s, size_t* i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = b(*i);
    int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (*i + length > s.size()) length = 1;
    int cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (b(*i + k) & 0x3F);
    *i += length;
    return cp;
}

std::string Encode(int cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The bytes of one character in an encoding of the C library; "" when it
// has none.
std::string Convert(const std::string& utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string in = utf8;
    char out[16];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size(), outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0) return "";
    return std::string(out, outPtr);
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Whether an X11 character set holds the character, by the C library's
// table of the same set.
bool Holds(const std::string& charset, int cp) {
    const std::string c = Encode(cp);
    const auto twoHigh = [](const std::string& b) {
        return b.size() == 2 && static_cast<uint8_t>(b[0]) >= 0xA1 && static_cast<uint8_t>(b[1]) >= 0xA1;
    };
    if (EqualsIgnoringCase(charset, "ISO10646-1")) return cp <= 0xFFFF;  // its faces have two-byte cells
    if (strncasecmp(charset.c_str(), "ISO8859-", 8) == 0)
        return !Convert(c, ("ISO-8859-" + charset.substr(8)).c_str()).empty();
    if (EqualsIgnoringCase(charset, "KOI8-R") || EqualsIgnoringCase(charset, "KOI8-U"))
        return !Convert(c, charset.c_str()).empty();
    if (strncasecmp(charset.c_str(), "JISX0208.", 9) == 0) return twoHigh(Convert(c, "EUC-JP"));
    if (strncasecmp(charset.c_str(), "JISX0201.", 9) == 0) {
        const std::string b = Convert(c, "EUC-JP");  // its right half: the kana
        return b.size() == 2 && static_cast<uint8_t>(b[0]) == 0x8E;
    }
    if (strncasecmp(charset.c_str(), "KSC5601.", 8) == 0) return twoHigh(Convert(c, "EUC-KR"));
    if (strncasecmp(charset.c_str(), "GB2312.", 7) == 0) return twoHigh(Convert(c, "EUC-CN"));
    return false;  // a set we cannot tell: the next one is tried
}

// The faces the xfonts-base package brings for each of these sets at the
// box's size, where the server may scale its bitmap faces.
bool InXfontsBase(const std::string& charset) {
    static const char* const kSets[] = {"ISO8859-1",       "ISO8859-2",       "ISO8859-3",       "ISO8859-4",
                                        "ISO8859-5",       "ISO8859-7",       "ISO8859-9",       "ISO8859-13",
                                        "ISO8859-14",      "ISO8859-15",      "KOI8-R",          "JISX0208.1983-0",
                                        "KSC5601.1987-0",  "GB2312.1980-0",   "JISX0201.1976-0", "ISO10646-1"};
    for (const char* set : kSets)
        if (EqualsIgnoringCase(charset, set)) return true;
    return false;
}

bool IsUtf8(const std::string& codeset) {
    return EqualsIgnoringCase(codeset, "UTF-8") || EqualsIgnoringCase(codeset, "UTF8");
}

// 「終」 (U+7D42), the character in the report's own encoding.
std::string Named(int cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    bool ok = false;
    const std::string sjis = Utf8ToSjis(Encode(cp), &ok);
    return ok ? "「" + sjis + "」 (" + code + ")" : std::string(code);
}

}  // namespace

std::optional<X11BoxFonts> AskX11BoxFonts() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    Xlib x;
    if (!LoadXlib(&x)) return std::nullopt;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        // A stop signal ends the child as it is, not through the player's
        // handlers.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        close(fds[0]);
        const std::string out = AskInChild(x);
        size_t written = 0;
        while (written < out.size()) {
            const ssize_t n = write(fds[1], out.data() + written, out.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    // A server that does not answer in time leaves the desktop's box as it
    // was: tried.
    std::string text;
    bool complete = false;
    const auto nowMs = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const int64_t deadline = nowMs() + 10000;
    for (;;) {
        const int64_t left = deadline - nowMs();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (!complete) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || text.find("\ndisplay 0") != std::string::npos || text.find("fontset ") == std::string::npos)
        return std::nullopt;
    return ParseAnswer(text, display);
}

std::string X11BoxCannotDraw(std::string_view utf8, const X11BoxFonts& answer) {
    const std::string where = "the X server at " + answer.display;
    if (!answer.fontSet)
        return where + " has no face for the box's font set (" + kX11BoxFontPattern + ") in the locale " +
               answer.locale + " (on Debian the xfonts-base package has such faces)";
    // Each set the text needs and lacks, with the first character that
    // needs it.
    std::vector<std::pair<std::string, int>> lacking;
    for (size_t i = 0; i < utf8.size();) {
        const int cp = Decode(utf8, &i);
        if (cp < 0x20) continue;  // line breaks: the box breaks its lines there
        // Outside a UTF-8 locale the text is first put in the locale's own
        // encoding; what that lacks is never drawn.
        if (!IsUtf8(answer.codeset) && Convert(Encode(cp), answer.codeset.c_str()).empty())
            return "the box is drawn in the locale " + answer.locale + ", whose character set " + answer.codeset +
                   " has no " + Named(cp) + "; a UTF-8 locale (C.UTF-8, say) would hold it";
        const std::pair<std::string, bool>* set = nullptr;
        for (const auto& candidate : answer.charsets)
            if (Holds(candidate.first, cp)) {
                set = &candidate;
                break;
            }
        if (!set) return "no character set of the locale " + answer.locale + " holds " + Named(cp);
        if (set->second) continue;
        bool known = false;
        for (const auto& l : lacking) known = known || l.first == set->first;
        if (!known) lacking.emplace_back(set->first, cp);
    }
    if (lacking.empty()) return "";
    std::string why = where + " has no face at 12 points of ";
    bool base = true;
    for (size_t i = 0; i < lacking.size(); ++i) {
        if (i) why += i + 1 == lacking.size() ? " nor of " : ", of ";
        why += lacking[i].first + " (for " + Named(lacking[i].second) + ")";
        base = base && InXfontsBase(lacking[i].first);
    }
    why += " in the locale " + answer.locale;
    if (base) why += " (on Debian the xfonts-base package has such faces, where the server may scale its bitmap faces)";
    return why;
}

}  // namespace plat
