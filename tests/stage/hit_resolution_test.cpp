// Who hits whom on a tiny stage: shots against charas of the other groups,
// bodies against bodies, shots against shots, deaths outside combat and the
// hero picking up items. Boxes are set by hand, so each case shows exactly
// which rectangles meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <vector>
#include <iterator>
#include <utility>

#include "app/requests.h"
#include "objects/effect_state.h"
#include "objects/hero.h"
#include "objects/item.h"
#include "objects/shot.h"
#include "objects/stage_chara.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/scene_fixture.h"
#include "stage/stage_setup.h"
#include "flow/flow_run.h"
#include "frontend/play_data.h"
#include "project/flow.h"
#include "project/move_shot.h"
#include "support/flows.h"

namespace {

using orvtest::g_Sent;

constexpr int kSeHit = 7;
constexpr int kSeHeroDeath = 8;
constexpr int kSeDefeat = 9;

struct Rect {
    double left, top, right, bottom;
};

void SetBoxes(cChara& chara, Rect r) {
    for (HITBOX* box : {&chara.m_BodyBox, &chara.m_ShotBox}) {
        box->left = r.left, box->top = r.top, box->right = r.right, box->bottom = r.bottom;
    }
}

class HitResolution : public stagetest::SceneTest {
protected:
    // The hero (group 0) and `charas` charas of group 1 with 5 HP each, all
    // active and in view, far apart.
    void Start(int charas) {
        MakeStage(30, 20, 1, 1);
        g_Stage.m_vChara.At(0).m_cBlockClass = 0;
        for (int i = 0; i < charas; ++i) {
            cCharaDef& c = AddChara(5 + 3 * i, 1);
            c.m_cBlockClass = 1;
            c.m_nMaxHP = 5;
        }
        g_Stage.m_nHeroInv = g_Stage.m_nCharaInv = 0;
        g_Stage.m_nHeroInvAttacker = g_Stage.m_nCharaInvAttacker = 30;
        g_StageSettings = g_Stage;
        g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
        scene.SetStage(0, 1);
        scene.m_nState = cGameScene::kStatePlay;
        scene.m_nSubStep = 1;
        int x = 0;
        for (cChara* c : All()) {
            c->m_bActive = c->m_bInView = 1;
            SetBoxes(*c, {x * 1000.0, 0, x * 1000.0 + 20, 20});
            ++x;
        }
        g_Sent.clear();
    }
    std::vector<cChara*> All() {
        std::vector<cChara*> all{&Hero()};
        for (cStageChara& c : g_Charas) all.push_back(&c);
        return all;
    }
    static cStageChara& Chara(int i) { return *std::next(g_Charas.begin(), i); }
    // A shot of `group` over `r`, by default with power 1, fired by nobody.
    cShot& AddShot(int group, Rect r, int power = 1) {
        cShot shot;
        shot.m_nFaction = group;
        // The flags as the scene's last activity update left them.
        shot.m_bActive = shot.m_bInView = 1;
        shot.m_nActivity = scene.m_nShotActivity;
        shot.m_Box.left = r.left, shot.m_Box.top = r.top, shot.m_Box.right = r.right, shot.m_Box.bottom = r.bottom;
        shot.m_dX = r.left, shot.m_dY = r.top, shot.m_dRight = r.right, shot.m_dBottom = r.bottom;
        shot.m_Param.m_nPower = power;
        scene.m_lShots.push_back(shot);
        scene.m_vShotGroups[static_cast<size_t>(group)].push_back(&scene.m_lShots.back());
        return scene.m_lShots.back();
    }
    static int Sounds(int n) {
        return orvtest::SentCount(WM_REQ_SE, static_cast<uintptr_t>(n));
    }
};

TEST_F(HitResolution, ShotsHitOnlyCharasOfOtherGroupsWhoseBoxesMeetEdgesIncluded) {
    Start(1);
    cStageChara& enemy = Chara(0);
    SetBoxes(enemy, {100, 100, 120, 120});
    struct Case {
        int group;
        Rect box;
        int hp;
    };
    const Case cases[] = {
        {1, {100, 100, 120, 120}, 5},  // its own group
        {0, {121, 100, 130, 120}, 5},  // one dot apart
        {0, {120, 120, 130, 130}, 4},  // corners touch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        enemy.m_nHP = 5;
        enemy.m_nInvincible = 0;
        AddShot(c.group, c.box);
        EXPECT_EQ(scene.ResolveAttackHits(), 0);
        EXPECT_EQ(enemy.m_nHP, c.hp);
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
    EXPECT_EQ(scene.m_bResolvingAttacks, 0);
}

// What takes no part is neither hit by a shot nor touched by a body: an
// inactive chara, one marked as taken out (by a flow earlier in the same
// walk), and with on-screen hits only a chara or a shot out of view.
TEST_F(HitResolution, OnlyWhatTakesPartIsHitOrTouched) {
    struct Case {
        const char* what;
        int onScreenOnly, active, inView, removed, shotInView, blockChara;
        bool shotHits, bodyHits;
    };
    const Case cases[] = {
        {"in play", 1, 1, 1, 0, 1, 0, true, true},
        {"inactive", 0, 0, 1, 0, 1, 0, false, false},
        {"taken out", 0, 1, 1, 1, 1, 0, false, false},
        {"out of view", 1, 1, 0, 0, 1, 0, false, false},
        {"out of view, hits anywhere", 0, 1, 0, 0, 1, 0, true, true},
        {"shot out of view", 1, 1, 1, 0, 0, 0, false, true},
        {"shot out of view, hits anywhere", 0, 1, 1, 0, 0, 0, true, true},
        // Solid to bodies, which it pushes instead.
        {"block chara", 1, 1, 1, 0, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        g_Stage.m_bInViewOnly = c.onScreenOnly;
        cStageChara& chara = Chara(0);
        chara.m_bActive = c.active;
        chara.m_bInView = c.inView;
        chara.m_bRemoved = c.removed;
        chara.m_Def.m_nBodyPower = 1;
        chara.m_Def.m_cBlockChara = static_cast<int8_t>(c.blockChara);
        SetBoxes(chara, {100, 100, 120, 120});
        SetBoxes(Hero(), {110, 100, 130, 120});
        Hero().m_nHP = Hero().m_Def.m_nMaxHP = 10;
        AddShot(0, {100, 100, 110, 110}).m_bInView = c.shotInView;
        EXPECT_EQ(scene.ResolveAttackHits(), 0);
        EXPECT_EQ(chara.m_nHP, c.shotHits ? 4 : 5);
        EXPECT_EQ(Hero().m_nHP, c.bodyHits ? 9 : 10);
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
}

TEST_F(HitResolution, ShotsFindTheirCharasByShotBoxesAtEveryEdgeOfTheGroup) {
    Start(3);
    cStageChara& a = Chara(0);
    cStageChara& b = Chara(1);
    cStageChara& gone = Chara(2);
    // A spans the group's left and top, B its right and bottom; the third
    // cannot be hit. Bodies stand elsewhere: shots meet the shot boxes.
    SetBoxes(a, {100, 100, 120, 120});
    SetBoxes(b, {300, 400, 320, 420});
    SetBoxes(gone, {1000, 1000, 1020, 1020});
    for (cStageChara* c : {&a, &b, &gone}) c->m_BodyBox = {5000, 5000, 5010, 5010};
    gone.m_bDefeated = 1;
    // The first shot ends A; the later ones of the same walk still find B.
    a.m_nHP = 1;
    AddShot(0, {90, 90, 100, 100});      // A's top-left corner
    AddShot(0, {200, 200, 210, 210});    // between them
    AddShot(0, {321, 100, 330, 110});    // a dot right of the group
    AddShot(0, {1000, 1000, 1010, 1010});
    AddShot(0, {320, 420, 330, 430});    // B's bottom-right corner
    EXPECT_EQ(scene.ResolveAttackHits(), 0);
    EXPECT_TRUE(a.m_bDefeated || a.m_bRemoved);
    EXPECT_EQ(b.m_nHP, 4);
    EXPECT_EQ(scene.m_lShots.size(), 3u);
}

TEST_F(HitResolution, AShotIsUsedUpUnlessItPiercesAndNeverHitsTheSameCharaTwice) {
    Start(2);
    SetBoxes(Chara(0), {100, 100, 120, 120});
    SetBoxes(Chara(1), {110, 100, 130, 120});
    // A plain shot over both: it hits both in the same sub-step, then goes.
    AddShot(0, {105, 105, 125, 110});
    EXPECT_EQ(scene.ResolveAttackHits(), 0);
    EXPECT_EQ(Chara(0).m_nHP, 4);
    EXPECT_EQ(Chara(1).m_nHP, 4);
    EXPECT_TRUE(scene.m_lShots.empty());
    EXPECT_TRUE(scene.m_vShotGroups[0].empty());
    EXPECT_EQ(Sounds(kSeHit), 2);

    // A piercing shot and a sword stay and remember whom they hit.
    for (int sword = 0; sword < 2; ++sword) {
        SCOPED_TRACE(sword);
        for (int i = 0; i < 2; ++i) Chara(i).m_nHP = 5, Chara(i).m_nInvincible = 0;
        cShot& shot = AddShot(0, {105, 105, 125, 110});
        shot.m_bIsShot = sword ? 0 : 1;
        shot.m_Param.m_cPierceCharas = 1;
        scene.ResolveAttackHits();
        for (int i = 0; i < 2; ++i) Chara(i).m_nInvincible = 0;
        scene.ResolveAttackHits();
        EXPECT_EQ(Chara(0).m_nHP, 4);
        EXPECT_EQ(Chara(1).m_nHP, 4);
        ASSERT_EQ(scene.m_lShots.size(), 1u);
        EXPECT_EQ(shot.m_HitList, (std::list<int32_t>{Chara(0).m_nId, Chara(1).m_nId}));
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
}

TEST_F(HitResolution, HarmlessShotsPassWithTheOptionAndAreUsedUpWithoutIt) {
    Start(1);
    SetBoxes(Chara(0), {100, 100, 120, 120});
    for (int pass = 1; pass >= 0; --pass) {
        SCOPED_TRACE(pass);
        g_SystemData.m_nValue[kSysHarmlessShotsPass] = pass;
        g_Sent.clear();
        AddShot(0, {100, 100, 110, 110}, 0);
        scene.ResolveAttackHits();
        scene.ResolveAttackHits();
        EXPECT_EQ(Chara(0).m_nHP, 5);
        EXPECT_EQ(Chara(0).IsInvincible(), false);
        EXPECT_EQ(scene.m_lShots.size(), pass ? 1u : 0u);
        EXPECT_EQ(Sounds(kSeHit), pass ? 0 : 1);
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
}

// A victim that lives through an effective shot is invincible for its
// kind's time after a hit: a later effective shot passes it by, a harmless
// one still meets it.
TEST_F(HitResolution, AnEffectiveShotLeavesItsSurvivorInvincibleForTheTimeOfItsKind) {
    struct Case {
        const char* what;
        bool hero;  // shot by group 1; else a chara, shot by group 0
        int power, impact, hp;
        int wantInvincible;  // sub-steps, 10 a frame
        int sound;
    };
    const Case cases[] = {
        {"chara hurt", false, 1, 0, 5, 30, kSeHit},
        {"hero hurt", true, 1, 0, 5, 40, kSeHit},
        {"chara knocked back only", false, 0, 3, 5, 30, kSeHit},
        {"chara healed", false, -1, 0, 4, 30, kSeHit},
        {"chara hit by a harmless shot", false, 0, 0, 5, 0, kSeHit},
        {"chara defeated", false, 5, 0, 5, 0, kSeDefeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(1);
        g_Stage.m_nHeroInv = 4;
        g_Stage.m_nCharaInv = 3;
        cChara& victim = c.hero ? static_cast<cChara&>(Hero()) : Chara(0);
        const int group = c.hero ? 1 : 0;
        SetBoxes(victim, {100, 100, 120, 120});
        victim.m_Def.m_nMaxHP = 5;
        victim.m_nHP = c.hp;
        cShot& shot = AddShot(group, {100, 100, 110, 110}, c.power);
        shot.m_Param.m_cImpact = static_cast<int8_t>(c.impact);
        EXPECT_EQ(scene.ResolveAttackHits(), 0);
        EXPECT_TRUE(scene.m_lShots.empty());
        EXPECT_EQ(victim.m_nInvincible, c.wantInvincible);
        EXPECT_EQ(Sounds(c.sound), 1);
        EXPECT_EQ(Sounds(kSeHit) + Sounds(kSeDefeat), 1);
        if (!c.wantInvincible) continue;

        const int hp = victim.m_nHP;
        g_Sent.clear();
        AddShot(group, {100, 100, 110, 110});
        scene.ResolveAttackHits();
        EXPECT_EQ(victim.m_nHP, hp);
        EXPECT_EQ(scene.m_lShots.size(), 1u);
        EXPECT_EQ(Sounds(kSeHit), 0);
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
        AddShot(group, {100, 100, 110, 110}, 0);
        scene.ResolveAttackHits();
        EXPECT_TRUE(scene.m_lShots.empty());
        EXPECT_EQ(Sounds(kSeHit), 1);
    }
}

// A hit starts the victim's flows; the shooter's and a parent's hear of it
// only when the hits count for them.
TEST_F(HitResolution, HitsStartTheFlowsOfTheVictimsAndOfThoseTheyCountFor) {
    constexpr int kGroup = 3;
    auto addFlow = [](cChara& c, int trigger, int group) {
        cFlow f = orvtest::WaitingFlow(trigger);
        f.m_cId = static_cast<int8_t>(group);
        c.m_Def.m_vFlow.push_back(f);
        c.BuildFlows(c.m_Def.m_vFlow.Edit(), 0, -1);
    };
    auto started = [](const cChara& c, int trigger) {
        for (int i = 0, n = c.m_FlowRuns.Size(); i < n; ++i) {
            const cFlowRun& run = c.m_FlowRuns[static_cast<size_t>(i)];
            if (run.m_bRunning && run.m_pFlow->m_cTrigger == trigger) return true;
        }
        return false;
    };
    for (int counts = 0; counts < 2; ++counts) {
        SCOPED_TRACE(counts);
        // A shot of the second chara's at the first.
        Start(2);
        cStageChara& victim = Chara(0);
        cStageChara& other = Chara(1);
        addFlow(victim, 9, 0);
        addFlow(other, 24, kGroup);
        SetBoxes(victim, {100, 100, 120, 120});
        cShot& shot = AddShot(0, {100, 100, 110, 110});
        shot.m_pOwner = &other;
        shot.m_bReportHits = counts;
        shot.m_cReportGroup = kGroup;
        scene.ResolveAttackHits();
        EXPECT_TRUE(started(victim, 9));
        EXPECT_EQ(started(other, 24), counts == 1);

        // The first chara, a summon of the second, touches the hero.
        Start(2);
        cStageChara& summon = Chara(0);
        cStageChara& parent = Chara(1);
        addFlow(Hero(), 6, 0);
        addFlow(summon, 6, 0);
        addFlow(parent, 24, kGroup);
        summon.m_pParent = &parent;
        summon.m_bCreditParent = counts;
        summon.m_nParentGroup = kGroup;
        SetBoxes(Hero(), {100, 100, 120, 120});
        SetBoxes(summon, {110, 100, 130, 120});
        scene.ResolveAttackHits();
        EXPECT_TRUE(started(Hero(), 6));
        EXPECT_TRUE(started(summon, 6));
        EXPECT_EQ(started(parent, 24), counts == 1);
        summon.m_pParent = nullptr;
    }
}

// A shot goes on after a hit by its pierce option for what it hit: the
// one for ordinary charas, or the one for block charas.
TEST_F(HitResolution, APiercingShotGoesOnByTheOptionForWhatItHit) {
    struct Case {
        int blockChara, pierceCharas, pierceBlocks;
        bool goesOn;
    };
    const Case cases[] = {{0, 1, 0, true}, {0, 0, 1, false}, {1, 0, 1, true}, {1, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block chara " << c.blockChara);
        Start(1);
        Chara(0).m_Def.m_cBlockChara = static_cast<int8_t>(c.blockChara);
        SetBoxes(Chara(0), {100, 100, 120, 120});
        cShot& shot = AddShot(0, {100, 100, 110, 110});
        shot.m_bIsShot = 1;
        shot.m_Param.m_cPierceCharas = static_cast<int8_t>(c.pierceCharas);
        shot.m_Param.m_cPierceBlockCharas = static_cast<int8_t>(c.pierceBlocks);
        scene.ResolveAttackHits();
        EXPECT_EQ(Chara(0).m_nHP, 4);
        EXPECT_EQ(scene.m_lShots.size(), c.goesOn ? 1u : 0u);
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
}

TEST_F(HitResolution, AShotThatGivesAnItemHandsItToTheHeroOnEveryHit) {
    Start(1);
    SetBoxes(Chara(0), {100, 100, 120, 120});
    cPltItem gift;
    gift.m_sChip = 3;
    gift.m_sSound = 5;
    g_CommonPalette.m_vItem.assign(2, gift);
    // No power and no impact: the item alone makes the shot count.
    cShot& shot = AddShot(0, {100, 100, 110, 110}, 0);
    shot.m_Param.m_cItemSource = 1;
    shot.m_Param.m_sItemIndex = 1;
    g_SystemData.m_nValue[kSysHarmlessShotsPass] = 1;
    EXPECT_EQ(scene.ResolveAttackHits(), 0);
    EXPECT_EQ(Sounds(5 + 16), 1);
    EXPECT_EQ(Sounds(kSeHit), 1);
    EXPECT_TRUE(scene.m_lShots.empty());
}

TEST_F(HitResolution, ShotChecksPerFrameSkipTheUnflaggedSubSteps) {
    Start(1);
    SetBoxes(Chara(0), {100, 100, 120, 120});
    g_Stage.m_nAttackLevel = 1;
    scene.m_vAttackSteps = {1, 0, 0, 0};
    AddShot(0, {100, 100, 110, 110});
    scene.m_nSubStep = 3;
    scene.ResolveAttackHits();
    EXPECT_EQ(Chara(0).m_nHP, 5);
    scene.m_nSubStep = 1;
    scene.ResolveAttackHits();
    EXPECT_EQ(Chara(0).m_nHP, 4);
}

TEST_F(HitResolution, ShotsPassThroughInvincibilityTwoButItsBodyIsStillHit) {
    Start(1);
    cStageChara& ghost = Chara(0);
    ghost.m_Def.m_cInvincible = 2;
    SetBoxes(ghost, {100, 100, 120, 120});
    cShot& shot = AddShot(0, {100, 100, 110, 110});
    scene.ResolveAttackHits();
    EXPECT_TRUE(shot.m_HitList.empty());
    EXPECT_EQ(scene.m_lShots.size(), 1u);

    // Its body against the hero's: the hero is hurt, and becomes
    // invincible to that chara only.
    scene.m_lShots.clear();
    scene.m_vShotGroups[0].clear();
    ghost.m_Def.m_nBodyPower = 1;
    SetBoxes(Hero(), {110, 110, 130, 130});
    const int heroHp = Hero().m_nHP;
    scene.ResolveAttackHits();
    EXPECT_EQ(Hero().m_nHP, heroHp - 1);
    EXPECT_TRUE(Hero().IsInvincibleTo(ghost.m_nId));
    EXPECT_FALSE(Hero().IsInvincibleTo(ghost.m_nId + 100));
}

TEST_F(HitResolution, TwoBodiesHurtEachOtherAndEachIsSparedOnlyTheOther) {
    Start(2);
    Hero().m_Def.m_nBodyPower = 2;
    Hero().m_nHP = Hero().m_Def.m_nMaxHP = 10;
    Chara(0).m_Def.m_nBodyPower = 3;
    SetBoxes(Hero(), {100, 100, 120, 120});
    SetBoxes(Chara(0), {120, 100, 140, 120});
    EXPECT_EQ(scene.ResolveAttackHits(), 0);
    EXPECT_EQ(Hero().m_nHP, 7);
    EXPECT_EQ(Chara(0).m_nHP, 3);
    EXPECT_EQ(Sounds(kSeHit), 1);
    EXPECT_TRUE(Hero().IsInvincibleTo(Chara(0).m_nId));
    EXPECT_TRUE(Chara(0).IsInvincibleTo(Hero().m_nId));
    EXPECT_FALSE(Chara(0).IsInvincibleTo(Chara(1).m_nId));
    // Still touching: nobody is hurt again while that lasts.
    scene.ResolveAttackHits();
    EXPECT_EQ(Hero().m_nHP, 7);
    EXPECT_EQ(Chara(0).m_nHP, 3);
}

// A body hurts by its power or its impact alone; its survivor is spared
// it for a while.
TEST_F(HitResolution, ABodyHurtsByPowerOrImpactAndItsSurvivorIsSparedIt) {
    struct Case {
        int power, impact;
        bool hurts;
    };
    for (const Case& c : {Case{1, 0, true}, Case{0, 3, true}, Case{0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "power " << c.power << " impact " << c.impact);
        Start(1);
        Chara(0).m_Def.m_nBodyPower = c.power;
        Chara(0).m_Def.m_cBodyImpact = static_cast<int8_t>(c.impact);
        Hero().m_nHP = Hero().m_Def.m_nMaxHP = 10;
        SetBoxes(Hero(), {100, 100, 120, 120});
        SetBoxes(Chara(0), {110, 100, 130, 120});
        EXPECT_EQ(scene.ResolveAttackHits(), 0);
        EXPECT_EQ(Hero().m_nHP, 10 - c.power);
        EXPECT_EQ(Hero().IsInvincibleTo(Chara(0).m_nId), c.hurts);
        EXPECT_EQ(Sounds(kSeHit), c.hurts ? 1 : 0);
    }
}

// Every pair of two groups that touches hurts each other, whichever rows
// and columns of the lists they stand in.
TEST_F(HitResolution, EveryTouchingPairOfTwoGroupsHurtsEachOther) {
    Start(4);
    // Group 1 holds the first two, group 2 the last two.
    for (int i = 2; i < 4; ++i) {
        scene.m_vCharaGroups[1].remove(&Chara(i));
        scene.m_vCharaGroups[2].push_back(&Chara(i));
    }
    for (int i = 0; i < 4; ++i) Chara(i).m_Def.m_nBodyPower = 1;
    SetBoxes(Chara(0), {100, 100, 120, 120});
    SetBoxes(Chara(3), {110, 100, 130, 120});
    SetBoxes(Chara(1), {500, 100, 520, 120});
    SetBoxes(Chara(2), {510, 100, 530, 120});
    EXPECT_EQ(scene.ResolveAttackHits(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Chara(i).m_nHP, 4) << i;
}

TEST_F(HitResolution, ADefeatEndsAnOrdinaryCharaAndAHeroDeathStopsTheResolution) {
    Start(2);
    Hero().m_Def.m_nBodyPower = 5;
    SetBoxes(Hero(), {100, 100, 120, 120});
    SetBoxes(Chara(0), {110, 100, 130, 120});
    EXPECT_EQ(scene.ResolveAttackHits(), 0);
    EXPECT_TRUE(Chara(0).m_bDefeated);
    EXPECT_EQ(Sounds(kSeDefeat), 1);

    // Shots of group 1 at the hero with all it has left: the answer is the
    // hero's death, and the second chara's shot is never tested.
    Hero().m_nInvincible = 0;
    AddShot(1, {100, 100, 110, 110}, Hero().m_nHP);
    cShot& later = AddShot(1, {100, 100, 110, 110});
    EXPECT_EQ(scene.ResolveAttackHits(), 2);
    EXPECT_EQ(Sounds(kSeDefeat), 1) << "the chara's only";
    EXPECT_TRUE(later.m_HitList.empty());
    EXPECT_EQ(scene.m_bResolvingAttacks, 0);
}

TEST_F(HitResolution, ShotsClashByTheirFlagsAndStrengths) {
    Start(0);
    struct Case {
        int clashA, strengthA, clashB, strengthB;
        bool aStays, bStays;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true, true},   {1, 0, 0, 0, false, true}, {0, 0, 1, 0, true, false},
        {1, 2, 1, 5, false, true},  {1, 5, 1, 2, true, false}, {1, 3, 1, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clashA << c.strengthA << c.clashB << c.strengthB);
        cShot& a = AddShot(0, {500, 500, 510, 510});
        a.m_Param.m_cClash = static_cast<int8_t>(c.clashA);
        a.m_Param.m_cVanishValue = static_cast<int8_t>(c.strengthA);
        cShot& b = AddShot(2, {510, 510, 520, 520});
        b.m_Param.m_cClash = static_cast<int8_t>(c.clashB);
        b.m_Param.m_cVanishValue = static_cast<int8_t>(c.strengthB);
        scene.ResolveAttackHits();
        EXPECT_EQ(scene.m_vShotGroups[0].size(), c.aStays ? 1u : 0u);
        EXPECT_EQ(scene.m_vShotGroups[2].size(), c.bStays ? 1u : 0u);
        EXPECT_EQ(scene.m_lShots.size(), size_t{c.aStays} + size_t{c.bStays});
        scene.m_lShots.clear();
        for (auto& g : scene.m_vShotGroups) g.clear();
    }
    // A shot that loses to one it meets goes, though it beats a later one.
    cShot& a = AddShot(0, {500, 500, 510, 510});
    for (int strength : {5, 2}) {
        cShot& b = AddShot(2, {505, 505, 515, 515});
        b.m_Param.m_cClash = 1;
        b.m_Param.m_cVanishValue = static_cast<int8_t>(strength);
    }
    a.m_Param.m_cClash = 1;
    a.m_Param.m_cVanishValue = 3;
    scene.ResolveAttackHits();
    EXPECT_TRUE(scene.m_vShotGroups[0].empty());
    EXPECT_EQ(scene.m_vShotGroups[2].size(), 1u);
}

TEST_F(HitResolution, HpDeathsTakeOutVanishedAndDefeatedCharasOrKeepThemForTheirDeath) {
    for (int keep = 0; keep < 2; ++keep) {
        SCOPED_TRACE(keep);
        Start(3);
        g_SystemData.m_nValue[kSysKeepDefeated] = keep;
        Chara(0).m_bRemoveReq = 1;
        Chara(1).m_nHP = 0;
        const int id2 = Chara(2).m_nId;
        EXPECT_EQ(scene.CheckHpDeaths(), 0);
        ASSERT_EQ(g_Charas.size(), keep ? 2u : 1u);
        EXPECT_EQ(g_Charas.back().m_nId, id2);
        if (keep) {
            EXPECT_TRUE(Chara(0).m_bDefeated);
            // Its sound once, not again while it stays.
            scene.CheckHpDeaths();
            EXPECT_EQ(Sounds(kSeDefeat), 1);
        }
        for (auto& g : scene.m_vCharaGroups)
            for (cChara* c : g) EXPECT_FALSE(c->m_bRemoveReq);
    }
}

TEST_F(HitResolution, TheHeroDiesOutsideCombatAtNoHPLeft) {
    for (auto [hp, dies] : {std::pair{1, 0}, {0, 1}, {-3, 1}}) {
        SCOPED_TRACE(hp);
        Start(0);
        Hero().m_nHP = hp;
        EXPECT_EQ(scene.CheckHpDeaths(), dies);
        EXPECT_EQ(Sounds(kSeHeroDeath), dies);
    }
}

// An item a chara carries is not on the ground, and one without a picture
// gives nothing.
TEST_F(HitResolution, TheHeroTakesNoCarriedItemAndNothingFromOneWithoutAPicture) {
    MakeStage(30, 20, 1, 1);
    AddItem(3, 1);
    AddItem(4, 1);
    g_StageSettings = g_Stage;
    g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
    scene.SetStage(0, 1);
    for (cItem& item : g_Items) {
        item.m_bActive = 1;
        item.m_Def.m_sSound = 5;
    }
    g_Items.front().m_bCarried = 1;
    g_Items.back().m_nGraphic = 0;
    HITBOX& box = Hero().m_ItemBox;
    box.left = box.top = 0;
    box.right = box.bottom = 100000;
    g_Sent.clear();
    EXPECT_EQ(scene.PickUpItems(Hero()), 0);
    EXPECT_EQ(Sounds(5 + 16), 0);
    ASSERT_FALSE(g_Items.empty());
    EXPECT_EQ(g_Items.front().m_bCarried, 1);
}

TEST_F(HitResolution, TheHeroTakesItemsByTheirTakeModes) {
    MakeStage(30, 20, 1, 1);
    for (int mode = 0; mode < 3; ++mode) AddItem(3 + mode, 1);
    g_StageSettings = g_Stage;
    g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
    scene.SetStage(0, 1);
    int mode = 0;
    for (cItem& item : g_Items) {
        item.m_bActive = 1;
        item.m_Def.m_cTakeMode = static_cast<int8_t>(mode++);
        item.m_Def.m_sSound = 5;
    }
    const int takenSound = 5 + 16;
    HITBOX& box = Hero().m_ItemBox;
    auto coverItems = [&](bool on) {
        box.left = on ? 0 : -100, box.right = on ? 100000 : -90;
        box.top = on ? 0 : -100, box.bottom = on ? 100000 : -90;
    };
    coverItems(true);
    g_Sent.clear();
    EXPECT_EQ(scene.PickUpItems(Hero()), 0);
    // Mode 0 taken and gone, mode 1 taken and left, mode 2 never taken.
    EXPECT_EQ(g_Items.size(), 2u);
    EXPECT_EQ(Sounds(takenSound), 2);
    // Still touching: mode 1 is not taken again; after leaving it, it is.
    scene.PickUpItems(Hero());
    EXPECT_EQ(Sounds(takenSound), 2);
    coverItems(false);
    scene.PickUpItems(Hero());
    coverItems(true);
    scene.PickUpItems(Hero());
    EXPECT_EQ(Sounds(takenSound), 3);
}

}  // namespace

namespace {

// A fight played by the play step: a chara of group 1 walks right into one
// of group 2 that stands; both hit by their bodies.
class Fight : public stagetest::SceneTest {
protected:
    static cFlowCmd WalkRight(int speedTenths) {
        cFlowCmd cmd;
        cmd.SetDefault();
        cmd.m_cCategory = 0;
        cmd.m_cKind = 2;
        cmd.m_sTime = 10;
        cmd.Normalize();
        MakeEdMove(cmd.m_pMove);
        cmd.m_pMove->m_cDirCode = 3;
        cmd.m_pMove->m_sSpeed = static_cast<int16_t>(speedTenths);
        return cmd;
    }
    void Frames(int n) {
        for (int i = 0; i < n && scene.m_nState == cGameScene::kStatePlay; ++i) scene.StatePlay();
    }
    // Ground along row 6 of a 20 x 8 stage with the hero on tile (hx, 5).
    static void Ground(int hx) {
        MakeStage(20, 8, hx, 5);
        for (int x = 0; x < 20; ++x) {
            AddBlock(x, 6, 1);
            g_Stage.m_vBlock.back().m_cHit = 1;
        }
    }
    void Start() {
        g_StageSettings = g_Stage;
        g_HeroDef = g_Stage.m_vChara.At(g_Stage.FindHero());
        scene.SetStage(0, 1);
        scene.m_nState = cGameScene::kStatePlay;
    }
    static cStageChara* FindChara(int id) {
        for (cStageChara& c : g_Charas)
            if (c.m_nId == id) return &c;
        return nullptr;
    }
    bool InAGroup(const cChara* chara) const {
        for (const std::list<cChara*>& group : scene.m_vCharaGroups)
            if (std::find(group.begin(), group.end(), chara) != group.end()) return true;
        return false;
    }
};

TEST_F(Fight, AWalkerRunsIntoAStandingCharaAndFallsToItsBlowWhileItsOwnBlowLands) {
    Ground(1);
    cCharaDef& walker = AddChara(4, 5);
    walker.m_cBlockClass = 1;
    walker.m_nMaxHP = 3;
    walker.m_nBodyPower = 1;
    walker.m_nScore = 50;
    // Its death drawing: a blink of half a second.
    cCharaEffectData blink;
    blink.m_nKind = 6;
    blink.m_nParam[0] = 5;
    blink.m_nParam[1] = 1;
    g_Database.m_vCharaEffect = {cCharaEffectData(), blink};
    g_Database.m_vCharaEffect.At(0).m_nKind = 0;
    InitCharaEffectStates(g_CharaEffectProtos, g_CharaEffectProtosRev);
    walker.m_sDeathEffect = 1;
    cFlow walk;
    walk.m_vCmd.push_back(WalkRight(40));
    walker.m_vFlow.push_back(walk);
    cCharaDef& guard = AddChara(8, 5);
    guard.m_cBlockClass = 2;
    guard.m_nMaxHP = 5;
    guard.m_nBodyPower = 3;
    Start();
    const int walkerId = g_Charas.front().m_nId;
    cStageChara& b = g_Charas.back();

    // Four blocks apart at four dots a frame: not yet after 20 frames.
    Frames(20);
    ASSERT_NE(FindChara(walkerId), nullptr);
    EXPECT_EQ(FindChara(walkerId)->m_nHP, 3);
    EXPECT_EQ(b.m_nHP, 5);
    // They meet within the next 15: one blow each, in the same sub-step.
    int defeatedAt = 0;
    for (int f = 1; f <= 15 && !defeatedAt; ++f) {
        Frames(1);
        if (FindChara(walkerId) && FindChara(walkerId)->m_bDefeated) defeatedAt = f;
    }
    ASSERT_NE(defeatedAt, 0);
    EXPECT_EQ(b.m_nHP, 4);
    EXPECT_TRUE(b.IsInvincibleTo(walkerId));
    EXPECT_EQ(g_PlayData.m_nScore, 50);
    // A defeated walker hits no more, even while the guard can be hurt.
    b.m_InvincibleFrom.clear();
    Frames(10);
    EXPECT_EQ(b.m_nHP, 4);
    // It stays, defeated, through its death drawing and is gone, from the
    // list and its group, once that is over.
    Frames(30 - 10 - 2);
    const cStageChara* dying = FindChara(walkerId);
    ASSERT_NE(dying, nullptr);
    EXPECT_TRUE(dying->m_bDefeated);
    EXPECT_TRUE(InAGroup(dying));
    Frames(3);
    EXPECT_EQ(FindChara(walkerId), nullptr);
    EXPECT_FALSE(InAGroup(dying));
}

// Standing in each other, the hero and a chara hurt each other by their
// bodies whenever their invincibility against the other has run out.
TEST_F(Fight, BodiesHurtAgainOnlyOnceTheInvincibilityAgainstThemHasRunOut) {
    Ground(2);
    cCharaDef& heroDef = g_Stage.m_vChara.At(0);
    heroDef.m_nMaxHP = 10;
    heroDef.m_nBodyPower = 1;
    g_Stage.m_nHeroInv = 20;
    g_Stage.m_nHeroInvAttacker = 20;
    g_Stage.m_nCharaInv = 0;
    g_Stage.m_nCharaInvAttacker = 15;
    g_Stage.m_nSubSteps = 2;
    cCharaDef& guard = AddChara(2, 5);
    guard.m_cBlockClass = 2;
    guard.m_nMaxHP = 10;
    guard.m_nBodyPower = 1;
    Start();
    cHero& hero = g_Heroes.At(0);
    cStageChara& chara = g_Charas.front();
    std::vector<int> heroHurt, charaHurt;
    for (int f = 1; f <= 50; ++f) {
        const int heroHP = hero.m_nHP, charaHP = chara.m_nHP;
        Frames(1);
        if (hero.m_nHP < heroHP) heroHurt.push_back(f);
        if (chara.m_nHP < charaHP) charaHurt.push_back(f);
    }
    EXPECT_EQ(heroHurt, (std::vector<int>{1, 21, 41}));
    EXPECT_EQ(charaHurt, (std::vector<int>{1, 16, 31, 46}));
}

}  // namespace
