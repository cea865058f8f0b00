// Arbitrary bytes as a stage's ranking file, loaded as a stage start loads
// it. Whatever the file holds, the rankings come back as five tables of
// twenty places (the file's, or empty ones when it cannot be used); values
// offered keep every table at twenty places, and what loaded saves, loads
// back and saves to the same bytes. No file ever asks the player to close.
#include <cstdint>
#include <string>

#include "frontend/ranking.h"
#include "frontend/scene_mgr.h"
#include "fuzz_support.h"
#include "project/system_data.h"

namespace {

using orvfuzz::Check;
using orvfuzz::FileBytes;

bool Prepare() {
    // A save that fails would show a box: answered from the script.
    orvfuzz::EnterScriptedScratch();
    return true;
}

void CheckShape(const cRankingDb& db) {
    Check(db.m_vTables.Size() == kRankTypes);
    for (const cRankTable& t : db.m_vTables) Check(t.m_vEntries.Size() == kRankPlaces);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    orvfuzz::ServeInput("user_data\\free\\s.rkg", data, size);
    cRankingDb& db = g_RankingDb;
    orvfuzz::ClosePosted();
    const int loaded = LoadRanking(db, kModeSingle, "data\\stg4\\s.", 0, 0, 0);
    Check(!orvfuzz::ClosePosted());
    CheckShape(db);
    if (!loaded)
        for (const cRankTable& t : db.m_vTables)
            for (const cRankEntry& e : t.m_vEntries) Check(!e.m_bUsed);

    if (loaded) {
        Check(SaveRanking(db, kModeSingle, "x.", 0, 0, 0) == 1);
        cRankingDb again;
        Check(LoadRanking(again, kModeSingle, "x.", 0, 0, 0) == 1);
        Check(SaveRanking(again, kModeSingle, "y.", 0, 0, 0) == 1);
        Check(FileBytes("user_data\\free\\x.rkg") == FileBytes("user_data\\free\\y.rkg"));
    }
    for (int t = 0; t < kRankTypes; ++t)
        for (int value : {INT32_MIN, -1, 0, 500, INT32_MAX}) {
            cRankTable& table = db.m_vTables[static_cast<size_t>(t)];
            const int place = table.FindInsertPos(value);
            Check(place >= -1 && place < kRankPlaces);
            table.Insert("abc", value);
        }
    CheckShape(db);
    return 0;
}
