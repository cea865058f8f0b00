/*
 * Holds the fixed path, extension and folder tables, and the start-up steps that prepare the
 * working folder. SetupProgramFolders runs CreateDefaultData first, and when that fails nothing
 * else is made or removed. Otherwise CreateProgramFolders walks g_ProgramFolders up to its empty
 * end entry. RemoveStaleSaveTemps then clears leftover temporary files from each user folder and
 * reports each one it removes.
 */
#include "project/path_table.h"

#include <string>

#include "core/message_box.h"
#include "core/report_log.h"
#include "core/text.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

// Indexed by PathIndex, so inserting an entry shifts every index after it and the count must stay
// at kPathTableSize.
const char* const g_PathTable[kPathTableSize] = {
    "data\\",
    "default\\",
    "data\\stg4\\old_ver\\",
    "data\\work\\",
    "e_data\\SheetSize.dat",
    "e_data\\EditConfig.dat",
    "data\\PrjOption.dat",
    "default\\PrjOption.dat",
    "data\\CommonPalette.cplt4",
    "default\\CommonPalette.cplt4",
    "data\\GValInfo.dat",
    "default\\GValInfo.dat",
    "data\\stg4\\Default.stg4_***",
    "default\\stg4\\Default.stg4_***",
    "data\\WorldMap.dat",
    "default\\WorldMap.dat",
    "data\\database\\AnimeSet.dat",
    "default\\database\\AnimeSet.dat",
    "data\\database\\Anime.dat",
    "default\\database\\Anime.dat",
    "data\\database\\Bmp_CharaExc.dat",
    "default\\database\\Bmp_CharaExc.dat",
    "data\\database\\SwordType.dat",
    "default\\database\\SwordType.dat",
    "data\\database\\Effect.dat",
    "default\\database\\Effect.dat",
    "data\\database\\CharaEffect.dat",
    "default\\database\\CharaEffect.dat",
    "data\\database\\ScrEffect.dat",
    "default\\database\\ScrEffect.dat",
    "data\\database\\Picture.dat",
    "default\\database\\Picture.dat",
    "data\\database\\Sound.dat",
    "default\\database\\Sound.dat",
    "data\\database\\Bgm.dat",
    "default\\database\\Bgm.dat",
    "data\\System.dat",
    "default\\System.dat",
    "data\\stg4\\c",
    "user_data\\story\\",
    "user_data\\challenge\\",
    "user_data\\free\\",
    "user_data\\story\\Story",
    "user_data\\challenge\\Challenge.dat",
    "user_data\\Option.dat",
    "user_data\\",
    "user_data\\KeyConfig.dat",
    "user_data\\Boot.dat",
    "user_data\\Window.dat",
};

// Indexed by ExtIndex; the order must match that enum.
const char* const g_ExtTable[kExtTableSize] = {"cplt4", "stg4", "plt4", "rkg"};

const char* const g_ProgramFolders[kProgramFolderCount + 1] = {
    "user_data",
    "user_data\\story",
    "user_data\\challenge",
    "user_data\\free",
    "user_data\\rpl4",
    "data",
    "data\\database",
    "data\\stg4",
    "data\\stg4\\old_ver",
    "data\\work",
    "data\\plt4",
    "bmp",
    "bmp\\back",
    "bmp\\chara_sp",
    "bmp\\effect",
    "bmp\\picture",
    "bmp\\sword",
    "bmp\\convert",
    "bmp\\plt",
    "bmp\\hbt",
    "wave",
    "bgm",
    "",
};

const char* const kDefaultDataFailedText =
    "「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。";

void CreateProgramFolders() {
    // The walk stops at the entry whose first byte is NUL, so the empty last entry must stay.
    // Parents precede their children in the table, so "user_data" exists before "user_data\\story"
    // is made.
    for (const char* const* name = g_ProgramFolders; **name; ++name) {
        if (plat::IsFolder(*name)) continue;
        plat::MakeFolder(*name);
    }
}

int CreateDefaultData() {
    const std::string dataPath = g_PathTable[kPathData];
    const std::string defaultPath = g_PathTable[kPathDefault];
    // An existing project folder ends the step at once, without asking anything.
    if (plat::IsFolder(dataPath)) return 1;
    // A file of that name is the user's: never copy over it or remove it.
    if (plat::PathExists(dataPath)) return 0;
    // Without a shipped folder there is nothing to copy, so the user is not asked.
    if (!plat::IsFolder(defaultPath)) return 0;

    if (ShowMessageBox("データが存在しません！デフォルトデータを作成しますか？\n", "デフォルトデータ作成の確認",
                       plat::kMbYesNo) != plat::kIdYes)
        return 0;

    // Only a folder made here is removed again after a failed copy.
    if (!plat::MakeFolder(dataPath)) return 0;
    if (plat::CopyFolderContents(defaultPath, dataPath)) return 1;
    // A half-finished copy is removed whole; otherwise the next start would find the folder,
    // return 1 and play on partial data.
    plat::RemoveFolderTree(dataPath);
    return 0;
}

void RemoveStaleSaveTemps() {
    // What the player itself writes in each of its folders.
    struct Written {
        const char* folder;
        const char* patterns;
    };
    static const Written kWritten[] = {
        {"user_data", "Option.dat;KeyConfig.dat;Boot.dat;Window.dat"},
        {"user_data\\story", "Story??.dat;*.rkg"},
        {"user_data\\challenge", "Challenge.dat;*.rkg"},
        {"user_data\\free", "*.rkg"},
        {"user_data\\rpl4", "*.rpl4_*"},
    };
    for (const Written& w : kWritten)
        for (const std::string& path : plat::RemoveStaleReplaceTemps(w.folder, w.patterns))
            WriteReport("%s は保存の途中で残った一時ファイルなので削除しました", path.c_str());
}

int SetupProgramFolders() {
    // The error box shows the fixed text, and the folders and the temp cleanup are skipped.
    if (!CreateDefaultData()) {
        ReportError("%s", kDefaultDataFailedText);
        return 0;
    }
    CreateProgramFolders();
    RemoveStaleSaveTemps();
    return 1;
}
