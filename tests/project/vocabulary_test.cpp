// The compiled-in vocabulary: labels by list and value, the closing
// strings of each list, the command names and the chara state properties.
#include <gtest/gtest.h>

#include <string>

#include "project/command_tables.h"
#include "project/vocabulary.h"

namespace {

TEST(VocabularyTest, EachValueHasItsLabel) {
    struct Case {
        VocabId list;
        int value;
        const char* label;
    } cases[] = {
        {kVocOffOnA, 1, "ON"},
        {kVocInheritStageOnly, 2, "ステージパレット"},
        {kVocInheritStageOnly, 1, ""},
        {kVocPassThrough, 255, "なし"},
        {kVocPassThrough, 0, "0"},
        {kVocPassThrough, 7, "7"},
        {kVocStandingEffect, 3, "移動速度変更 X=％"},
        {kVocHitLevel, 1, "レベル1 (速度制限=60)"},
        {kVocHitLevel, 10, "レベル10 (速度制限=600)"},
        {kVocHitLevel, 11, "レベル1 (速度制限=600)"},
        {kVocHitLevel, 19, "レベル9 (速度制限=600)"},
        {kVocHitLevel, 0, ""},
        {kVocAttackLevel, 5, "5 (対応速度=最大300)"},
        {kVocBoxColour, 7, "虹"},
        {kVocConditionKind, 0, ""},
        {kVocConditionKind, 4, "ステータス条件"},
        {kVocConditionKind, 7, "距離条件"},
        {kVocDistanceShape, 6, "円"},
        {kVocFlight, 3, "ON (ブロックに当たると即死)"},
        {kVocGiantScale, 0, "しない"},
        {kVocGiantScale, 9, "×100"},
        {kVocGiantScaleNoFirst, 0, "×4"},
        {kVocFlowId, 0, "-"},
        {kVocFlowId, 26, "Z"},
        {kVocExclusiveGroup, 1, "a"},
        {kVocChangeFlowId, 0, "全て削除"},
        {kVocTrigger, 0, "常時"},
        {kVocTrigger, 4, "衝撃を受けた時（受けた衝撃が1以上か-1以下）"},
        {kVocTrigger, 26, "なし（フローの操作コマンドで実行）"},
        {kVocTrigger, 27, ""},
        {kVocStatusSubjectHeroSys, 5, "システム"},
        {kVocStateCond3, 2, "ブロックに乗っている(ブロックキャラも含む)"},
        {kVocMessagePosition, 10, "ステージ座標で指定（中心を指定）"},
        {kVocTargetChosen, 6, "子キャラ（条件付き。後で召喚したキャラ優先)"},
        {kVocTargetChosen, 10, "ターゲット4"},
        {kVocVanishObjects, 5, "子以下のキャラと孫以下のショット"},
        {kVocShowHide, 2, "反転(表示⇔非表示)"},
        {kVocWarpDestMode, 4, "ターゲット4からの方向と距離で指定"},
        {kVocMoveDirection, 12, "入力方向"},
        {kVocNewFacing, 9, "ターゲット4がいる方の逆を向く"},
        {kVocNewFacing, 11, "最後にブロックが当たった方の逆を向く"},
        {kVocCharaEffectKind, 1, "破裂"},
        {kVocCharaEffectKind, 16, "ぼかし"},
        {kVocCharaEffectKind, 0, ""},
        {kVocCharaEffectNote, 16, "Direct3D有効時：やや遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い"},
        {kVocScrEffectKind, 13, "モザイク"},
        {kVocScrEffectNote, 1, "Direct3D有効時：\nDirect3D無効時："},
        {kVocShotFormation, 5, "包囲"},
        {kVocShotMoveKind, 7, "近いキャラへ誘導（対象死亡時、対象を変更）"},
        {kVocCharaVariable, 7, "8 キャラ変数-8"},
        {kVocAssignOperator, 2, "－"},
        {kVocAssignOperator, 6, "X ％"},
        {kVocCompareOperator, 7, "の倍数でない"},
        {kVocConditionSense, 1, "でないなら"},
        {kVocListCount, 0, ""},
    };
    // EXPECT_STREQ shows that a value without a label gives an empty string, never null, for
    // example kVocTrigger 27 or kVocConditionKind 0. Pass-through prints small values as numbers
    // and gives 255 its own label. Hit levels 11 to 19 read as level value minus 10 with limit
    // 600, so 19 gives level 9.
    for (const Case& c : cases) EXPECT_STREQ(VocabLabel(c.list, c.value), c.label) << c.list << "/" << c.value;
}

TEST(VocabularyTest, ListsEndWithTheirClosingStrings) {
    // n strings per list as the editor declares it, the last one empty
    // (two for the lists declared one longer).
    struct Case {
        VocabId list;
        int count, labels;
    } cases[] = {
        {kVocOffOnA, 3, 2},       {kVocHitLevel, 20, 19},    {kVocGiantScale, 12, 10},
        {kVocGiantScaleNoFirst, 11, 9}, {kVocTrigger, 28, 27}, {kVocFlowId, 28, 27},
        {kVocMessagePosition, 12, 11},  {kVocNewFacing, 13, 12}, {kVocCharaEffectNote, 17, 16},
        {kVocScrEffectNote, 14, 13},    {kVocPlayerNo, 2, 1},    {kVocCompareOperator, 9, 8},
    };
    // The count includes the closing empty strings, and VocabChoices returns only the labels
    // before them. For example, kVocHitLevel has count 20 and 19 labels, and index 19 is empty.
    // kVocGiantScale has 12 and 10, so it has two closing strings.
    for (const Case& c : cases) {
        const VocabList& l = g_VocabLists[c.list];
        EXPECT_EQ(l.count, c.count) << c.list;
        EXPECT_EQ(static_cast<int>(VocabChoices(c.list).size()), c.labels) << c.list;
        for (int i = c.labels; i < l.count; ++i) EXPECT_STREQ(l.labels[i], "") << c.list;
    }
    // Kinds of conditions: no closing string, an empty label for kind 0.
    EXPECT_EQ(g_VocabLists[kVocConditionKind].count, 8);
    // Condition kinds have a real label at their last index 7 instead of a closing string.
    EXPECT_STREQ(g_VocabLists[kVocConditionKind].labels[7], "距離条件");
}

TEST(VocabularyTest, CommandsAreNamedAndItemKindsFollowTheFlowKinds) {
    EXPECT_STREQ(CmdName(kCmdCategoryFlow, 20), "ワープ");
    EXPECT_STREQ(CmdName(kCmdCategoryFlow, 37), "コードの実行");
    EXPECT_STREQ(CmdName(kCmdCategoryItem, 1), "フローの変更");
    EXPECT_STREQ(CmdName(kCmdCategoryFlow, 40), "");
    // An unknown category, or a number past the end of a category, gives an empty name.
    EXPECT_STREQ(CmdName(3, 1), "");
    // From kind 2 on, each item command kind shares its name and parameter count with flow command
    // kind k + 15, so item 2 matches flow 17.
    for (int k = 2; k < kItemCmdKinds; ++k) {
        EXPECT_STREQ(g_ItemCmdInfo[k].pName, g_FlowCmdInfo[k + 15].pName) << k;
        EXPECT_EQ(g_ItemCmdInfo[k].nParamCount, g_FlowCmdInfo[k + 15].nParamCount) << k;
    }
}

TEST(VocabularyTest, TheStatePropertiesCopyTheirChoiceLists) {
    struct Case {
        const char* label;
        int min, max, def;
        size_t choices;
        const char* last;
    } cases[kCharaStateProps] = {
        {"消滅", 0, 0, 0, 1, "ON"},
        {"透明", 0, 1, 0, 2, "ON"},
        {"向き固定", 0, 1, 0, 2, "ON"},
        {"飛行", 0, 3, 0, 4, "ON (ブロックに当たると即死)"},
        {"無敵", 0, 2, 0, 3, "ON (ショットがすり抜ける)"},
        {"巨大化", 1, 10, 1, 10, "×100"},
        {"オートスクロールとシンクロ", 0, 1, 0, 2, "ON"},
    };
    // In every case the number of choices equals maximum minus minimum plus one: 0..3 gives 4 and
    // 1..10 gives 10. The last choice equals the last label of the list it copies, such as "×100"
    // from kVocGiantScale.
    for (int i = 0; i < kCharaStateProps; ++i) {
        const PROPDESC& p = g_CharaStateProps[i];
        const Case& c = cases[i];
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.minimum, c.min);
        EXPECT_EQ(p.maximum, c.max);
        EXPECT_EQ(p.defaultValue, c.def);
        // ASSERT stops the case before back() could be called on an empty choice list.
        ASSERT_EQ(p.choices.size(), c.choices) << i;
        EXPECT_EQ(p.choices.back(), c.last);
    }
    // Spot checks of the chara and system status description tables: a label, an operand minimum
    // and a value maximum.
    EXPECT_STREQ(g_CharaStatusDescs[9].label, "マーク番号");
    EXPECT_EQ(g_CharaStatusDescs[9].operandMin, -121);
    EXPECT_EQ(g_SystemStatusDescs[4].valueMax, 99);
}

}  // namespace
