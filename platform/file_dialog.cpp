// The standard file dialogs, made of the layer's own dialog: a list of the
// folder's subfolders and matching files, a name box, Open or Save and
// Cancel. The folders it goes through are the game folder and those inside
// it; saving over a file is asked first.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/dialog_ui.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

namespace plat {
namespace {

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Shift-JIS characters of a name: a lead byte and its trail are one.
size_t CharAt(std::string_view s, size_t i) {
    // A lead byte in the last position has no trail to pair with, so it counts as one byte; for
    // example, "a\x82" splits into two one-byte characters.
    return i + 1 < s.size() && IsSjisLeadByte(static_cast<uint8_t>(s[i])) ? 2 : 1;
}

// Characters of different byte lengths never match. One-byte characters are compared with case
// folded, and two-byte ones byte for byte, so a trail byte that looks like an ASCII letter is
// never folded.
bool SameChar(std::string_view a, size_t ai, size_t an, std::string_view b, size_t bi, size_t bn) {
    if (an != bn) return false;
    for (size_t k = 0; k < an; ++k)
        if ((an == 1 ? Fold(a[ai + k]) : a[ai + k]) != (bn == 1 ? Fold(b[bi + k]) : b[bi + k])) return false;
    return true;
}

// One pattern against the whole name, '*' and '?' by characters.
bool Glob(std::string_view pattern, size_t p, std::string_view name, size_t n) {
    // Works recursively: each run of '*' tries the rest of the pattern at every character boundary
    // of the rest of the name. For example, "*.txt" against "a.TXT" fails at boundary 0 and
    // matches at boundary 1, since the letters are folded.
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            if (p == pattern.size()) return true;
            // The step is one whole character, so a star never splits a two-byte character. At the
            // end of the name it steps by 1 so that the loop ends after trying the empty rest.
            for (size_t at = n; at <= name.size(); at += at < name.size() ? CharAt(name, at) : 1)
                if (Glob(pattern, p, name, at)) return true;
            return false;
        }
        // The pattern still has something other than '*' left, but the name has ended.
        if (n >= name.size()) return false;
        const size_t pl = CharAt(pattern, p), nl = CharAt(name, n);
        // '?' is a wildcard only as a one-byte character and then stands for one whole name
        // character of one or two bytes.
        if (!(pattern[p] == '?' && pl == 1) && !SameChar(pattern, p, pl, name, n, nl)) return false;
        p += pl;
        n += nl;
    }
    // The pattern is used up, so it matches only if the whole name was consumed too.
    return n == name.size();
}

// Case-folded byte order, with ties broken by length and then by the exact bytes. This makes it a
// strict order, so sorting gives one result: "ABC" sorts before "abc" because 'A' is 0x41 and 'a'
// is 0x61.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size() || (a.size() == b.size() && a < b);
}

// Case-folded prefix test in which '\\' and '/' count as the same character, so "c:/game" starts
// "C:\\Game".
bool StartsIgnoringCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(s[i]) != Fold(prefix[i]) && !((s[i] == '\\' || s[i] == '/') && (prefix[i] == '\\' || prefix[i] == '/')))
            return false;
    return true;
}

// Joins with backslashes; no parts gives "", which stands for the game folder.
std::string Join(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

// ---- the dialog ----

enum : int {
    kIdOk = 1,
    kIdCancel = 2,  // also the command Escape sends
    // Item ids start at 100, clear of the button answers 1, 2, 6 and 7; kIdYes and kIdNo belong
    // only to the overwrite question.
    kIdFolder = 100,
    kIdList = 101,
    kIdNameLabel = 102,
    kIdName = 103,
    kIdFilter = 104,
    kIdMessage = 105,
    kIdYes = 6,
    kIdNo = 7,
};

// One per running file dialog. g_chooser points at the innermost, and outer links the rest, so a
// file dialog opened over another restores it when it ends.
struct Chooser {
    const FileDialogRequest* request = nullptr;
    DialogHandle dialog = kNoWindow;
    Chooser* outer = nullptr;  // a file dialog this one runs over
    std::string folder;  // relative to the game folder, "" for it
    // Row i of the list is entries[i], because ShowFolder builds both in the same order.
    std::vector<std::string> entries;  // as listed; "..\" leads up
    std::string chosen;
};

// ChooserProc gets no pointer of its own. It reads this, which RunFileDialog sets only for the
// length of its modal run.
Chooser* g_chooser = nullptr;

const char* Words(bool english, const char* japanese, const char* inEnglish) { return english ? inEnglish : japanese; }

// The place as a person knows it: a folder inside by its path from the game
// folder, the game folder itself by its own name.
std::string FolderLabel(const std::string& folder) {
    // For the game folder itself this is the last part of CurrentFolder(), or "\\" when that has
    // no parts.
    if (!folder.empty()) return folder;
    const std::vector<std::string> parts = SplitProgramPath(CurrentFolder());
    return parts.empty() ? "\\" : parts.back();
}

// Rebuilds the entries and the rows together. A folder shows in brackets without its backslash, so
// "save\\" shows as "[save]" and "..\\" as "[..]". Any refusal message is cleared.
void ShowFolder(DialogHandle dialog, Chooser& c) {
    const bool en = c.request->english;
    SetDialogItemText(dialog, kIdFolder, std::string(Words(en, "場所: ", "Look in: ")) + FolderLabel(c.folder));
    c.entries = ListForFileDialog(c.folder, c.request->patterns);
    // This row is offered only inside a subfolder; at the game folder ResolveInGameFolder would
    // refuse ".." anyway.
    if (!c.folder.empty()) c.entries.insert(c.entries.begin(), "..\\");
    std::vector<std::string> rows;
    for (const std::string& e : c.entries)
        rows.push_back(!e.empty() && e.back() == '\\' ? "[" + e.substr(0, e.size() - 1) + "]" : e);
    SetListRows(dialog, kIdList, std::move(rows));
    SetDialogItemText(dialog, kIdMessage, "");
}

void EnterFolder(DialogHandle dialog, Chooser& c, const std::string& name) {
    std::string path;
    // A name leading outside the game folder is ignored without a message.
    if (!ResolveInGameFolder(c.folder, name, &path)) return;
    c.folder = path;
    ShowFolder(dialog, c);
    SetDialogItemText(dialog, kIdName, "");
}

bool HasExtension(std::string_view name) {
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // The dot must come after the last separator and not be the last character: "a.b\\file" and
    // "x." have none.
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) && dot + 1 < name.size();
}

// OverwriteProc has no other way to learn the path; it is set just before the question runs.
std::string g_overwritten;  // the file the question is about

intptr_t OverwriteProc(DialogHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == kWmInitDialog) {
        SetDialogTranscriptText(dialog, g_overwritten);
        return 1;
    }
    if (message == kWmCommand) {
        // The low 16 bits of wParam carry the command id. Yes ends with 1, and No or the close box
        // with 0.
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kIdYes) EndDialog(dialog, 1);
        if (id == kIdNo) EndDialog(dialog, 0);
        return 1;
    }
    if (message == kWmClose) {
        EndDialog(dialog, 0);
        return 1;
    }
    return 0;
}

// The question before a file is replaced; true for yes.
bool AskOverwrite(const Chooser& c, const std::string& path) {
    const bool en = c.request->english;
    DialogTemplate tpl;
    tpl.kind = "overwrite";
    tpl.title = c.request->title;
    tpl.width = 200;
    tpl.height = 62;
    // A scripted run, Enter and the close box all keep the existing file.
    tpl.scriptDefault = "no";
    const std::string question = path + Words(en, " は既に存在します。\n上書きしますか？",
                                              " already exists.\nDo you want to replace it?");
    tpl.items = {
        {0, ItemKind::Label, 8, 8, 184, 28, question, false, ""},
        {kIdYes, ItemKind::Button, 46, 42, 50, 14, Words(en, "はい", "Yes"), false, "yes"},
        {kIdNo, ItemKind::DefaultButton, 104, 42, 50, 14, Words(en, "いいえ", "No"), false, "no"},
    };
    g_overwritten = path;
    return RunModalDialog(tpl, OverwriteProc) == 1;
}

// A name refused stays chosen whole, so the next one typed replaces it.
void Refuse(DialogHandle dialog, const char* why) {
    SetDialogItemText(dialog, kIdMessage, why);
    SetEditSelection(dialog, kIdName, 0, -1);
}

void Accept(DialogHandle dialog, Chooser& c) {
    const bool en = c.request->english;
    std::string name = GetDialogItemText(dialog, kIdName);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // With no name, OK enters a selected folder row; a selected file row, or no selection, does
    // nothing.
    if (name.empty()) {
        const int row = ListSelection(dialog, kIdList);
        if (row >= 0 && c.entries[static_cast<size_t>(row)].back() == '\\')
            EnterFolder(dialog, c, c.entries[static_cast<size_t>(row)]);
        return;
    }
    std::string path;
    // Wildcards and names leading outside the game folder are both refused, and the name stays
    // selected.
    if (name.find_first_of("*?") != std::string::npos || !ResolveInGameFolder(c.folder, name, &path)) {
        Refuse(dialog, Words(en, "ゲームのフォルダの外は選べません。", "Only the game's folders can be used."));
        return;
    }
    // An empty path is the game folder itself.
    if (path.empty() || IsFolder(path)) {
        EnterFolder(dialog, c, name);
        return;
    }
    if (!c.request->save) {
        if (!PathExists(path)) {
            Refuse(dialog, Words(en, "ファイルが見つかりません。", "The file was not found."));
            return;
        }
    } else {
        // The default extension is added only when saving; with defaultExt "sav", the name "data"
        // becomes "data.sav". If that turns out to be a folder, it is entered rather than chosen.
        if (!HasExtension(path) && !c.request->defaultExt.empty()) path += "." + c.request->defaultExt;
        if (IsFolder(path)) {
            c.folder = path;
            ShowFolder(dialog, c);
            SetDialogItemText(dialog, kIdName, "");
            return;
        }
        // Declining leaves the dialog open with the name selected for retyping.
        if (PathExists(path) && !AskOverwrite(c, path)) {
            SetEditSelection(dialog, kIdName, 0, -1);
            return;
        }
    }
    c.chosen = path;
    // The chosen path is handed to SetDialogTranscriptText before the dialog ends with 1, the only
    // result RunFileDialog counts as chosen.
    SetDialogTranscriptText(dialog, path);
    EndDialog(dialog, 1);
}

intptr_t ChooserProc(DialogHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    Chooser& c = *g_chooser;
    switch (message) {
    case kWmInitDialog:
        c.dialog = dialog;
        ShowFolder(dialog, c);
        // The name offered is chosen whole, so what is typed replaces it.
        SetDialogItemText(dialog, kIdName, c.request->save ? c.request->fileName : "");
        SetEditSelection(dialog, kIdName, 0, -1);
        SetDialogFocus(dialog, kIdName);
        return 1;
    case kWmClose: EndDialog(dialog, 0); return 1;
    case kWmCommand: {
        const int id = static_cast<int>(wParam & 0xFFFF);
        // The high 16 bits carry the notification code.
        const int note = static_cast<int>(wParam >> 16);
        if (id == kIdList) {
            const int row = ListSelection(dialog, kIdList);
            if (row < 0) return 1;
            const std::string& entry = c.entries[static_cast<size_t>(row)];
            const bool isFolder = entry.back() == '\\';
            if (note == kLbnDblClk) {
                if (isFolder)
                    EnterFolder(dialog, c, entry);
                else
                    Accept(dialog, c);
            } else if (note == kLbnSelChange && !isFolder) {
                SetDialogItemText(dialog, kIdName, entry);
                SetEditSelection(dialog, kIdName, -1, -1);
            }
            return 1;
        }
        if (id == kIdName && note == kEnUpdate) {
            // Typing clears any refusal message.
            SetDialogItemText(dialog, kIdMessage, "");
            return 1;
        }
        if (id == kIdOk && note == kBnClicked) Accept(dialog, c);
        if (id == kIdCancel && note == kBnClicked) EndDialog(dialog, 0);
        return 1;
    }
    default: return 0;
    }
}

// Where the dialog starts: the folder the offered name leads with, when it
// lies inside the game folder, else the one asked for.
void StartingPlace(const FileDialogRequest& r, std::string* folder, std::string* name) {
    *name = r.fileName;
    // The asked folder is resolved from the game folder. If it leads out or is not a folder, the
    // dialog starts at the game folder; "." is tested in place of "", which stands for that
    // folder.
    if (!ResolveInGameFolder("", r.folder, folder) || !IsFolder(folder->empty() ? "." : *folder)) folder->clear();
    const size_t cut = r.fileName.find_last_of("\\/");
    if (cut == std::string::npos) return;
    std::string lead;
    const std::string dir = r.fileName.substr(0, cut);
    *name = r.fileName.substr(cut + 1);
    // For example, "save\\slot1.dat" starts in "save" and offers "slot1.dat". The name loses its
    // folder part even when that folder is refused.
    if (ResolveInGameFolder("", dir.empty() ? "\\" : dir, &lead) && IsFolder(lead.empty() ? "." : lead)) *folder = lead;
}

}  // namespace

// Patterns are separated by ';' with spaces trimmed, and any one matching is enough. A list with
// no pattern in it, such as "" or " ; ", matches every name.
bool MatchesFilePatterns(std::string_view name, std::string_view patterns) {
    bool any = false;
    size_t from = 0;
    // Using <= visits the piece after a trailing ';'. Then from becomes size + 1 and the loop
    // ends.
    while (from <= patterns.size()) {
        size_t to = patterns.find(';', from);
        if (to == std::string_view::npos) to = patterns.size();
        std::string_view p = patterns.substr(from, to - from);
        while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
        while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
        if (!p.empty()) {
            any = true;
            if (Glob(p, 0, name, 0)) return true;
        }
        from = to + 1;
    }
    return !any;
}

std::vector<std::string> ListForFileDialog(std::string_view folder, std::string_view patterns) {
    std::vector<std::string> folders, files;
    // An empty folder means the game folder and is opened as ".".
    const std::string host = ToHostPath(folder.empty() ? std::string_view(".") : folder);
    DIR* dir = host.empty() ? nullptr : opendir(host.c_str());
    if (!dir) return {};
    while (dirent* entry = readdir(dir)) {
        const std::string hostName = entry->d_name;
        // Names beginning with a dot are the system's hidden ones.
        if (hostName.empty() || hostName[0] == '.') continue;
        bool ok = true;
        const std::string name = Utf8ToSjis(hostName, &ok);
        // Names that do not convert to Shift-JIS, and entries stat cannot read, are left out.
        if (!ok) continue;
        struct stat st{};
        if (stat((host + "/" + hostName).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            folders.push_back(name + "\\");
        // The half-written file of a save that never ended is nothing to open.
        else if (S_ISREG(st.st_mode) && MatchesFilePatterns(name, patterns) && !IsReplaceTempOf(name, patterns))
            files.push_back(name);
    }
    closedir(dir);
    // Folders come first and then files, each sorted by LessIgnoringCase.
    std::sort(folders.begin(), folders.end(), LessIgnoringCase);
    std::sort(files.begin(), files.end(), LessIgnoringCase);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

bool ResolveInGameFolder(std::string_view folder, std::string_view name, std::string* path) {
    std::vector<std::string> parts;
    std::string_view rest = name;
    // An absolute name must lie in the game folder. With the game at "C:\\Game", "C:\\GameX\\a" is
    // refused, while "C:\\Game\\save\\..\\a" gives "a".
    if (IsAbsoluteProgramPath(name)) {
        // Only a path into the game folder itself is taken.
        const std::string game = CurrentFolder();
        if (game.empty() || !StartsIgnoringCase(name, game)) return false;
        rest = name.substr(game.size());
        if (!rest.empty() && rest.front() != '\\' && rest.front() != '/') return false;
    } else {
        parts = SplitProgramPath(folder);
    }
    for (const std::string& part : SplitProgramPath(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // Going above the game folder fails the whole name.
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    *path = Join(parts);
    return true;
}

// Walks the whole stack of running file dialogs. kNoWindow never matches, so a chooser before its
// first message does not count.
bool IsFileDialog(DialogHandle dialog) {
    for (const Chooser* c = g_chooser; c; c = c->outer)
        if (c->dialog == dialog && dialog != kNoWindow) return true;
    return false;
}

bool RunFileDialog(const FileDialogRequest& request, std::string* chosen) {
    Chooser c;
    c.request = &request;
    // The procs see this copy, whose fileName has lost its folder part to StartingPlace.
    FileDialogRequest started = request;
    StartingPlace(request, &c.folder, &started.fileName);
    c.request = &started;
    const bool en = request.english;
    DialogTemplate tpl;
    tpl.kind = request.kind;
    tpl.title = request.title;
    tpl.width = 260;
    tpl.height = 172;
    // A scripted run cancels unless told otherwise.
    tpl.scriptDefault = "cancel";
    tpl.items = {
        {kIdFolder, ItemKind::Label, 6, 6, 248, 10, "", false, ""},
        {kIdNameLabel, ItemKind::Label, 6, 118, 50, 10, Words(en, "ファイル名:", "File name:"), false, ""},
        {kIdName, ItemKind::Edit, 58, 115, 196, 14, "", false, ""},
        {kIdList, ItemKind::List, 6, 18, 248, 92, "", false, ""},
        {kIdFilter, ItemKind::Label, 6, 134, 248, 10,
         std::string(Words(en, "ファイルの種類: ", "Files of type: ")) + request.filterText, false, ""},
        {kIdMessage, ItemKind::Label, 6, 150, 136, 20, "", false, ""},
        {kIdOk, ItemKind::DefaultButton, 146, 152, 52, 15, request.save ? Words(en, "保存", "Save") : Words(en, "開く", "Open"),
         false, ""},
        {kIdCancel, ItemKind::Button, 202, 152, 52, 15, Words(en, "キャンセル", "Cancel"), false, "cancel"},
    };
    // g_chooser is pushed before the modal run and popped after it, so nested file dialogs unwind
    // in order.
    c.outer = g_chooser;
    g_chooser = &c;
    const int result = RunModalDialog(tpl, ChooserProc);
    g_chooser = c.outer;
    if (result != 1) return false;
    *chosen = c.chosen;
    return true;
}

}  // namespace plat
