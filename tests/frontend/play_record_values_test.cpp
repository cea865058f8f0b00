// Wild numbers in a play record that reads whole: every number a story
// slot and the challenge file store, set to -1, to just past its range and
// to the ends of its type, loaded as the player loads it and taken through
// every place that uses it; none may end, crash or hang the player. Then
// what a player gets of the values brought into range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "frontend/drive_fixture.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "support/file_bytes.h"
#include "support/headless_layer.h"
#include "support/logged_test.h"
#include "support/play_drive.h"

namespace {

using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

constexpr const char* kSlotHost = "user_data/story/Story01.dat";
// The maxima of the hero the record files carry.
constexpr int32_t kCarriedMaxHP = 40;
constexpr int32_t kCarriedMaxSP = 30;
constexpr const char* kChallengeHost = "user_data/challenge/Challenge.dat";

// One stored number: where the file holds it, its width in bytes, and the
// first value past its range.
struct Stored {
    std::string name;
    size_t at = 0;
    int width = 4;
    int64_t past = 0;
};

// One number of the carried hero's definition: where it is in the record
// file and within the definition, the values a game's own charas may
// hold, and whether 1 there leaves the hero unseen (its transparent flag).
struct DefNumber : Stored {
    size_t inDef = 0;
    int64_t low = 0, high = 0;
    bool hides = false;
};

// The value of `width` bytes at `at`, sign-extended.
int64_t ValueAt(const std::string& b, size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint64_t{static_cast<uint8_t>(b.at(at + static_cast<size_t>(i)))} << (8 * i);
    const int shift = 64 - 8 * width;
    return static_cast<int64_t>(v << shift) >> shift;
}

// Past a record's counted texts at `at`: each a length with its NUL, then
// the text and the NUL, the empty one its length alone.
size_t AfterTexts(const std::string& b, size_t at) {
    const int64_t texts = ValueAt(b, at, 4);
    at += 4;
    for (int64_t i = 0; i < texts; ++i) {
        const int64_t length = ValueAt(b, at, 4);
        at += 4 + (length > 1 ? static_cast<size_t>(length) : 0);
    }
    return at;
}

// Where the first carried definition of a slot file starts: after the
// version, the record's numbers and texts, the save time, the carry flags,
// the count of carried heroes and the first one's five numbers.
size_t CarriedDefStart(const std::string& b) {
    size_t at = 4;
    auto skipInts = [&] { at += 4 + 4 * static_cast<size_t>(ValueAt(b, at, 4)); };
    skipInts();
    at = AfterTexts(b, at) + 16;
    skipInts();
    at += 4;
    skipInts();
    return at + 4;  // the five numbers' text count
}

// A slot of version 901 that uses every part of the record: a stage under
// way with its link values, carried hero status, a cleared stage, challenge
// results, progress and variables; and where each of its numbers is.
class RecordFile {
public:
    explicit RecordFile(const std::string& stage = "data\\stg4\\first.",
                        const std::string& key = "data\\stg4\\first_c007_30.", const std::string& name = "abc") {
        Int(901);
        Int(35);
        // carry stored, map x, y, link, lap, link var flag, number, value
        Num("carry stored", 1, 2);
        Num("map x", 1, playdrive::kMapWidth);
        Num("map y", 1, playdrive::kMapHeight);
        Num("link", 0, 1);
        Num("lap", 0, -1);
        Num("link var flag", 1, 2);
        Num("link var number", 7, kCommonVars);
        Num("link var value", 30, 31);
        Num("stage number", 1, -1);
        Num("series number", 1, -1);
        Num("start lives", 3, kInfiniteLives + 1);
        Num("lives", 2, kInfiniteLives + 1);
        Num("score", 100, 1000000);
        Num("total score", 200, -1);
        Num("best total", 300, -1);
        Num("total time", 40, -1);
        Num("total play time", 500, -1);
        Num("total hp", 30, -1);
        Num("total sp", 5, -1);
        Num("series flag", 1, 2);
        Num("stage music", 2, playdrive::kBgmRecords);
        Num("music loop", 1, 2);
        Num("map direction", 3, 4);
        Num("retreat flag", 1, 2);
        Num("retreat x", 1, playdrive::kMapWidth);
        Num("retreat y", 1, playdrive::kMapHeight);
        Num("open stages", 2, playdrive::kChallengeStages + 1);
        Num("slot", 0, kSaveSlots);
        Num("auto-save", 1, 2);
        Num("ranking shown", 1, 2);
        Num("ranking type", 2, 5);
        Num("start place flag", 1, 2);
        Num("start x", 4, 32768);
        Num("start y", 10, 32768);
        Num("start direction", 1, 3);
        Int(3);
        Str(stage);
        Str(key);
        Str(name);
        const struct {
            const char* name;
            uint16_t value, past;
        } time[] = {{"year", 2026, 10000}, {"month", 5, 13},  {"weekday", 3, 7},  {"day", 11, 32},
                    {"hour", 19, 24},      {"minute", 20, 60}, {"second", 31, 60}, {"millisecond", 7, 1000}};
        for (const auto& t : time) Num(std::string("save ") + t.name, t.value, t.past, 2);
        Count("carry flag count", kCarryPartCount);
        for (int k = 0; k < kCarryPartCount; ++k) {
            if (k == 0 || k == 21 || k == 24)
                Num("carry flag " + std::to_string(k), 1, 2);
            else
                Int(1);
        }
        Count("carried heroes", 1);
        Int(5);
        Num("carried hp", 20, -1);
        Num("carried sp", 4, -1);
        Num("carried time", 100, 1000);
        Num("carried lives", 2, kInfiniteLives + 1);
        Num("carried music", 2, playdrive::kBgmRecords);
        Int(0);
        CarriedDef();
        Count("cleared stages", 1);
        Int(4);
        Num("cleared keyed", 1, 2);
        Num("cleared key a", 7, kCommonVars);
        Num("cleared key b", 30, 31);
        Num("cleared best score", 300, -1);
        Int(2);
        Str(stage);
        Str(key);
        Count("challenge results", playdrive::kChallengeStages);
        Int(2);
        Num("result cleared", 1, 2);
        Num("result best score", 150, -1);
        Int(0);
        Int(2).Int(0).Int(0).Int(0);
        Count("progress flags", kProgressFlags);
        Num("progress flag 0", 1, 2);
        Num("progress flag 1", 1, 2);
        for (int i = 2; i < kProgressFlags; ++i) Int(0);
        Count("variables", kCommonVars);
        for (int i = 0; i < kCommonVars; ++i) {
            if (i == 7)
                Num("variable 7", 0, 1);
            else
                Int(0);
        }
    }

    const std::string& bytes() const { return m_bytes; }
    const std::vector<Stored>& numbers() const { return m_numbers; }
    // Every number of the carried definition, its tail included.
    const std::vector<DefNumber>& defNumbers() const { return m_def; }
    // The number of that name.
    Stored Number(const std::string& name) const {
        for (const Stored& n : m_numbers)
            if (n.name == name) return n;
        ADD_FAILURE() << name;
        return Stored();
    }

    // The file with one number changed, at the number's width.
    std::string With(const Stored& n, int64_t value) const { return Put(m_bytes, n, value); }
    static std::string Put(std::string b, const Stored& n, int64_t value) {
        for (int i = 0; i < n.width; ++i)
            b[n.at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
        return b;
    }

private:
    RecordFile& Int(int32_t v) {
        m_bytes += orvtest::Bytes().I(v).str();
        return *this;
    }
    void Str(const std::string& s) { m_bytes += orvtest::Bytes().S(s).str(); }
    void Num(const std::string& name, int64_t value, int64_t past, int width = 4) {
        m_numbers.push_back({name, m_bytes.size(), width, past});
        for (int i = 0; i < width; ++i) m_bytes += static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
    }
    void Count(const std::string& name, int32_t count) { Num(name, count, int64_t{count} + 1); }

    // The hero's definition as the stage end stores it, and the numbers of
    // the parts the stage set-up copies into the hero. Its two maxima
    // differ, so that a value kept below the other's shows.
    void CarriedDef() {
        cCharaDef def;
        def.m_cOperatedBy = 0;
        def.m_sChip = 1;
        def.m_nMaxHP = kCarriedMaxHP;
        def.m_nMaxSP = kCarriedMaxSP;
        def.m_nCarryItem = -1;
        EXPECT_EQ(def.SaveFile("def.dat"), 1);
        const std::string bytes = ReadHostFile("def.dat").substr(4);
        const size_t start = m_bytes.size();
        m_bytes += bytes;
        const struct {
            const void* member;
            const char* name;
            int64_t past;
        } carried[] = {
            {&def.m_sChip, "chip", 1000},           {&def.m_cSheetKind, "sheet kind", 5},
            {&def.m_sChipRow, "chip row", 1000},    {&def.m_sAnimeSet, "anime set", 1},
            {&def.m_cLayer, "layer", 8},            {&def.m_cTransparent, "transparent", 2},
            {&def.m_sStartEffect, "start effect", 2}, {&def.m_cStartEffectMode, "start effect mode", 3},
            {&def.m_cStartEffectLoop, "start effect loop", 2}, {&def.m_cFixedFacing, "fixed facing", 2},
            {&def.m_cFlight, "flight", 2},          {&def.m_cInvincible, "invincible", 2},
            {&def.m_cGiantScale, "giant scale", 0}, {&def.m_cScrollSync, "scroll sync", 2},
            {&def.m_cSightShape, "sight shape", 5}, {&def.m_cSightRange, "sight range", 100},
            {&def.m_nMaxHP, "max hp", 1000000},     {&def.m_nMaxSP, "max sp", 1000000},
            {&def.m_cMapBox, "map box", 4},         {&def.m_nBodyPower, "body power", 1000000},
            {&def.m_cBodyImpact, "body impact", 2}, {&def.m_nDefence, "defence", 1000000},
            {&def.m_cImpactResist, "impact resist", 2}, {&def.m_sStopEase, "stop ease", 101},
        };
        size_t at = start + 4;  // after the block count
        for (const RECORDFIELD& f : def.Fields()) {
            for (const auto& c : carried)
                if (c.member == f.data) m_numbers.push_back({std::string("carried ") + c.name, at, f.size, c.past});
            at += static_cast<size_t>(f.size) * static_cast<size_t>(f.count);
        }
        ListDefNumbers(def, start);
    }

    // The values the editor lets a game maker store in each number of the
    // definition (a carried one names no palette entry), and the first
    // value past them.
    void ListDefNumbers(const cCharaDef& def, size_t start) {
        const int64_t animeSets = g_Database.m_vAnimeSet.Size();
        const int64_t charaEffects = g_Database.m_vCharaEffect.Size();
        const int64_t effects = g_Database.m_vEffect.Size();
        const struct {
            const void* member;
            const char* name;
            int64_t low, high, past;
        } ranges[] = {
            {&def.m_cInheritSrc, "inherit source", 0, 0, 1},
            {&def.m_sInheritIdx, "inherit index", 0, 0, 1},
            {&def.m_cCondMode, "condition mode", 0, 1, 2},
            {&def.m_cKeepMet, "keep once met", 0, 1, 2},
            {&def.m_cFacing, "facing", 0, 1, 2},
            {&def.m_cExtraCopies, "extra copies", 0, 0, 1},  // none for the hero
            {&def.m_sCopyOffsetX, "copy offset x", INT16_MIN, INT16_MAX, 0},
            {&def.m_sCopyStepX, "copy step x", INT16_MIN, INT16_MAX, 0},
            {&def.m_sCopyOffsetY, "copy offset y", INT16_MIN, INT16_MAX, 0},
            {&def.m_sCopyStepY, "copy step y", INT16_MIN, INT16_MAX, 0},
            {&def.m_cMirrorX, "mirror x", 0, 1, 2},
            {&def.m_cMirrorY, "mirror y", 0, 1, 2},
            {&def.m_sChip, "chip", 0, 119, 120},
            {&def.m_cSheetKind, "sheet kind", 0, 4, 5},
            {&def.m_sChipRow, "chip row", 0, INT16_MAX, -1},
            {&def.m_sAnimeSet, "anime set", 0, animeSets - 1, animeSets},
            {&def.m_cLayer, "layer", 0, 7, 8},
            {&def.m_cTransparent, "transparent", 0, 1, 2},
            {&def.m_sStartEffect, "start effect", 0, charaEffects - 1, charaEffects},
            {&def.m_cStartEffectMode, "start effect mode", 0, 2, 3},
            {&def.m_cStartEffectLoop, "start effect loop", 0, 1, 2},
            {&def.m_sDeathEffect, "death effect", 0, charaEffects - 1, charaEffects},
            {&def.m_cDeathEffectMode, "death effect mode", 0, 2, 3},
            {&def.m_cEmblemShown, "emblem shown", 0, 1, 2},
            {&def.m_sEmblem, "emblem", 0, 119, 120},
            {&def.m_cOperatedBy, "operated by", 0, 1, 2},
            {&def.m_cPlayerNo, "player number", 0, 0, 1},
            {&def.m_cBlockClass, "block class", 0, 7, 8},
            {&def.m_cSide, "chara id", 0, 99, 100},
            {&def.m_cFlight, "flight", 0, 3, 4},
            {&def.m_cFixedFacing, "fixed facing", 0, 1, 2},
            {&def.m_cInvincible, "invincible", 0, 2, 3},
            {&def.m_cInvincibleColor, "invincibility colour", 0, 9, 10},
            {&def.m_cBlockChara, "block chara", 0, 0, 1},  // none for the hero
            {&def.m_cGiantScale, "giant scale", 1, 10, 11},
            {&def.m_cScrollSync, "scroll sync", 0, 1, 2},
            {&def.m_cSightShape, "sight shape", 0, 4, 5},
            {&def.m_cSightRange, "sight range", 0, 40, 41},
            {&def.m_nMaxHP, "max hp", 1, 999999, 1000000},
            {&def.m_nMaxSP, "max sp", 0, 999999, 1000000},
            {&def.m_sStopEase, "stop ease", 0, 200, 201},
            {&def.m_cMapBox, "map box", 0, 3, 4},
            {&def.m_nBodyPower, "body power", -999999, 999999, 1000000},
            {&def.m_cBodyImpact, "body impact", -20, 20, 21},
            {&def.m_sDamageEffect, "damage effect", 0, effects - 1, effects},
            {&def.m_nDefence, "defence", 0, 999999, 1000000},
            {&def.m_cImpactResist, "impact resistance", 0, 20, 21},
            {&def.m_nScore, "score", -999999, 999999, 1000000},
            {&def.m_cReserved, "reserved", 0, 1, 2},
            {&def.m_cFlagAppear, "appears by flag", 0, 1, 2},
            {&def.m_sFlagNo, "flag number", 0, 59, 60},
            {&def.m_cActivityRange, "activity range", 0, 3, 4},
            {&def.m_cActivationMode, "activation mode", 0, 1, 2},
        };
        auto add = [&](const char* name, size_t inDef, int width, int64_t low, int64_t high, int64_t past) {
            DefNumber n;
            n.name = std::string("carried ") + name;
            n.at = start + inDef;
            n.inDef = inDef;
            n.width = width;
            n.past = past;
            n.low = low;
            n.high = high;
            n.hides = n.name == "carried transparent";
            m_def.push_back(n);
        };
        size_t inDef = 4;  // after the block count
        for (const RECORDFIELD& f : def.Fields()) {
            bool listed = false;
            for (const auto& r : ranges) {
                if (r.member != f.data) continue;
                add(r.name, inDef, f.size, r.low, r.high, r.past);
                listed = true;
            }
            EXPECT_TRUE(listed) << "a number of the definition at " << inDef << " has no range";
            inDef += static_cast<size_t>(f.size) * static_cast<size_t>(f.count);
        }
        // The texts, then the tile place and the carried item.
        inDef = AfterTexts(m_bytes, start + inDef) - start;
        add("column", inDef, 2, 0, INT16_MAX, -1);
        add("row", inDef + 2, 2, 0, INT16_MAX, -1);
        add("item", inDef + 4, 4, -1, INT32_MAX, -2);
    }

    std::string m_bytes;
    std::vector<Stored> m_numbers;
    std::vector<DefNumber> m_def;
};

class PlayRecordValuesTest : public drivetest::DriveTest {
protected:
    bool ClosePosted() {
        plat::Message m;
        bool closed = false;
        while (plat::PeekWindowMessage(window, m)) closed = closed || m.id == plat::kWmClose;
        return closed;
    }

    // The file as the slot or the challenge file, driven through the
    // places that use it: none ends the player or reports a bad index. A
    // file taken for damaged is named once and left as it is, and the play
    // goes on as without it; a file taken whole reaches every place.
    // True when the file was taken for damaged. `then` sees what the drive
    // reached, with the program where the drive left it.
    bool Drive(const std::string& bytes, bool challenge,
               const std::function<void(const playdrive::Reached&)>& then = nullptr) {
        const char* host = challenge ? kChallengeHost : kSlotHost;
        // The rankings and slots of the drives before go.
        std::filesystem::remove_all("user_data");
        std::filesystem::create_directories("user_data/story");
        std::filesystem::create_directories("user_data/challenge");
        WriteHostFile(host, bytes);
        ForgetNamedUserFiles();  // a file of its own, as in a run of its own
        const size_t reportBefore = ReadHostFile("Report_Game.txt").size();
        plat::testing::ClearDialogTranscript();
        const playdrive::Reached r = challenge ? playdrive::DriveChallenge() : playdrive::DriveStory();
        EXPECT_FALSE(ClosePosted());
        const std::string report = ReadHostFile("Report_Game.txt").substr(reportBefore);
        EXPECT_EQ(report.find("err V"), std::string::npos) << report;
        const std::vector<plat::testing::DialogRecord> boxes = plat::testing::DialogTranscript();
        EXPECT_LE(boxes.size(), 1u);
        const bool damaged = !boxes.empty();
        if (damaged) {
            EXPECT_NE(boxes[0].text.find(challenge ? "Challenge.dat" : "Story01.dat"), std::string::npos)
                << boxes[0].text;
            // A slot is left as it is; the challenge file stays until the
            // next challenge record is saved.
            if (!challenge) {
                EXPECT_TRUE(ReadHostFile(host) == bytes);
            }
        }
        if (challenge) {
            EXPECT_TRUE(r.stageSelect && r.stage && r.resultPanel && r.rankingWindow && r.backFromStage);
        } else if (!damaged) {
            EXPECT_TRUE(r.worldMap && r.mapMenu && r.stage && r.resultPanel && r.rankingWindow && r.backFromStage);
        }
        if (then) then(r);
        // The program as start-up left it, for the next drive.
        playdrive::ReleaseDrive();
        playdrive::SetUpProgram();
        return damaged;
    }
};

// The table: one row a stored number, each with four values, as a slot
// and as the challenge file; six rows to a test.
constexpr size_t kNumbers = 90;
constexpr size_t kRowsPerTest = 6;

class EveryStoredNumberTest : public PlayRecordValuesTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryStoredNumberTest, TakesAWildValueThroughEveryPlaceThatUsesIt) {
    const RecordFile record;
    ASSERT_EQ(record.numbers().size(), kNumbers);
    // Every number in range, the file reads whole: a row taken for damaged
    // is the number's own doing.
    WriteHostFile("whole.dat", record.bytes());
    ASSERT_EQ(cPlayData().LoadFile("whole.dat"), 1);
    for (size_t row = GetParam() * kRowsPerTest; row < (GetParam() + 1) * kRowsPerTest; ++row) {
        const Stored& n = record.numbers()[row];
        // The ends of the number's own width.
        const int64_t max = (int64_t{1} << (8 * n.width - 1)) - 1;
        for (int64_t value : {int64_t{-1}, n.past, max, -max - 1}) {
            for (bool challenge : {false, true}) {
                SCOPED_TRACE(testing::Message() << n.name << " = " << value
                                                << (challenge ? " in Challenge.dat" : " in a slot"));
                Drive(record.With(n, value), challenge);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlayRecord, EveryStoredNumberTest, ::testing::Range<size_t>(0, kNumbers / kRowsPerTest),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return "Rows" + std::to_string(p.param * kRowsPerTest) + "To" +
                                    std::to_string(p.param * kRowsPerTest + kRowsPerTest - 1);
                         });

// The hero a story slot carries, every number of its definition set to
// -1, to just past the values a game's own charas may hold and to the ends
// of its type: the slot continued, the stage entered from the world map
// starts the hero alive and shown (unless the value brought into range
// makes it transparent), and the slot saved from the map menu into the
// next slot holds every number of the definition in range.
constexpr size_t kDefNumbers = 56;
constexpr size_t kDefRowsPerTest = 6;

class CarriedHeroTest : public PlayRecordValuesTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CarriedHeroTest, PlaysAliveAndShownAndIsSavedInRange) {
    const RecordFile record;
    const std::vector<DefNumber>& numbers = record.defNumbers();
    ASSERT_EQ(numbers.size(), kDefNumbers);
    // HP is not carried, as the kit's own carry settings leave it: the hero
    // starts each stage with its maximum.
    Stored hpFlag = record.Number("carry flag 0");
    hpFlag.at += 4 * 11;
    const std::string base = record.With(hpFlag, 0);
    const size_t end = std::min(numbers.size(), (GetParam() + 1) * kDefRowsPerTest);
    for (size_t row = GetParam() * kDefRowsPerTest; row < end; ++row) {
        const DefNumber& n = numbers[row];
        const int64_t max = (int64_t{1} << (8 * n.width - 1)) - 1;
        for (int64_t value : {int64_t{-1}, n.past, max, -max - 1}) {
            SCOPED_TRACE(testing::Message() << n.name << " = " << value);
            const bool hidden = n.hides && std::clamp(value, n.low, n.high) != 0;
            EXPECT_FALSE(Drive(RecordFile::Put(base, n, value), false, [&](const playdrive::Reached& r) {
                EXPECT_TRUE(r.heroAlive);
                EXPECT_EQ(r.heroShown, !hidden);
                if (!r.backFromStage) return;
                // The map menu's save, the slot below, yes.
                playdrive::Tap(playdrive::kKeyCancel);
                ASSERT_TRUE(playdrive::RunUntil(kSceneMapMenu, cMapMenuScene::kStateMain));
                for (int vk : {playdrive::kKeyDecide, plat::kVkDown, playdrive::kKeyDecide, plat::kVkUp,
                               playdrive::kKeyDecide})
                    playdrive::Tap(vk);
                const std::string saved = ReadHostFile("user_data/story/Story02.dat");
                ASSERT_FALSE(saved.empty());
                const size_t def = CarriedDefStart(saved);
                for (const DefNumber& m : numbers) {
                    const int64_t kept = ValueAt(saved, def + m.inDef, m.width);
                    EXPECT_TRUE(kept >= m.low && kept <= m.high) << m.name << " saved as " << kept;
                }
            }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlayRecord, CarriedHeroTest,
                         ::testing::Range<size_t>(0, (kDefNumbers + kDefRowsPerTest - 1) / kDefRowsPerTest),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return "Rows" + std::to_string(p.param * kDefRowsPerTest) + "To" +
                                    std::to_string(std::min(kDefNumbers, (p.param + 1) * kDefRowsPerTest) - 1);
                         });

// Texts no play leaves: far too long, ending in half a double-byte
// character, naming folders above the game's own.
TEST_F(PlayRecordValuesTest, TakesWildTextsThroughEveryPlaceThatUsesThem) {
    const std::string longText(5000, 'x');
    const std::string halfCharacter = "data\\stg4\\\x83";
    const std::string upward = "..\\..\\..\\outside.";
    const std::string texts[] = {longText, halfCharacter, upward};
    for (const std::string& text : texts) {
        for (int field = 0; field < 3; ++field) {
            const RecordFile record(field == 0 ? text : "data\\stg4\\first.",
                                    field == 1 ? text : "data\\stg4\\first_c007_30.", field == 2 ? text : "abc");
            for (bool challenge : {false, true}) {
                SCOPED_TRACE(testing::Message() << "text " << field << " of " << text.size() << " bytes"
                                                << (challenge ? " in Challenge.dat" : " in a slot"));
                EXPECT_FALSE(Drive(record.bytes(), challenge));
            }
        }
    }
    // The name a ranking is entered under is no longer than the name dialog
    // takes: three characters, a double-byte one counting once.
    const RecordFile named("data\\stg4\\first.", "data\\stg4\\first_c007_30.", "\x83\x41\x83\x43xyz");
    WriteHostFile(kSlotHost, named.bytes());
    ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
    EXPECT_EQ(g_PlayData.m_strName, "\x83\x41\x83\x43x");
    WriteHostFile(kSlotHost, RecordFile("a.", "a.", longText).bytes());
    ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
    EXPECT_EQ(g_PlayData.m_strName, "xxx");
}

// Every number of the record a replay holds, with the same four values,
// played back from the replay's start: the record is read by the same
// reader as a slot's.
TEST_F(PlayRecordValuesTest, EveryStoredNumberOfAReplaysRecordPlaysBack) {
    const RecordFile record;
    // A replay of the first stage, the hero walking right, its play record
    // the record file's.
    ASSERT_EQ(g_Stage.LoadFile("data\\stg4\\first.stg4_000"), 1);
    g_StageSettings.MakeSettingsCopyOf(g_Stage);
    g_ReplayInput.Reset();
    g_ReplayInput.m_nSeed = 7;
    constexpr int16_t kJump = 2;
    for (int i = 0; i < 40; ++i) g_ReplayInput.Record(kDirRight, i % 8 == 0 ? kJump : 0);
    WriteHostFile("record.dat", record.bytes());
    ASSERT_EQ(g_PlayDataStart.LoadFile("record.dat"), 1);
    std::filesystem::create_directories("user_data/rpl4");
    ASSERT_EQ(SaveChosenReplay(0, "user_data\\rpl4\\base.rpl4_901"), 1);
    const std::string whole = ReadHostFile("user_data/rpl4/base.rpl4_901");
    const std::string stored = record.bytes().substr(4);
    ASSERT_GT(whole.size(), stored.size());
    const std::string before = whole.substr(0, whole.size() - stored.size());
    ASSERT_TRUE(before + stored == whole);

    for (const Stored& n : record.numbers()) {
        const int64_t max = (int64_t{1} << (8 * n.width - 1)) - 1;
        for (int64_t value : {int64_t{-1}, n.past, max, -max - 1}) {
            SCOPED_TRACE(testing::Message() << n.name << " = " << value);
            WriteHostFile("user_data/rpl4/wild.rpl4_901", before + record.With(n, value).substr(4));
            ForgetNamedUserFiles();  // a file of its own, as in a run of its own
            const size_t reportBefore = ReadHostFile("Report_Game.txt").size();
            plat::testing::ClearDialogTranscript();
            if (LoadChosenReplay("user_data\\rpl4\\wild.rpl4_901")) {
                // As the stage scene starts a replay chosen on the title.
                g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
                g_SceneMgr.SetPlayMode(kModeReplay);
                cGameScene scene;
                g_pGameScene = &scene;
                scene.m_vRankPos.resize(kRankTypes);
                scene.m_vRankValue.resize(kRankTypes);
                scene.ResetStageCounters();
                scene.UseLife(g_PlayData);
                scene.SetStage(0, 1);
                EXPECT_EQ(scene.m_bStageReady, 1);
                for (int frame = 0; frame < 60 && scene.m_bStageReady; ++frame) {
                    scene.m_nState = cGameScene::kStatePlay;
                    scene.StatePlay();
                }
                g_pGameScene = nullptr;
            } else {
                EXPECT_EQ(plat::testing::DialogTranscript().size(), 1u);
            }
            EXPECT_FALSE(ClosePosted());
            const std::string report = ReadHostFile("Report_Game.txt").substr(reportBefore);
            EXPECT_EQ(report.find("err V"), std::string::npos) << report;
        }
    }
}

// What a player gets of a number out of its range: the value play would
// have left nearest to it, or none where none was kept.
TEST_F(PlayRecordValuesTest, AWildNumberIsPlayedAsTheNearestValueAPlayLeaves) {
    const RecordFile record;
    const cPlayData& p = g_PlayData;
    struct Case {
        const char* name;
        int64_t value;
        std::function<int64_t()> seen;
        int64_t want;
    } cases[] = {
        // Lives past the infinite count are infinite, which a story without
        // them starts again from the project's lives.
        {"lives", INT32_MAX, [&] { return int64_t{p.m_nLives}; }, 3},
        {"lives", -1, [&] { return int64_t{p.m_nLives}; }, 0},
        {"ranking type", 5, [&] { return int64_t{p.m_nRankType}; }, 0},
        // A slot continued is its own, whatever slot its file names.
        {"slot", kSaveSlots, [&] { return int64_t{p.m_nSlot}; }, 0},
        {"open stages", -1, [&] { return int64_t{p.m_nOpenStages}; }, 1},
        {"map direction", 4, [&] { return int64_t{p.m_nMapDir}; }, 0},
        {"stage music", playdrive::kBgmRecords, [&] { return int64_t{p.m_nStageBgm}; }, 0},
        {"retreat x", -1, [&] { return int64_t{p.m_nRetreatX}; }, 1},
        // A start tile no stage has: the hero's own place.
        {"start x", 32768, [&] { return int64_t{p.m_bStartPos}; }, 0},
        {"total score", INT32_MIN, [&] { return int64_t{p.m_nTotalScore}; }, 0},
        {"save month", 13, [&] { return int64_t{p.m_SaveTime.wMonth}; }, 12},
        {"carried time", 1000, [&] { return int64_t{p.m_vCarry.At(0).m_nTime}; }, kMaxTimeLimit},
        {"carried music", -1, [&] { return int64_t{p.m_vCarry.At(0).m_nBgm}; }, 0},
        {"carried giant scale", 127, [&] { return int64_t{p.m_vCarry.At(0).m_Def.m_cGiantScale}; }, 10},
        // A best score below 0 would keep the stage's link closed.
        {"cleared best score", -1, [&] { return int64_t{p.GetStageScore("data\\stg4\\first_c007_30.")}; }, 0},
        {"result best score", INT32_MIN, [&] { return int64_t{p.m_vResult.At(0).m_nSecond}; }, 0},
        {"progress flag 1", 2, [&] { return int64_t{p.m_vProgress.At(1)}; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.value);
        WriteHostFile(kSlotHost, record.With(record.Number(c.name), c.value));
        g_PlayData.Reset(playdrive::kChallengeStages);
        ASSERT_EQ(g_PlayData.LoadFromSlot(0), 1);
        EXPECT_EQ(c.seen(), c.want);
    }
}

// The hero at stage set-up takes no HP below 1 from the stage before (it
// would die at once, every attempt), and carried flows name only entries
// this stage's palettes have.
TEST_F(PlayRecordValuesTest, ACarriedHeroStartsWithHPAndFlowsThisStageHas) {
    cPlayData play;
    play.Reset(playdrive::kChallengeStages);
    play.m_bCarryStored = 1;
    play.m_vCarryFlag.assign(kCarryPartCount, 1);
    cFlowCmd getItem;
    getItem.m_cKind = 25;
    getItem.m_vParam = {1, 99};  // item 99 of the stage's palette
    cFlow flow;
    flow.m_vCmd.push_back(getItem);
    play.m_vCarry.At(0).m_Def.m_vFlow.push_back(flow);
    play.m_vCarry.At(0).m_nSP = 4;
    g_Stage.SetDefault();
    g_Stage.Validate();
    for (int32_t hp : {0, -5, 12}) {
        SCOPED_TRACE(hp);
        play.m_vCarry.At(0).m_nHP = hp;
        int32_t heroHp = 50, heroSp = 0;
        play.RestoreHeroValues(0, heroHp, heroSp);
        EXPECT_EQ(heroHp, hp > 0 ? hp : 50);
        EXPECT_EQ(heroSp, 4);
    }
    cCharaDef hero;
    play.RestoreHeroStatus(0, hero, g_Stage);
    ASSERT_EQ(hero.m_vFlow.Size(), 1);
    ASSERT_EQ(hero.m_vFlow[0].m_vCmd.Size(), 1);
    EXPECT_LT(hero.m_vFlow[0].m_vCmd[0].m_vParam.At(1), g_Stage.m_vPltItem.Size());
}

// The story slot files as they are now, by name (the stages' rankings
// share their folder).
std::map<std::string, std::string> StoryFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("user_data/story")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Story", 0) == 0) files[name] = ReadHostFile(entry.path().string());
    }
    return files;
}

// The lines of the report log after its first `before` bytes that name `file`.
std::vector<std::string> ReportLinesNaming(size_t before, const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream log(ReadHostFile("Report_Game.txt").substr(before));
    for (std::string line; std::getline(log, line);)
        if (line.find(file) != std::string::npos) lines.push_back(line);
    return lines;
}

// CONTINUE on the title and the list's row `row`: the world map.
bool ContinueRow(int row) {
    g_SceneMgr.m_nTitleCmd = kTitleContinue;
    g_SceneMgr.m_nScene = kSceneTitle;
    if (!playdrive::RunUntil(kSceneTitle, cTitleScene::kStateMain)) return false;
    playdrive::Tap(playdrive::kKeyDecide);
    playdrive::Frames(1);
    for (int i = 0; i < row; ++i) playdrive::Tap(plat::kVkDown);
    playdrive::Tap(playdrive::kKeyDecide);
    return playdrive::RunUntil(kSceneWorldMap, cWorldMapScene::kStateMove);
}

// From the world map: the stage entered, `inPlay` at its first frame of
// play, the stage cleared, and the map again, which saves the slot.
bool EnterAndClearStage(const std::function<void()>& inPlay = nullptr) {
    playdrive::WalkToStage();
    playdrive::Tap(playdrive::kKeyDecide);
    playdrive::Tap(plat::kVkUp);
    playdrive::Tap(playdrive::kKeyDecide);
    if (!playdrive::RunUntil(kSceneStage, cGameScene::kStatePlay)) return false;
    if (inPlay) inPlay();
    playdrive::Reached reached;
    playdrive::PlayAndClearStage(reached);
    return playdrive::RunUntil(kSceneWorldMap, cWorldMapScene::kStateMove);
}

// A slot file names the slot it was saved from. Slot 2 continued is slot 2
// whatever its file names: a copy of slot 1's file kept as a second story,
// a file that names no slot, one of slot 5 and one of slot 99. Back from a
// stage (auto-save) and from the map menu's save on its first row, only
// Story02.dat is written; the report log says once what the file named.
TEST_F(PlayRecordValuesTest, ASlotContinuedIsSavedToItsOwnFileWhateverSlotItsFileNames) {
    const RecordFile record;
    const Stored slotNumber = record.Number("slot");
    const struct {
        int32_t stored;
        const char* said;
    } cases[] = {
        {0, "Story02.dat: it was saved from slot 1: it is saved as slot 2, its own"},
        {-1, "Story02.dat: it names no save slot: it is saved as slot 2, its own"},
        {4, "Story02.dat: it was saved from slot 5: it is saved as slot 2, its own"},
        {98, "Story02.dat: it was saved from slot 99: it is saved as slot 2, its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot 2's file names " << c.stored);
        std::filesystem::remove_all("user_data");
        std::filesystem::create_directories("user_data/story");
        std::filesystem::create_directories("user_data/challenge");
        // Slot 1's story, and its copy as slot 2 with the stored number changed.
        WriteHostFile("user_data/story/Story01.dat", record.bytes());
        WriteHostFile("user_data/story/Story02.dat", record.With(slotNumber, c.stored));
        ForgetNamedUserFiles();
        const std::map<std::string, std::string> before = StoryFiles();
        const size_t reportBefore = ReadHostFile("Report_Game.txt").size();

        ASSERT_TRUE(ContinueRow(1));
        EXPECT_EQ(g_PlayData.m_nSlot, 1);
        EXPECT_TRUE(StoryFiles() == before);
        ASSERT_TRUE(EnterAndClearStage());
        std::map<std::string, std::string> after = StoryFiles();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(after["Story01.dat"] == before.at("Story01.dat"));
        EXPECT_FALSE(after["Story02.dat"] == before.at("Story02.dat"));
        EXPECT_EQ(ValueAt(after["Story02.dat"], slotNumber.at, 4), 1);

        // The map menu's save list starts on the slot continued.
        std::filesystem::remove("user_data/story/Story02.dat");
        playdrive::Tap(playdrive::kKeyCancel);
        ASSERT_TRUE(playdrive::RunUntil(kSceneMapMenu, cMapMenuScene::kStateMain));
        for (int vk : {playdrive::kKeyDecide, playdrive::kKeyDecide, plat::kVkUp, playdrive::kKeyDecide})
            playdrive::Tap(vk);
        after = StoryFiles();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after["Story01.dat"] == before.at("Story01.dat"));
        EXPECT_EQ(after.count("Story02.dat"), 1u);

        const std::vector<std::string> lines = ReportLinesNaming(reportBefore, "Story02.dat");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
        EXPECT_TRUE(ReportLinesNaming(reportBefore, "Story01.dat").empty());
        EXPECT_TRUE(plat::testing::DialogTranscript().empty());
        playdrive::ReleaseDrive();
        playdrive::SetUpProgram();
    }
}

// Values each in range that no play leaves together: a carried hero's HP or
// SP above his carried maximum (40 HP and 30 SP here), lives one short of
// the infinite count, which would make the next stage's start infinite, and
// as many carried. The slot continued plays them as the nearest a play
// leaves (HP and SP at their own maximum, the most lives a play leaves: 99,
// or the story's start lives, but never so many that a stage starts with
// the infinite count), says so in one report line each, keeps its file
// until the stage's return saves it, and that save holds them in range. HP
// above the SP maximum and SP below the HP maximum, each within its own,
// are played as they are, with no line.
TEST_F(PlayRecordValuesTest, ASlotsValuesThatDisagreeArePlayedAndSavedAsAPlayLeavesThem) {
    const RecordFile record;
    Stored livesFlag = record.Number("carry flag 0");
    livesFlag.at += 4 * 23;
    // Lives not carried, so that the stage plays the record's own.
    const std::string livesNotCarried = record.With(livesFlag, 0);
    constexpr int32_t kLivesLeft = kInfiniteLives - 1;
    // A story that starts with that many lives: a play leaves two fewer
    // than the infinite count at most.
    constexpr int32_t kStoryLives = kInfiniteLives - 1;
    constexpr int32_t kMostLeft = kInfiniteLives - 2;
    const struct {
        const char* name;
        int64_t value;
        const std::string& base;
        int32_t storyLives;
        const char* said;  // none: the value is played as it is
    } cases[] = {
        {"carried hp", 41, record.bytes(), 3, "hero 1 carries 41 HP, more than his maximum, 40: he has 40"},
        {"carried hp", 999999, record.bytes(), 3, "hero 1 carries 999999 HP, more than his maximum, 40: he has 40"},
        {"carried hp", 35, record.bytes(), 3, nullptr},
        {"carried sp", 31, record.bytes(), 3, "hero 1 carries 31 SP, more than his maximum, 30: he has 30"},
        {"carried sp", 41, record.bytes(), 3, "hero 1 carries 41 SP, more than his maximum, 30: he has 30"},
        {"carried sp", 999999, record.bytes(), 3, "hero 1 carries 999999 SP, more than his maximum, 30: he has 30"},
        {"lives", kLivesLeft, livesNotCarried, 3,
         "its 999998 lives are more than a play leaves and not endless: the play has 99"},
        {"carried lives", kLivesLeft, record.bytes(), 3,
         "hero 1 carries 999998 lives, more than a play leaves and not endless: he carries 99"},
        {"lives", kLivesLeft, livesNotCarried, kStoryLives,
         "its 999998 lives are more than a play leaves and not endless: the play has 999997"},
        {"carried lives", kLivesLeft, record.bytes(), kStoryLives,
         "hero 1 carries 999998 lives, more than a play leaves and not endless: he carries 999997"},
        {"lives", kMostLeft, livesNotCarried, kStoryLives, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.value << ", a story of " << c.storyLives << " lives");
        std::filesystem::remove_all("user_data");
        std::filesystem::create_directories("user_data/story");
        std::filesystem::create_directories("user_data/challenge");
        const std::string bytes = RecordFile::Put(c.base, record.Number(c.name), c.value);
        WriteHostFile(kSlotHost, bytes);
        ForgetNamedUserFiles();
        // A story stage starts with one more life than are left.
        g_SystemData.Set(kSysStageLivesRule, 1);
        g_SystemData.m_vLives.At(kModeStory) = c.storyLives;
        const int32_t mostLives = std::max(kMaxLives, c.storyLives == kStoryLives ? kMostLeft : 0);
        // What the hero starts the stage with: the record's 20 HP and 4 SP,
        // or the value of the case as a play leaves it.
        auto played = [&](const char* name, int32_t most, int32_t stored) {
            return c.name == std::string(name) ? static_cast<int32_t>(std::min<int64_t>(c.value, most)) : stored;
        };
        const int32_t hp = played("carried hp", kCarriedMaxHP, 20);
        const int32_t sp = played("carried sp", kCarriedMaxSP, 4);
        const size_t reportBefore = ReadHostFile("Report_Game.txt").size();

        ASSERT_TRUE(ContinueRow(0));
        const std::vector<std::string> lines = ReportLinesNaming(reportBefore, "Story01.dat");
        EXPECT_EQ(lines.size(), c.said ? 1u : 0u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find(c.said ? c.said : "no line"), std::string::npos) << line;
        EXPECT_TRUE(ReadHostFile(kSlotHost) == bytes);
        ASSERT_TRUE(EnterAndClearStage([&] {
            ASSERT_FALSE(g_Heroes.empty());
            const cHero& hero = g_Heroes[0];
            EXPECT_EQ(hero.m_Def.m_nMaxHP, kCarriedMaxHP);
            EXPECT_EQ(hero.m_Def.m_nMaxSP, kCarriedMaxSP);
            EXPECT_EQ(hero.m_nHP, hp);
            EXPECT_EQ(hero.m_nSP, sp);
            EXPECT_NE(g_PlayData.m_nStartLives, kInfiniteLives);
            EXPECT_LE(g_PlayData.m_nLives, mostLives);
        }));

        const std::string saved = ReadHostFile(kSlotHost);
        ASSERT_FALSE(saved == bytes);
        // The carried status's five numbers come just before the definition.
        const size_t def = CarriedDefStart(saved);
        for (const DefNumber& n : record.defNumbers()) {
            if (n.name == "carried max hp") {
                EXPECT_EQ(ValueAt(saved, def + n.inDef, n.width), kCarriedMaxHP);
            }
            if (n.name == "carried max sp") {
                EXPECT_EQ(ValueAt(saved, def + n.inDef, n.width), kCarriedMaxSP);
            }
        }
        EXPECT_LE(ValueAt(saved, def - 24, 4), kCarriedMaxHP) << "carried HP";
        EXPECT_LE(ValueAt(saved, def - 20, 4), kCarriedMaxSP) << "carried SP";
        EXPECT_LE(ValueAt(saved, def - 12, 4), mostLives) << "carried lives";
        EXPECT_LE(ValueAt(saved, record.Number("lives").at, 4), mostLives) << "lives";
        EXPECT_LT(ValueAt(saved, record.Number("start lives").at, 4), kInfiniteLives) << "start lives";
        playdrive::ReleaseDrive();
        playdrive::SetUpProgram();
    }
}

// The record file, and the numbers that once ended or locked the player,
// as the fuzz target's seeds, when asked.
TEST_F(PlayRecordValuesTest, FuzzSeedsWrittenWhenAsked) {
    const char* folder = std::getenv("ORV_WRITE_FUZZ_SEEDS");
    if (!folder) GTEST_SKIP() << "set ORV_WRITE_FUZZ_SEEDS to the seeds folder to write the seeds";
    const std::string seeds = std::string(folder) + "/fuzz_play_data/";
    std::filesystem::create_directories(seeds);
    const RecordFile record;
    WriteHostFile(seeds + "Story901_every_part", record.bytes());
    const struct {
        const char* name;
        int64_t value;
        const char* seed;
    } wild[] = {
        {"ranking type", 5, "ranking_type_past_the_list"},
        {"ranking type", INT32_MAX, "ranking_type_max"},
        {"open stages", -1, "open_stages_negative"},
        {"carried music", playdrive::kBgmRecords, "carried_music_past_the_list"},
        {"carried hp", -1, "carried_hp_negative"},
        {"cleared best score", -1, "cleared_best_score_negative"},
        {"lives", INT32_MAX, "lives_max"},
        {"slot", INT32_MAX, "slot_max"},
        {"carried max hp", -1, "carried_max_hp_negative"},
        {"carried sheet kind", 5, "carried_sheet_kind_past_the_list"},
        {"carried chip", -1, "carried_chip_negative"},
    };
    for (const auto& w : wild)
        for (const Stored& n : record.numbers())
            if (n.name == w.name) WriteHostFile(seeds + "Story901_" + w.seed, record.With(n, w.value));
    // Values each in range that disagree.
    const std::string past = RecordFile::Put(record.With(record.Number("carried hp"), kCarriedMaxHP + 1),
                                             record.Number("carried sp"), kCarriedMaxSP + 1);
    WriteHostFile(seeds + "Story901_carried_hp_and_sp_past_their_maxima", past);
    const std::string endless = RecordFile::Put(record.With(record.Number("lives"), kInfiniteLives - 1),
                                                record.Number("carried lives"), kInfiniteLives - 1);
    WriteHostFile(seeds + "Story901_lives_one_short_of_endless", endless);
}

}  // namespace
