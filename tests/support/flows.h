// Flows and flow commands made up for tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// A flow command of the given kind and parameters.
inline cFlowCmd FlowCmd(int kind, std::vector<int> params, std::string text = "") {
    cFlowCmd c;
    c.m_cKind = static_cast<int8_t>(kind);
    c.Normalize();
    for (size_t i = 0; i < params.size(); ++i) c.m_vParam.At(static_cast<int>(i)) = params[i];
    c.m_strText = std::move(text);
    return c;
}

}  // namespace orvtest
