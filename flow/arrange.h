// Arrangements: an arrange command changes a numeric parameter of the
// commands after it by an assignment operator whose operand is a variable,
// within limits a descriptor table fixes per command kind and slot. The
// change is written into the command record itself, so it stays for every
// later run of that command and later arrangements build on it.
#pragma once
#include <cstdint>
#include <string>

#include "core/containers.h"
#include "flow/status.h"

class cChara;
class cFlowCmd;
class cFlowRun;
class cHero;

// A pending arrangement: the arrange command's parameters {target kind
// (an item kind k counts as k + 15), slot, operator, variable source
// (0 common, 1 stage, 2 the chara's own), variable index}.
using PendingArrange = cVector<int32_t>;

// One arrangeable parameter: the editor's label and its limits.
struct ARRANGEPARAM {
    std::string label;
    int32_t minimum = 0;
    int32_t maximum = 0;

    void Set(const char* l, int32_t min, int32_t max) {
        label = l;
        minimum = min;
        maximum = max;
    }
};

constexpr int kArrangeKinds = 40;
// By flow command kind, then slot. Empty until InitArrangeParamTable.
extern cVector<cVector<ARRANGEPARAM>> g_ArrangeParams;
// Fills the descriptor table; start-up calls it before any stage.
void InitArrangeParamTable();

// A kind's arrangeable fields: the address and width of slot `slot` of a
// command of that kind, read sign-extended and written cut to the width.
// Null for an unknown slot, or a command without the record the slot lies
// in. The table has no entry for kinds that have nothing to arrange.
using ArrangeField = StatusRef (*)(int slot, cFlowCmd& cmd);
extern const ArrangeField g_ArrangeFields[kArrangeKinds];

// Applies one arrangement to `cmd`, with `chara` the chara whose flow (or
// item) runs. Any failed step leaves the command as it was.
void ApplyArrange(cFlowCmd& cmd, const PendingArrange& arrange, cChara& chara);
// Applies the hero's pending arrangements to `cmd`, oldest first.
void ApplyHeroArranges(cFlowCmd& cmd, cHero& hero);
// Applies the pending arrangements of `run`, a flow of `chara`, to `cmd`,
// oldest first.
void ApplyFlowArranges(cFlowCmd& cmd, cChara& chara, cFlowRun& run);
