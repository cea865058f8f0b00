// What the desktop's own message box on X11 can draw. SDL draws that box's
// text with a font set of the X server's core fonts, made in the locale the
// environment names (LC_ALL, LC_CTYPE, LANG) from the faces that answer
// kX11BoxFontPattern. Each character of the text goes to the first
// character set of that locale that holds it; where the server has no font
// for that set, the character comes out as other letters (a Japanese text as
// "=*N;$7$^$9$+!)"), and the box still reports success.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

inline constexpr const char* kX11BoxFontPattern = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

// The server's answer for the box, in the box's locale.
struct X11BoxFonts {
    std::string display;   // as DISPLAY names it
    std::string locale;    // the locale the box is drawn in ("C.UTF-8")
    std::string codeset;   // its character set as the C library names it ("UTF-8")
    bool fontSet = false;  // whether a font set could be made at all
    // The locale's character sets in the order characters are matched to
    // them (X11 names: "ISO8859-1", "JISX0208.1983-0", "ISO10646-1"), each
    // with whether the server has a face of it that fits the pattern.
    std::vector<std::pair<std::string, bool>> charsets;
};

// Asks the X server named by DISPLAY, from a child process (the box's
// locale is set there, never in this process), at most a few seconds;
// nothing when there is no X11 display or it could not be asked.
std::optional<X11BoxFonts> AskX11BoxFonts();

// "" when the box can draw every character of the UTF-8 text with the
// answer's font set; else what is missing, in words for the report log.
std::string X11BoxCannotDraw(std::string_view utf8, const X11BoxFonts& answer);

}  // namespace plat
