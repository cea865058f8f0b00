// The code command's expressions: one line of space-separated tokens that
// reads and assigns variables, chara statuses and system values. Six
// operators in three levels ("*" "/" "%", then "+" "-", then "=") are each
// applied left to right; parentheses and the one function "rand" are
// evaluated first and their values put into the text in their place.
//
// A token "obj.name" names `name` of an object: "my" the running chara,
// "tg" or "tg1".."tg4" its targets, "pl" the hero, "sys" none.
#pragma once
#include <cstdint>
#include <string>

class cChara;

// Vocabulary of the language, each list closed by an empty string.
extern const char* const g_ExprFuncs[];
extern const char* const g_ExprOps[];
extern const char* const g_ExprObjects[];
extern const char* const g_ExprVars[];
extern const char* const g_ExprStatuses[];
extern const char* const g_ExprSysValues[];
// The level of each operator of g_ExprOps; level 0 is applied first.
extern const int g_ExprPrecedence[];

// Set by every error of an evaluation; ExecCode clears it.
extern int g_bExprError;

// Evaluates the text for `chara`: 0 after an error (the message shown, the
// assignments made before it kept), else 1 with the HP and SP gauges of
// the chara started when the text changed them.
int ExecCode(const std::string& text, cChara& chara);
// The value of an expression with parentheses and function calls.
int EvalExpr(const std::string& text, cChara& chara);
// The value of an expression without parentheses.
int EvalFlatExpr(const std::string& text, cChara& chara);
