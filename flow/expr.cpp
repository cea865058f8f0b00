// The expression evaluator of the code command.
#include "flow/expr.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/message_box.h"
#include "core/numeric.h"
#include "core/timing.h"
#include "flow/cmd_handlers.h"
#include "flow/status.h"
#include "frontend/play_data.h"
#include "objects/chara.h"
#include "objects/hero.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

// Indices into this list are the function numbers Find returns; only "rand" is handled, by
// CallFunction.
const char* const g_ExprFuncs[] = {"rand", ""};
// The order here must match the kOp enum, since Classify stores Find's index as the operator and
// g_ExprPrecedence is indexed by it.
const char* const g_ExprOps[] = {"=", "+", "-", "*", "/", "%", ""};
// Positions match the kObj enum; EvalFlatExpr stores Find's index as the object of the following
// token.
const char* const g_ExprObjects[] = {"my", "tg", "tg1", "tg2", "tg3", "tg4", "pl", "sys", ""};
// Only the first character of a token is looked up here; the rest of it is the variable index.
const char* const g_ExprVars[] = {"C", "S", ""};
// The first eight entries, v1 to v8, are status indices 0 to 7, which is why kStHP starts at 8;
// every later entry lines up with the enum after it.
const char* const g_ExprStatuses[] = {"v1",    "v2",    "v3",    "v4",    "v5",    "v6",   "v7",    "v8",
                                      "hp",    "sp",    "mhp",   "msp",   "cid",   "x_rel", "x_abs", "x_scr",
                                      "y_rel", "y_abs", "y_scr", "z",     "mark",  "sight", "power", "imp",
                                      "def",   "impd",  "stop",  "getsc", ""};
const char* const g_ExprSysValues[] = {"time", "scrlx", "scrly", "score", "life", ""};
// Indexed by operator: "=" is level 2, "+" and "-" level 1, and "*", "/" and "%" level 0, which
// EvalFlatExpr reduces first.
const int g_ExprPrecedence[] = {2, 1, 1, 0, 0, 0};

int g_bExprError = 0;

namespace {

// Parentheses and function arguments nest at most this deep.
constexpr int kMaxNesting = 64;
// Default clamp range for values with no tighter bounds, such as variables and v1 to v8.
constexpr int kMaxStatus = 999999;
// Clamp range for positions read or assigned through the x and y statuses.
constexpr int kMaxPos = 16384;

// What an element is: only variables, statuses and system values can be assigned to.
enum : int { kLiteral = 0, kVariable = 1, kStatus = 2, kSysValue = 3, kOperator = 4 };
enum : int { kOpSet = 0, kOpAdd, kOpSub, kOpMul, kOpDiv, kOpMod };
enum : int { kObjMy = 0, kObjTg, kObjTg1, kObjTg2, kObjTg3, kObjTg4, kObjPl, kObjSys };
// The statuses after v1 to v8 in g_ExprStatuses order; the x and y triples must stay consecutive
// because Assign and StatusElement subtract kStXRel or kStYRel to get a mode of 0, 1 or 2.
enum : int {
    kStHP = 8,
    kStSP,
    kStMaxHP,
    kStMaxSP,
    kStCharaId,
    kStXRel,
    kStXAbs,
    kStXScr,
    kStYRel,
    kStYAbs,
    kStYScr,
    kStZ,
    kStMark,
    kStSight,
    kStPower,
    kStImpact,
    kStDefence,
    kStResist,
    kStStop,
    kStScore,
};

// Position of `text` in a vocabulary list; -1 when absent.
int Find(const char* const* list, const std::string& text) {
    // Linear scan up to the list's closing empty string, returning the first exact match.
    for (int i = 0; *list[i]; ++i)
        if (text == list[i]) return i;
    return -1;
}

// One element of a flat expression.
struct cExprValue {
    int kind = kLiteral;
    int32_t value = 0;
    // Assign writes through this pointer; computed values such as positions leave it null.
    void* ptr = nullptr;  // the storage it was read from
    // Byte size of the field behind ptr, so a narrow field is written at its own width.
    int width = 4;
    int op = 0;
    // Bounds an assignment clamps into, e.g. 0 to the current max HP for "hp".
    int32_t min = -kMaxStatus, max = kMaxStatus;
    int status = 0;
    int sys = 0;
    // The chara a status belongs to, used by Assign for side effects such as moving it.
    cChara* object = nullptr;

    // A literal has no storage, so Assign rejects it as a target.
    static cExprValue Literal(int32_t v) {
        cExprValue e;
        e.value = v;
        return e;
    }
};

// Returns 0 so callers can write "return Fail()" from both int and bool functions, where it reads
// as false.
int Fail() {
    g_bExprError = 1;
    return 0;
}

// The chara named by an object index; false after an error (an empty
// target slot fails silently).
bool ResolveObject(int object, cChara& self, cChara*& out) {
    switch (object) {
    case kObjMy: out = &self; return true;
    case kObjTg:
    case kObjTg1:
    case kObjTg2:
    case kObjTg3:
    case kObjTg4: {
        // "tg" and "tg1" both use slot 0; e.g. "tg3" is 4 - 2 = slot 2.
        const int slot = object == kObjTg ? 0 : object - kObjTg1;
        // A slot at or past the number of targets, or an empty one, gives null and an error
        // without a message.
        out = slot < self.m_Targets.Size() ? self.m_Targets[static_cast<size_t>(slot)] : nullptr;
        if (!out) Fail();
        return out != nullptr;
    }
    case kObjPl: out = &g_Heroes.At(0); return true;
    // "sys" resolves to no chara but still succeeds, so variables, literals and system values work
    // under it.
    default: out = nullptr; return true;
    }
}

// A status of chara `c` as an element.
cExprValue StatusElement(int status, cChara& c, cChara& self) {
    cExprValue e;
    e.kind = kStatus;
    e.status = status;
    e.object = &c;
    cCharaDef& d = c.m_Def;
    // Records where the field lives, its width, its current value and the range an assignment to
    // it is clamped to.
    auto store = [&e](auto& field, int32_t min, int32_t max) {
        e.ptr = &field;
        e.width = static_cast<int>(sizeof(field));
        e.value = field;
        e.min = min;
        e.max = max;
    };
    if (status < kStHP) {
        // The variable lists are indexed from 1, so v1 (status 0) reads m_Vars.At(1).
        store(c.m_Vars.At(status + 1), -kMaxStatus, kMaxStatus);
        return e;
    }
    switch (status) {
    // The upper bound is the max HP at the time of reading, not after a later change in the same
    // expression.
    case kStHP: store(c.m_nHP, 0, d.m_nMaxHP); break;
    case kStSP: store(c.m_nSP, 0, d.m_nMaxSP); break;
    case kStMaxHP: store(d.m_nMaxHP, 1, kMaxStatus); break;
    case kStMaxSP: store(d.m_nMaxSP, 1, kMaxStatus); break;
    case kStCharaId: store(d.m_cSide, 0, 99); break;
    case kStXRel:
    case kStXAbs:
    case kStXScr:
        // Positions are computed and have no storage; the status number minus kStXRel picks the
        // relative, absolute or screen mode.
        GetCharaPosX(&e.value, &c, status - kStXRel, &self);
        e.min = -kMaxPos, e.max = kMaxPos;
        break;
    case kStYRel:
    case kStYAbs:
    case kStYScr:
        GetCharaPosY(&e.value, &c, status - kStYRel, 0, &self);
        e.min = -kMaxPos, e.max = kMaxPos;
        break;
    case kStZ: store(d.m_cLayer, 0, 7); break;
    case kStMark: store(d.m_sEmblem, 0, 119); break;
    case kStSight: store(d.m_cSightRange, 0, 40); break;
    case kStPower: store(d.m_nBodyPower, -kMaxStatus, kMaxStatus); break;
    case kStImpact: store(d.m_cBodyImpact, -20, 20); break;
    case kStDefence: store(d.m_nDefence, 0, kMaxStatus); break;
    case kStResist: store(d.m_cImpactResist, 0, 20); break;
    case kStStop: store(d.m_sStopEase, 0, 200); break;
    case kStScore: store(d.m_nScore, -kMaxStatus, kMaxStatus); break;
    default: break;
    }
    return e;
}

cExprValue SysElement(int sys) {
    cExprValue e;
    e.kind = kSysValue;
    e.sys = sys;
    e.min = -kMaxStatus, e.max = kMaxStatus;
    switch (sys) {
    case kSysItemTime:
        // Without a game scene the time has no storage, so it reads 0 and cannot be assigned.
        if (g_pGameScene) e.ptr = &g_pGameScene->m_nTimeLimit;
        e.min = 0, e.max = kMaxTimeLimit;
        break;
    case kSysItemScrollX: e.ptr = &g_Stage.m_nScrollSpeedX, e.min = -480, e.max = 480; break;
    case kSysItemScrollY: e.ptr = &g_Stage.m_nScrollSpeedY, e.min = -480, e.max = 480; break;
    // Only the lower bound is changed; the score keeps kMaxStatus as its upper bound.
    case kSysItemScore: e.ptr = &g_PlayData.m_nScore, e.min = 0; break;
    case kSysItemLives:
        e.ptr = &g_PlayData.m_nLives;
        e.min = 0, e.max = 99;
        break;
    default: break;
    }
    // Each system value is read as a 32-bit int through its pointer; one without storage stays 0.
    if (e.ptr) e.value = *static_cast<int32_t*>(e.ptr);
    // Infinite lives read as 100 (0 under the older rule) and stay infinite.
    if (sys == kSysItemLives && e.value == kInfiniteLives) {
        e.value = g_SystemData.Get(kSysSwitch819) ? 0 : 100;
        // With min and max both equal to the infinite value, any assignment clamps back to
        // infinite lives.
        e.min = e.max = kInfiniteLives;
    }
    return e;
}

// Classifies one token; false after an error.
bool Classify(const std::string& text, int object, cChara& self, cExprValue& e) {
    // Operators are matched first, so they never depend on an object prefix.
    const int op = Find(g_ExprOps, text);
    if (op >= 0) {
        e = cExprValue();
        e.kind = kOperator;
        e.op = op;
        return true;
    }
    cChara* c = nullptr;
    // The object is resolved for every non-operator token, so a bad "tg" prefix fails even on a
    // variable or literal.
    if (!ResolveObject(object, self, c)) return false;
    if (Find(g_ExprVars, text.substr(0, 1)) >= 0) {
        // The index is parsed from after the letter, e.g. "C12" gives 12.
        const int index = DecimalToInt(text.c_str() + 1);
        cVector<int32_t>& vars = text[0] == 'C' ? g_PlayData.m_vVar : StageVars();
        e = cExprValue();
        e.kind = kVariable;
        // Variables keep the default bounds of plus or minus kMaxStatus.
        int32_t& var = vars.At(index);
        e.ptr = &var;
        e.value = var;
        return true;
    }
    const int status = Find(g_ExprStatuses, text);
    if (status >= 0) {
        // The system has no statuses to read.
        if (!c) {
            ErrorPrintf("オブジェクトの設定エラー!");
            Fail();
            return false;
        }
        e = StatusElement(status, *c, self);
        return true;
    }
    const int sys = Find(g_ExprSysValues, text);
    // Any token not in a list becomes a literal by decimal parsing, whatever its text.
    e = sys >= 0 ? SysElement(sys) : cExprValue::Literal(DecimalToInt(text.c_str()));
    return true;
}

// Guarded access to element `i`: a missing neighbour is reported and the
// first element stands in.
const cExprValue& ElementAt(const std::vector<cExprValue>& v, int i) {
    // A missing neighbour happens when an operator stands first or last, e.g. "5 +" reads
    // v.front(), which is 5, as its right operand and gives 10.
    if (i >= 0 && i < static_cast<int>(v.size())) return v[static_cast<size_t>(i)];
    container_detail::ReportBadIndex("err V[%d] ( %d , %d )", i, static_cast<int>(v.size()), sizeof(cExprValue));
    return v.front();
}

// The assignment `left = value`; false after an error.
bool Assign(const cExprValue& left, int32_t right, cChara& self, int32_t& result) {
    // Positions are assignable although they have no storage pointer.
    const bool position = left.kind == kStatus && left.status >= kStXRel && left.status <= kStYScr;
    if ((left.kind != kVariable && left.kind != kStatus && left.kind != kSysValue) || (!left.ptr && !position)) {
        ErrorPrintf("代入先が不正です！");
        return Fail();
    }
    // Clamp into the target's range, e.g. assigning 80 to an HP whose max is 50 stores and returns
    // 50.
    result = right < left.min ? left.min : (right > left.max ? left.max : right);
    if (left.ptr) StatusRef{left.ptr, left.width}.Set(result);
    cChara* c = left.object;
    if (left.kind == kSysValue) {
        // Changing the scroll speed also restarts the scene's auto scroll with the new speed.
        if (left.sys == kSysItemScrollX && g_pGameScene)
            g_pGameScene->m_ScrollX.SetAutoScroll(g_Stage.m_nScrollModeX, result);
        if (left.sys == kSysItemScrollY && g_pGameScene)
            g_pGameScene->m_ScrollY.SetAutoScroll(g_Stage.m_nScrollModeY, result);
        return true;
    }
    if (left.kind != kStatus || !c) return true;
    switch (left.status) {
    case kStHP:
        // Only a change to another chara's HP that leaves it at 0 or below asks the scene for a
        // hero HP check.
        if (c != &self && c->m_nHP < 1 && g_pGameScene) g_pGameScene->m_bCheckHeroHP = 1;
        break;
    // After a new max, the current value is clamped into 1 to that max so it never exceeds it.
    case kStMaxHP: ClampInt(&c->m_nHP, 1, c->m_Def.m_nMaxHP); break;
    case kStMaxSP: ClampInt(&c->m_nSP, 1, c->m_Def.m_nMaxSP); break;
    case kStXRel:
    case kStXAbs:
    // The move is done by the position helpers; nothing was written through ptr.
    case kStXScr: MoveCharaToX(result, c, left.status - kStXRel); break;
    case kStYRel:
    case kStYAbs:
    case kStYScr:
        MoveCharaToY(result, c, left.status - kStYRel, g_SystemData.Get(kSysSwitch896) ? 0 : 2);
        break;
    case kStSight:
        // Only charas of kind 0 get the new sight range applied.
        if (c->m_nKind == 0) ApplySight(*c);
        break;
    default: break;
    }
    return true;
}

// `left op right`; false after an error. Sums and products are taken in 64
// bits and held to an int's bounds.
bool Apply(int op, const cExprValue& left, const cExprValue& right, cChara& self, const std::string& flat,
           int32_t& result) {
    // Widened to 64 bits so a sum or product is exact before SaturateInt bounds it.
    const int64_t a = left.value, b = right.value;
    switch (op) {
    // The right value was already clamped by the right element's own reading; Assign clamps it
    // again to the target's range.
    case kOpSet: return Assign(left, right.value, self, result);
    case kOpAdd: result = SaturateInt(a + b); return true;
    case kOpSub: result = SaturateInt(a - b); return true;
    case kOpMul: result = SaturateInt(a * b); return true;
    case kOpDiv:
    case kOpMod:
        // Both "/" and "%" reject a zero divisor with a message that quotes the flat text.
        if (b == 0) {
            ErrorPrintf("0除算が行われました！(%s)", flat.c_str());
            return Fail();
        }
        // INT_MIN / -1 stays INT_MIN, as 32 bits give it without the trap.
        if (op == kOpDiv)
            result = b == -1 && a == INT_MIN ? INT_MIN : static_cast<int32_t>(a / b);
        else
            result = static_cast<int32_t>(a % b);
        return true;
    default: result = 0; return true;
    }
}

// The matching ")" of the "(" at `open`; npos when there is none.
size_t MatchingParen(const std::string& s, size_t open) {
    // Counts depth from the "(" at `open`, so nested groups are skipped over.
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        else if (s[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
}

// Declared ahead because CallFunction evaluates its arguments with it while it calls CallFunction.
int EvalExprAt(std::string s, cChara& chara, int depth);

// A call of "rand" from the "(" at `open`: false after an error, else its
// value and the position of its ")".
bool CallFunction(const std::string& name, const std::string& s, size_t open, size_t& close, int& value,
                  cChara& chara, int depth) {
    std::vector<std::string> args;
    size_t from = open + 1;
    int nest = 0;
    close = std::string::npos;
    // Commas split arguments only at nesting 0, so "rand(1,(2+3))" has two arguments; the loop
    // stops at the first ")" at nesting 0.
    for (size_t j = open + 1; j < s.size() && close == std::string::npos; ++j) {
        if (s[j] == '(') {
            ++nest;
        } else if (s[j] == ')') {
            if (nest == 0) close = j;
            else --nest;
        } else if (s[j] == ',' && nest == 0) {
            args.push_back(s.substr(from, j - from));
            from = j + 1;
        }
    }
    if (close == std::string::npos) {
        ErrorPrintf("関数 %s で\")\"が見つかりません！", name.c_str());
        return Fail();
    }
    // The text after the last comma is the last argument.
    args.push_back(s.substr(from, close - from));
    // "rand" takes exactly two arguments; "rand(5)" or "rand(1,2,3)" is an error.
    if (args.size() != 2) {
        ErrorPrintf("関数 %s の引数が不正です！", name.c_str());
        return Fail();
    }
    // An empty argument is 0; each argument is a full expression one nesting level deeper.
    const int a = args[0].empty() ? 0 : EvalExprAt(args[0], chara, depth + 1);
    const int b = args[1].empty() ? 0 : EvalExprAt(args[1], chara, depth + 1);
    value = RandRange(a, b);
    return true;
}

int EvalExprAt(std::string s, cChara& chara, int depth) {
    // Depth grows by one for each parenthesis group and function argument.
    if (depth > kMaxNesting) {
        ErrorPrintf("括弧の入れ子が深すぎます！");
        return Fail();
    }
    // Where the current space-separated token begins; a "(" there opens a group, anywhere later
    // the text before it is a function name.
    size_t tokenStart = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            tokenStart = ++i;
            continue;
        }
        if (s[i] != '(') {
            ++i;
            continue;
        }
        const size_t match = MatchingParen(s, i);
        if (match == std::string::npos) {
            ErrorPrintf("\")\"が見つかりません！");
            return Fail();
        }
        // An error inside gives 0 in its place, and the rest goes on.
        if (i == tokenStart) {
            // The group is evaluated on its own, e.g. "2 * (3 + 4)" evaluates "3 + 4".
            const int v = EvalExprAt(s.substr(i + 1, match - i - 1), chara, depth + 1);
            // The value replaces the group in the text, giving "2 * 7".
            s = s.substr(0, i) + std::to_string(v) + s.substr(match + 1);
            // Scanning resumes at the token's start, since the spliced digits now stand there.
            i = tokenStart;
            continue;
        }
        const std::string name = s.substr(tokenStart, i - tokenStart);
        if (Find(g_ExprFuncs, name) < 0) {
            // An unknown name is left as it stands and reads as a literal.
            ++i;
            continue;
        }
        // A call that fails ends this evaluation: nothing after it is
        // assigned.
        size_t close = 0;
        int v = 0;
        // The call's failure has already set the error flag.
        if (!CallFunction(name, s, i, close, v, chara, depth)) return 0;
        // The whole call, from its name to its ")", is replaced by its value.
        s = s.substr(0, tokenStart) + std::to_string(v) + s.substr(close + 1);
        i = tokenStart;
    }
    // The text now has no groups or calls left to expand.
    return EvalFlatExpr(s, chara);
}

}  // namespace

int EvalFlatExpr(const std::string& text, cChara& chara) {
    // Tokens with the object each names; the switch is on after a token
    // and off after an accepted object name.
    std::vector<std::pair<std::string, int>> tokens;
    std::string cur;
    int object = kObjMy;
    bool afterToken = false;
    // One pass past the end acts as a closing space, so the last token is stored.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char ch = i < text.size() ? text[i] : ' ';
        if (ch == ' ') {
            if (!cur.empty()) {
                tokens.emplace_back(cur, object);
                cur.clear();
                // An object prefix applies only to the token it precedes.
                object = kObjMy;
                afterToken = true;
            }
        } else if (ch == '.') {
            // For "tg1.hp" the prefix "tg1" sets the object and "hp" becomes the token.
            const int o = Find(g_ExprObjects, cur);
            if (o >= 0) {
                object = o;
                afterToken = false;
            } else if (!afterToken) {
                // Only a name after another token may be dropped unheard.
                ErrorPrintf("オブジェクト \"%s.\" が認識できません！", cur.c_str());
                return Fail();
            }
            cur.clear();
        } else {
            cur += ch;
        }
    }

    std::vector<cExprValue> v;
    v.reserve(tokens.size());
    for (const auto& [token, obj] : tokens) {
        cExprValue e;
        // Tokens are classified in order and the first failure ends the evaluation, before any
        // operator runs.
        if (!Classify(token, obj, chara, e)) return 0;
        v.push_back(e);
    }
    // An empty or all-space text gives 0.
    if (v.empty()) return 0;

    // Under this switch only the left operand and the operator are replaced by a result.
    const bool leftOnly = g_SystemData.Get(kSysSwitch752) != 0;
    bool reduced = false;
    int32_t last = 0;
    // Each pass reduces one level, so "C1 = 2 + 3" first makes 5, then assigns it.
    for (int level = 0; level <= 2; ++level) {
        for (size_t k = 0; k < v.size();) {
            if (v[k].kind != kOperator || g_ExprPrecedence[v[k].op] != level) {
                ++k;
                continue;
            }
            const int at = static_cast<int>(k);
            int32_t result = 0;
            // An error in an operator stops here; assignments made by earlier operators stay.
            if (!Apply(v[k].op, ElementAt(v, at - 1), ElementAt(v, at + 1), chara, text, result)) return 0;
            last = result;
            reduced = true;
            // The left neighbour, the operator and (unless the older rule
            // keeps it for the next operator) the right neighbour become the
            // result.
            const size_t from = k > 0 ? k - 1 : 0;
            // Normally "2 + 3 + 4" goes [2 + 3 + 4], [5 + 4], [9]; with leftOnly it goes [5 3 +
            // 4], [5 7], returning 7.
            const size_t to = leftOnly ? k + 1 : std::min(k + 2, v.size());
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(from), cExprValue::Literal(result));
            // After each reduction the scan restarts at the front, so operators of one level apply
            // left to right.
            k = 0;
        }
    }
    // With no operator the last element's value is the result, e.g. "3 4" gives 4.
    return reduced ? last : v.back().value;
}

int EvalExpr(const std::string& text, cChara& chara) { return EvalExprAt(text, chara, 0); }

int ExecCode(const std::string& text, cChara& chara) {
    // Cleared first because every error of this evaluation only sets it.
    g_bExprError = 0;
    // Snapshot so the gauges show the change the text made to HP and SP.
    const int32_t hp = chara.m_nHP, sp = chara.m_nSP;
    EvalExpr(text, chara);
    // On error the gauges are not started.
    if (g_bExprError) return 0;
    // The difference is taken in 64 bits and bounded to an int, so extreme values cannot overflow.
    if (chara.m_nHP != hp) chara.StartHPGauge(SaturateInt(int64_t{chara.m_nHP} - hp));
    if (chara.m_nSP != sp) chara.StartSPGauge(SaturateInt(int64_t{chara.m_nSP} - sp));
    return 1;
}

int CmdRunCode(cChara& chara, cFlowCmd& cmd) { return ExecCode(cmd.m_strText, chara); }
