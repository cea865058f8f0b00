// Flows for tests that watch which triggers start a chara's flows.
#pragma once

#include <cstdint>

#include "project/flow.h"

namespace orvtest {

// A flow that the trigger starts and that then only waits 9 frames, so it
// is still running when the test looks.
inline cFlow WaitingFlow(int trigger) {
    cFlowCmd wait;
    wait.SetDefault();
    wait.m_cKind = 1;
    wait.m_sTime = 9;
    wait.Normalize();
    cFlow f;
    f.m_cTrigger = static_cast<int8_t>(trigger);
    f.m_vCmd = cVector<cFlowCmd>({wait});
    return f;
}

}  // namespace orvtest
