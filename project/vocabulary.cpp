/*
 * Holds the editor's fixed label lists and a table, g_VocabLists, that gives each vocabulary id a
 * list, its entry count and an optional array of stored values. Each list is a run of C strings
 * closed by one or two empty strings, and those closers are part of the count. VocabLabel walks a
 * list to turn a stored value into its label, and VocabChoices copies a list's labels into strings
 * for a choice control. PROPDESC builds its choices from a list when it is constructed, so the
 * state table built that way depends on the constinit vocabulary table already being filled. Two
 * status tables give each status's label and its numeric ranges.
 */
#include "project/vocabulary.h"

namespace {

// The editor's labels, in the order of the values they name.
constexpr const char* kOffOnALabels[] = {"OFF", "ON", ""};
constexpr const char* kPalettePairLabels[] = {"ステージパレット", "コモンパレット", ""};
constexpr const char* kInheritSourceLabels[] = {"継承しない", "コモンパレット", "ステージパレット", ""};
constexpr const char* kInheritCommonOnlyLabels[] = {"継承しない", "コモンパレット", ""};
constexpr const char* kInheritStageOnlyLabels[] = {"継承しない", "ステージパレット", ""};
// The two real labels store 0 and 2, so the stage entry keeps the number it has at index 2 of
// kInheritSourceLabels. A stored 1 finds no match and VocabLabel returns "". There is no third
// value: the closing "" ends the lookup before values[2] would be read.
constexpr int kInheritStageOnlyValues[] = {0, 2};
constexpr const char* kInheritNoneLabels[] = {"継承しない", ""};
constexpr const char* kSheetKindALabels[] = {"ブロック", "キャラ", "アイテム", "ショット", "専用bmp", ""};
constexpr const char* kSheetKindBLabels[] = {"ブロック", "キャラ", "アイテム", "ショット", "専用bmp", ""};
constexpr const char* kOffOnBLabels[] = {"OFF", "ON", ""};
constexpr const char* kIconDisplayLabels[] = {"表示しない", "表示する", "エディターでのみ表示", ""};
constexpr const char* kHitKindLabels[] = {"当たらない", "当たる", "主人公が当たると即死", ""};
constexpr const char* kPassThroughLabels[] = {"なし", "0", "1", "2", "3", "4", "5", "6", "7", ""};
// The first label stores 255 and the rest store 0 to 7. VocabLabel(kVocPassThrough, 255) matches
// at i = 0, and a stored 3 matches at i = 4. Nine values cover the nine real labels, and the
// closer at index 9 stops the walk first.
constexpr int kPassThroughValues[] = {255, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr const char* kStandingEffectLabels[] = {
    "なし", "ジャンプ X=高さ(hbl)", "ジャンプ禁止", "移動速度変更 X=％", "左移動 X=移動速度", "右移動 X=移動速度", "",
};
constexpr const char* kItemSourceLabels[] = {"なし", "コモンパレット", "ステージパレット", ""};
constexpr const char* kItemSourceCommonOnlyLabels[] = {"なし", "コモンパレット", ""};
constexpr const char* kScrollModeLabels[] = {"主人公の位置に合わせてスクロール", "オートスクロール", ""};
constexpr const char* kExtendXLabels[] = {"右方向へ拡張（または右を削除）", "左方向へ拡張（または左を削除）", ""};
constexpr const char* kExtendYLabels[] = {"下方向へ拡張（または下を削除）", "上方向へ拡張（または上を削除）", ""};
constexpr const char* kHitLevelLabels[] = {
    "レベル1 (速度制限=60)", "レベル2 (速度制限=120)", "レベル3 (速度制限=180)", "レベル4 (速度制限=240)", "レベル5 (速度制限=300)", "レベル6 (速度制限=360)",
    "レベル7 (速度制限=420)", "レベル8 (速度制限=480)", "レベル9 (速度制限=540)", "レベル10 (速度制限=600)", "レベル1 (速度制限=600)", "レベル2 (速度制限=600)",
    "レベル3 (速度制限=600)", "レベル4 (速度制限=600)", "レベル5 (速度制限=600)", "レベル6 (速度制限=600)", "レベル7 (速度制限=600)", "レベル8 (速度制限=600)",
    "レベル9 (速度制限=600)", "",
};
// Values run from 1 to 19, so a stored 0 has no label. A stored 11 matches index 10, which is the
// first label of the second run of levels.
constexpr int kHitLevelValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr const char* kAttackLevelLabels[] = {
    "最大 (当たり判定レベルと同じ)", "1 (対応速度=60)", "2 (対応速度=最大120)", "3 (対応速度=最大180)", "4 (対応速度=最大240)", "5 (対応速度=最大300)", "",
};
constexpr const char* kAlignALabels[] = {"中央", "下", ""};
constexpr const char* kAlignBLabels[] = {"中", "下", ""};
constexpr const char* kBoxDisplayLabels[] = {"表示しない", "表示する", "枠のみ表示", ""};
constexpr const char* kBoxColourLabels[] = {"赤", "緑", "青", "黄", "赤紫", "青紫", "黒", "虹", ""};
constexpr const char* kDirectionLabels[] = {"水平方向", "垂直方向", ""};
// The empty label comes first and there is no closing one. In VocabLabel, value 0 returns that ""
// through the i > 0 exemption, values 1 to 7 return the others, and 8 falls out of the loop to the
// final "". VocabChoices stops at index 0, so this list yields no choices.
constexpr const char* kConditionKindLabels[] = {
    "", "コモン変数条件", "ステージ変数条件", "キャラ変数条件", "ステータス条件", "ステータス条件2", "ステータス条件3", "距離条件",
};
constexpr const char* kCondListModeLabels[] = {"全ての条件が真なら成立", "1つ以上の条件が真なら成立", ""};
constexpr const char* kDistanceTargetLabels[] = {"主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
constexpr const char* kDistanceShapeLabels[] = {"横", "前", "後", "縦", "前Y", "後Y", "円", ""};
constexpr const char* kDistanceSideLabels[] = {"以内", "外", ""};
constexpr const char* kRangeDisplayLabels[] = {"表示しない", "表示する", "テストプレイ時のみ表示", ""};
constexpr const char* kOperatedByLabels[] = {"プレイヤー", "コンピューター", ""};
// There is one real label, so a stored 0 reads as "1", and any other value gives "".
constexpr const char* kPlayerNoLabels[] = {"1", ""};
constexpr const char* kFlightLabels[] = {"OFF", "ON (ブロックをすり抜ける)", "ON (ブロックに当たる)", "ON (ブロックに当たると即死)", ""};
constexpr const char* kInvincibilityLabels[] = {"OFF", "ON (ショットが当たる)", "ON (ショットがすり抜ける)", ""};
constexpr const char* kOnOffLabels[] = {"OFF", "ON", ""};
// There are ten real labels at indices 0 to 9, followed by two closing empty strings, and both
// closers count toward the table's 12.
constexpr const char* kGiantScaleLabels[] = {
    "しない", "×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100", "", "",
};
// This is the same run of labels without its first entry, so index 0 here shows what index 1 shows
// in kGiantScaleLabels.
constexpr const char* kGiantScaleNoFirstLabels[] = {
    "×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100", "", "",
};
constexpr const char* kSightShapeLabels[] = {"画面内全て", "キャラを中心とした円形", "キャラの前方に円形", "キャラを中心とした正方形", "キャラの前方に正方形", ""};
constexpr const char* kRangeBoxLabels[] = {"キャラ対キャラの当たり判定範囲（推奨）", "キャラ対ショットの当たり判定範囲", "ショット対キャラの当たり判定範囲", "32×32", ""};
constexpr const char* kViewTestLabels[] = {"画面内", "X座標のみ画面内", "Y座標のみ画面内", "全範囲", ""};
constexpr const char* kActivationLabels[] = {"範囲かグループが真なら成立", "一度範囲かグループが真になると、以後無条件で成立", "範囲とグループが偽なら成立", ""};
constexpr const char* kFlowIdLabels[] = {
    "-", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "",
};
// Indices 1 to 26 hold the same letters as kFlowIdLabels, so a stored letter number reads the same
// in both lists. Only index 0 differs.
constexpr const char* kFlowIdFilterLabels[] = {
    "全て", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "",
};
constexpr const char* kExclusiveGroupLabels[] = {
    "-", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
    "w", "x", "y", "z", "",
};
constexpr const char* kTriggerLabels[] = {
    "常時", "ダメージを受けた時（設定値「威力」が0以外）", "ダメージを受けた時（受けたダメージが1以上）", "衝撃を受けた時（設定値「衝撃」が0以外）", "衝撃を受けた時（受けた衝撃が1以上か-1以下）",
    "死亡した時", "キャラに当たった時", "ブロックキャラに当たった時", "ブロックキャラに乗っている時", "ショットに当たった時", "アイテムに当たった時", "ブロックに当たった時",
    "自分の左右にブロックが当たった時", "自分の左にブロックが当たった時", "自分の右にブロックが当たった時", "自分の上下にブロックが当たった時", "自分の上にブロックが当たった時",
    "自分の下にブロックが当たった時", "主人公に乗られている時", "キャラに乗られている時", "アタックでダメージを与えた時（設定値「威力」が0以外）", "アタックでダメージを与えた時（与えたダメージが1以上）",
    "アタックで衝撃を与えた時（設定値「衝撃」が0以外）", "アタックで衝撃を与えた時（与えた衝撃が1以上か-1以下）", "アタックを当てた時", "ステージ開始前", "なし（フローの操作コマンドで実行）", "",
};
constexpr const char* kFlowOpSubjectLabels[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
constexpr const char* kFlowOperationLabels[] = {"開始", "終了", "一時停止", "再開", "削除", "永久停止", ""};
constexpr const char* kFlowsOperatedLabels[] = {"このフロー", "このフロー以外全て", "指定IDのフロー", ""};
constexpr const char* kStatusSubjectALabels[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
constexpr const char* kStatusSubjectBLabels[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
constexpr const char* kStatusSubjectSysALabels[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム", ""};
constexpr const char* kStatusSubjectSysBLabels[] = {"自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム", ""};
constexpr const char* kStatusSubjectHeroLabels[] = {"主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
constexpr const char* kStatusSubjectHeroSysLabels[] = {"主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム", ""};
constexpr const char* kLeftSourceLabels[] = {"ステータス", "変数", ""};
constexpr const char* kRightSourceLabels[] = {"定数", "乱数", "ステータス", "変数", ""};
constexpr const char* kVariableAreaLabels[] = {"コモン変数", "ステージ変数", ""};
constexpr const char* kStatusCalcLabels[] = {"通常の計算", "最大値に対する％で指定", "現在値に対する％で指定", ""};
constexpr const char* kCoordSystemLabels[] = {"相対座標", "絶対座標", "画面座標", ""};
// The single label sits at index 0, which matches the 0..0 range of the first row of
// g_CharaStateProps.
constexpr const char* kVanishedPropertyLabels[] = {"ON", ""};
constexpr const char* kStateCond3Labels[] = {"左向き", "右向き", "ブロックに乗っている(ブロックキャラも含む)", "画面内にいる", "存在している", ""};
constexpr const char* kKeyCondModeLabels[] = {"全てのキーが真なら成立", "1つ以上のキーが真なら成立", "1つだけキーが真なら成立", ""};
constexpr const char* kKeyStateLabels[] = {"--", "押", "離", ""};
constexpr const char* kClearDestinationLabels[] = {"次のステージへ", "番号で指定", "パスで指定", "ワールドクリア", ""};
constexpr const char* kClearFacingLabels[] = {"左向き", "右向き", "ステージクリア時の向きと同じ", ""};
constexpr const char* kMessagePositionLabels[] = {
    "画面中央に表示", "自分の上に表示", "自分の下に表示", "自分の中心に表示", "主人公の上に表示", "主人公の下に表示", "主人公の中心に表示", "画面座標で指定（左上を指定）",
    "画面座標で指定（中心を指定）", "ステージ座標で指定（左上を指定）", "ステージ座標で指定（中心を指定）", "",
};
constexpr const char* kMessageDurationLabels[] = {"進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定", ""};
constexpr const char* kTargetChosenLabels[] = {
    "主人公", "自分", "最も近いキャラ", "キャラ（キャラIDで指定）", "親キャラ（自分を召喚したキャラ）", "子キャラ（最後に召喚したキャラ）", "子キャラ（条件付き。後で召喚したキャラ優先)",
    "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "",
};
constexpr const char* kTargetSearchLabels[] = {"全範囲（画面内のキャラ優先）", "全範囲", "画面内", ""};
constexpr const char* kNoTargetLabels[] = {"ターゲット無し", "ターゲットを変更しない", ""};
constexpr const char* kVanishObjectsLabels[] = {
    "キャラ", "ショット", "子以下のキャラ", "子のショット", "子以下のキャラと子以下のショット", "子以下のキャラと孫以下のショット", "",
};
constexpr const char* kVanishRangeLabels[] = {"画面内", "全範囲", ""};
constexpr const char* kPaletteLabels[] = {"コモンパレット", "ステージパレット", ""};
constexpr const char* kPaletteCommonOnlyLabels[] = {"コモンパレット", ""};
constexpr const char* kPicturePositionLabels[] = {
    "画面中央に表示", "キャラの中心に表示", "主人公の中心に表示", "画面座標で指定（左上を指定）", "画面座標で指定（中心を指定）", "ステージ座標で指定（左上を指定）", "ステージ座標で指定（中心を指定）",
    "",
};
constexpr const char* kPictureDurationLabels[] = {"進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定", ""};
constexpr const char* kEffectRunModeLabels[] = {"通常実行", "反転実行", "往復実行", ""};
constexpr const char* kShowHideLabels[] = {"表示", "非表示", "反転(表示⇔非表示)", ""};
constexpr const char* kVariableAreaCharaLabels[] = {"コモン変数", "ステージ変数", "キャラ変数", ""};
constexpr const char* kStraightDestModeLabels[] = {"方向で指定", "目標座標で指定", ""};
constexpr const char* kWarpDestModeLabels[] = {
    "方向と距離で指定", "ターゲット1からの方向と距離で指定", "ターゲット2からの方向と距離で指定", "ターゲット3からの方向と距離で指定", "ターゲット4からの方向と距離で指定", "目標座標で指定", "",
};
constexpr const char* kMoveDirectionLabels[] = {
    "前", "後", "左", "右", "前Y", "後Y", "上", "下", "左上", "左下", "右上", "右下", "入力方向", "",
};
constexpr const char* kPlacementCoordLabels[] = {"配置位置からの相対座標", "相対座標", "絶対座標", "画面座標", ""};
constexpr const char* kCoordUnitLabels[] = {"(bl)で指定", "(dot)で指定", ""};
constexpr const char* kMoveCoordSystemLabels[] = {"相対座標", "絶対座標", "画面座標", ""};
constexpr const char* kReferencePointLabels[] = {"キャラの中心", "キャラの中央下", "歩行なら中央下、飛行なら中心", ""};
constexpr const char* kTargetSlotLabels[] = {"ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", ""};
constexpr const char* kRotationLabels[] = {"右回り", "左回り", "左向きなら右回り、右向きなら左回り", "左向きなら左回り、右向きなら右回り", ""};
constexpr const char* kAnimeChoiceLabels[] = {"移動アニメ", "静止アニメ", "その他", ""};
constexpr const char* kNewFacingLabels[] = {
    "左を向く", "右を向く", "ターゲット1がいる方を向く", "ターゲット1がいる方の逆を向く", "ターゲット2がいる方を向く", "ターゲット2がいる方の逆を向く", "ターゲット3がいる方を向く",
    "ターゲット3がいる方の逆を向く", "ターゲット4がいる方を向く", "ターゲット4がいる方の逆を向く", "最後にブロックが当たった方を向く", "最後にブロックが当たった方の逆を向く", "",
};
constexpr const char* kSpeedModeLabels[] = {"時間と速度を指定", "時間と距離を指定", "速度と距離を指定", ""};
constexpr const char* kCircleSpeedModeLabels[] = {"時間を指定", "速度を指定", ""};
constexpr const char* kJumpHeightLabels[] = {"高さがキーで調節できない", "高さがキーで調節できる(主人公のみ有効)", "慣性移動速度に応じて高さを決定(主人公のみ有効)", ""};
constexpr const char* kDistanceUnitLabels[] = {"(hbl)で指定", "(dot)で指定", ""};
constexpr const char* kCharaEffectKindLabels[] = {
    "破裂", "分割（横）", "分割（縦）", "波（横）", "波（縦）", "点滅", "回転A", "回転B", "回転（奥）", "円", "拡大", "レンズ", "色変化", "半透明", "モザイク",
    "ぼかし", "",
};
// Values run from 1 to 16, one per real label, so a stored 0 has no label here.
constexpr int kCharaEffectKindValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr const char* kCharaEffectNoteLabels[] = {
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：",
    "Direct3D有効時：\nDirect3D無効時：やや遅い", "Direct3D有効時：\nDirect3D無効時：やや遅い", "Direct3D有効時：速い\nDirect3D無効時：速い",
    "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：巨大キャラには実行速度重視", "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：やや遅い。巨大キャラには描画精度重視",
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：やや遅い", "Direct3D有効時：\nDirect3D無効時：",
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅い", "Direct3D有効時：\nDirect3D無効時：画面が8bit色→精度悪い、16bit色以上→やや遅い",
    "Direct3D有効時：\nDirect3D無効時：画面が8bit色→精度悪い、16bit色以上→遅過ぎ", "Direct3D有効時：\nDirect3D無効時：画面が16bit色以上だと遅い",
    "Direct3D有効時：やや遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い", "",
};
// This list uses the same numbers, 1 to 16, as kCharaEffectKindValues. One stored effect value
// therefore looks up both its name and its note, each through its own vocabulary id.
constexpr int kCharaEffectNoteValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr const char* kScrEffectKindLabels[] = {
    "移動", "振動（横）", "振動（縦）", "分割（横）", "分割（縦）", "波（横）", "波（縦）", "点滅", "回転", "円", "拡大", "レンズ", "モザイク", "",
};
constexpr int kScrEffectKindValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr const char* kScrEffectNoteLabels[] = {
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：",
    "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：\nDirect3D無効時：", "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い",
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い", "Direct3D有効時：速い\nDirect3D無効時：速い", "Direct3D有効時：\nDirect3D無効時：遅い",
    "Direct3D有効時：やや遅い\nDirect3D無効時：やや遅い", "Direct3D有効時：\nDirect3D無効時：やや遅い", "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅過ぎ",
    "Direct3D有効時：遅過ぎ\nDirect3D無効時：画面が16bit色以上だと遅過ぎ", "",
};
// These values mirror kScrEffectKindValues (1 to 13), so a screen effect's name and its note share
// one stored number.
constexpr int kScrEffectNoteValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr const char* kItemTakeModeLabels[] = {"1回だけ取れる", "何回でも取れる", "取れない", ""};
constexpr const char* kChangeFlowOpLabels[] = {"追加", "変更", "削除", ""};
// Indices 1 to 26 match the letters in kFlowIdLabels. Index 0 carries this list's own label.
constexpr const char* kChangeFlowIdLabels[] = {
    "全て削除", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "",
};
constexpr const char* kShotFormationLabels[] = {"直進A", "直進B", "拡散", "落雷", "爆発", "包囲", ""};
constexpr const char* kFormationCentreLabels[] = {"ターゲット", "主人公", "自分", ""};
constexpr const char* kShotMoveKindLabels[] = {
    "直進", "主人公を狙う", "近いキャラを狙う", "ターゲットを狙う", "主人公へ誘導", "近いキャラへ誘導（対象死亡時、誘導を無効化）", "ターゲットへ誘導", "近いキャラへ誘導（対象死亡時、対象を変更）",
    "ウェーブ", "落下", "",
};
constexpr const char* kBlockSummonModeLabels[] = {"ブロックを召喚", "ブロックを消す", "ブロックがなければ召喚、ブロックがあれば消す", ""};
constexpr const char* kSummonPaletteLabels[] = {"コモンパレット", "ステージパレット", ""};
constexpr const char* kSummonPaletteCommonOnlyLabels[] = {"コモンパレット", ""};
constexpr const char* kSummonGroupLabels[] = {"パレットの設定に準ずる", "使用者と同じ", "番号で指定", ""};
constexpr const char* kCharaVariableLabels[] = {
    "1 キャラ変数-1", "2 キャラ変数-2", "3 キャラ変数-3", "4 キャラ変数-4", "5 キャラ変数-5", "6 キャラ変数-6", "7 キャラ変数-7", "8 キャラ変数-8", "",
};
constexpr const char* kAssignOperatorLabels[] = {"＝", "＋", "－", "×", "÷", "÷ X の余り", "X ％", ""};
constexpr const char* kCompareOperatorLabels[] = {"である", "でない", "以上", "以下", "より上", "より下", "の倍数である", "の倍数でない", ""};
constexpr const char* kConditionSenseLabels[] = {"なら", "でないなら", ""};
}  // namespace

// Indexed by VocabId.
constinit const VocabList g_VocabLists[kVocListCount] = {
    {kOffOnALabels, 3, nullptr},  // kVocOffOnA
    {kPalettePairLabels, 3, nullptr},  // kVocPalettePair
    {kInheritSourceLabels, 4, nullptr},  // kVocInheritSource
    {kInheritCommonOnlyLabels, 3, nullptr},  // kVocInheritCommonOnly
    {kInheritStageOnlyLabels, 3, kInheritStageOnlyValues},  // kVocInheritStageOnly
    {kInheritNoneLabels, 2, nullptr},  // kVocInheritNone
    {kSheetKindALabels, 6, nullptr},  // kVocSheetKindA
    {kSheetKindBLabels, 6, nullptr},  // kVocSheetKindB
    {kOffOnBLabels, 3, nullptr},  // kVocOffOnB
    {kIconDisplayLabels, 4, nullptr},  // kVocIconDisplay
    {kHitKindLabels, 4, nullptr},  // kVocHitKind
    {kPassThroughLabels, 10, kPassThroughValues},  // kVocPassThrough
    {kStandingEffectLabels, 7, nullptr},  // kVocStandingEffect
    {kItemSourceLabels, 4, nullptr},  // kVocItemSource
    {kItemSourceCommonOnlyLabels, 3, nullptr},  // kVocItemSourceCommonOnly
    {kScrollModeLabels, 3, nullptr},  // kVocScrollMode
    {kExtendXLabels, 3, nullptr},  // kVocExtendX
    {kExtendYLabels, 3, nullptr},  // kVocExtendY
    {kHitLevelLabels, 20, kHitLevelValues},  // kVocHitLevel
    {kAttackLevelLabels, 7, nullptr},  // kVocAttackLevel
    {kAlignALabels, 3, nullptr},  // kVocAlignA
    {kAlignBLabels, 3, nullptr},  // kVocAlignB
    {kBoxDisplayLabels, 4, nullptr},  // kVocBoxDisplay
    {kBoxColourLabels, 9, nullptr},  // kVocBoxColour
    {kDirectionLabels, 3, nullptr},  // kVocDirection
    {kConditionKindLabels, 8, nullptr},  // kVocConditionKind
    {kCondListModeLabels, 3, nullptr},  // kVocCondListMode
    {kDistanceTargetLabels, 6, nullptr},  // kVocDistanceTarget
    {kDistanceShapeLabels, 8, nullptr},  // kVocDistanceShape
    {kDistanceSideLabels, 3, nullptr},  // kVocDistanceSide
    {kRangeDisplayLabels, 4, nullptr},  // kVocRangeDisplay
    {kOperatedByLabels, 3, nullptr},  // kVocOperatedBy
    {kPlayerNoLabels, 2, nullptr},  // kVocPlayerNo
    {kFlightLabels, 5, nullptr},  // kVocFlight
    {kInvincibilityLabels, 4, nullptr},  // kVocInvincibility
    {kOnOffLabels, 3, nullptr},  // kVocOnOff
    {kGiantScaleLabels, 12, nullptr},  // kVocGiantScale
    {kGiantScaleNoFirstLabels, 11, nullptr},  // kVocGiantScaleNoFirst
    {kSightShapeLabels, 6, nullptr},  // kVocSightShape
    {kRangeBoxLabels, 5, nullptr},  // kVocRangeBox
    {kViewTestLabels, 5, nullptr},  // kVocViewTest
    {kActivationLabels, 4, nullptr},  // kVocActivation
    {kFlowIdLabels, 28, nullptr},  // kVocFlowId
    {kFlowIdFilterLabels, 28, nullptr},  // kVocFlowIdFilter
    {kExclusiveGroupLabels, 28, nullptr},  // kVocExclusiveGroup
    {kTriggerLabels, 28, nullptr},  // kVocTrigger
    {kFlowOpSubjectLabels, 6, nullptr},  // kVocFlowOpSubject
    {kFlowOperationLabels, 7, nullptr},  // kVocFlowOperation
    {kFlowsOperatedLabels, 4, nullptr},  // kVocFlowsOperated
    {kStatusSubjectALabels, 6, nullptr},  // kVocStatusSubjectA
    {kStatusSubjectBLabels, 6, nullptr},  // kVocStatusSubjectB
    {kStatusSubjectSysALabels, 7, nullptr},  // kVocStatusSubjectSysA
    {kStatusSubjectSysBLabels, 7, nullptr},  // kVocStatusSubjectSysB
    {kStatusSubjectHeroLabels, 6, nullptr},  // kVocStatusSubjectHero
    {kStatusSubjectHeroSysLabels, 7, nullptr},  // kVocStatusSubjectHeroSys
    {kLeftSourceLabels, 3, nullptr},  // kVocLeftSource
    {kRightSourceLabels, 5, nullptr},  // kVocRightSource
    {kVariableAreaLabels, 3, nullptr},  // kVocVariableArea
    {kStatusCalcLabels, 4, nullptr},  // kVocStatusCalc
    {kCoordSystemLabels, 4, nullptr},  // kVocCoordSystem
    {kVanishedPropertyLabels, 2, nullptr},  // kVocVanishedProperty
    {kStateCond3Labels, 6, nullptr},  // kVocStateCond3
    {kKeyCondModeLabels, 4, nullptr},  // kVocKeyCondMode
    {kKeyStateLabels, 4, nullptr},  // kVocKeyState
    {kClearDestinationLabels, 5, nullptr},  // kVocClearDestination
    {kClearFacingLabels, 4, nullptr},  // kVocClearFacing
    {kMessagePositionLabels, 12, nullptr},  // kVocMessagePosition
    {kMessageDurationLabels, 4, nullptr},  // kVocMessageDuration
    {kTargetChosenLabels, 12, nullptr},  // kVocTargetChosen
    {kTargetSearchLabels, 4, nullptr},  // kVocTargetSearch
    {kNoTargetLabels, 3, nullptr},  // kVocNoTarget
    {kVanishObjectsLabels, 7, nullptr},  // kVocVanishObjects
    {kVanishRangeLabels, 3, nullptr},  // kVocVanishRange
    {kPaletteLabels, 3, nullptr},  // kVocPalette
    {kPaletteCommonOnlyLabels, 2, nullptr},  // kVocPaletteCommonOnly
    {kPicturePositionLabels, 8, nullptr},  // kVocPicturePosition
    {kPictureDurationLabels, 4, nullptr},  // kVocPictureDuration
    {kEffectRunModeLabels, 4, nullptr},  // kVocEffectRunMode
    {kShowHideLabels, 4, nullptr},  // kVocShowHide
    {kVariableAreaCharaLabels, 4, nullptr},  // kVocVariableAreaChara
    {kStraightDestModeLabels, 3, nullptr},  // kVocStraightDestMode
    {kWarpDestModeLabels, 7, nullptr},  // kVocWarpDestMode
    {kMoveDirectionLabels, 14, nullptr},  // kVocMoveDirection
    {kPlacementCoordLabels, 5, nullptr},  // kVocPlacementCoord
    {kCoordUnitLabels, 3, nullptr},  // kVocCoordUnit
    {kMoveCoordSystemLabels, 4, nullptr},  // kVocMoveCoordSystem
    {kReferencePointLabels, 4, nullptr},  // kVocReferencePoint
    {kTargetSlotLabels, 5, nullptr},  // kVocTargetSlot
    {kRotationLabels, 5, nullptr},  // kVocRotation
    {kAnimeChoiceLabels, 4, nullptr},  // kVocAnimeChoice
    {kNewFacingLabels, 13, nullptr},  // kVocNewFacing
    {kSpeedModeLabels, 4, nullptr},  // kVocSpeedMode
    {kCircleSpeedModeLabels, 3, nullptr},  // kVocCircleSpeedMode
    {kJumpHeightLabels, 4, nullptr},  // kVocJumpHeight
    {kDistanceUnitLabels, 3, nullptr},  // kVocDistanceUnit
    {kCharaEffectKindLabels, 17, kCharaEffectKindValues},  // kVocCharaEffectKind
    {kCharaEffectNoteLabels, 17, kCharaEffectNoteValues},  // kVocCharaEffectNote
    {kScrEffectKindLabels, 14, kScrEffectKindValues},  // kVocScrEffectKind
    {kScrEffectNoteLabels, 14, kScrEffectNoteValues},  // kVocScrEffectNote
    {kItemTakeModeLabels, 4, nullptr},  // kVocItemTakeMode
    {kChangeFlowOpLabels, 4, nullptr},  // kVocChangeFlowOp
    {kChangeFlowIdLabels, 28, nullptr},  // kVocChangeFlowId
    {kShotFormationLabels, 7, nullptr},  // kVocShotFormation
    {kFormationCentreLabels, 4, nullptr},  // kVocFormationCentre
    {kShotMoveKindLabels, 11, nullptr},  // kVocShotMoveKind
    {kBlockSummonModeLabels, 4, nullptr},  // kVocBlockSummonMode
    {kSummonPaletteLabels, 3, nullptr},  // kVocSummonPalette
    {kSummonPaletteCommonOnlyLabels, 2, nullptr},  // kVocSummonPaletteCommonOnly
    {kSummonGroupLabels, 4, nullptr},  // kVocSummonGroup
    {kCharaVariableLabels, 9, nullptr},  // kVocCharaVariable
    {kAssignOperatorLabels, 8, nullptr},  // kVocAssignOperator
    {kCompareOperatorLabels, 9, nullptr},  // kVocCompareOperator
    {kConditionSenseLabels, 3, nullptr},  // kVocConditionSense
};

// Returns the label stored for value in the given list, or "" when the id is out of range or no
// entry matches. The search is linear over the list's count. The returned pointer refers to static
// string storage, so it stays valid for the life of the program.
const char* VocabLabel(VocabId list, int value) {
    // The id is checked before it indexes g_VocabLists, because an id outside 0..kVocListCount-1
    // would read past the table.
    if (list < 0 || list >= kVocListCount) return "";
    const VocabList& l = g_VocabLists[list];
    // The walk covers count entries, closers included. It ends at the first closer, or runs
    // through the whole list when the list has no closer, as kConditionKindLabels has none.
    for (int i = 0; i < l.count; ++i) {
        // The closing empty strings name nothing.
        if (!*l.labels[i] && i > 0) return "";
        // Without a values array the stored value is the index itself, so VocabLabel(kVocFlowId,
        // 1) returns "A". With one, values[i] is compared instead, so
        // VocabLabel(kVocInheritStageOnly, 2) returns the label at index 1.
        if ((l.values ? l.values[i] : i) == value) return l.labels[i];
    }
    // Reached only when the loop ends without meeting a closer. In this table that means
    // kConditionKindLabels with a value outside 0 to 7.
    return "";
}

// Returns the list's labels in order, up to the first empty one. Position i in the result pairs
// with index i of the list, and with values[i] when the list has a values array. For example,
// kVocOffOnA yields two strings and kVocPassThrough yields nine.
std::vector<std::string> VocabChoices(VocabId list) {
    std::vector<std::string> choices;
    // An out-of-range id gives an empty vector rather than reading outside g_VocabLists.
    if (list < 0 || list >= kVocListCount) return choices;
    const VocabList& l = g_VocabLists[list];
    // The count test runs before the dereference, so labels[count] is never read. The loop stops
    // at the first empty label, which drops every closer and also drops everything after a leading
    // "".
    for (int i = 0; i < l.count && *l.labels[i]; ++i) choices.emplace_back(l.labels[i]);
    return choices;
}

// Copies the label pointer, the range and the default, and takes its choice strings from the list
// at construction. Later reads of choices therefore do not touch g_VocabLists. Because it calls
// VocabChoices, a statically stored PROPDESC relies on g_VocabLists being initialized first, and
// the table's constinit guarantees that.
PROPDESC::PROPDESC(const char* l, int32_t min, int32_t max, int32_t def, VocabId list)
    : label(l), minimum(min), maximum(max), choices(VocabChoices(list)), defaultValue(def) {}

// Each row gives a label, a minimum, a maximum, a default and a vocabulary id. Building each row's
// choices fills a vector, so this table is set up during dynamic initialization rather than being
// constinit. The first row allows only 0, and its list has exactly one choice.
const PROPDESC g_CharaStateProps[kCharaStateProps] = {
    {"消滅", 0, 0, 0, kVocVanishedProperty},
    {"透明", 0, 1, 0, kVocOffOnA},
    {"向き固定", 0, 1, 0, kVocOffOnB},
    {"飛行", 0, 3, 0, kVocFlight},
    {"無敵", 0, 2, 0, kVocInvincibility},
    {"巨大化", 1, 10, 1, kVocGiantScale},
    {"オートスクロールとシンクロ", 0, 1, 0, kVocOnOff},
};

// {label, value range, operand range, 0, percent allowed, flag}
constinit const STATUSDESC g_CharaStatusDescs[kCharaStatusDescs] = {
    {"キャラ変数", -999999, 999999, -999999, 999999, 0, 0, 1},
    {"HP", 0, 999999, -999999, 999999, 0, 1, 1},
    {"SP", 0, 999999, -999999, 999999, 0, 1, 1},
    {"最大HP", 0, 999999, -999999, 999999, 0, 0, 1},
    {"最大SP", 0, 999999, -999999, 999999, 0, 0, 1},
    {"キャラID", 0, 99, -99, 99, 0, 0, 0},
    {"X座標", -16384, 16384, -16384, 16384, 0, 0, 0},
    {"Y座標", -16384, 16384, -16384, 16384, 0, 0, 0},
    {"Z座標", 0, 8, -8, 8, 0, 0, 0},
    {"マーク番号", 0, 119, -121, 119, 0, 0, 0},
    {"視界範囲(hbl)", 0, 40, -40, 40, 0, 0, 1},
    {"体当たりの威力", -999999, 999999, -999999, 999999, 0, 0, 1},
    {"体当たりの衝撃", -20, 20, -20, 20, 0, 0, 1},
    {"防御力", 0, 999999, -999999, 999999, 0, 0, 1},
    {"衝撃耐性", 0, 20, -20, 20, 0, 0, 1},
    {"止まりやすさ", 0, 200, -200, 200, 0, 0, 1},
    {"倒したら獲得するスコア", -999999, 999999, -999999, 999999, 0, 0, 1},
};

// These rows follow the same layout as g_CharaStatusDescs, as its field comment describes. In
// every row the percent-allowed field is 0, the last field is 1, and the operand range is the
// value range mirrored around zero. For example, both scroll speeds allow -480 to 480 for the
// value and for the operand, and time allows 0 to 999 with operands from -999 to 999.
constinit const STATUSDESC g_SystemStatusDescs[kSystemStatusDescs] = {
    {"時間", 0, 999, -999, 999, 0, 0, 1},
    {"横スクロール速度", -480, 480, -480, 480, 0, 0, 1},
    {"縦スクロール速度", -480, 480, -480, 480, 0, 0, 1},
    {"スコア", 0, 999999, -999999, 999999, 0, 0, 1},
    {"残り人数", 0, 99, -99, 99, 0, 0, 1},
};
