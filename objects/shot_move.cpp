// The movement kinds of a flying shot: straight on, turning once towards a
// chara, homing on one for a stretch, weaving, and dropping. Each runs once
// a sub-step from cShot::Move, before the shot's speeds are made from its
// base velocity.
#include <climits>
#include <cmath>
#include <numbers>

#include "core/numeric.h"
#include "objects/chara.h"
#include "objects/movement.h"
#include "objects/shot.h"
#include "project/stage_info.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

using MoveKindFunc = void (cShot::*)();

// Index: the parameters' movement kind. Kinds 5 and 7 are one routine:
// the nearest chara is looked up anew every sub-step for both.
constexpr MoveKindFunc kMoveKinds[] = {
    nullptr,                // 0 straight
    &cShot::AimHero,        // 1
    &cShot::AimNearest,     // 2
    &cShot::AimTarget,      // 3
    &cShot::HomeHero,       // 4
    &cShot::HomeNearest,    // 5
    &cShot::HomeTarget,     // 6
    &cShot::HomeNearest,    // 7
    &cShot::Wave,           // 8
    &cShot::Fall,           // 9
};
constexpr int kMoveKindCount = static_cast<int>(std::size(kMoveKinds));

// Sub-steps to cover `halfBlocks` at `speed` dots a sub-step; 0 for a shot
// that does not move, where the way would never end.
int StepsFor(int halfBlocks, double speed) {
    if (speed == 0) return 0;
    return TruncateToInt(halfBlocks * 16 / speed);
}

// Adds `delta` to a component of the base velocity; one whose sign it would
// turn over stops at 0 instead.
double AddWithoutFlip(double v, double delta) {
    const double r = v + delta;
    if ((v > 0 && r < 0) || (v < 0 && r > 0)) return 0;
    return r;
}

}  // namespace

void cShot::StepCourse() {
    const int kind = m_Param.m_cMoveKind;
    if (kind < 0 || kind >= kMoveKindCount || !kMoveKinds[kind]) return;
    (this->*kMoveKinds[kind])();
}

void cShot::StartSteering(bool homing) {
    if (m_nStep != 0) return;
    m_dSteerSpeed = (m_Param.m_sSpeed + static_cast<double>(m_Param.m_sSpeedInc) * m_sSpawnIndex) * 0.1 /
                    g_Stage.m_dSubSteps;
    if (m_Param.m_sMoveParam[0] != 0) m_nTurnStep = StepsFor(m_Param.m_sMoveParam[0], m_dSteerSpeed);
    if (homing && m_Param.m_sMoveParam[1] != 0) m_nEndStep = StepsFor(m_Param.m_sMoveParam[1], m_dSteerSpeed);
}

cChara* cShot::CourseChara(Whom whom, int faction) {
    switch (whom) {
    case Whom::kHero: return g_Heroes.empty() ? nullptr : &g_Heroes[0];
    case Whom::kTarget: return m_pTarget && !m_pTarget->m_bDefeated ? m_pTarget : nullptr;
    case Whom::kNearest: {
        std::vector<std::list<cChara*>>& groups = g_pGameScene->m_vCharaGroups;
        if (faction < 0 || faction >= static_cast<int>(groups.size())) return nullptr;
        return GetNearestChara(groups[static_cast<size_t>(faction)]);
    }
    }
    return nullptr;
}

void cShot::Aim(Whom whom, int faction) {
    if (m_bCourseDone) return;
    StartSteering(false);
    if (m_nStep == m_nTurnStep) {
        UpdateScreenRect();
        if (cChara* chara = CourseChara(whom, faction)) {
            int dir = 0;
            CalcStepToward(m_dBaseVX, m_dBaseVY, dir, chara, ScreenCenterX(), ScreenCenterY(), chara->ScreenCenterX(),
                           chara->ScreenCenterY(), m_dSteerSpeed, m_bFollowScroll, 1, 0);
            if (m_bAccel) SplitAccel(m_dBaseVX, m_dBaseVY);
        }
        // With nobody to aim at it goes on as it flies.
        m_bCourseDone = 1;
    }
    if (m_nStep < INT_MAX) ++m_nStep;
}

void cShot::Home(Whom whom, int faction) {
    if (m_bCourseDone) return;
    StartSteering(true);
    if (m_nStep >= m_nEndStep) {
        m_bCourseDone = 1;
    } else if (m_nStep >= m_nTurnStep) {
        UpdateScreenRect();
        if (cChara* chara = CourseChara(whom, faction)) SteerTo(*chara);
    }
    if (m_nStep < INT_MAX) ++m_nStep;
}

void cShot::AimHero() { Aim(Whom::kHero, 0); }
void cShot::AimNearest() { Aim(Whom::kNearest, m_Param.m_sMoveParam[1]); }
void cShot::AimTarget() { Aim(Whom::kTarget, 0); }
void cShot::HomeHero() { Home(Whom::kHero, 0); }
void cShot::HomeNearest() { Home(Whom::kNearest, m_Param.m_sMoveParam[2]); }
void cShot::HomeTarget() { Home(Whom::kTarget, 0); }

void cShot::Wave() {
    const double amplitude = m_Param.m_sMoveParam[0] * 16.0;  // half blocks
    const double speed = m_Param.m_sMoveParam[1];             // degrees a frame
    if (m_nStep == 0) {
        m_nStep = 1;
        double phase = m_Param.m_sMoveParam[2];
        if (!m_bRight) phase += 180;
        // A wave of speed 0 has no start angle: it stays flat, and the shot
        // flies straight.
        m_dWaveAngle = speed != 0 ? g_Stage.m_dSubSteps * phase / speed : 0;
        const double h = CircleStepX(amplitude, speed, m_dWaveAngle, 1, 0);
        // The wave swings across the way the shot flies.
        double way = std::atan2(m_dBaseVY, m_dBaseVX);
        if (way < 0) way += 2 * std::numbers::pi;
        const double across = (way * kRadToDeg - 90) * kDegToRadCmd;
        m_dWaveCos = std::cos(across);
        m_dWaveSin = std::sin(across);
        m_dBaseVX += h * m_dWaveCos;
        m_dBaseVY += h * m_dWaveSin;
    } else {
        const double h = CircleStepY(amplitude, speed, m_dWaveAngle, 1, 0);
        m_dBaseVX = AddWithoutFlip(m_dBaseVX, h * m_dWaveCos);
        m_dBaseVY = AddWithoutFlip(m_dBaseVY, h * m_dWaveSin);
    }
    if (m_bAccel) SplitAccel(m_dBaseVX, m_dBaseVY);
}

void cShot::Fall() {
    if (m_bCourseDone) return;
    StartSteering(false);
    if (m_nStep >= m_nTurnStep) {
        // From here on the stage's gravity pulls it.
        m_dSpeedY = m_dBaseVY;
        m_bFly = 0;
        m_bCourseDone = 1;
    }
    if (m_nStep < INT_MAX) ++m_nStep;
}
