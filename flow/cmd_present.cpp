// Commands that change how the stage looks and sounds: the chara's graphic
// and anime set (kinds 26, 27), animes, effects and chara effects (28 to
// 30), pictures (32), the screen colour (33), the backgrounds (34), sounds
// and music (35, 36). An effect or a picture may hold the game in a modal
// wait while it shows.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <string>

#include "app/requests.h"
#include "core/message_box.h"
#include "core/numeric.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/system_report.h"
#include "flow/cmd_handlers.h"
#include "flow/flow_run.h"
#include "objects/chara.h"
#include "objects/effect_obj.h"
#include "objects/hero.h"
#include "project/database.h"
#include "project/flow.h"
#include "project/stage_info.h"
#include "project/system_ini.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"

namespace {

int Param(const cFlowCmd& cmd, int i) { return cmd.m_vParam.At(i); }

int TenthsToFrames(int64_t tenths) { return SaturateInt(tenths * 6); }

const cHero* Hero() { return g_Heroes.empty() ? nullptr : &g_Heroes.At(0); }

// The share of video memory below which pictures go to system memory.
constexpr int kLowVramPercent = 20;

// Whether a picture's surface is asked for in system memory.
int PictureInSystemMemory(int percent) {
    if (!lpDTCon) return 0;
    if (percent != 100 && g_SystemIni.DD_VideoStretch == 0) return 1;
    int freeMB = 0, totalMB = 0;
    GetVramMB(&freeMB, &totalMB);
    return totalMB > 0 && int64_t{freeMB} * 100 / totalMB < kLowVramPercent ? 1 : 0;
}

template <class List>
typename List::iterator Nth(List& list, size_t i) {
    return i < list.size() ? std::next(list.begin(), static_cast<std::ptrdiff_t>(i)) : list.end();
}

// Releases picture surface `i` and drops it with its definition.
void ErasePictureSurface(size_t i) {
    auto surface = Nth(g_PictureSD, i);
    if (surface != g_PictureSD.end()) {
        DDEraseSurfaceList(g_PictureSD, g_PictureDef, &*surface);
        return;
    }
    auto def = Nth(g_PictureDef, i);
    if (def != g_PictureDef.end()) g_PictureDef.erase(def);
}

// Makes picture surface `i` from `file`, inserted before entry `i` (at the
// end when there is none). On failure nothing stays inserted, so the
// surfaces, their definitions and the pictures keep going in step. The
// layer's code: 0 made, 8 the file could not be read.
int LoadPictureSurface(size_t i, const std::string& file, int systemMemory) {
    auto surface = g_PictureSD.emplace(Nth(g_PictureSD, i));
    auto def = g_PictureDef.emplace(Nth(g_PictureDef, i));
    def->Set(file.c_str(), 1, systemMemory, 0, nullptr, 0, 0, 0, 0, 0, 0);
    const int code =
        DDCreateSurfaceFromFile(&*surface, def->szFile, 1, g_nBpp, systemMemory, 0, nullptr, 0, 0, 0, 0);
    if (DDCheckSurfaceErr(code) && code == 0) {
        // A flow may show the same picture every frame, each copy on show
        // for seconds: copies loaded with the same pixels keep one copy of
        // them. Only the last surface of the file in the list is asked, the
        // likeliest to match should the file have changed meanwhile.
        for (auto other = g_PictureSD.rbegin(); other != g_PictureSD.rend(); ++other) {
            if (&*other == &*surface || std::strcmp(other->szFileName, surface->szFileName) != 0) continue;
            DDSharePixels(&*surface, &*other);
            break;
        }
        return 0;
    }
    DDReleaseSurface(&*surface);
    g_PictureSD.erase(surface);
    g_PictureDef.erase(def);
    return code != 0 ? code : 4;
}

}  // namespace

int CmdChangeGraphic(cChara& chara, cFlowCmd& cmd) {
    const auto kind = static_cast<int8_t>(Param(cmd, 0));
    const auto graphic = static_cast<int16_t>(Param(cmd, 1));
    chara.m_nGraphicKind = kind;
    chara.m_Def.m_cSheetKind = kind;
    chara.m_nGraphic = graphic;
    chara.m_Def.m_sChip = graphic;
    chara.m_Def.m_sChipRow = static_cast<int16_t>(Param(cmd, 2));
    return 0;
}

int CmdChangeBasicAnimeSet(cChara& chara, cFlowCmd& cmd) {
    chara.SetAnimeSet(static_cast<int16_t>(Param(cmd, 0)), false);
    return 0;
}

int CmdRunAnime(cChara& chara, cFlowCmd& cmd) {
    const int anime = Param(cmd, 0);
    if (Param(cmd, 1)) {
        chara.RemoveOverlayAnime(anime);
        return 0;
    }
    const cFlowRun* flow = g_pGameScene ? g_pGameScene->m_pCurFlowRun : nullptr;
    OVERLAYANIME& o = chara.m_OverlayAnimes.emplace_back();
    o.pattern.Load(cVector<cVector<FRAMEPAT>>(1, g_AnimePatterns.At(anime)));
    o.pattern.SetPattern(0, true);
    o.anime = anime;
    o.flowKey = flow ? flow->m_nFlowKey : -1;
    return 0;
}

void EffectPos(double& x, double& y, int w, int h, const cChara& chara, int mode, int unit, int cx, int cy, int ox,
               int oy) {
    const cGameScene* scene = g_pGameScene;
    const double px = scene ? scene->m_ScrollX.m_dPos : 0, py = scene ? scene->m_ScrollY.m_dPos : 0;
    const int64_t mx = scene ? scene->m_ScrollX.m_nMargin : 0, my = scene ? scene->m_ScrollY.m_nMargin : 0;
    const int64_t w2 = w / 2, h2 = h / 2;
    // The editor offers only these modes and units; anything else shows at
    // the screen's centre rather than at no place at all.
    if (mode < 0 || mode > 6 || (mode >= 3 && unit != 0 && unit != 1)) mode = 0;
    const cGameObj* centre = mode == 2 ? static_cast<const cGameObj*>(Hero()) : &chara;
    switch (mode) {
    case 0:
        x = ox + px + 320 - w2;
        y = oy + py + 240 - h2;
        return;
    case 1:
    case 2:
        if (!centre) centre = &chara;
        x = ox + centre->m_nScreenL + centre->m_nSpriteW / 2 + px - w2;
        y = oy + centre->m_nScreenT + centre->m_nSpriteH / 2 + py - h2;
        return;
    case 3:
        x = unit == 0 ? ox + px + int64_t{cx} * 32 : ox + px + cx;
        y = unit == 0 ? oy + int64_t{cy} * 32 + py : oy + cy + py;
        return;
    case 4:
        x = unit == 1 ? px + cx - w2 + ox : ox + px + int64_t{cx} * 32 + 16 - w2;
        y = unit == 1 ? cy + py - h2 + oy : oy + int64_t{cy} * 32 + py + 16 - h2;
        return;
    case 5:
        x = static_cast<double>(unit == 0 ? int64_t{cx} * 32 + mx * 32 + ox : cx + mx * 32 + ox);
        y = static_cast<double>(unit == 0 ? int64_t{cy} * 32 + oy + my * 32 : cy + oy + my * 32);
        return;
    default:
        x = static_cast<double>(unit == 0 ? (cx + mx) * 32 + ox - w2 + 16 : cx + ox + mx * 32 - w2);
        y = static_cast<double>(unit == 0 ? (cy + my) * 32 + oy - h2 + 16 : cy + oy - h2 + my * 32);
        return;
    }
}

int CmdRunEffect(cChara& chara, cFlowCmd& cmd) {
    cGameScene* scene = g_pGameScene;
    if (!scene || scene->m_bQuit) return 0;
    const int number = Param(cmd, 0);
    if (number == 0) {
        scene->m_lEffects.clear();
        return 0;
    }
    const cEffectData& record = g_Database.m_vEffect.At(static_cast<int16_t>(number));
    const int percent = Param(cmd, 6);
    const int w = ScaledSize(record.m_nWidth, percent), h = ScaledSize(record.m_nHeight, percent);
    double x = 0, y = 0;
    EffectPos(x, y, w, h, chara, Param(cmd, 1), Param(cmd, 8), Param(cmd, 2), Param(cmd, 3), Param(cmd, 4),
              Param(cmd, 5));
    const int wait = Param(cmd, 7);
    scene->m_lEffects.emplace_back(number, x, y, w, h, wait);
    if (!wait) return 0;
    int64_t tenths = 0;
    for (const cIntPair& frame : record.m_vFrame) tenths += frame.m_nSecond;
    scene->m_PauseWait.Set(2, 0, TenthsToFrames(tenths), 0);
    scene->RunPauseWait();
    return 0;
}

int CmdRunCharaEffect(cChara& chara, cFlowCmd& cmd) {
    chara.m_Effect.Start(static_cast<int16_t>(Param(cmd, 0)), Param(cmd, 1), Param(cmd, 2));
    return 0;
}

int CmdShowPicture(cChara& chara, cFlowCmd& cmd) {
    cGameScene* scene = g_pGameScene;
    if (!scene || scene->m_bQuit) return 0;
    std::list<cPicture>& pictures = scene->m_lPictures;
    const int number = Param(cmd, 0);
    const bool hasId = Param(cmd, 12) != 0;
    const int id = Param(cmd, 13);

    // The picture of that ID, first in list order.
    size_t at = 0;
    auto found = pictures.begin();
    if (hasId) {
        while (found != pictures.end() && !(found->m_bHasId && found->m_nPictureId == id)) ++found, ++at;
    } else {
        found = pictures.end();
    }

    if (number == 0) {
        if (!hasId) {
            scene->ClearPictures();
        } else if (found != pictures.end()) {
            pictures.erase(found);
            ErasePictureSurface(at);
        }
        return 0;
    }

    const cPictureData& record = g_Database.m_vPicture.At(number);
    const bool replacing = found != pictures.end();
    if (!replacing) at = pictures.size();
    bool reuse = false;
    if (replacing) {
        pictures.erase(found);
        auto def = Nth(g_PictureDef, at);
        reuse = def != g_PictureDef.end() && Nth(g_PictureSD, at) != g_PictureSD.end() &&
                record.m_strFile == def->szFile;
        if (!reuse) ErasePictureSurface(at);
    }
    const int percent = Param(cmd, 7);
    if (const int code = reuse ? 0 : LoadPictureSurface(at, record.m_strFile, PictureInSystemMemory(percent))) {
        ErrorPrintf("%s 読み込み失敗！", record.m_strFile.c_str());
        if (!DDFileFailureReported(code, record.m_strFile.c_str())) WriteReport("%s 読み込み失敗！", record.m_strFile.c_str());
        PostFatalClose();
        return 0;
    }
    const auto loaded = Nth(g_PictureSD, at);
    if (loaded == g_PictureSD.end()) return 0;
    const DDSURFACEDATA& surface = *loaded;

    const int posKind = Param(cmd, 1);
    const int displayMode = Param(cmd, 8);
    const int time = Param(cmd, 14) ? 1 : TenthsToFrames(Param(cmd, 9));
    const bool hold = Param(cmd, 10) != 0;
    const cChara* owner = nullptr;
    if (posKind == kPicCharaCentre) owner = &chara;
    if (posKind == kPicHeroCentre) owner = Hero();
    cPicture picture(number, posKind, Param(cmd, 15), Param(cmd, 2), Param(cmd, 3), Param(cmd, 4), Param(cmd, 5),
                     surface.nWidth, surface.nHeight, Param(cmd, 11), Param(cmd, 6), percent, displayMode, time,
                     hold ? 1 : 0, owner ? owner->m_nId : 0, hasId ? 1 : 0, id);
    if (owner) {
        picture.m_dOwnerCX = owner->m_dX + (owner->m_nWidth >> 1);
        picture.m_dOwnerCY = owner->m_dY + (owner->m_nHeight >> 1);
    }
    if (g_SystemData.Get(kSysSwitch832) == 0) picture.GetCharaPos(picture.m_nX, picture.m_nY);
    const cPicture* shown = &*pictures.insert(Nth(pictures, at), picture);
    if (!hold) return 0;

    if (displayMode == kPicTimed)
        scene->m_PauseWait.Set(3, 0, time, 0);
    else
        // A held picture that lasts until the stage ends would hold the game
        // for good: it waits for the key as well.
        scene->m_PauseWait.Set(3, 1, 0, 0);
    scene->RunPauseWait();
    // The picture may have ended by itself meanwhile.
    size_t i = 0;
    for (auto it = pictures.begin(); it != pictures.end(); ++it, ++i) {
        if (&*it != shown) continue;
        pictures.erase(it);
        ErasePictureSurface(i);
        break;
    }
    return 0;
}

int CmdChangeScreenColor(cChara&, cFlowCmd& cmd) {
    cGameScene* scene = g_pGameScene;
    if (!scene) return 0;
    int32_t p[8] = {};
    for (int i = 0; i < 8 && i < cmd.m_vParam.Size(); ++i) p[i] = cmd.m_vParam[static_cast<size_t>(i)];
    scene->m_ScreenColor.Set(p);
    return 0;
}

int CmdChangeBackground(cChara&, cFlowCmd& cmd) {
    const int n = Param(cmd, 0);
    if (n < 1 || n > g_Stage.m_vBackground.Size()) return 0;
    int32_t& shown = g_Stage.m_vBackground[static_cast<size_t>(n - 1)].m_bShown;
    switch (Param(cmd, 1)) {
    case 0:
        shown = 1;
        break;
    case 1:
        shown = 0;
        break;
    case 2:
        shown = shown ? 0 : 1;
        break;
    default:
        break;
    }
    return 0;
}

int CmdPlaySound(cFlowCmd& cmd, cChara& chara) {
    if (!cmd.m_cSoundInView || chara.m_bInView) PlayDataSe(static_cast<int16_t>(Param(cmd, 0)));
    return 0;
}

int CmdPlayBgm(cFlowCmd& cmd) {
    SendStageBgmRequest(Param(cmd, 0), Param(cmd, 1));
    return 0;
}
