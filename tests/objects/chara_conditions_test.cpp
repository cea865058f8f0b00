// The chara's side of the conditions: status conditions 2 and 3, the
// distance condition with its seven shapes, and the distance ranges drawn
// for the game maker.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/record.h"
#include "core/shell_link.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "gfx/system_bitmaps.h"
#include "objects/chara.h"
#include "objects/chip_src.h"
#include "objects/draw_fixture.h"
#include "objects/stage_fixture.h"
#include "project/condition.h"
#include "project/stage_info.h"
#include "project/system_data.h"

namespace {

// Palette entry the back buffer is filled with before each drawing, so a pixel still equal to it
// shows that nothing was drawn there.
constexpr int kBack = 4;

// Packs a condition from plain ints: each field is narrowed to its int8_t or int16_t member, so a
// value such as 200 or 250 wraps to a negative int8_t and a test then shows whether it is read
// back unsigned.
cCondition Cond(int kind, int subject, int property, int value, int op) {
    cCondition c;
    c.m_cKind = static_cast<int8_t>(kind);
    c.m_cSubject = static_cast<int8_t>(subject);
    c.m_cLeftItem = static_cast<int8_t>(property);
    c.m_sVarIndex = static_cast<int16_t>(value);
    c.m_cOperator = static_cast<int8_t>(op);
    return c;
}

// A distance condition: range hbl x 16 + dots, shown always in colour group
// `group`, also while the chara is inactive or invisible when flagged.
cCondition Distance(int subject, int shape, int hbl, int dots, int op = 0, int group = 0) {
    // Kind 7 with the colour group stored in the property slot and the value slot left at 0; the
    // range's half blocks go into m_nValue and the extra dots into m_sRightIndex.
    cCondition c = Cond(7, subject, group, 0, op);
    c.m_nValue = hbl;
    c.m_sRightIndex = static_cast<int16_t>(dots);
    c.m_cShape = static_cast<int8_t>(shape);
    // Option 1 is the setting under which WhenARangeIsShown draws the range whatever the editor
    // flag.
    c.m_cLeftSource = 1;
    return c;
}

// Fixture in which a chara `self` stands on screen at (300, 200), and the hero and `target` are
// parked far away at (3000, 3000) for each test to move. `target` fills slot 0 of self's targets,
// so the tests use subject 1 for it and subject 2 for an empty slot.
class CharaConditionsTest : public objtest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The scroll matches Move's 640 and 400 offsets, so the coordinates passed to Place and
        // Move are screen coordinates.
        scene.m_ScrollX.m_dPos = 640;
        scene.m_ScrollY.m_dPos = 400;
        // One hero, so Hero() refers to a valid element; subject 0 of a distance condition
        // measures to it.
        g_Heroes.resize(1);
        Place(Hero(), 3000, 3000);
        Place(target, 3000, 3000);
        Place(self, 300, 200);
        // Every slot starts null before slot 0 is set.
        self.m_Targets.assign(kTargetSlots, nullptr);
        self.m_Targets[0] = &target;
    }
    void TearDown() override {
        // The targets are cleared again so that self holds no pointer to target when the members
        // are destroyed.
        self.m_Targets.assign(kTargetSlots, nullptr);
        g_FileVersion = savedVersion;
        StageTest::TearDown();
    }
    // A 32 x 32 walking chara facing left whose sprite and body have their
    // top-left at (x, y) on the screen.
    static void Place(cChara& c, int x, int y) {
        c.InitBase(1, 1, 0, 0, 1, nullptr, 0, 0, 0, 32, 32, 32, 32, 0, kMoveWalk, 0);
        Move(c, x, y);
    }
    // The right and bottom edges are inclusive, so the body covers exactly 32 x 32 pixels from (x,
    // y).
    static void Move(cChara& c, int x, int y) {
        c.m_dX = 640 + x;
        c.m_dY = 400 + y;
        c.m_dRight = c.m_dX + 31;
        c.m_dBottom = c.m_dY + 31;
    }
    static cChara& Hero() { return g_Heroes[0]; }

    // Captured when the fixture is constructed, before SetUp or the test can change g_FileVersion,
    // and put back in TearDown.
    const int savedVersion = g_FileVersion;
    cChara target;  // before `self`, which lets go of it first
    cChara self;
};

}  // namespace

TEST_F(CharaConditionsTest, StatusCondition2ReadsTheSystemOrASubjectsDefinition) {
    g_Stage.m_nScrollSpeedX = -40;
    g_Stage.m_nScrollSpeedY = 25;
    cCharaDef& d = self.m_Def;
    // 200 and 250 wrap to negative int8_t values here; the "unsigned" cases expect them to compare
    // equal to 200 and 250.
    d.m_cTransparent = static_cast<int8_t>(200);
    d.m_cFixedFacing = 1;
    d.m_cFlight = 2;
    d.m_cInvincible = 2;
    d.m_cGiantScale = 3;
    d.m_cScrollSync = static_cast<int8_t>(250);
    target.m_Def.m_cFlight = 3;
    struct Case {
        const char* what;
        int subject, property, value, op;
        bool holds;
    } cases[] = {
        {"system: horizontal scroll speed", 5, 0, -40, 0, true},
        {"system: vertical scroll speed", 5, 1, 25, 0, true},
        {"system: no third property", 5, 2, 0, 1, false},
        {"transparent, unsigned", 0, 1, 200, 0, true},
        {"fixed facing", 0, 2, 1, 0, true},
        {"flight", 0, 3, 2, 0, true},
        {"invincibility", 0, 4, 1, 2, true},
        {"giant scale", 0, 5, 3, 5, false},
        {"auto-scroll sync, unsigned", 0, 6, 250, 0, true},
        {"property 0 is false", 0, 0, 12345, 1, false},
        {"property 7 is false", 0, 7, 12345, 1, false},
        {"a negative property is false", 0, -1, 12345, 1, false},
        {"a target's definition", 1, 3, 3, 0, true},
        {"an empty slot", 2, 3, 0, 1, false},
        {"another subject is the chara itself", 9, 3, 2, 0, true},
    };
    // Each case is evaluated as a kind 5 condition against self; subject 9 resolves to self, as
    // its expectation of flight 2 shows.
    for (const Case& c : cases)
        EXPECT_EQ(self.EvalStatusCondition2(Cond(5, c.subject, c.property, c.value, c.op)), c.holds) << c.what;
}

TEST_F(CharaConditionsTest, StatusCondition3TestsStatesAndAnEmptySlotOnlyThroughExists) {
    struct Case {
        const char* what;
        int subject, property, op;
        std::function<void()> prepare;
        bool holds;
    } cases[] = {
        {"facing left", 0, 0, 0, [] {}, true},
        {"facing left, negated", 0, 0, 1, [] {}, false},
        {"facing right", 0, 1, 0, [&] { self.m_bRight = 1; }, true},
        {"facing right while facing left", 0, 1, 0, [] {}, false},
        {"a target's facing", 1, 1, 0, [&] { target.m_bRight = 1; }, true},
        {"on a block, standing", 0, 2, 0, [] {}, true},
        {"on a block while airborne", 0, 2, 0, [&] { self.m_bAirborne = 1; }, false},
        {"on a block while rising", 0, 2, 0, [&] { self.m_bJumpRising = 1; }, false},
        {"riding while airborne", 0, 2, 0, [&] { self.m_bRiding = self.m_bAirborne = 1; }, true},
        {"flying, even riding", 0, 2, 0, [&] { self.m_bFly = self.m_bRiding = 1; }, false},
        {"computer: the last view flag, not the place", 0, 3, 0, [] {}, false},
        {"computer: flagged in view while off screen", 0, 3, 0,
         [&] { self.m_bInView = 1, Move(self, 3000, 3000); }, true},
        {"player: on screen now", 0, 3, 0, [&] { self.m_nKind = 0; }, true},
        {"player: off screen now", 0, 3, 0, [&] { self.m_nKind = 0, self.m_bInView = 1, Move(self, 3000, 3000); },
         false},
        {"exists: a live target", 1, 4, 0, [] {}, true},
        {"exists: a defeated target", 1, 4, 0, [&] { target.m_bDefeated = 1; }, false},
        {"exists: an empty slot", 2, 4, 0, [] {}, false},
        {"exists: an empty slot, negated", 2, 4, 1, [] {}, true},
        {"exists: the chara itself", 0, 4, 0, [] {}, true},
        {"exists: another subject", 7, 4, 0, [] {}, true},
        {"an empty slot", 2, 0, 0, [] {}, false},
        {"an empty slot, negated", 2, 0, 1, [] {}, false},
        {"an unknown property", 0, 9, 0, [] {}, true},
        {"an unknown property, negated", 0, 9, 1, [] {}, false},
    };
    // Every field a prepare step may set is reset first, so each case starts from a grounded
    // computer chara (kind 1) facing left at (300, 200), with a live target facing left.
    for (const Case& c : cases) {
        self.m_bRight = self.m_bFly = self.m_bRiding = self.m_bAirborne = self.m_bJumpRising = self.m_bInView = 0;
        self.m_nKind = 1;
        target.m_bRight = target.m_bDefeated = 0;
        Move(self, 300, 200);
        // Runs after the reset so that a case only changes the state it names.
        c.prepare();
        EXPECT_EQ(self.EvalStatusCondition3(Cond(6, c.subject, c.property, 0, c.op)), c.holds) << c.what;
    }
}

// Shape 0 holds when the hero's columns overlap 268..364, the sprite widened by 32 on each side:
// the hero at x 237 reaches column 268 and holds, at x 236 it stops at 267 and fails. Shape 3 does
// the same with rows 168..264. Shape 6 measures between centres: (10, 12) apart is sqrt(244),
// about 15.6, within 16 dots.
TEST_F(CharaConditionsTest, DistanceShapesAreBandsOrACircle) {
    // The chara's sprite spans 300..331 across and 200..231 down; ranges of
    // 2 half blocks (32 dots).
    struct Case {
        const char* what;
        int shape, hbl, dots;
        bool right;
        int x, y;
        bool holds;
    } cases[] = {
        {"0: within on the right", 0, 2, 0, false, 332 + 32 - 4, 200, true},
        {"0: one dot too far right", 0, 2, 0, false, 332 + 32 + 1, 200, false},
        {"0: just within on the left", 0, 2, 0, false, 300 - 32 - 31, 200, true},
        {"0: one dot too far left", 0, 2, 0, false, 300 - 32 - 32, 200, false},
        {"0: far above, spans overlapping", 0, 2, 0, false, 340, -2000, true},
        {"1 facing left: in front", 1, 2, 0, false, 240, 200, true},
        {"1 facing left: behind", 1, 2, 0, false, 330, 200, false},
        {"1 facing right: in front", 1, 2, 0, true, 330, 200, true},
        {"1 facing right: behind", 1, 2, 0, true, 240, 200, false},
        {"2 facing left: behind", 2, 2, 0, false, 330, 200, true},
        {"2 facing left: in front", 2, 2, 0, false, 240, 200, false},
        {"2 facing right: behind", 2, 2, 0, true, 240, 200, true},
        {"2 facing right: in front", 2, 2, 0, true, 330, 200, false},
        {"3: within below", 3, 2, 0, false, 300, 260, true},
        {"3: one dot too far below", 3, 2, 0, false, 300, 265, false},
        {"3: far to the side, spans overlapping", 3, 2, 0, false, 3000, 200, true},
        {"4 facing left: above", 4, 2, 0, false, 300, 170, true},
        {"4 facing left: below", 4, 2, 0, false, 300, 230, false},
        {"4 facing right: below", 4, 2, 0, true, 300, 230, true},
        {"4 facing right: above", 4, 2, 0, true, 300, 170, false},
        {"5 facing left: below", 5, 2, 0, false, 300, 230, true},
        {"5 facing left: above", 5, 2, 0, false, 300, 170, false},
        {"5 facing right: above", 5, 2, 0, true, 300, 170, true},
        {"5 facing right: below", 5, 2, 0, true, 300, 230, false},
        {"6, range 0: centres together", 6, 0, 0, false, 300, 200, true},
        {"6, range 0: one dot apart", 6, 0, 0, false, 301, 200, false},
        {"6, 16 dots: 15.6 apart", 6, 1, 0, false, 310, 212, true},
        {"6, 16 dots: 17 apart", 6, 1, 0, false, 312, 212, false},
        {"6, 1 half block less 4 dots: 12 apart", 6, 1, -4, false, 312, 200, true},
        {"6, a negative range", 6, 0, -4, false, 300, 200, false},
        {"an unknown shape", 7, 2, 0, false, 300, 200, false},
        // Hostile ranges from a damaged file stay plain numbers.
        {"0: a range of INT_MAX dots", 0, INT_MAX / 16, 15, false, 3000, 200, true},
        {"0: the largest range", 0, INT_MAX, 32767, false, 3000, 200, true},
        {"6: the largest range", 6, INT_MAX, 32767, false, 3000, -3000, true},
        {"0: the most negative range", 0, INT_MIN, -32768, false, 300, 200, false},
    };
    // Only the hero moves, so subject 0 is what each case measures to.
    for (const Case& c : cases) {
        self.m_bRight = c.right;
        Move(Hero(), c.x, c.y);
        EXPECT_EQ(self.EvalDistanceCondition(Distance(0, c.shape, c.hbl, c.dots)), c.holds) << c.what;
        // Operator 1 negates the test; a shape that is none stays false.
        EXPECT_EQ(self.EvalDistanceCondition(Distance(0, c.shape, c.hbl, c.dots, 1)), !c.holds && c.shape <= 6)
            << c.what << ", negated";
    }
}

// Negation only reaches subjects that resolve to a chara: an empty slot, subject 5 and subject -1
// stay false under operator 1, and operator 2 is false even for a hero within range.
TEST_F(CharaConditionsTest, DistanceSubjectsAndOperators) {
    Move(Hero(), 340, 200);  // within shape 0's range of 2 half blocks
    Move(target, 3000, 200);
    struct Case {
        const char* what;
        int subject, op;
        bool holds;
    } cases[] = {
        {"the hero, within", 0, 0, true},      {"the hero, negated", 0, 1, false},
        {"another operator", 0, 2, false},     {"target 1, far", 1, 0, false},
        {"target 1, negated", 1, 1, true},     {"an empty slot", 2, 0, false},
        {"an empty slot, negated", 2, 1, false}, {"subject 5", 5, 0, false},
        {"subject 5, negated", 5, 1, false},   {"a negative subject", -1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(self.EvalDistanceCondition(Distance(c.subject, 0, 2, 0, c.op)), c.holds) << c.what;
    // No hero at all: nobody to measure to.
    g_Heroes.clear();
    // Even the negated test fails once no hero exists.
    EXPECT_FALSE(self.EvalDistanceCondition(Distance(0, 0, 2, 0, 1)));
}

// The hero's stored columns 340..371 are within range and its position is far away, so a true
// result shows that the stored rectangle was used rather than the current place. A replay (title
// command 4) recorded under file version 781, or switch 782, keeps the stored rectangle; a plain
// stage of 781 does not.
TEST_F(CharaConditionsTest, TheOthersRectangleStaysAsItWasUnderOldRules) {
    // The hero's rectangle was last brought up to date within range; it has
    // moved far away since.
    Move(Hero(), 340, 200);
    Hero().UpdateScreenRect();
    Move(Hero(), 3000, 200);
    struct Case {
        const char* what;
        int switch782, titleCmd, version;
        bool stale;
    } cases[] = {
        {"refreshed", 0, 0, 901, false},
        {"switch 782", 1, 0, 901, true},
        {"a replay of a file of 781", 0, 4, 781, true},
        {"a replay of a file of 782", 0, 4, 782, false},
        {"a stage of 781, no replay", 0, 3, 781, false},
    };
    for (const Case& c : cases) {
        // Reset before every case, so each starts from the rectangle measured within range
        // whatever an earlier evaluation left.
        Hero().m_nScreenL = 340, Hero().m_nScreenR = 371;
        g_SystemData.m_nValue[kSysSwitch782] = c.switch782;
        g_SceneMgr.m_nTitleCmd = c.titleCmd;
        g_ReplayInput.m_nFileVersion = c.version;  // the version the replay played was recorded by
        EXPECT_EQ(self.EvalDistanceCondition(Distance(0, 0, 2, 0)), c.stale) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The ranges drawn

namespace {

// Draws into the back buffer through a started drawing layer, with self active and its screen
// rectangle measured at (300, 200).
class DistanceRangeDrawTest : public CharaConditionsTest {
protected:
    void SetUp() override {
        CharaConditionsTest::SetUp();
        layer.Start();
        DDFillSurface(&g_BackBufferSD, kBack);
        self.m_bActive = 1;
        self.UpdateScreenRect();
    }
    void TearDown() override {
        g_bEditorLaunch = 0;
        layer.Stop();
        CharaConditionsTest::TearDown();
    }
    static bool Is(int x, int y, int n) { return drawtest::DrawLayer::Is(x, y, n); }
    // Palette entry of the line at column x, row 240; -1 for none of the
    // eight groups.
    static int RangeColour(int x, int y) {
        // Eight groups of four entries each: group g owns entries 208 + 4g to 211 + 4g.
        for (int n = 208; n < 240; ++n)
            if (Is(x, y, n)) return n;
        return -1;
    }

    drawtest::DrawLayer layer;
};

}  // namespace

TEST_F(DistanceRangeDrawTest, BandsAreLinesAtTheSpanEndsInTheGroupsCyclingColour) {
    // Group 2, counter 8: the second of entries 216..219. Shape 0 of 32
    // dots spans 268..364.
    ASSERT_TRUE(self.DrawDistanceRange(&g_BackBufferSD, Distance(0, 0, 2, 0, 0, 2), 8));
    for (int y : {0, 240, 479}) {
        EXPECT_TRUE(Is(268, y, 217)) << y;
        EXPECT_TRUE(Is(364, y, 217)) << y;
    }
    EXPECT_TRUE(Is(267, 240, kBack));
    EXPECT_TRUE(Is(269, 240, kBack));
    EXPECT_TRUE(Is(363, 240, kBack));

    // Shape 4 facing right: from the centre downwards, 216..264, across.
    DDFillSurface(&g_BackBufferSD, kBack);
    // Shape 4 facing right runs from the sprite's centre row 216 down to the widened bottom at
    // 264, drawn as horizontal lines over the full width.
    self.m_bRight = 1;
    ASSERT_TRUE(self.DrawDistanceRange(&g_BackBufferSD, Distance(0, 4, 2, 0, 0, 7), 31));
    EXPECT_TRUE(Is(0, 216, 239));
    EXPECT_TRUE(Is(639, 264, 239));
    EXPECT_TRUE(Is(320, 215, kBack));

    // A circle of 20 dots around the sprite's centre (316, 216).
    DDFillSurface(&g_BackBufferSD, kBack);
    // One half block plus 4 dots is 20 dots; only the outline is drawn, so the centre keeps the
    // background.
    ASSERT_TRUE(self.DrawDistanceRange(&g_BackBufferSD, Distance(0, 6, 1, 4, 0, 0), 0));
    EXPECT_TRUE(Is(336, 216, 208));
    EXPECT_TRUE(Is(316, 196, 208));
    EXPECT_TRUE(Is(316, 216, kBack));
}

// The option in m_cLeftSource decides: 1 draws, 0 never does even with both flags set, and 2 draws
// only when g_bEditorLaunch is set. An inactive chara needs the flag in m_cRightSource, and a
// vanished one needs the flag in m_cRightSubject; a transparent definition is not drawn even with
// the inactive flag.
TEST_F(DistanceRangeDrawTest, WhenARangeIsShown) {
    struct Case {
        const char* what;
        int option, whenInactive, whenInvisible;
        std::function<void()> prepare;
        bool shown;
    } cases[] = {
        {"option 1", 1, 0, 0, [] {}, true},
        {"option 0", 0, 1, 1, [] {}, false},
        {"option 2, not from the editor", 2, 0, 0, [] {}, false},
        {"option 2, from the editor", 2, 0, 0, [] { g_bEditorLaunch = 1; }, true},
        {"inactive", 1, 0, 1, [&] { self.m_bActive = 0; }, false},
        // Its rectangle is stale until the range brings it up to date.
        {"inactive, flagged", 1, 1, 0, [&] { self.m_bActive = 0, self.m_nScreenL = 0; }, true},
        {"vanished", 1, 1, 0, [&] { self.m_bVanished = 1; }, false},
        {"vanished, flagged", 1, 0, 1, [&] { self.m_bVanished = 1; }, true},
        {"transparent", 1, 1, 0, [&] { self.m_Def.m_cTransparent = 1; }, false},
    };
    for (const Case& c : cases) {
        DDFillSurface(&g_BackBufferSD, kBack);
        g_bEditorLaunch = 0;
        // The rectangle is measured before prepare, so it is current unless a case spoils it on
        // purpose, as the inactive-flagged case does with m_nScreenL.
        self.m_bActive = 1, self.m_bVanished = 0, self.m_Def.m_cTransparent = 0;
        self.UpdateScreenRect();
        c.prepare();
        cCondition cond = Distance(0, 0, 2, 0, 0, 1);
        cond.m_cLeftSource = static_cast<int8_t>(c.option);
        cond.m_cRightSource = static_cast<int8_t>(c.whenInactive);
        cond.m_cRightSubject = static_cast<int8_t>(c.whenInvisible);
        EXPECT_EQ(self.DrawDistanceRange(&g_BackBufferSD, cond, 0), c.shown) << c.what;
        // Group 1 at counter 0 draws entry 212 on the left line at column 268.
        EXPECT_EQ(Is(268, 240, 212), c.shown) << c.what;
    }
}

TEST_F(DistanceRangeDrawTest, TheStageDrawsTheRangesOfAppearanceAndFlowConditions) {
    // Self is placed in group 3 of eight chara groups.
    scene.m_vCharaGroups.assign(8, {});
    scene.m_vCharaGroups[3] = {&self};
    // Appearance: a band across (lines at X 268 and 364); the flow: a band
    // down (lines at Y 168 and 264).
    self.m_Def.m_vCond = {Distance(0, 0, 2, 0, 0, 1)};
    cFlow flow;
    flow.m_vCond = {Distance(0, 3, 2, 0, 0, 5)};
    self.m_Def.m_vFlow.push_back(flow);
    // With m_cReserved set, the appearance ranges disappear once self has appeared; the flow's
    // m_cTestPlayOnly hides the flow ranges only after self has appeared, as the "flow's switch
    // alone" case shows.
    self.m_Def.m_cReserved = 1;  // hides the appearance ranges once it has appeared
    const auto inGroup = [](int colour, int group) { return colour >= 208 + 4 * group && colour < 212 + 4 * group; };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool appearance, flowRange;
    } cases[] = {
        {"both", [] {}, true, true},
        {"appeared: the definition hides its own", [&] { self.m_bAppeared = 1; }, false, true},
        {"appeared, the flow hides too",
         [&] { self.m_bAppeared = 1, self.m_Def.m_vFlow[0].m_cTestPlayOnly = 1; }, false, false},
        {"the flow's switch alone", [&] { self.m_Def.m_vFlow[0].m_cTestPlayOnly = 1; }, true, true},
        {"defeated", [&] { self.m_bDefeated = 1; }, false, false},
        {"off the screen", [&] { Move(self, 3000, 200); }, false, false},
    };
    for (const Case& c : cases) {
        DDFillSurface(&g_BackBufferSD, kBack);
        self.m_bAppeared = 0, self.m_bDefeated = 0, self.m_Def.m_vFlow[0].m_cTestPlayOnly = 0;
        Move(self, 300, 200);
        c.prepare();
        DrawDistanceRanges();
        // Column 268 at row 100 lies on the appearance band's left line, and row 264 at column 100
        // lies on the flow band's bottom line.
        EXPECT_EQ(inGroup(RangeColour(268, 100), 1), c.appearance) << c.what;
        EXPECT_EQ(inGroup(RangeColour(100, 264), 5), c.flowRange) << c.what;
    }
}

TEST_F(CharaConditionsTest, UnderTheBlitDisplayALargeCircleIsStretchedFromTheWorkSurface) {
    // The blit display draws a large outline as one of 64 dots on the work
    // surface, stretched into the 2R square with the colour key.
    ASSERT_TRUE(orvtest::StartHeadlessLayer(0));
    // The two work surfaces are replaced by 160 x 160 surfaces for this test and restored at the
    // end.
    const DDSURFACEDATA saved[2] = {g_SysBmp[kSysBmpWork], g_SysBmp[kSysBmpWork + 1]};
    // int{} gives both list elements the same type, which a range-for over a braced list needs for
    // deduction.
    for (int row : {int{kSysBmpWork}, kSysBmpWork + 1}) {
        // Cleared so that each new surface starts from an empty descriptor; the saved copies are
        // restored only after the new ones are released.
        g_SysBmp[row] = DDSURFACEDATA();
        ASSERT_TRUE(DDCreateSurface(&g_SysBmp[row], 160, 160, 1, 1, 0, nullptr, 0));
    }
    // Run after the work surfaces are replaced, so the chip drawing picks up the new ones.
    SelectChipSurfaces();
    DDFillSurface(&g_BackBufferSD, kBack);
    self.m_bActive = 1;
    Move(self, 304, 224);  // centre (320, 240)
    self.UpdateScreenRect();
    // Six half blocks plus 4 dots is 100 dots; group 3 at counter 0 draws entry 220.
    EXPECT_TRUE(self.DrawDistanceRange(&g_BackBufferSD, Distance(0, 6, 6, 4, 0, 3), 0));  // 100 dots

    std::vector<int> line;
    for (int x = 0; x < 640; ++x)
        if (drawtest::DrawLayer::Is(x, 240, 220)) line.push_back(x);
    ASSERT_FALSE(line.empty());
    // The stretched outline is only expected within 2 pixels of 320 - 100 and 320 + 100.
    EXPECT_NEAR(line.front(), 220, 2);
    EXPECT_NEAR(line.back(), 420, 2);
    EXPECT_TRUE(drawtest::DrawLayer::Is(320, 240, kBack));  // keyed: the inside stays
    // Only the low 24 bits are compared, ignoring the work surface pixel's top byte.
    EXPECT_EQ(orvtest::ReadLayerRaw(ChipWorkSurface(), 128, 64) & 0xFFFFFFu, orvtest::LayerRgb(220));

    for (int row : {int{kSysBmpWork}, kSysBmpWork + 1}) DDReleaseSurface(&g_SysBmp[row]);
    g_SysBmp[kSysBmpWork] = saved[0];
    g_SysBmp[kSysBmpWork + 1] = saved[1];
    orvtest::StopHeadlessLayer();
}
