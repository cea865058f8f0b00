#include "project/command_tables.h"

#include <algorithm>

// The name and parameter count of each kind. Kinds without parameters keep
// their settings in the movement or shot record, or in the command's text.
constinit const CMDINFO g_FlowCmdInfo[kFlowCmdKinds] = {
    {"", 0},  // 0
    {"ウエイト", 0},  // 1
    {"直線移動", 0},  // 2 (movement record)
    {"地上折り返し移動", 0},  // 3
    {"円移動", 0},  // 4
    {"突撃移動", 0},  // 5
    {"誘導移動", 0},  // 6
    {"画面外回避移動", 0},  // 7
    {"移動の無効化", 0},  // 8
    {"向き変更", 1},  // 9
    {"ジャンプ", 5},  // 10
    {"ショット", 0},  // 11 (shot record)
    {"ソード", 0},  // 12
    {"ブロック召喚", 0},  // 13
    {"キャラ召喚", 0},  // 14
    {"アイテム召喚", 0},  // 15
    {"フローの操作", 4},  // 16
    {"ステージクリア", 9},  // 17
    {"ゲームウエイト", 1},  // 18
    {"メッセージ", 19},  // 19
    {"ワープ", 0},  // 20 (movement record)
    {"ターゲットの設定", 16},  // 21
    {"ステータスの操作", 22},  // 22
    {"ステータスの操作2", 5},  // 23
    {"消滅", 3},  // 24
    {"アイテムの取得", 2},  // 25
    {"グラフィックの変更", 3},  // 26
    {"基本アニメセットの変更", 1},  // 27
    {"アニメの実行", 2},  // 28
    {"エフェクトの実行", 9},  // 29
    {"キャラエフェクトの実行", 3},  // 30
    {"画面エフェクトの実行", 3},  // 31
    {"ピクチャーの表示", 16},  // 32
    {"画面の色を変更", 8},  // 33
    {"背景の変更", 2},  // 34
    {"効果音の再生", 1},  // 35
    {"BGMの再生", 2},  // 36
    {"コードの実行", 0},  // 37 (the command's text)
    {"アレンジ", 5},  // 38
    {"ループ", 2},  // 39
};

// From kind 2 on, item kind k is flow kind k + 15.
constinit const CMDINFO g_ItemCmdInfo[kItemCmdKinds] = {
    {"", 0},  // 0
    {"フローの変更", 2},  // 1 operation, flow ID letter
    {"ステージクリア", 9},  // 2 = flow kind 17
    {"ゲームウエイト", 1},  // 3 = flow kind 18
    {"メッセージ", 19},  // 4 = flow kind 19
    {"ワープ", 0},  // 5 = flow kind 20
    {"ターゲットの設定", 16},  // 6 = flow kind 21
    {"ステータスの操作", 22},  // 7 = flow kind 22
    {"ステータスの操作2", 5},  // 8 = flow kind 23
    {"消滅", 3},  // 9 = flow kind 24
    {"アイテムの取得", 2},  // 10 = flow kind 25
    {"グラフィックの変更", 3},  // 11 = flow kind 26
    {"基本アニメセットの変更", 1},  // 12 = flow kind 27
    {"アニメの実行", 2},  // 13 = flow kind 28
    {"エフェクトの実行", 9},  // 14 = flow kind 29
    {"キャラエフェクトの実行", 3},  // 15 = flow kind 30
    {"画面エフェクトの実行", 3},  // 16 = flow kind 31
    {"ピクチャーの表示", 16},  // 17 = flow kind 32
    {"画面の色を変更", 8},  // 18 = flow kind 33
    {"背景の変更", 2},  // 19 = flow kind 34
    {"効果音の再生", 1},  // 20 = flow kind 35
    {"BGMの再生", 2},  // 21 = flow kind 36
    {"コードの実行", 0},  // 22 = flow kind 37
    {"アレンジ", 5},  // 23 = flow kind 38
    {"ループ", 2},  // 24 = flow kind 39
};

int CmdParamCount(int category, int kind) {
    if (category == kCmdCategoryFlow && kind >= 0 && kind < kFlowCmdKinds) return g_FlowCmdInfo[kind].nParamCount;
    if (category == kCmdCategoryItem && kind >= 0 && kind < kItemCmdKinds) return g_ItemCmdInfo[kind].nParamCount;
    return 0;
}

const char* CmdName(int category, int kind) {
    if (category == kCmdCategoryFlow && kind >= 0 && kind < kFlowCmdKinds) return g_FlowCmdInfo[kind].pName;
    if (category == kCmdCategoryItem && kind >= 0 && kind < kItemCmdKinds) return g_ItemCmdInfo[kind].pName;
    return "";
}

int32_t PARAMRANGE::Limit(int64_t value) const {
    return static_cast<int32_t>(std::clamp<int64_t>(value, sMin, sMax));
}

// Rows: minimum, maximum, default; the editor's label beside each.
constinit const PARAMRANGE g_ShotFormParams[kShotFormations * kShotKindParams] = {
    {0, 40, 0}, {}, {},                // 直進A: 間隔(hbl)
    {0, 40, 0}, {}, {},                // 直進B: 間隔(hbl)
    {0, 180, 30}, {}, {},              // 拡散: 角度
    {0, 40, 0}, {1, 50, 1}, {0, 40, 0},  // 落雷: 間隔(hbl), 列の数, 列の間隔(hbl)
    {}, {}, {},                        // 爆発
    {0, 40, 6}, {}, {},                // 包囲: 距離(hbl)
};

constinit const PARAMRANGE g_ShotMoveParams[kShotMoveKinds * kShotKindParams] = {
    {}, {}, {},                             // 直進
    {0, 40, 0}, {}, {},                     // 主人公を狙う: 軌道変更(hbl)
    {0, 40, 0}, {0, 7, 0}, {},              // 近いキャラを狙う: 軌道変更(hbl), 対象勢力
    {0, 40, 0}, {}, {},                     // ターゲットを狙う: 軌道変更(hbl)
    {0, 40, 0}, {0, 999, 999}, {},          // 主人公へ誘導: 誘導開始(hbl), 誘導終了(hbl)
    {0, 40, 0}, {0, 999, 999}, {0, 7, 0},   // 近いキャラへ誘導（対象死亡時、誘導を無効化）: + 対象勢力
    {0, 40, 0}, {0, 999, 999}, {},          // ターゲットへ誘導
    {0, 40, 0}, {0, 999, 999}, {0, 7, 0},   // 近いキャラへ誘導（対象死亡時、対象を変更）: + 対象勢力
    {0, 100, 4}, {0, 100, 4}, {0, 359, 0},  // ウェーブ: 波の最大(hbl), 波の速度, 開始角度
    {0, 40, 0}, {}, {},                     // 落下: 軌道変更(hbl)
};

namespace {

constexpr PARAMRANGE kEmptyRange{};

const PARAMRANGE& KindParam(const PARAMRANGE* table, int kinds, int kind, int param) {
    if (kind < 0 || kind >= kinds || param < 1 || param > kShotKindParams) return kEmptyRange;
    return table[kind * kShotKindParams + param - 1];
}

// Command kinds that keep their formation in the shot record, and the slot
// of the arrange command that reaches their first formation parameter.
struct FormSlots {
    int flowKind;
    int firstSlot;
};
constexpr FormSlots kFormSlots[] = {
    {11, 2},  // ショット
    {13, 1},  // ブロック召喚
    {14, 3},  // キャラ召喚
    {15, 2},  // アイテム召喚
};
constexpr int kShotKind = 11;
constexpr int kShotFirstMoveSlot = 16;

}  // namespace

const PARAMRANGE& ShotFormParam(int formation, int param) {
    return KindParam(g_ShotFormParams, kShotFormations, formation, param);
}

const PARAMRANGE& ShotMoveParam(int moveKind, int param) {
    return KindParam(g_ShotMoveParams, kShotMoveKinds, moveKind, param);
}

const PARAMRANGE* ArrangeShotRange(int flowKind, int slot, int formation, int moveKind) {
    for (const FormSlots& f : kFormSlots)
        if (f.flowKind == flowKind && slot >= f.firstSlot && slot < f.firstSlot + kShotKindParams)
            return &ShotFormParam(formation, slot - f.firstSlot + 1);
    if (flowKind == kShotKind && slot >= kShotFirstMoveSlot && slot < kShotFirstMoveSlot + kShotKindParams)
        return &ShotMoveParam(moveKind, slot - kShotFirstMoveSlot + 1);
    return nullptr;
}
