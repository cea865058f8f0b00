// The sample game's ten database files, and the pictures only they name:
// the chara-exclusive sheet, the sword, the effect strips, the signpost
// picture and the ending's.
#include <initializer_list>
#include <string>

#include "project/anime.h"
#include "project/database.h"
#include "project/path_table.h"
#include "tools/sample_game/canvas.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace sample {
namespace {

cAnimeData Anime(const char* name, std::initializer_list<std::pair<int, int>> frames) {
    cAnimeData anime;
    anime.m_strName = name;
    anime.m_vFrame.clear();
    for (auto [chip, tenths] : frames) {
        cAnimeFrameData f;
        f.m_nChip = chip;
        f.m_nTime = tenths;
        anime.m_vFrame.push_back(f);
    }
    return anime;
}

// Frames are counted from the chara's first chip: 0 stand, 1 and 2 walk,
// 3 jump or fly; the lit and block versions lie 4 and 8 further on.
cAnimeSetData AnimeSet(const char* name, bool flies) {
    cAnimeSetData set;
    set.SetDefault();
    set.m_strName = name;
    set.m_nInvincibleChip = 4;
    set.m_nBlockChip = 8;
    set.m_nFlightChip = 0;
    set.m_vAnime.clear();
    set.m_vAnime.push_back(flies ? Anime("stand", {{3, 2}, {0, 2}}) : Anime("stand", {{0, 10}}));
    set.m_vAnime.push_back(Anime("walk", {{1, 2}, {2, 2}}));
    set.m_vAnime.push_back(Anime("fly", {{3, 2}, {0, 2}}));
    set.m_vAnime.push_back(Anime("fly move", {{3, 1}, {0, 1}}));
    return set;
}

struct StripPlan {
    const char* name;
    const char* file;
    int frames;
    uint8_t inner, outer;
};
constexpr StripPlan kStrips[kEffects] = {
    {"", "", 0, 0, 0},
    {"Explosion", "bmp\\effect\\Explosion.bmp", 6, 250, Cube(5, 2, 0)},
    {"Spark", "bmp\\effect\\Spark.bmp", 4, kWhite, Cube(5, 5, 0)},
    {"Sparkle", "bmp\\effect\\Sparkle.bmp", 4, kWhite, Cube(2, 4, 5)},
};

// Frame k of a 32x32 strip: a ring growing and fading out.
Canvas Strip(const StripPlan& s) {
    Canvas c(32 * s.frames, 32);
    for (int k = 0; k < s.frames; ++k) {
        int cx = 32 * k + 16, r = 3 + k * 12 / s.frames;
        if (k < s.frames - 1) c.Disc(cx, 16, r, s.inner);
        c.Ring(cx, 16, r + 2, s.outer);
        for (int ray = 0; ray < 4; ++ray) {
            int dx = (ray % 2 ? 1 : -1) * (r + 4), dy = (ray / 2 ? 1 : -1) * (r + 4);
            c.Set(cx + dx, 16 + dy, s.outer);
        }
    }
    return c;
}

Canvas SignPicture() {
    Canvas c(160, 96);
    c.Fill(0, 0, 160, 96, Cube(3, 2, 1));
    c.Frame(0, 0, 160, 96, Cube(1, 1, 0));
    c.Frame(3, 3, 154, 90, Cube(4, 3, 1));
    c.Text(16, 14, "CASTLE", kBlack, 2);
    c.Line(20, 60, 130, 60, kBlack);
    c.Line(130, 60, 120, 52, kBlack);
    c.Line(130, 60, 120, 68, kBlack);
    c.Text(40, 74, "EAST", kBlack, 1);
    return c;
}

// The ending: the sun over the castle the hero won back, and the words.
Canvas EndingPicture() {
    Canvas c(320, 200);
    c.Gradient(0, 0, 320, 200, {255, 200, 90}, {120, 60, 140});
    c.Disc(160, 120, 40, Cube(5, 5, 2));
    // The castle: a keep between two towers, a flag on top.
    c.Fill(100, 110, 120, 90, Cube(1, 0, 1));
    c.Fill(88, 90, 28, 110, Cube(1, 0, 1));
    c.Fill(204, 90, 28, 110, Cube(1, 0, 1));
    for (int x = 88; x < 232; x += 12) c.Fill(x, x < 116 || x >= 204 ? 84 : 104, 6, 6, Cube(1, 0, 1));
    c.Fill(150, 160, 20, 40, Cube(5, 4, 1));
    c.Line(160, 110, 160, 78, Grey(6));
    c.Fill(161, 78, 14, 8, Cube(5, 1, 1));
    c.Frame(0, 0, 320, 200, Cube(5, 4, 1));
    c.Frame(2, 2, 316, 196, Cube(1, 0, 1));
    c.Text(56, 18, "THE END", Cube(1, 0, 1), 5);
    c.Text(55, 17, "THE END", Cube(5, 5, 3), 5);
    return c;
}

// The chara-exclusive sheet: 32-dot chips, 16 to a line; a stone golem in
// its four poses (stand, two steps, jump).
constexpr const char* kGolemFile = "bmp\\chara_sp\\Golem.bmp";
Canvas GolemSheet() {
    Canvas c(16 * 32, 32);
    for (int pose = 0; pose < 4; ++pose) {
        const int x = pose * 32, lift = pose == 3 ? 3 : 0, step = pose == 1 ? -2 : pose == 2 ? 2 : 0;
        c.Fill(x + 8, 6 - lift, 16, 12, Grey(4));
        c.Frame(x + 8, 6 - lift, 16, 12, Grey(2));
        c.Fill(x + 11, 10 - lift, 3, 3, Cube(5, 2, 0));
        c.Fill(x + 5, 18 - lift, 22, 7, Grey(3));
        c.Frame(x + 5, 18 - lift, 22, 7, Grey(1));
        c.Fill(x + 9 + step, 25 - lift, 5, 7, Grey(2));
        c.Fill(x + 18 - step, 25 - lift, 5, 7, Grey(2));
    }
    return c;
}

// The sword's swing: three 32x32 steps side by side, the blade turning
// down from above, for a wielder facing left; the picture for one facing
// right holds each step mirrored in its own place.
constexpr const char* kSwordFileL = "bmp\\sword\\Sword_L.bmp";
constexpr const char* kSwordFileR = "bmp\\sword\\Sword_R.bmp";
constexpr int kSwordSteps = 3;
Canvas SwordSwing(bool facingRight) {
    Canvas left(32 * kSwordSteps, 32);
    const int tips[kSwordSteps][2] = {{20, 2}, {2, 8}, {4, 26}};
    for (int k = 0; k < kSwordSteps; ++k) {
        const int x = 32 * k, hiltX = x + 26, hiltY = 18;
        left.Line(hiltX, hiltY, x + tips[k][0], tips[k][1], Grey(7));
        left.Line(hiltX, hiltY + 1, x + tips[k][0], tips[k][1] + 1, Grey(5));
        left.Fill(hiltX - 1, hiltY - 2, 3, 5, Cube(3, 2, 0));
        left.Fill(hiltX + 1, hiltY, 4, 2, Cube(2, 1, 0));
    }
    if (!facingRight) return left;
    Canvas right(left.Width(), left.Height());
    for (int k = 0; k < kSwordSteps; ++k) {
        Canvas step(32, 32);
        step.Paste(left, -32 * k, 0, false);
        right.PasteMirrored(step, 32 * k, 0);
    }
    return right;
}

// Screen effect entry n: its name, kind and first parameters (the rest 0).
void SetScrEffect(cDatabase& db, int n, const char* name, int kind, std::initializer_list<int32_t> params) {
    cScrEffectData& e = db.m_vScrEffect[static_cast<size_t>(n)];
    e.m_strName = name;
    e.m_nKind = kind;
    int i = 0;
    for (int32_t v : params) e.m_nParam[i++] = v;
}

}  // namespace

bool WriteDatabase(const std::string& root, std::string* error) {
    cDatabase& db = g_Database;
    db.SetDefault();

    const struct {
        const char* name;
        bool flies;
    } sets[] = {{"", false},       {"Hero", false},     {"Walker", false}, {"Jumper", false},
                {"Shooter", false}, {"Flyer", true},    {"Platform", true}, {"Boss", false},
                {"Golem", false}};
    static_assert(sizeof(sets) / sizeof(sets[0]) == kAnimeSets);
    db.m_vAnimeSet.resize(kAnimeSets);
    for (int i = 1; i < kAnimeSets; ++i) db.m_vAnimeSet[static_cast<size_t>(i)] = AnimeSet(sets[i].name, sets[i].flies);
    // The platform cannot be hurt, yet shows as plain stone rather than lit:
    // the block version and the lit one would add up past the sheet's end.
    db.m_vAnimeSet[kAnimePlatform].m_nInvincibleChip = 0;
    // The golem's own sheet holds its four poses only.
    db.m_vAnimeSet[kAnimeGolem].m_nInvincibleChip = 0;
    db.m_vAnimeSet[kAnimeGolem].m_nBlockChip = 0;
    db.m_vAnime.resize(kAnimes);
    db.m_vAnime[kAnimeCheer] = Anime("Cheer", {{3, 2}, {0, 2}, {3, 2}, {0, 4}});
    // A step, then the jump pose held for as long as the command that runs
    // it: the held frame is the first that may not be interrupted.
    cAnimeData wave = Anime("Wave", {{1, 2}, {3, 2}});
    wave.m_vFrame[1].m_nNoInterrupt = 1;
    db.m_vAnime[kAnimeWave] = wave;

    db.m_vBmpCharaExc.resize(2);
    db.m_vBmpCharaExc[1].m_strName = "Golem";
    db.m_vBmpCharaExc[1].m_strFile = kGolemFile;
    if (!WriteBmp8(GamePath(root, kGolemFile), GolemSheet(), error)) return false;

    cSwordTypeData sword;
    sword.m_strName = "Sword";
    sword.m_strFileL = kSwordFileL;
    sword.m_strFileR = kSwordFileR;
    sword.m_vPart.resize(kSwordSteps);
    for (int k = 0; k < kSwordSteps; ++k) {
        cSwordPartData& part = sword.m_vPart[static_cast<size_t>(k)];
        part.m_nOffsetX = 8;  // the hilt at the wielder's front edge
        part.m_nSide = kSwordFront;
        part.m_nSrcX = 32 * k;
        part.m_nWidth = 32;
        part.m_nHeight = 32;
        part.m_nTime = 1;
    }
    db.m_vSwordType.assign(1, sword);
    if (!WriteBmp8(GamePath(root, kSwordFileL), SwordSwing(false), error) ||
        !WriteBmp8(GamePath(root, kSwordFileR), SwordSwing(true), error))
        return false;

    db.m_vEffect.resize(kEffects);
    for (int i = 1; i < kEffects; ++i) {
        const StripPlan& s = kStrips[i];
        cEffectData e;
        e.SetDefault();
        e.m_strName = s.name;
        e.m_strFile = s.file;
        e.m_vFrame.clear();
        for (int k = 0; k < s.frames; ++k) {
            cIntPair f;
            f.m_nFirst = k;
            f.m_nSecond = 1;
            e.m_vFrame.push_back(f);
        }
        db.m_vEffect[static_cast<size_t>(i)] = e;
        if (!WriteBmp8(GamePath(root, s.file), Strip(s), error)) return false;
    }

    db.m_vCharaEffect.resize(kCharaEffects);
    db.m_vCharaEffect[kCharaEffectFlash].m_strName = "Flash";
    db.m_vCharaEffect[kCharaEffectFlash].m_nKind = kCharaFxBlink;
    db.m_vCharaEffect[kCharaEffectFlash].m_nParam[0] = 10;
    db.m_vCharaEffect[kCharaEffectFlash].m_nParam[1] = 2;
    db.m_vCharaEffect[kCharaEffectFadeOut].m_strName = "Burst";
    db.m_vCharaEffect[kCharaEffectFadeOut].m_nKind = kCharaFxBurst;
    db.m_vCharaEffect[kCharaEffectFadeOut].m_nParam[0] = 5;
    db.m_vCharaEffect[kCharaEffectFadeOut].m_nParam[2] = 32;
    // Walkers grow from a point to their size in one second as a stage starts.
    db.m_vCharaEffect[kCharaEffectAppear].m_strName = "Appear";
    db.m_vCharaEffect[kCharaEffectAppear].m_nKind = kCharaFxZoom;
    db.m_vCharaEffect[kCharaEffectAppear].m_nParam[0] = 10;
    db.m_vCharaEffect[kCharaEffectAppear].m_nParam[2] = 32;

    db.m_vScrEffect.resize(kScrEffects);
    SetScrEffect(db, kScrEffectShake, "Shake", kScrFxShakeH, {10, 6, 6});
    SetScrEffect(db, kScrEffectWave, "Wave", kScrFxWaveH, {20, 16, 0, 4, 8});
    // Contents blinked away three times in a second.
    SetScrEffect(db, kScrEffectFlash, "Flash", kScrFxBlink, {10, 5});
    // Half as wide again around the hero (run there and back).
    SetScrEffect(db, kScrEffectZoom, "Zoom", kScrFxZoom, {8, 640, 960});
    // One of each kind, each a second long, at the values the editor
    // starts a new entry with.
    struct KindRow {
        const char* name;
        int kind;
        int32_t p[4];
    };
    const KindRow kinds[13] = {
        {"Move", kScrFxMove, {0, 0, 640, 0}},        {"Shake X", kScrFxShakeH, {4, 4}},
        {"Shake Y", kScrFxShakeV, {4, 4}},            {"Split X", kScrFxSplitH, {0, 640, 15}},
        {"Split Y", kScrFxSplitV, {0, 480, 20}},      {"Wave X", kScrFxWaveH, {0, 640, 4, 8}},
        {"Wave Y", kScrFxWaveV, {0, 480, 4, 10}},     {"Blink", kScrFxBlink, {10}},
        {"Rotate", kScrFxRotate, {0, 1440}},          {"Circle", kScrFxCircle, {640, 0, 8}},
        {"Zoom", kScrFxZoom, {640, 1280}},            {"Lens", kScrFxLens, {1500, 5}},
        {"Mosaic", kScrFxMosaic, {1, 60}},
    };
    for (int k = 0; k < 13; ++k) {
        const int32_t* p = kinds[k].p;
        SetScrEffect(db, kScrEffectKind1 + k, kinds[k].name, kinds[k].kind, {10, p[0], p[1], p[2], p[3]});
    }
    // The castle falls: a circle closing on the hero in a second and a
    // half (and opening again, when run there and back).
    SetScrEffect(db, kScrEffectEnding, "Ending", kScrFxCircle, {15, 640, 0, 8});

    db.m_vPicture.resize(kPictures);
    db.m_vPicture[kPictureSign].m_strName = "Signpost";
    db.m_vPicture[kPictureSign].m_strFile = "bmp\\picture\\Sign.bmp";
    if (!WriteBmp8(GamePath(root, "bmp\\picture\\Sign.bmp"), SignPicture(), error)) return false;
    db.m_vPicture[kPictureEnding].m_strName = "Ending";
    db.m_vPicture[kPictureEnding].m_strFile = "bmp\\picture\\Ending.bmp";
    if (!WriteBmp8(GamePath(root, "bmp\\picture\\Ending.bmp"), EndingPicture(), error)) return false;

    const char* soundNames[kSounds] = {"",      "Jump",  "Shot",     "Hit",   "Defeat",   "Item",
                                       "Life",  "Power", "Boss hit", "Clear", "Explosion"};
    db.m_vSound.resize(kSounds);
    for (int i = 1; i < kSounds; ++i) {
        db.m_vSound[static_cast<size_t>(i)].m_strName = soundNames[i];
        db.m_vSound[static_cast<size_t>(i)].m_strFile = kEffectSoundFiles[i];
    }

    const struct {
        const char* name;
        const char* file;
        int volume;
    } tracks[kBgms] = {{"", "", 100},
                       {"Title", kMidiFile, 100},
                       {"Stage", kOggFile, 90},
                       {"World map", kMidiFile, 80},
                       {"Boss", kBossMidiFile, 100},
                       {"Castle", kCastleOggFile, 90},
                       {"Ending", kEndingMidiFile, 100}};
    db.m_vBgm.resize(kBgms);
    for (int i = 1; i < kBgms; ++i) {
        db.m_vBgm[static_cast<size_t>(i)].m_strName = tracks[i].name;
        db.m_vBgm[static_cast<size_t>(i)].m_strFile = tracks[i].file;
        db.m_vBgm[static_cast<size_t>(i)].m_nVolume = tracks[i].volume;
    }

    struct File {
        int path;  // the project path; its shipped copy follows it in the table
        bool (*write)(cDatabase&, DataFile*);
    };
    const File files[] = {
        {kPathAnimeSet, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vAnimeSet, f); }},
        {kPathAnime, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vAnime, f); }},
        {kPathBmpCharaExc, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vBmpCharaExc, f); }},
        {kPathSwordType, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vSwordType, f); }},
        {kPathEffect, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vEffect, f); }},
        {kPathCharaEffect, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vCharaEffect, f); }},
        {kPathScrEffect, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vScrEffect, f); }},
        {kPathPicture, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vPicture, f); }},
        {kPathSound, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vSound, f); }},
        {kPathBgm, [](cDatabase& d, DataFile* f) { return WriteRecords(d.m_vBgm, f); }},
    };
    for (const File& file : files) {
        std::string path = GamePath(root, g_PathTable[file.path + 1]);
        if (!MakeParentFolders(path)) {
            if (error) *error = "cannot make the folders of " + path;
            return false;
        }
        DataFile* out = CreateDataFile(path.c_str());
        bool ok = out && file.write(db, out);
        if (out && !ok) out->Abandon();
        if (!CloseDataFile(out) || !ok) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace sample
