// The sample game's stages and its world map. Each stage is drawn as rows of
// letters, one letter per 32-pixel tile; every block, chara and item placed
// is a copy of its common palette entry that inherits all of it, as the
// editor places them.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "project/common_palette.h"
#include "project/condition.h"
#include "project/database.h"
#include "project/path_table.h"
#include "project/stage_info.h"
#include "project/world_map.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace sample {

const char* const kStageFiles[kStages] = {
    "Grassland.stg4_000",
    "Cave.stg4_000",
    "Castle.stg4_000",
    "Swarm.stg4_000",
    "Gate.stg4_000",
    "Screen.stg4_000",
    "SwarmScreen.stg4_000",
    "Workshop.stg4_000",
};

namespace {
constexpr int kCaveStage = 1;
constexpr int kCastleStage = 2;
constexpr int kSwarmStage = 3;
constexpr int kScreenStage = 5;
constexpr int kSwarmScreenStage = 6;
}  // namespace

namespace {

enum class Kind { kNone, kBlock, kChara, kItem };
struct Legend {
    char letter;
    Kind kind;
    int index;
};
constexpr Legend kLegend[] = {
    {'#', Kind::kBlock, kBlockGround}, {'=', Kind::kBlock, kBlockEarth},  {'B', Kind::kBlock, kBlockBrick},
    {'?', Kind::kBlock, kBlockItemBlock}, {'S', Kind::kBlock, kBlockStone}, {'G', Kind::kBlock, kBlockGoal},
    {'^', Kind::kBlock, kBlockSpike},  {'c', Kind::kBlock, kBlockCloud},
    {'H', Kind::kChara, kCharaHero},   {'w', Kind::kChara, kCharaWalker}, {'j', Kind::kChara, kCharaJumper},
    {'s', Kind::kChara, kCharaShooter}, {'f', Kind::kChara, kCharaFlyer}, {'m', Kind::kChara, kCharaPlatform},
    {'K', Kind::kChara, kCharaBoss},   {'i', Kind::kChara, kCharaSign},   {'b', Kind::kChara, kCharaBat},
    {'C', Kind::kChara, kCharaCharger}, {'D', Kind::kChara, kCharaDoor},  {'E', Kind::kChara, kCharaSeeker},
    {'x', Kind::kChara, kCharaDummy},  {'P', Kind::kChara, kCharaProjector},
    {'r', Kind::kChara, kCharaSpreader}, {'a', Kind::kChara, kCharaSniper}, {'g', Kind::kChara, kCharaGunner},
    {'Y', Kind::kChara, kCharaGolem},  {'l', Kind::kChara, kCharaLever},
    {'e', Kind::kChara, kCharaHerald},
    {'M', Kind::kChara, kCharaMimic},  {'T', Kind::kChara, kCharaMerchant}, {'y', Kind::kChara, kCharaPainter},
    {'U', Kind::kChara, kCharaHanger}, {'Z', Kind::kChara, kCharaStormer}, {'R', Kind::kChara, kCharaRinger},
    {'V', Kind::kChara, kCharaWaver},  {'Q', Kind::kChara, kCharaMortar},  {'k', Kind::kChara, kCharaMarksman},
    {'N', Kind::kChara, kCharaCounter}, {'n', Kind::kChara, kCharaBell},   {'X', Kind::kChara, kCharaGhost},
    {'F', Kind::kChara, kCharaFairy},
    {'o', Kind::kItem, kItemCoin},     {'L', Kind::kItem, kItemLife},     {'p', Kind::kItem, kItemPower},
    {'h', Kind::kItem, kItemHeart},    {'O', Kind::kItem, kItemClearOrb}, {'W', Kind::kItem, kItemPortal},
};

// A letter listed twice would place two objects on one tile.
constexpr bool LegendLettersUnique() {
    for (const Legend& a : kLegend)
        for (const Legend& b : kLegend)
            if (&a != &b && a.letter == b.letter) return false;
    return true;
}
static_assert(LegendLettersUnique(), "a letter of the map legend is listed twice");

template <class T>
void InheritAll(T& entry, int index) {
    entry.m_cInheritSrc = 1;
    entry.m_sInheritIdx = static_cast<int16_t>(index);
    entry.m_vInheritFlag.assign(T::kInheritGroups, 1);
}

// The stage palette: entry 0 stands for nothing, then one entry per common
// entry, inheriting it.
template <class T>
void FillStagePalette(cVector<T>& stage, const cVector<T>& common) {
    stage.clear();
    stage.push_back(T());
    for (int i = 1; i < common.Size(); ++i) {
        T entry = common[static_cast<size_t>(i)];
        InheritAll(entry, i);
        stage.push_back(entry);
    }
}

template <class T>
void Place(cVector<T>& list, const cVector<T>& common, int index, int col, int row) {
    T entry = common[static_cast<size_t>(index)];
    InheritAll(entry, index);
    entry.m_sCol = static_cast<int16_t>(col);
    entry.m_sRow = static_cast<int16_t>(row);
    if constexpr (std::is_same_v<T, cCharaDef>) entry.m_nCarryItem = -1;  // the editor places charas empty-handed
    list.push_back(entry);
}

// A placed chara that carries a placed item: the item goes with the chara
// (shown as its icon) and drops when it is defeated.
struct Carry {
    int charaCol, charaRow, itemCol, itemRow;
};

// The placed hero of a stage sees only a circle of `halfBlocks` around it.
// Its sight is its own (group 22 of the inherited values), not the common
// hero's.
void LimitHeroSight(cStageInfo& stage, int halfBlocks) {
    constexpr int kSightGroup = 22;
    for (cCharaDef& chara : stage.m_vChara) {
        if (chara.m_sInheritIdx != kCharaHero) continue;
        chara.m_vInheritFlag[kSightGroup] = 0;
        chara.m_cSightShape = 1;
        chara.m_cSightRange = static_cast<int8_t>(halfBlocks);
    }
}

// The placed chara on tile (col, row) appears only while the hero is within
// `halfBlocks` across of it. The editor's test play draws that band, also
// while the chara waits (its own conditions, not the common chara's: group
// 4 of the inherited values).
void WaitForHero(cStageInfo& stage, int col, int row, int halfBlocks) {
    constexpr int kCondGroup = 4;
    for (cCharaDef& chara : stage.m_vChara) {
        if (chara.m_sCol != col || chara.m_sRow != row) continue;
        chara.m_vInheritFlag[kCondGroup] = 0;
        cCondition near;
        near.m_cKind = 7;         // distance
        near.m_cSubject = 0;      // to the hero
        near.m_nValue = halfBlocks;
        near.m_cShape = 0;        // a band across, left and right
        near.m_cLeftSource = 2;   // shown in the editor's test play
        near.m_cRightSource = 1;  // also while the chara waits
        near.m_cLeftItem = 2;     // colour group
        chara.m_vCond.assign(1, near);
        chara.m_cCondMode = 0;
        chara.m_cKeepMet = 1;     // once come, it stays
    }
}

// The heavy stage's crowd without the flows that only sound a hit or a
// defeat: nothing hurts the crowd there, and 250 copies of those flows
// would only weigh on the memory that the crowd's play walks every frame.
// Its own flows (group 36 of the inherited values), not the common ones.
void QuietCrowd(cStageInfo& stage) {
    constexpr int kFlowGroup = 36;
    constexpr int kTrigHurt = 2, kTrigDeath = 5, kCmdSound = 35;
    const cVector<cCharaDef>& common = g_CommonPalette.m_vChara;
    for (cCharaDef& chara : stage.m_vChara) {
        if (chara.m_sInheritIdx == kCharaHero) continue;
        cVector<cFlow> flows;
        for (const cFlow& flow : common[static_cast<size_t>(chara.m_sInheritIdx)].m_vFlow) {
            const bool hitOrDefeat = flow.m_cTrigger == kTrigHurt || flow.m_cTrigger == kTrigDeath;
            const bool onlySound = std::all_of(flow.m_vCmd.begin(), flow.m_vCmd.end(),
                                               [](const cFlowCmd& cmd) { return cmd.m_cKind == kCmdSound; });
            if (!(hitOrDefeat && onlySound)) flows.push_back(flow);
        }
        if (flows.Size() == common[static_cast<size_t>(chara.m_sInheritIdx)].m_vFlow.Size()) continue;
        chara.m_vInheritFlag[kFlowGroup] = 0;
        chara.m_vFlow.Edit() = flows;
    }
}

// The placed merchant gives its item from the stage's own item palette. A
// flow that names a stage palette entry belongs to the stage: its own flows
// (group 36 of the inherited values), checked against that palette when
// the stage loads, where the common palette's would be checked against
// whatever stage was live when the common palette loaded.
void GiveFromStagePalette(cStageInfo& stage) {
    constexpr int kFlowGroup = 36;
    constexpr int kCmdGetItem = 25;
    const cCharaDef& common = g_CommonPalette.m_vChara[kCharaMerchant];
    for (cCharaDef& chara : stage.m_vChara) {
        if (chara.m_sInheritIdx != kCharaMerchant) continue;
        cVector<cFlow> flows;
        for (const cFlow& flow : common.m_vFlow) {
            cFlow own = flow;
            for (cFlowCmd& cmd : own.m_vCmd)
                if (cmd.m_cKind == kCmdGetItem) cmd.m_vParam.At(0) = 1;  // the stage palette
            flows.push_back(own);
        }
        chara.m_vInheritFlag[kFlowGroup] = 0;
        chara.m_vFlow.Edit() = flows;
    }
}

void ApplyCarries(cStageInfo& stage, const std::vector<Carry>& carries) {
    for (const Carry& c : carries) {
        for (cCharaDef& chara : stage.m_vChara) {
            if (chara.m_sCol != c.charaCol || chara.m_sRow != c.charaRow) continue;
            for (int i = 0; i < stage.m_vItem.Size(); ++i) {
                const cPltItem& item = stage.m_vItem[static_cast<size_t>(i)];
                if (item.m_sCol == c.itemCol && item.m_sRow == c.itemRow) chara.m_nCarryItem = i;
            }
        }
    }
}

struct StagePlan {
    const char* name;
    std::vector<std::string> rows;  // all the same width
    int bgm;
    int timeLimit;                  // seconds, 0 none
    const char* background;
    int fill;                       // background colour under the picture
};


void BuildStage(cStageInfo& stage, const StagePlan& plan) {
    stage.SetDefault();
    stage.m_strName = plan.name;
    stage.m_nHeight = static_cast<int32_t>(plan.rows.size());
    stage.m_nWidth = static_cast<int32_t>(plan.rows.front().size());
    stage.m_nBgm = plan.bgm;
    stage.m_bTimeLimit = plan.timeLimit > 0;
    if (plan.timeLimit > 0) stage.m_nTimeLimit = plan.timeLimit;
    stage.m_bLimitLeft = stage.m_bLimitRight = stage.m_bLimitTop = stage.m_bLimitBottom = 1;
    stage.m_nLimitLeft = 0;
    stage.m_nLimitRight = stage.m_nWidth - 1;
    stage.m_nLimitTop = 0;
    stage.m_nLimitBottom = stage.m_nHeight - 1;
    // The play range covers the whole stage, as the editor stores it.
    stage.m_nViewExtX = stage.m_nWidth * 32;
    stage.m_nViewExtY = stage.m_nHeight * 32;
    stage.m_bBannerA = 1;  // "STAGE n", then "START"

    const cCommonPalette& pal = g_CommonPalette;
    FillStagePalette(stage.m_vPltBlock, pal.m_vBlock);
    FillStagePalette(stage.m_vPltChara, pal.m_vChara);
    FillStagePalette(stage.m_vPltItem, pal.m_vItem);
    stage.m_vBlock.clear();
    stage.m_vChara.clear();
    stage.m_vItem.clear();
    for (int row = 0; row < stage.m_nHeight; ++row) {
        const std::string& line = plan.rows[static_cast<size_t>(row)];
        for (int col = 0; col < static_cast<int>(line.size()); ++col) {
            for (const Legend& l : kLegend) {
                if (l.letter != line[static_cast<size_t>(col)]) continue;
                if (l.kind == Kind::kBlock) Place(stage.m_vBlock, pal.m_vBlock, l.index, col, row);
                if (l.kind == Kind::kChara) Place(stage.m_vChara, pal.m_vChara, l.index, col, row);
                if (l.kind == Kind::kItem) Place(stage.m_vItem, pal.m_vItem, l.index, col, row);
            }
        }
    }

    cBackground back;
    back.m_strPicture = plan.background;
    back.m_nFillColor = plan.fill;
    back.m_dRateX = 0.25;
    back.m_dRateY = 0.0;
    stage.m_vBackground.clear();
    stage.m_vBackground.push_back(back);
}

// Ground two tiles deep along a whole stage of `width` columns.
std::vector<std::string> Blank(int width, int height) {
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    rows[static_cast<size_t>(height - 2)].assign(static_cast<size_t>(width), '#');
    rows[static_cast<size_t>(height - 1)].assign(static_cast<size_t>(width), '=');
    return rows;
}

void Put(std::vector<std::string>& rows, int col, int row, const char* text) {
    std::string& line = rows[static_cast<size_t>(row)];
    for (size_t i = 0; text[i] && col + static_cast<int>(i) < static_cast<int>(line.size()); ++i)
        line[static_cast<size_t>(col) + i] = text[i];
}

StagePlan Grassland() {
    std::vector<std::string> r = Blank(80, 15);
    Put(r, 0, 12, "H");
    Put(r, 5, 12, "o");
    Put(r, 6, 9, "?B?B?");
    Put(r, 8, 5, "o");
    Put(r, 12, 11, "h");
    Put(r, 12, 12, "w");
    Put(r, 15, 6, "w");  // drops in as the stage starts
    Put(r, 18, 11, "SS");
    Put(r, 18, 12, "SS");
    // From here on the run that clears the stage walks right, jumping the
    // wall and the spikes, running down the walkers and the jumper, pulling
    // the lever that bridges the gap and reading the sign.
    Put(r, 25, 8, "ooo");
    Put(r, 30, 13, "^^");
    Put(r, 30, 14, "==");
    Put(r, 29, 7, "m");
    Put(r, 36, 12, "o o o");
    Put(r, 42, 12, "j");
    Put(r, 46, 11, "B?B?B");  // item blocks to stand on, the extra life between
    Put(r, 48, 10, "L");
    Put(r, 56, 10, "?");
    Put(r, 58, 12, "l");
    Put(r, 59, 13, "....");  // the gap the lever bridges
    Put(r, 59, 14, "....");
    Put(r, 3, 2, "c       c          c          c");
    Put(r, 70, 12, "i");
    Put(r, 76, 11, "G");
    Put(r, 76, 12, "O");
    return {"草原", r, kBgmStage, 300, "背景その1.bmp", Cube(2, 4, 5)};
}

StagePlan Cave() {
    std::vector<std::string> r = Blank(70, 15);
    r[0].assign(70, 'S');
    r[1].assign(70, 'S');
    Put(r, 1, 12, "H");
    Put(r, 4, 11, "m");  // a platform to ride, back and forth over the signpost
    Put(r, 8, 12, "i");
    Put(r, 14, 11, "B?B?B");  // the power above the item blocks
    Put(r, 16, 10, "p");
    Put(r, 20, 12, "s");
    Put(r, 24, 12, "j");
    Put(r, 26, 6, "f");
    Put(r, 30, 10, "SSS");
    Put(r, 31, 9, "s");
    Put(r, 38, 12, "Y");  // sends out walkers
    Put(r, 40, 5, "f");
    Put(r, 44, 11, "?B?");
    Put(r, 45, 10, "h");
    Put(r, 50, 12, "s  s");
    Put(r, 56, 6, "f");
    Put(r, 60, 11, "ooooo");
    Put(r, 67, 12, "O");
    return {"洞窟", r, kBgmStage, 240, "背景その2.bmp", Cube(0, 0, 1)};
}

StagePlan Castle() {
    std::vector<std::string> r = Blank(40, 15);
    for (int row = 0; row < 13; ++row) {
        Put(r, 0, row, "S");
        Put(r, 39, row, "S");
    }
    r[0].assign(40, 'S');
    Put(r, 2, 12, "H");
    Put(r, 4, 12, "p");  // the power to face the castle with
    Put(r, 6, 9, "BBB");
    Put(r, 7, 8, "h");
    Put(r, 4, 5, "b");
    Put(r, 8, 12, "C");
    Put(r, 12, 12, "w");
    Put(r, 14, 5, "f");  // waits for the hero to come near
    Put(r, 18, 8, "SSSS");
    Put(r, 20, 7, "r");  // fans its shots out from the stone
    Put(r, 23, 12, "a"); // aims at the hero
    Put(r, 30, 11, "K");
    Put(r, 36, 12, "e");  // the herald of the ending
    return {"城", r, kBgmCastle, 180, "背景その3.bmp", Cube(1, 0, 1)};
}

// The heavy stage, for the benchmarks of stage play: 249 charas in view at
// once that never reach the hero. The hero sits in a closed stone cell at
// the left edge; everyone else drops onto the floor between the two walls
// and walks it, the shooters among them aiming at the hero through the
// stone, and a row of gunners ringing themselves with shots that pass the
// blocks but end long before they could reach the cell: some 650 shots
// fly at once.
StagePlan Swarm() {
    std::vector<std::string> r = Blank(20, 15);
    r[13].assign(20, '.');  // one row of ground only
    for (int row = 0; row < 14; ++row) {
        Put(r, 0, row, "S");
        Put(r, 19, row, "S");
    }
    Put(r, 0, 1, "H");
    for (int row = 0; row < 3; ++row) Put(r, 1, row, "S");
    for (int row = 0; row < 14; ++row)
        for (int col = 1; col < 19; ++col) {
            char& tile = r[static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (tile == '.') tile = row < 2 ? 's' : (row == 2 ? 'g' : 'w');
        }
    return {"大群", r, kBgmStage, 0, "背景その2.bmp", Cube(0, 0, 1)};
}

// The heavy stage with the projector among the crowd: every frame of its
// play goes through a full-screen screen effect.
StagePlan SwarmScreen() {
    StagePlan plan = Swarm();
    plan.rows[12][10] = 'P';
    return plan;
}

// A short stage of flow commands: three coins open a stone door (a status
// condition on the stage variable the coins' code counts), a portal warps
// the hero past a wall it cannot climb, and a seeker that takes a straw
// dummy as its target charges the dummy instead of the hero.
StagePlan Gate() {
    std::vector<std::string> r = Blank(40, 15);
    r[0].assign(40, 'S');
    r[1].assign(40, 'S');
    for (int row = 2; row < 13; ++row) {
        Put(r, 0, row, "S");
        Put(r, 39, row, "S");
        Put(r, 20, row, "SS");  // no way past but the portal
    }
    for (int row = 2; row < 11; ++row) Put(r, 12, row, "S");  // the door stands below
    Put(r, 1, 12, "H");
    Put(r, 4, 12, "o o o");
    Put(r, 12, 12, "D");
    Put(r, 16, 12, "W");
    Put(r, 30, 12, "E");
    Put(r, 34, 12, "x");
    Put(r, 37, 12, "O");
    return {"関所", r, kBgmStage, 0, "背景その1.bmp", Cube(2, 4, 5)};
}

// A room of bricks and coins under a background, with the projector
// beside the hero: every kind of screen effect over one still picture.
StagePlan Screen() {
    std::vector<std::string> r = Blank(20, 15);
    Put(r, 3, 12, "H");
    Put(r, 6, 12, "P");
    Put(r, 4, 8, "BB?BB");
    Put(r, 12, 6, "o o o");
    Put(r, 13, 10, "SSS");
    Put(r, 17, 12, "O");
    return {"画面", r, kBgmStage, 0, "背景その1.bmp", Cube(2, 4, 5)};
}

// The workshop: a walk past one trick after another. A fairy keeps to the
// screen; a walker turns out to be a golem when hit; a merchant hands over
// the power item of the stage's palette; a painter turns the sky to dusk; a jumper hangs in the
// air; lightning falls and a ring of sparks closes in on the hero; shots
// weave and fall; a marksman's shots seek out the straw dummies; a gunner
// counts its columns up; and the bell clears the ghosts from the way to
// the orb.
StagePlan Workshop() {
    std::vector<std::string> r = Blank(110, 15);
    Put(r, 1, 12, "H");
    Put(r, 3, 9, "F");
    Put(r, 10, 12, "M");
    Put(r, 16, 12, "T");
    Put(r, 16, 8, "o");  // out of reach, and placed first: placements and palette number apart
    Put(r, 22, 12, "y");
    Put(r, 28, 12, "U");
    Put(r, 34, 5, "Z");
    Put(r, 47, 5, "R");
    Put(r, 54, 12, "h");
    Put(r, 60, 12, "V");
    Put(r, 73, 12, "Q");
    Put(r, 80, 12, "x  x");
    Put(r, 87, 12, "k");
    Put(r, 86, 12, "h");
    Put(r, 88, 11, "BBB");  // a step the counter's columns stop at
    Put(r, 88, 12, "BBB");
    Put(r, 95, 12, "N");
    Put(r, 100, 12, "n");
    for (int row = 9; row <= 12; ++row) Put(r, 103, row, "X");
    Put(r, 106, 12, "O");
    return {"工房", r, kBgmStage, 0, "背景その1.bmp", Cube(2, 4, 5)};
}

void BuildWorldMap(cWorldMap& map) {
    map.SetDefault();
    map.SetSize(20, 15);
    map.m_strName = "World";
    map.m_strBgPicture = "bmp\\WorldBack.bmp";
    map.m_nShowBg = 1;
    map.m_nBgColor = Cube(1, 3, 1);
    map.m_vTile.clear();
    struct TileKind {
        const char* label;
        int chip;
        int blocked;
    };
    const TileKind tiles[] = {{"grass", kWorldChipGrass, 0}, {"road", kWorldChipRoad, 0},
                              {"water", kWorldChipWater, 1}, {"tree", kWorldChipTree, 1},
                              {"castle", kWorldChipCastle, 0}};
    for (const TileKind& t : tiles) {
        cWorldTile tile;
        tile.m_strLabel = t.label;
        tile.m_nChip = t.chip;
        tile.m_nImpassable = t.blocked;
        map.m_vTile.push_back(tile);
    }
    enum { kGrass, kRoad, kWater, kTree, kCastle };
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            int t = kGrass;
            if (y == 0 || y == 14 || x == 0 || x == 19) t = kWater;
            else if ((x * 7 + y * 3) % 11 == 0) t = kTree;
            map.Cell(x, y) = t;
        }
    // A river closes the north-west off: the side road crosses it on a
    // bridge that stands once the cave is cleared.
    for (int x = 1; x <= 14; ++x) map.Cell(x, 7) = kWater;
    for (int y = 1; y <= 7; ++y) map.Cell(14, y) = kWater;
    // The road: west to east through the first two stages, then up to the
    // castle; from the cave the side road runs north over the river to the
    // gate and on west to the screen room.
    for (int x = 3; x <= 16; ++x) map.Cell(x, 10) = kRoad;
    for (int y = 4; y <= 10; ++y) map.Cell(16, y) = kRoad;
    map.Cell(16, 4) = kCastle;
    for (int y = 4; y <= 9; ++y)
        if (y != 7) map.Cell(12, y) = kRoad;
    for (int x = 7; x <= 12; ++x) map.Cell(x, 4) = kRoad;
    // The story opens on the road beside its first stage, off any point:
    // stepping on the stage asks to enter it, and a no, or a stage left
    // without its clear, leaves the hero there with the map's menu at hand.
    map.m_nStartX = 5;
    map.m_nStartY = 10;

    struct PointPlan {
        int x, y;
        const char* name;
        int file;          // index of kStageFiles
        int flag;          // progress flag its clear sets
        int requiredFlag;  // the clear that opens it, 0 none
        int pass;          // 1: the hero may walk over it before clearing it
    };
    const PointPlan points[] = {{6, 10, "草原", 0, 1, 0, 0},       {12, 10, "洞窟", 1, 2, 1, 0},
                                {16, 4, "城", kCastleStage, 3, 2, 0}, {12, 5, "関所", kGateStage, 4, 2, 0},
                                {7, 4, "画面", kScreenStage, 5, 4, 1}};
    map.m_vPoint.clear();
    for (const PointPlan& p : points) {
        cWorldPoint point;
        point.m_nX = p.x;
        point.m_nY = p.y;
        point.m_strName = p.name;
        point.m_vLink.clear();
        // Closed until the clear before it: a padlocked wall the hero
        // cannot step on; then the stage itself.
        cWorldLink stage;
        stage.SetDefault();
        stage.m_nKind = kLinkStage;
        stage.m_nIcon = p.flag - 1;
        stage.m_nStageNo = p.flag;
        stage.m_nPass = p.pass;
        stage.m_nReplay = 1;
        stage.m_nRequiredFlag = p.requiredFlag;
        // The castle's clear ends the story: its ending, then the title.
        stage.m_nAfterClear = p.file == kCastleStage ? kAfterClearTitle : kAfterClearNothing;
        stage.m_strDisplayName = p.name;
        stage.m_strStageFile = std::string("data\\stg4\\") + kStageFiles[p.file];
        stage.m_strStageFile.resize(stage.m_strStageFile.size() - 4);  // no "_000": the newest is taken
        point.m_vLink.push_back(stage);
        if (p.requiredFlag > 0) {
            cWorldLink wall;
            wall.SetDefault();
            wall.m_nKind = kLinkWall;
            wall.m_nIcon = kWorldIconLock;
            point.m_vLink.push_back(wall);
        }
        map.m_vPoint.push_back(point);
    }
    // The bridge: a way over the water once the cave is cleared, and only
    // water before.
    cWorldPoint bridge;
    bridge.m_nX = 12;
    bridge.m_nY = 7;
    bridge.m_strName = "橋";
    bridge.m_vLink.clear();
    cWorldLink road;
    road.SetDefault();
    road.m_nKind = kLinkRoad;
    road.m_nIcon = kWorldIconBridge;
    road.m_nRequiredFlag = 2;
    bridge.m_vLink.push_back(road);
    map.m_vPoint.push_back(bridge);
}

}  // namespace

bool WriteStages(const std::string& root, std::string* error) {
    if (!LoadSampleDatabase(root, error)) return false;
    FillCommonPalette(g_CommonPalette);
    const StagePlan plans[kStages] = {Grassland(), Cave(), Castle(), Swarm(), Gate(), Screen(), SwarmScreen(),
                                      Workshop()};
    // The first walker of the first stage carries the heart above it.
    const std::vector<Carry> carries[kStages] = {{{12, 12, 12, 11}}, {}, {}, {}, {}, {}, {}, {}};
    // The challenge's series, one stage each: the story's, then the workshop.
    const int challenge[kChallengeStages] = {0, kCaveStage, kCastleStage, kWorkshopStage};
    for (int i = 0; i < kStages; ++i) {
        // Built in the live stage: palette references are checked against it.
        BuildStage(g_Stage, plans[i]);
        ApplyCarries(g_Stage, carries[i]);
        if (i == kCaveStage) LimitHeroSight(g_Stage, 10);  // the cave is dark beyond the hero's light
        if (i == kCastleStage) WaitForHero(g_Stage, 14, 5, 8);
        if (i == kSwarmStage || i == kSwarmScreenStage) QuietCrowd(g_Stage);
        if (i == kWorkshopStage) {
            GiveFromStagePalette(g_Stage);
            // The painter's dusk: a second background, shown in place of
            // the first while it lasts.
            cBackground dusk = g_Stage.m_vBackground[0];
            dusk.m_strPicture = "背景その3.bmp";
            dusk.m_nFillColor = Cube(1, 0, 1);
            dusk.m_bShown = 0;
            g_Stage.m_vBackground.push_back(dusk);
        }
        std::string path = GamePath(root, (std::string("default\\stg4\\") + kStageFiles[i]).c_str());
        if (!SaveRecord(g_Stage, path, error)) return false;
        for (int c = 0; c < kChallengeStages; ++c) {
            if (challenge[c] != i) continue;
            const std::string name = "default\\stg4\\c0" + std::to_string(c + 1) + "-1.stg4_000";
            if (!SaveRecord(g_Stage, GamePath(root, name.c_str()), error)) return false;
        }
    }
    g_Stage.SetDefault();
    cWorldMap map;
    BuildWorldMap(map);
    return SaveRecord(map, GamePath(root, g_PathTable[kPathWorldMap + 1]), error);
}

}  // namespace sample
