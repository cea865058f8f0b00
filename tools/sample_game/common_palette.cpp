// The sample game's common palette: its blocks, charas with their flows and
// items. Stages use the entries by index: a stage palette entry or a
// placement inherits every property group from common entry N (inherit
// source 1, index N, all flags set), so a change here reaches every stage.
#include <initializer_list>

#include "project/common_palette.h"
#include "project/database.h"
#include "project/path_table.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace sample {
namespace {

// Flow-command kinds used here.
enum : int {
    kCmdWait = 1,
    kCmdStraight = 2,
    kCmdWalkTurn = 3,
    kCmdCircle = 4,
    kCmdCharge = 5,
    kCmdHoming = 6,
    kCmdTurn = 9,
    kCmdJump = 10,
    kCmdShot = 11,
    kCmdSword = 12,
    kCmdSummonBlock = 13,
    kCmdSummonChara = 14,
    kCmdSummonItem = 15,
    kCmdFlowOperation = 16,
    kCmdStageClear = 17,
    kCmdGameWait = 18,
    kCmdMessage = 19,
    kCmdWarp = 20,
    kCmdSetTarget = 21,
    kCmdStatus = 22,
    kCmdState = 23,
    kCmdEffect = 29,
    kCmdScrEffect = 31,
    kCmdPicture = 32,
    kCmdSound = 35,
    kCmdBgm = 36,
    kCmdCode = 37,
};
// Item-command kind k >= 2 is flow kind k + 15.
constexpr int ItemKind(int flowKind) { return flowKind - 15; }

// Flow triggers.
enum : int { kTrigAlways = 0, kTrigHurt = 2, kTrigDeath = 5, kTrigTouchChara = 6 };

// Shot movement kinds.
enum : int { kShotStraight = 0, kShotAimHero = 1, kShotHomingHero = 4 };

// Shot formations.
enum : int { kFormStraight = 0, kFormSpread = 2, kFormExplosion = 4 };

// Directions of formations: 7 down.
constexpr int kDirDown = 7;

// Directions of moves and shots: 0 the facing, 2 left, 3 right.
enum : int { kDirFacing = 0, kDirLeft = 2, kDirRight = 3 };

// Factions: the hero's side and the enemies'.
constexpr int kHeroSide = 0;
constexpr int kEnemySide = 1;

cFlowCmd Command(int kind, int tenths = 0, std::initializer_list<std::pair<int, int>> params = {}) {
    cFlowCmd cmd;
    cmd.SetDefault();
    cmd.m_cCategory = 0;
    cmd.m_cKind = static_cast<int8_t>(kind);
    cmd.m_sTime = static_cast<int16_t>(tenths);
    cmd.Normalize();
    for (auto [index, value] : params)
        if (index < cmd.m_vParam.Size()) cmd.m_vParam[index] = value;
    return cmd;
}

cFlowCmd Move(int kind, int tenths, int dir, int speedTenths) {
    cFlowCmd cmd = Command(kind, tenths);
    MakeEdMove(cmd.m_pMove);
    cmd.m_pMove->m_cMoveBy = 0;
    cmd.m_pMove->m_cDirCode = static_cast<int8_t>(dir);
    cmd.m_pMove->m_sSpeed = static_cast<int16_t>(speedTenths);
    return cmd;
}

struct ShotPlan {
    int chip;
    int faction;
    int moveKind = kShotStraight;
    int dir = kDirFacing;
    int speed = 60;       // tenths of a dot per frame
    int power = 1;
    int count = 1;
    int formation = kFormStraight;
    int spread = 0;       // spread formation: degrees
    int lifetime = 0;     // tenths of a second, 0 none
    int rangeHalfBlocks = 24;
    int sound = 0;
    int aimed = 0;        // at the chara in target slot 1, the hero
    int passBlocks = 0;
};

cFlowCmd Shot(const ShotPlan& s) {
    cFlowCmd cmd = Command(kCmdShot);
    MakeEdShot(cmd.m_pShot);
    cEdShot& p = *cmd.m_pShot;
    p.m_cCount = static_cast<int8_t>(s.count);
    p.m_cFormation = static_cast<int8_t>(s.formation);
    if (s.formation == kFormSpread) p.m_sFormParam[0] = static_cast<int16_t>(s.spread);
    p.m_cDirCode = static_cast<int8_t>(s.dir);
    p.m_cAimed = static_cast<int8_t>(s.aimed);
    p.m_cPassBlocks = static_cast<int8_t>(s.passBlocks);
    p.m_sGraphic = static_cast<int16_t>(s.chip);
    p.m_cUserGroup = 0;
    p.m_cFaction = static_cast<int8_t>(s.faction);
    p.m_cMoveKind = static_cast<int8_t>(s.moveKind);
    if (s.moveKind == kShotHomingHero) p.m_sMoveParam[1] = 999;  // homes all the way
    p.m_sSpeed = static_cast<int16_t>(s.speed);
    p.m_cRangeOn = s.rangeHalfBlocks > 0;
    p.m_sRange = static_cast<int16_t>(s.rangeHalfBlocks);
    p.m_cLifetimeOn = s.lifetime > 0;
    p.m_sLifetime = static_cast<int16_t>(s.lifetime);
    p.m_nPower = s.power;
    p.m_sEffect = kEffectSpark;
    cmd.m_sSound = static_cast<int16_t>(s.sound);
    return cmd;
}

// One object of common palette entry `index` (a block, chara or item by
// the command's kind), placed by the formation beside the summoner and
// moved by (offX, offY) dots.
cFlowCmd Summon(int kind, int index, int formation, int dir, int offX = 0, int offY = 0) {
    cFlowCmd cmd = Command(kind);
    MakeEdShot(cmd.m_pShot);
    cEdShot& p = *cmd.m_pShot;
    p.m_cCount = 1;
    p.m_cFormation = static_cast<int8_t>(formation);
    p.m_cDirCode = static_cast<int8_t>(dir);
    p.m_sOffsetX = static_cast<int16_t>(offX);
    p.m_sOffsetY = static_cast<int16_t>(offY);
    p.m_cSummonPalette = 0;
    p.m_sSummonIndex = static_cast<int16_t>(index);
    return cmd;
}

cFlow Flow(const char* name, int trigger, std::initializer_list<cFlowCmd> cmds) {
    cFlow flow;
    flow.m_strName = name;
    flow.m_cTrigger = static_cast<int8_t>(trigger);
    for (const cFlowCmd& c : cmds) flow.m_vCmd.push_back(c);
    return flow;
}

// A condition on common variable `index`.
cCondition VarCond(int index, int op, int value) {
    cCondition c;
    c.m_cKind = 1;
    c.m_sVarIndex = static_cast<int16_t>(index);
    c.m_cOperator = static_cast<int8_t>(op);
    c.m_nValue = value;
    return c;
}

// Button n (1..8) held.
cKeyCond ButtonHeld(int button) {
    cKeyCond k;
    k.SetDefault();
    k.m_vKey[10 + button] = 1;
    k.m_cAnyHold = 1;  // held for any time
    return k;
}

// Direction sequence n held: 1 left, 2 right.
cKeyCond DirHeld(int dir) {
    cKeyCond k;
    k.SetDefault();
    k.m_vKey[dir] = 1;
    k.m_cAnyHold = 1;
    return k;
}

// The shot power lives in common variable 1.
constexpr int kPowerVar = 1;

// Status operation on the system object (score, lives) or a common
// variable: p0 left kind, p1 variable source, p2 index, p3 object, p4 item,
// p5 operator, p6 operand kind (0 constant), p7 constant.
cFlowCmd AddToSystem(int item, int amount) {
    return Command(kCmdStatus, 0, {{0, 0}, {3, 5}, {4, item}, {5, 1}, {6, 0}, {7, amount}});
}
cFlowCmd AddToVariable(int index, int amount) {
    return Command(kCmdStatus, 0, {{0, 1}, {1, 0}, {2, index}, {5, 1}, {6, 0}, {7, amount}});
}
// A message at the screen point (x, y) that holds the game for `tenths`
// tenths of a second and closes by itself: a replay can pass it.
cFlowCmd Message(const char* text, int y, int tenths) {
    cFlowCmd cmd = Command(kCmdMessage, 0, {{0, 0}, {1, 320}, {2, y}, {6, 2}, {7, tenths}, {8, 1}, {14, 1}});
    cmd.m_strText = text;
    return cmd;
}
cFlowCmd Code(const char* text) {
    cFlowCmd cmd = Command(kCmdCode);
    cmd.m_strText = text;
    return cmd;
}
cFlowCmd AsItemCommand(cFlowCmd cmd) {
    cmd.m_cCategory = 1;
    cmd.m_cKind = static_cast<int8_t>(ItemKind(cmd.m_cKind));
    return cmd;
}

cPltBlock Block(const char* name, int chip, int hit) {
    cPltBlock b;
    b.SetDefault();
    b.m_strName = name;
    b.m_sChip = static_cast<int16_t>(chip);
    b.m_cSheet = 0;
    b.m_cHit = static_cast<int8_t>(hit);
    return b;
}

cCharaDef Chara(const char* name, int row, int animeSet, int hp, int score) {
    cCharaDef c;
    c.SetDefault();
    c.m_strName = name;
    c.m_sChip = static_cast<int16_t>(CharaChip(row));
    c.m_cSheetKind = 1;
    c.m_sAnimeSet = static_cast<int16_t>(animeSet);
    c.m_nMaxHP = hp;
    c.m_nScore = score;
    c.m_cSide = kEnemySide;
    c.m_cBlockClass = kEnemySide;
    c.m_nBodyPower = 1;
    c.m_sDeathEffect = kCharaEffectFadeOut;
    c.m_sDamageEffect = kEffectSpark;
    return c;
}

cPltItem Item(const char* name, int chip, int sound, std::initializer_list<cFlowCmd> cmds) {
    cPltItem item;
    item.SetDefault();
    item.m_strName = name;
    item.m_sChip = static_cast<int16_t>(chip);
    item.m_cSheet = 2;
    item.m_sSound = static_cast<int16_t>(sound);
    for (const cFlowCmd& c : cmds) item.m_vCmd.push_back(AsItemCommand(c));
    return item;
}

void AddBlocks(cCommonPalette& pal) {
    pal.m_vBlock.resize(kBlocks);
    pal.m_vBlock[kBlockGround] = Block("Ground", kChipGround, 1);
    pal.m_vBlock[kBlockEarth] = Block("Earth", kChipEarth, 1);
    pal.m_vBlock[kBlockBrick] = Block("Brick", kChipBrick, 1);
    cPltBlock itemBlock = Block("Item block", kChipItemBlock, 1);
    itemBlock.m_cItemSrc = 1;
    itemBlock.m_sItemIdx = kItemCoin;
    pal.m_vBlock[kBlockItemBlock] = itemBlock;
    pal.m_vBlock[kBlockUsedBlock] = Block("Used block", kChipUsedBlock, 1);
    pal.m_vBlock[kBlockStone] = Block("Stone", kChipStone, 1);
    cPltBlock goal = Block("Goal", kChipGoal, 0);
    goal.m_cItemSrc = 1;
    goal.m_sItemIdx = kItemClearOrb;
    pal.m_vBlock[kBlockGoal] = goal;
    pal.m_vBlock[kBlockSpike] = Block("Spikes", kChipSpike, 2);
    cPltBlock cloud = Block("Cloud", kChipCloud, 0);
    cloud.m_cFront = 0;
    pal.m_vBlock[kBlockCloud] = cloud;
}

// A hit and a defeat are heard.
void AddHitSounds(cCharaDef& chara) {
    chara.m_vFlow.push_back(Flow("Hurt", kTrigHurt, {Command(kCmdSound, 0, {{0, kSoundHit}})}));
    chara.m_vFlow.push_back(Flow("Defeated", kTrigDeath, {Command(kCmdSound, 0, {{0, kSoundDefeat}})}));
}

void AddCharas(cCommonPalette& pal) {
    pal.m_vChara.resize(kCharas);

    cCharaDef hero = Chara("Hero", kRowHero, kAnimeHero, 3, 0);
    hero.m_cOperatedBy = 0;
    hero.m_cSide = kHeroSide;
    hero.m_cBlockClass = kHeroSide;
    hero.m_cFacing = 1;
    hero.m_cFixedFacing = 0;
    // Running into an enemy hurts it too: a walker goes down at one touch.
    hero.m_nBodyPower = 2;
    hero.m_sDeathEffect = kCharaEffectFlash;
    {
        // Button 1 fires; after the power item the shots are stronger.
        cFlow normal = Flow("Shot", kTrigAlways,
                            {Shot({.chip = kChipHeroShot, .faction = kHeroSide, .speed = 80, .power = 1,
                                   .rangeHalfBlocks = 20, .sound = kSoundShot}),
                             Command(kCmdWait, 2)});
        normal.m_vKeyCond.push_back(ButtonHeld(1));
        normal.m_vCond.push_back(VarCond(kPowerVar, 5, 1));
        cFlow power = Flow("Power shot", kTrigAlways,
                           {Shot({.chip = kChipHeroShotPower, .faction = kHeroSide, .speed = 90, .power = 3,
                                  .count = 3, .formation = kFormSpread, .spread = 15, .rangeHalfBlocks = 24,
                                  .sound = kSoundShot}),
                            Command(kCmdWait, 2)});
        power.m_vKeyCond.push_back(ButtonHeld(1));
        power.m_vCond.push_back(VarCond(kPowerVar, 2, 1));
        hero.m_vFlow.push_back(normal);
        hero.m_vFlow.push_back(power);
        // The arrows walk, three dots a frame; X jumps three blocks high.
        cFlow left = Flow("Walk left", kTrigAlways, {Move(kCmdStraight, 1, kDirLeft, 30)});
        left.m_vKeyCond.push_back(DirHeld(1));
        cFlow right = Flow("Walk right", kTrigAlways, {Move(kCmdStraight, 1, kDirRight, 30)});
        right.m_vKeyCond.push_back(DirHeld(2));
        left.m_cKeyHold = right.m_cKeyHold = 1;  // again and again while held
        cFlowCmd leap = Command(kCmdJump, 0, {{0, 0}, {1, 6}, {2, 6}, {3, 6}, {4, 6}});
        leap.m_sSound = kSoundJump;
        cFlow jump = Flow("Jump", kTrigAlways, {leap});
        jump.m_vKeyCond.push_back(ButtonHeld(2));
        hero.m_vFlow.push_back(left);
        hero.m_vFlow.push_back(right);
        hero.m_vFlow.push_back(jump);
        // Button 3 makes the hero wave: a step, then the jump pose held for
        // a second. Once per press.
        cFlowCmd wave = Command(kCmdWait, 10);
        wave.m_sAnime = kAnimeWave;
        cFlow greet = Flow("Wave", kTrigAlways, {Command(kCmdWait, 3), wave});
        greet.m_vKeyCond.push_back(ButtonHeld(3));
        hero.m_vFlow.push_back(greet);
        // V swings the sword: three steps before the hero, once a press.
        cFlowCmd sword = Command(kCmdSword);
        MakeEdShot(sword.m_pShot);
        sword.m_pShot->m_cMoveKind = 0;  // sword type 0
        sword.m_pShot->m_cUserGroup = 1;
        sword.m_pShot->m_nPower = 2;
        sword.m_pShot->m_cImpact = 4;
        sword.m_pShot->m_sEffect = kEffectSpark;
        sword.m_sSound = kSoundShot;
        sword.Normalize();  // its time from the sword's steps
        cFlow swing = Flow("Sword", kTrigAlways, {sword});
        swing.m_vKeyCond.push_back(ButtonHeld(4));
        hero.m_vFlow.push_back(swing);
        hero.m_vFlow.push_back(Flow("Hurt", kTrigHurt, {Command(kCmdSound, 0, {{0, kSoundHit}})}));
    }
    pal.m_vChara[kCharaHero] = hero;

    cCharaDef walker = Chara("Walker", kRowWalker, kAnimeWalker, 2, 100);
    walker.m_sStartEffect = kCharaEffectAppear;
    walker.m_cStartEffectLoop = 0;
    walker.m_vFlow.push_back(Flow("Walk", kTrigAlways, {Move(kCmdWalkTurn, 0, kDirFacing, 10)}));
    AddHitSounds(walker);
    pal.m_vChara[kCharaWalker] = walker;

    cCharaDef jumper = Chara("Jumper", kRowJumper, kAnimeJumper, 2, 150);
    // Jump parameters: the jump type, then heights in half blocks.
    jumper.m_vFlow.push_back(Flow("Hop", kTrigAlways,
                                  {Command(kCmdWait, 10),
                                   Command(kCmdJump, 3, {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}})}));
    jumper.m_vFlow.push_back(Flow("Hurt", kTrigHurt, {Command(kCmdSound, 0, {{0, kSoundHit}})}));
    // Defeated, it leaves a coin where it was.
    jumper.m_vFlow.push_back(Flow("Defeated", kTrigDeath,
                                  {Command(kCmdSound, 0, {{0, kSoundDefeat}}),
                                   Summon(kCmdSummonItem, kItemCoin, kFormExplosion, kDirFacing)}));
    pal.m_vChara[kCharaJumper] = jumper;

    cCharaDef shooter = Chara("Shooter", kRowShooter, kAnimeShooter, 3, 200);
    shooter.m_vFlow.push_back(
        Flow("Aim", kTrigAlways,
             {Command(kCmdWait, 15), Shot({.chip = kChipEnemyShot, .faction = kEnemySide,
                                           .moveKind = kShotAimHero, .speed = 30, .rangeHalfBlocks = 40})}));
    AddHitSounds(shooter);
    pal.m_vChara[kCharaShooter] = shooter;

    cCharaDef flyer = Chara("Flyer", kRowFlyer, kAnimeFlyer, 2, 300);
    flyer.m_cFlight = 1;
    flyer.m_vFlow.push_back(Flow("Drift", kTrigAlways,
                                 {Move(kCmdStraight, 20, kDirLeft, 8), Move(kCmdStraight, 20, kDirRight, 8)}));
    flyer.m_vFlow.push_back(
        Flow("Homing shot", kTrigAlways,
             {Command(kCmdWait, 30), Shot({.chip = kChipHomingShot, .faction = kEnemySide,
                                           .moveKind = kShotHomingHero, .speed = 20, .lifetime = 60,
                                           .rangeHalfBlocks = 0})}));
    AddHitSounds(flyer);
    pal.m_vChara[kCharaFlyer] = flyer;

    cCharaDef platform = Chara("Platform", kRowPlatform, kAnimePlatform, 1, 0);
    platform.m_cBlockChara = 1;
    platform.m_cFlight = 2;
    platform.m_cInvincible = 2;
    platform.m_nBodyPower = 0;
    platform.m_cActivityRange = 3;
    platform.m_vFlow.push_back(Flow("Back and forth", kTrigAlways,
                                    {Move(kCmdStraight, 30, kDirRight, 10), Move(kCmdStraight, 30, kDirLeft, 10)}));
    pal.m_vChara[kCharaPlatform] = platform;

    cCharaDef boss = Chara("Boss", kRowBoss, kAnimeBoss, 40, 5000);
    boss.m_cGiantScale = 2;
    boss.m_nBodyPower = 2;
    boss.m_nDefence = 0;
    boss.m_vFlow.push_back(
        Flow("Pattern", kTrigAlways,
             {Move(kCmdHoming, 20, kDirFacing, 12),
              Shot({.chip = kChipBossShot, .faction = kEnemySide, .moveKind = kShotAimHero, .speed = 35,
                    .count = 5, .formation = kFormSpread, .spread = 60, .rangeHalfBlocks = 40}),
              Command(kCmdWait, 10),
              Command(kCmdJump, 3, {{0, 0}, {1, 6}, {2, 6}, {3, 6}, {4, 6}}),
              Command(kCmdWait, 10)}));
    // As the fight begins its own music starts, the screen shakes, flashes
    // and zooms in on the hero and back, once.
    boss.m_vFlow.push_back(Flow("Entrance", kTrigAlways,
                                {Command(kCmdBgm, 0, {{0, kBgmBoss}}),
                                 Command(kCmdScrEffect, 0, {{0, kScrEffectShake}}), Command(kCmdWait, 10),
                                 Command(kCmdScrEffect, 0, {{0, kScrEffectFlash}}), Command(kCmdWait, 10),
                                 Command(kCmdScrEffect, 0, {{0, kScrEffectZoom}, {1, 2}}), Command(kCmdWait, 16),
                                 Command(kCmdFlowOperation, 0, {{0, 5}})}));
    // Its fall ends the story: the castle's herald takes it from there (a
    // defeated chara's flow runs no further than its first frame).
    static_assert(kEndingVar == 2, "the boss's code raises S2");
    boss.m_vFlow.push_back(Flow("Defeated", kTrigDeath,
                                {Code("S2 = 1"), Command(kCmdEffect, 0, {{0, kEffectExplosion}, {1, 1}, {6, 300}}),
                                 Command(kCmdScrEffect, 0, {{0, kScrEffectShake}}),
                                 Command(kCmdSound, 0, {{0, kSoundExplosion}})}));
    boss.m_vFlow.push_back(Flow("Hurt", kTrigHurt, {Command(kCmdSound, 0, {{0, kSoundBossHit}})}));
    pal.m_vChara[kCharaBoss] = boss;

    cCharaDef sign = Chara("Signpost", kRowSign, 0, 1, 0);
    sign.m_cInvincible = 2;
    sign.m_nBodyPower = 0;
    sign.m_sDamageEffect = 0;  // touching it hurts nobody
    sign.m_cSide = kHeroSide;
    {
        // Read once: the message holds the game until the decide button,
        // the game stays still for half a second more, then the sign's flow
        // ends for good.
        cFlowCmd message = Command(kCmdMessage, 0, {{1, 320}, {2, 120}, {8, 1}, {14, 1}});
        message.m_strText = "この先に城がある。\n下のボタンで進め！";
        sign.m_vFlow.push_back(Flow("Read", kTrigTouchChara,
                                    {message, Command(kCmdGameWait, 0, {{0, 5}}),
                                     // Sparkles at the sign, twice their size, and its
                                     // picture at the top of the screen for a while.
                                     Command(kCmdEffect, 0, {{0, kEffectSparkle}, {1, 1}, {6, 200}}),
                                     Command(kCmdPicture, 30,
                                             {{0, kPictureSign}, {1, 4}, {2, 320}, {3, 110}, {7, 100}, {8, 2},
                                              {9, 12}, {11, 1}, {15, 1}}),
                                     Command(kCmdScrEffect, 0, {{0, kScrEffectWave}}),
                                     Command(kCmdFlowOperation, 0, {{0, 5}})}));
    }
    pal.m_vChara[kCharaSign] = sign;

    // Circles two half blocks around where it was placed, once in two
    // seconds.
    cCharaDef bat = Chara("Bat", kRowFlyer, kAnimeFlyer, 1, 100);
    bat.m_cFlight = 1;
    {
        cFlowCmd circle = Move(kCmdCircle, 20, 0, 0);
        circle.m_pMove->m_sExtra = 2;       // radius, half blocks
        circle.m_pMove->m_sAngle = 0;       // from angle 0
        circle.m_pMove->m_sDistance = 360;  // all the way round
        bat.m_vFlow.push_back(Flow("Circle", kTrigAlways, {circle}));
    }
    pal.m_vChara[kCharaBat] = bat;

    // Turns to face the hero (target 1), waits, then charges at it.
    cCharaDef charger = Chara("Charger", kRowJumper, kAnimeJumper, 2, 150);
    charger.m_cFixedFacing = 1;
    {
        cFlowCmd charge = Move(kCmdCharge, 10, kDirFacing, 40);
        charge.m_pMove->m_cTarget = 0;
        charger.m_vFlow.push_back(Flow("Charge", kTrigAlways,
                                       {Command(kCmdTurn, 0, {{0, 2}}), Command(kCmdWait, 10), charge,
                                        Command(kCmdWait, 10)}));
    }
    pal.m_vChara[kCharaCharger] = charger;

    // A stone door in a gap of a wall: it fades away once three coins of
    // the stage are taken (the coins count in a stage variable).
    cCharaDef door = Chara("Door", kRowPlatform, kAnimePlatform, 1, 0);
    door.m_cBlockChara = 1;
    door.m_cGiantScale = 2;
    door.m_cInvincible = 2;
    door.m_nBodyPower = 0;
    door.m_sStartEffect = 0;
    {
        cCondition coins;
        coins.m_cKind = 4;          // status condition
        coins.m_cLeftSource = 1;    // a variable
        coins.m_cLeftArea = 1;      // of the stage
        coins.m_sVarIndex = kCoinVar;
        coins.m_cOperator = 2;      // at least
        coins.m_nValue = 3;
        cFlow open = Flow("Open", kTrigAlways,
                          {Command(kCmdSound, 0, {{0, kSoundPower}}), Command(kCmdState, 0, {{0, 0}, {1, 0}})});
        open.m_vCond.push_back(coins);
        door.m_vFlow.push_back(open);
    }
    pal.m_vChara[kCharaDoor] = door;

    // Like the charger, but it takes the straw dummy as its target first:
    // it turns away from the hero and charges the dummy.
    cCharaDef seeker = Chara("Seeker", kRowJumper, kAnimeJumper, 2, 150);
    seeker.m_cFixedFacing = 1;
    {
        // Target 1 := the chara of the hero's side with the dummy's chara
        // id; kept as it is when there is none.
        cFlowCmd target =
            Command(kCmdSetTarget, 0, {{0, 0}, {1, 3}, {2, kHeroSide}, {9, 1}, {10, kDummyId}, {15, 1}});
        cFlowCmd charge = Move(kCmdCharge, 10, kDirFacing, 40);
        charge.m_pMove->m_cTarget = 0;
        seeker.m_vFlow.push_back(Flow("Charge the dummy", kTrigAlways,
                                      {target, Command(kCmdTurn, 0, {{0, 2}}), Command(kCmdWait, 10), charge,
                                       Command(kCmdWait, 10)}));
    }
    pal.m_vChara[kCharaSeeker] = seeker;

    cCharaDef dummy = Chara("Straw dummy", kRowDummy, 0, 1, 0);
    dummy.m_cSide = kDummyId;
    dummy.m_cBlockClass = kHeroSide;
    dummy.m_nBodyPower = 0;
    pal.m_vChara[kCharaDummy] = dummy;

    // Fires a fan of five before it every two seconds.
    cCharaDef spreader = Chara("Spreader", kRowShooter, kAnimeShooter, 3, 200);
    spreader.m_vFlow.push_back(
        Flow("Fan", kTrigAlways,
             {Command(kCmdWait, 20), Shot({.chip = kChipBossShot, .faction = kEnemySide, .speed = 25, .count = 5,
                                           .formation = kFormSpread, .spread = 20, .rangeHalfBlocks = 30})}));
    pal.m_vChara[kCharaSpreader] = spreader;

    // Aims each shot at the hero from where it leaves, every 1.5 seconds.
    cCharaDef sniper = Chara("Sniper", kRowShooter, kAnimeShooter, 2, 200);
    sniper.m_vFlow.push_back(
        Flow("Aimed shot", kTrigAlways,
             {Command(kCmdWait, 15), Shot({.chip = kChipEnemyShot, .faction = kEnemySide, .speed = 50,
                                           .rangeHalfBlocks = 40, .aimed = 1})}));
    pal.m_vChara[kCharaSniper] = sniper;

    // The heavy stage's gunner: a ring of slow shots every half second,
    // which pass the blocks but fly for 2.5 seconds only.
    cCharaDef gunner = Chara("Gunner", kRowShooter, kAnimeShooter, 3, 200);
    gunner.m_vFlow.push_back(Flow("Ring", kTrigAlways,
                                  {Command(kCmdWait, 5), Shot({.chip = kChipHomingShot, .faction = kEnemySide,
                                                               .speed = 10, .count = 8, .formation = kFormExplosion,
                                                               .lifetime = 25, .rangeHalfBlocks = 0,
                                                               .passBlocks = 1})}));
    pal.m_vChara[kCharaGunner] = gunner;

    // The projector runs every kind of screen effect in turn, a second
    // each, and starts over.
    cCharaDef projector = Chara("Projector", kRowSign, 0, 1, 0);
    projector.m_cInvincible = 2;
    projector.m_nBodyPower = 0;
    projector.m_cSide = kHeroSide;
    {
        cFlow show = Flow("Show", kTrigAlways, {});
        for (int k = 0; k < 13; ++k) {
            show.m_vCmd.push_back(Command(kCmdScrEffect, 0, {{0, kScrEffectKind1 + k}}));
            show.m_vCmd.push_back(Command(kCmdWait, 12));
        }
        projector.m_vFlow.push_back(show);
    }
    pal.m_vChara[kCharaProjector] = projector;

    // A stone golem of its own picture sheet that sends out a walker before
    // it three times, cheering each one on, then only stands in the way.
    cCharaDef golem = Chara("Golem", 0, kAnimeWalker, 6, 500);
    golem.m_cSheetKind = 4;
    golem.m_sChip = 1;  // the first chara picture of the database
    {
        cFlowCmd cheer = Command(kCmdWait, 10);
        cheer.m_sAnime = kAnimeCheer;
        cFlowCmd send = Summon(kCmdSummonChara, kCharaWalker, kFormStraight, kDirFacing);
        cFlow nest = Flow("Send out walkers", kTrigAlways, {});
        for (int k = 0; k < 3; ++k) {
            nest.m_vCmd.push_back(Command(kCmdWait, 20));
            nest.m_vCmd.push_back(cheer);
            nest.m_vCmd.push_back(send);
        }
        nest.m_vCmd.push_back(Command(kCmdFlowOperation, 0, {{0, 5}}));
        golem.m_vFlow.push_back(nest);
    }
    AddHitSounds(golem);
    pal.m_vChara[kCharaGolem] = golem;

    // A lever by a gap in the ground: the hero's touch pulls it, and a
    // bridge of four bricks grows across the gap to its right, one brick
    // every tenth of a second. Once.
    cCharaDef lever = Chara("Lever", kRowLever, kAnimeWalker, 1, 0);
    lever.m_cInvincible = 2;
    lever.m_nBodyPower = 0;
    lever.m_sDamageEffect = 0;
    lever.m_cSide = kHeroSide;
    {
        cFlow pull = Flow("Pull", kTrigTouchChara, {});
        for (int k = 1; k <= 4; ++k) {
            cFlowCmd brick = Summon(kCmdSummonBlock, kBlockBrick, kFormStraight, kDirDown, 32 * k, 0);
            brick.m_sSound = kSoundPower;
            pull.m_vCmd.push_back(brick);
            pull.m_vCmd.push_back(Command(kCmdWait, 1));
        }
        // The stick then stands over to the right for a second.
        cFlowCmd pulled = Command(kCmdWait, 10);
        pulled.m_sAnime = kAnimeWave;
        pull.m_vCmd.push_back(pulled);
        pull.m_vCmd.push_back(Command(kCmdFlowOperation, 0, {{0, 5}}));
        lever.m_vFlow.push_back(pull);
    }
    pal.m_vChara[kCharaLever] = lever;

    // The castle's herald stands at the end of the hall and speaks once
    // the boss is down: the ending music, a circle closing on the hero and
    // opening again, the ending's picture and two messages that hold the
    // game for a few seconds each (a replay passes them), then the clear.
    cCharaDef herald = Chara("Herald", kRowSign, 0, 1, 0);
    herald.m_cInvincible = 2;
    herald.m_nBodyPower = 0;
    herald.m_sDamageEffect = 0;
    herald.m_cSide = kHeroSide;
    herald.m_cActivityRange = 3;  // it speaks wherever the boss falls
    {
        cCondition fallen;
        fallen.m_cKind = 4;          // status condition
        fallen.m_cLeftSource = 1;    // a variable
        fallen.m_cLeftArea = 1;      // of the stage
        fallen.m_sVarIndex = kEndingVar;
        fallen.m_cOperator = 2;      // at least
        fallen.m_nValue = 1;
        cFlow ending = Flow("Ending", kTrigAlways,
                            {Command(kCmdBgm, 0, {{0, kBgmEnding}}),
                             Command(kCmdScrEffect, 0, {{0, kScrEffectEnding}, {1, 2}}), Command(kCmdWait, 32),
                             Command(kCmdPicture, 0,
                                     {{0, kPictureEnding}, {1, 4}, {2, 320}, {3, 180}, {7, 100}, {8, 2},
                                      {9, 600}, {11, 1}, {15, 1}}),
                             Command(kCmdWait, 5), Message("おめでとう！", 400, 25),
                             Message("城に平和が戻った。\n遊んでくれてありがとう！", 400, 40),
                             Command(kCmdStageClear, 0, {{1, 1}})});
        ending.m_vCond.push_back(fallen);
        herald.m_vFlow.push_back(ending);
    }
    pal.m_vChara[kCharaHerald] = herald;
}

void AddItems(cCommonPalette& pal) {
    pal.m_vItem.resize(kItems);
    // A coin scores and is counted in the stage's coin variable.
    static_assert(kCoinVar == 1, "the coin's code counts in S1");
    pal.m_vItem[kItemCoin] = Item("Coin", kChipCoin, kSoundItem, {AddToSystem(3, 100), Code("S1 = S1 + 1")});
    pal.m_vItem[kItemLife] = Item("Extra life", kChipLife, kSoundLife, {AddToSystem(4, 1)});
    pal.m_vItem[kItemPower] = Item("Power", kChipPower, kSoundPower, {AddToVariable(kPowerVar, 1)});
    // HP of the hero who takes it: status item 1 of the chara itself.
    pal.m_vItem[kItemHeart] =
        Item("Heart", kChipHeart, kSoundItem, {Command(kCmdStatus, 0, {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 0}, {7, 1}})});
    pal.m_vItem[kItemClearOrb] = Item("Clear orb", kChipClearOrb, kSoundClear, {Command(kCmdStageClear, 0, {{1, 1}})});
    // The portal warps the hero who takes it to the gate stage's far side:
    // its feet on tile (26, 12).
    cFlowCmd warp = Command(kCmdWarp);
    MakeEdMove(warp.m_pMove);
    cEdMove& to = *warp.m_pMove;
    to.m_cMoveBy = 5;      // to a point
    to.m_cCoordMode = 1;   // in the stage
    to.m_cDestUnit = 0;    // in blocks
    to.m_cAnchor = 1;      // by the feet
    to.m_sDestXBl = 26;
    to.m_sDestYBl = 12;
    pal.m_vItem[kItemPortal] = Item("Portal", kChipPortal, kSoundPower, {warp});
}

// ---- The workshop's cast: each shows a command, a shot formation or a
// shot movement that no other stage uses. ----

enum : int {
    kCmdAvoidScreenOut = 7,
    kCmdDisableMove = 8,
    kCmdVanish = 24,
    kCmdGetItem = 25,
    kCmdChangeGraphic = 26,
    kCmdChangeAnimeSet = 27,
    kCmdRunAnime = 28,
    kCmdCharaEffect = 30,
    kCmdScreenColour = 33,
    kCmdBackground = 34,
    kCmdArrange = 38,
    kCmdLoop = 39,
};
enum : int { kFormColumn = 1, kFormLightning = 3, kFormEncircle = 5 };
enum : int {
    kShotAimNearest = 2,
    kShotAimTarget = 3,
    kShotHomeNearest = 5,
    kShotHomeTarget = 6,
    kShotHomeNearestNext = 7,
    kShotWave = 8,
    kShotFall = 9,
};
// Graphic kind of the chara-exclusive sheets; the golem is the first.
constexpr int kGraphicCharaExc = 4;
constexpr int kGolemSheet = 1;

// True while the hero is within `halfBlocks` to either side.
cCondition HeroWithin(int halfBlocks) {
    cCondition near;
    near.m_cKind = 7;
    near.m_cSubject = 0;
    near.m_nValue = halfBlocks;
    near.m_cShape = 0;
    return near;
}

cFlow NearHero(cFlow flow, int halfBlocks) {
    flow.m_vCond.push_back(HeroWithin(halfBlocks));
    return flow;
}

// A helper of the hero's: nobody hurts it and it hurts nobody.
cCharaDef Helper(const char* name, int row, int animeSet) {
    cCharaDef c = Chara(name, row, animeSet, 1, 0);
    c.m_cInvincible = 2;
    c.m_nBodyPower = 0;
    c.m_sDamageEffect = 0;
    c.m_cSide = kHeroSide;
    return c;
}

cFlowCmd EnemyShot(const ShotPlan& s, int moveKind, std::initializer_list<int> moveParams) {
    cFlowCmd cmd = Shot(s);
    cmd.m_pShot->m_cMoveKind = static_cast<int8_t>(moveKind);
    int i = 0;
    for (int v : moveParams) cmd.m_pShot->m_sMoveParam[i++] = static_cast<int16_t>(v);
    return cmd;
}

void AddWorkshopCharas(cCommonPalette& pal) {
    // Looks like a walker; the first hit turns it into a stone golem that
    // flashes, cheers and hops twice.
    cCharaDef mimic = Chara("Mimic", kRowWalker, kAnimeWalker, 6, 300);
    mimic.m_vFlow.push_back(Flow("Walk", kTrigAlways, {Move(kCmdWalkTurn, 0, kDirFacing, 8)}));
    mimic.m_vFlow.push_back(Flow(
        "Unmasked", kTrigHurt,
        {Command(kCmdChangeGraphic, 0, {{0, kGraphicCharaExc}, {1, kGolemSheet}, {2, 0}}),
         Command(kCmdChangeAnimeSet, 0, {{0, kAnimeGolem}}), Command(kCmdCharaEffect, 0, {{0, kCharaEffectFlash}}),
         Command(kCmdRunAnime, 0, {{0, kAnimeCheer}}), Command(kCmdSound, 0, {{0, kSoundPower}}),
         Command(kCmdFlowOperation, 0, {{0, 5}, {1, 1}}),  // the walk ends for good
         Command(kCmdWait, 10),
         Command(kCmdJump, 3, {{0, 0}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}), Command(kCmdWait, 6),
         Command(kCmdJump, 3, {{0, 0}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}),
         Command(kCmdFlowOperation, 0, {{0, 5}})}));
    pal.m_vChara[kCharaMimic] = mimic;

    // Hands the hero the power item at a touch, once.
    cCharaDef merchant = Helper("Merchant", kRowSign, 0);
    merchant.m_vFlow.push_back(Flow("Give", kTrigTouchChara,
                                    {Command(kCmdGetItem, 0, {{0, 0}, {1, kItemPower}}),
                                     Command(kCmdEffect, 0, {{0, kEffectSparkle}, {1, 2}, {6, 200}}),
                                     Command(kCmdFlowOperation, 0, {{0, 5}})}));
    pal.m_vChara[kCharaMerchant] = merchant;

    // At a touch the sky turns to dusk: the screen goes amber and the
    // background changes; four seconds later both come back.
    cCharaDef painter = Helper("Painter", kRowSign, 0);
    painter.m_cActivityRange = 3;  // the dusk ends also when it is far behind
    {
        cFlowCmd amber = Command(kCmdScreenColour, 0, {{0, 255}, {1, 140}, {2, 40}, {3, 45}, {5, 10}});
        cFlowCmd back = Command(kCmdScreenColour, 0, {{0, 255}, {1, 140}, {2, 40}, {3, 45}, {4, 1}, {5, 10}});
        cFlowCmd swap1 = Command(kCmdBackground, 0, {{0, 1}, {1, 2}});
        cFlowCmd swap2 = Command(kCmdBackground, 0, {{0, 2}, {1, 2}});
        painter.m_vFlow.push_back(Flow("Dusk", kTrigTouchChara,
                                       {amber, swap1, swap2, Command(kCmdWait, 40), back, swap1, swap2,
                                        Command(kCmdFlowOperation, 0, {{0, 5}})}));
    }
    pal.m_vChara[kCharaPainter] = painter;

    // Jumps and hangs a second at the top of its jump, then drops.
    cCharaDef hanger = Chara("Hanger", kRowJumper, kAnimeJumper, 2, 150);
    hanger.m_vFlow.push_back(Flow("Hang", kTrigAlways,
                                  {Command(kCmdWait, 8), Command(kCmdJump, 3, {{0, 0}, {1, 6}, {2, 6}, {3, 6}, {4, 6}}),
                                   Command(kCmdDisableMove, 10)}));
    pal.m_vChara[kCharaHanger] = hanger;

    // Calls lightning onto the hero: three columns of shots that fall from
    // the top of the view through where the hero stands.
    cCharaDef stormer = Chara("Stormer", kRowFlyer, kAnimeFlyer, 3, 300);
    stormer.m_cFlight = 1;
    {
        cFlowCmd bolt = EnemyShot({.chip = kChipBossShot, .faction = kEnemySide, .dir = kDirDown, .speed = 40,
                                   .lifetime = 30, .rangeHalfBlocks = 0},
                                  kShotStraight, {});
        cEdShot& p = *bolt.m_pShot;
        p.m_cFormation = kFormLightning;
        p.m_cCount = 2;          // two rows
        p.m_sFormParam[0] = 1;   // a half block between the rows
        p.m_sFormParam[1] = 3;   // three columns
        p.m_sFormParam[2] = 3;   // three half blocks apart
        p.m_cFormCentre = 1;     // around the hero
        stormer.m_vFlow.push_back(NearHero(Flow("Storm", kTrigAlways, {Command(kCmdWait, 25), bolt}), 16));
    }
    pal.m_vChara[kCharaStormer] = stormer;

    // Rings the hero with eight sparks that close in and fade before they
    // meet.
    cCharaDef ringer = Chara("Ringer", kRowFlyer, kAnimeFlyer, 3, 300);
    ringer.m_cFlight = 1;
    {
        cFlowCmd ring = EnemyShot({.chip = kChipHomingShot, .faction = kEnemySide, .speed = 15, .count = 8,
                                   .lifetime = 6, .rangeHalfBlocks = 0, .passBlocks = 1},
                                  kShotStraight, {});
        cEdShot& p = *ring.m_pShot;
        p.m_cFormation = kFormEncircle;
        p.m_sFormParam[0] = 6;  // the radius in half blocks
        p.m_cFormCentre = 1;    // around the hero
        ringer.m_vFlow.push_back(
            NearHero(Flow("Ring", kTrigAlways, {Command(kCmdWait, 20), ring, Command(kCmdWait, 30)}), 8));
    }
    pal.m_vChara[kCharaRinger] = ringer;

    // Shots that weave up and down as they fly.
    cCharaDef waver = Chara("Waver", kRowShooter, kAnimeShooter, 3, 200);
    {
        // Launched above the ground, so the wave never dips into it.
        cFlowCmd wave = EnemyShot(
            {.chip = kChipEnemyShot, .faction = kEnemySide, .speed = 25, .lifetime = 12, .rangeHalfBlocks = 0},
            kShotWave, {2, 8, 0});
        wave.m_pShot->m_sOffsetY = -24;
        waver.m_vFlow.push_back(NearHero(Flow("Wave", kTrigAlways, {Command(kCmdWait, 12), wave}), 16));
    }
    pal.m_vChara[kCharaWaver] = waver;

    // Lobs its shots: up and away, then falling under gravity.
    cCharaDef mortar = Chara("Mortar", kRowShooter, kAnimeShooter, 3, 200);
    {
        cFlowCmd lob = EnemyShot(
            {.chip = kChipBossShot, .faction = kEnemySide, .speed = 40, .lifetime = 30, .rangeHalfBlocks = 0},
            kShotFall, {2});
        lob.m_pShot->m_sAngle = 40;  // up and to the front
        mortar.m_vFlow.push_back(NearHero(Flow("Lob", kTrigAlways, {Command(kCmdWait, 18), lob}), 16));
    }
    pal.m_vChara[kCharaMortar] = mortar;

    // Shoots at the charas of the hero's side, straw dummies first: one
    // shot homes on the dummy it takes as its target, one turns toward that
    // target once, one turns once toward the nearest, one homes on the
    // nearest and flies on straight when that one falls, and the last
    // picks the next nearest instead.
    cCharaDef marksman = Chara("Marksman", kRowShooter, kAnimeShooter, 4, 400);
    {
        // Short-lived: they fade before they reach a hero who keeps away.
        const ShotPlan plan{
            .chip = kChipHomingShot, .faction = kEnemySide, .speed = 25, .lifetime = 16, .rangeHalfBlocks = 0};
        cFlowCmd target =
            Command(kCmdSetTarget, 0, {{0, 0}, {1, 3}, {2, kHeroSide}, {9, 1}, {10, kDummyId}, {15, 1}});
        marksman.m_vFlow.push_back(NearHero(
            Flow("Volley", kTrigAlways,
                 {target, Command(kCmdWait, 8), EnemyShot(plan, kShotHomeTarget, {0, 999}), Command(kCmdWait, 6),
                  EnemyShot(plan, kShotAimTarget, {2}), Command(kCmdWait, 6),
                  EnemyShot(plan, kShotAimNearest, {2, kHeroSide}), Command(kCmdWait, 6),
                  EnemyShot(plan, kShotHomeNearest, {0, 999, kHeroSide}), Command(kCmdWait, 6),
                  EnemyShot(plan, kShotHomeNearestNext, {0, 999, kHeroSide}), Command(kCmdWait, 10)}),
            20));
    }
    pal.m_vChara[kCharaMarksman] = marksman;

    // Fires columns of shots that grow by one each time, up to three: the
    // loop repeats the volley, its count arranged from a chara variable.
    cCharaDef counter = Chara("Counter", kRowShooter, kAnimeShooter, 6, 400);
    {
        cFlowCmd column = EnemyShot(
            {.chip = kChipEnemyShot, .faction = kEnemySide, .speed = 25, .rangeHalfBlocks = 30}, kShotStraight, {});
        column.m_pShot->m_cFormation = kFormColumn;
        cFlowCmd arrange = Command(kCmdArrange, 0, {{0, kCmdShot}, {1, 5}, {2, 0}, {3, 2}, {4, 1}});
        counter.m_vFlow.push_back(NearHero(
            Flow("Count up", kTrigAlways,
                 {Command(kCmdLoop, 0, {{0, 3}, {1, 4}}), Code("my.v1 = my.v1 + 1"), arrange, column,
                  Command(kCmdWait, 12), Code("my.v1 = 0"), Command(kCmdWait, 15)}),
            16));
    }
    pal.m_vChara[kCharaCounter] = counter;

    // Rung by a touch: every enemy shot in view and every ghost of the
    // stage vanish.
    constexpr int kGhostSide = 6;
    cCharaDef bell = Helper("Bell", kRowSign, 0);
    bell.m_vFlow.push_back(Flow("Ring", kTrigTouchChara,
                                {Command(kCmdSound, 0, {{0, kSoundClear}}),
                                 Command(kCmdEffect, 0, {{0, kEffectSparkle}, {1, 1}, {6, 300}}),
                                 Command(kCmdVanish, 0, {{0, 1}, {1, kEnemySide}}),
                                 Command(kCmdVanish, 0, {{0, 0}, {1, kGhostSide}, {2, 1}}),
                                 Command(kCmdFlowOperation, 0, {{0, 5}})}));
    pal.m_vChara[kCharaBell] = bell;

    // A wall nobody can hurt, until the bell rings.
    cCharaDef ghost = Chara("Ghost", kRowPlatform, kAnimePlatform, 1, 0);
    ghost.m_cBlockChara = 1;
    ghost.m_cFlight = 2;
    ghost.m_cInvincible = 2;
    ghost.m_nBodyPower = 0;
    ghost.m_cBlockClass = kGhostSide;
    ghost.m_cActivityRange = 3;
    pal.m_vChara[kCharaGhost] = ghost;

    // Flutters to and fro and never leaves the screen: pushed back in at
    // either side as the view moves on.
    cCharaDef fairy = Helper("Fairy", kRowFlyer, kAnimeFlyer);
    fairy.m_cFlight = 1;
    fairy.m_cActivityRange = 3;
    fairy.m_vFlow.push_back(Flow("Flutter", kTrigAlways,
                                 {Move(kCmdStraight, 15, kDirRight, 15), Move(kCmdStraight, 15, kDirLeft, 15)}));
    fairy.m_vFlow.push_back(Flow("Back in from the right", kTrigAlways, {Move(kCmdAvoidScreenOut, 1, kDirLeft, 50)}));
    fairy.m_vFlow.push_back(Flow("Back in from the left", kTrigAlways, {Move(kCmdAvoidScreenOut, 1, kDirRight, 50)}));
    pal.m_vChara[kCharaFairy] = fairy;
}

}  // namespace

void FillCommonPalette(cCommonPalette& pal) {
    AddBlocks(pal);
    AddCharas(pal);
    AddItems(pal);
    AddWorkshopCharas(pal);
}

bool WriteCommonPalette(const std::string& root, std::string* error) {
    // Definitions keep their database references only inside the loaded
    // database, so the game's own database is loaded first.
    if (!LoadSampleDatabase(root, error)) return false;
    // Palette references are checked against the live common palette, so
    // the palette is built in place.
    FillCommonPalette(g_CommonPalette);
    return SaveRecord(g_CommonPalette, GamePath(root, g_PathTable[kPathCommonPalette + 1]), error);
}

}  // namespace sample
