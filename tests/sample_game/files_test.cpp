// The sample game's settings, databases, pictures and sounds: each read
// back by the player's own readers (or, for the sounds the player cannot
// play yet, by their file layouts), with the values the game depends on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/program_objects.h"
#include "platform/bitmap.h"
#include "project/database.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "support/logged_test.h"
#include "tools/sample_game/canvas.h"
#include "tools/sample_game/sample_assets.h"
#include "tools/sample_game/sample_game.h"

namespace {

using orvtest::ReadHostFile;

// Each test writes its own files; TearDown resets the program objects so that system data or a
// database loaded here does not carry into the next test.
class SampleFilesTest : public orvtest::LoggedTest {
protected:
    void TearDown() override {
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
};

// Reads four bytes from `at` as a little-endian number by shifting from the last byte down to the
// first, so the bytes 01 02 00 00 give 513; the caller must make sure `at + 4` lies within the
// string, as the size check before each use does.
uint32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}
// Reads four bytes from `at` as a big-endian number, so the bytes 00 00 00 06 give 6, the length a
// MIDI header chunk must state.
uint32_t Be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

TEST_F(SampleFilesTest, SettingsReadBackThroughTheStartUpReaders) {
    std::string error;
    ASSERT_TRUE(sample::WriteDatabase("", &error)) << error;
    ASSERT_TRUE(sample::WriteSystem("", &error)) << error;
    // Defaults are set first so that every value checked below can only have come from the file
    // just written, not from an earlier test.
    g_SystemData.SetDefault();
    ASSERT_EQ(LoadSystemData("default\\System.dat"), 1);
    EXPECT_EQ(g_SystemData.m_strTitle, "オルヴェンの冒険");
    ASSERT_EQ(g_SystemData.m_vSoundName.Size(), sample::kSystemSounds);
    for (int i = 0; i < sample::kSystemSounds; ++i)
        EXPECT_EQ(g_SystemData.m_vSoundName[static_cast<size_t>(i)], sample::kSystemSoundFiles[i]);
    // Scene music survives only inside the loaded music database.
    EXPECT_EQ(g_SystemData.m_vSceneBgm[0], sample::kBgmTitle);
    EXPECT_EQ(g_SystemData.m_vSceneBgm[1], sample::kBgmMap);
    // The three parts of the transparent colour must match the key the sample's pictures are drawn
    // with.
    EXPECT_EQ(g_SystemData.Get(kSysTransRed), sample::kKeyR);
    EXPECT_EQ(g_SystemData.Get(kSysTransGreen), sample::kKeyG);
    EXPECT_EQ(g_SystemData.Get(kSysTransBlue), sample::kKeyB);

    cSystemIni ini{};
    // The ini reader is given the key list from the loaded system data, so it can only run after
    // LoadSystemData.
    ASSERT_EQ(LoadSystemIni("System.ini", ini, g_SystemData.m_vIniKey), 1);
    EXPECT_EQ(ini.WindowMode, 1);
    EXPECT_EQ(ini.Direct3D, 1);
    EXPECT_EQ(ini.FreeStage[0], '\0');
}

TEST_F(SampleFilesTest, DatabaseNamesTheFilesTheGameShips) {
    std::string error;
    ASSERT_TRUE(sample::WriteDatabase("", &error)) << error;
    ASSERT_TRUE(sample::WriteSounds("", &error)) << error;
    // The database is reset before loading so that the list sizes checked below are the loaded
    // ones.
    g_Database.SetDefault();
    ASSERT_TRUE(sample::LoadSampleDatabase("", &error)) << error;
    ASSERT_EQ(g_Database.m_vAnimeSet.Size(), sample::kAnimeSets);
    const cAnimeSetData& hero = g_Database.m_vAnimeSet[sample::kAnimeHero];
    // At least the basic anime count is required so that indexing by kAnimeWalk stays inside the
    // list.
    ASSERT_GE(hero.m_vAnime.Size(), kBasicAnimeCount);
    EXPECT_EQ(hero.m_vAnime[kAnimeWalk].m_vFrame.Size(), 2);
    EXPECT_EQ(hero.m_vAnime[kAnimeWalk].m_vFrame[1].m_nChip, 2);
    EXPECT_EQ(hero.m_nInvincibleChip, 4);
    EXPECT_EQ(hero.m_nBlockChip, 8);
    ASSERT_EQ(g_Database.m_vSound.Size(), sample::kSounds);
    ASSERT_EQ(g_Database.m_vBgm.Size(), sample::kBgms);
    // Index 0 of each list is skipped; every other sound and music entry must name a file that was
    // written to the host.
    for (int i = 1; i < sample::kSounds; ++i)
        EXPECT_TRUE(orvtest::HostFileExists(plat::ToHostPath(g_Database.m_vSound[static_cast<size_t>(i)].m_strFile)))
            << g_Database.m_vSound[static_cast<size_t>(i)].m_strFile;
    for (int i = 1; i < sample::kBgms; ++i)
        EXPECT_TRUE(orvtest::HostFileExists(plat::ToHostPath(g_Database.m_vBgm[static_cast<size_t>(i)].m_strFile)));
    // Effect strips: one 32-pixel frame per listed frame.
    ASSERT_EQ(g_Database.m_vEffect.Size(), sample::kEffects);
    for (int i = 1; i < sample::kEffects; ++i) {
        const cEffectData& e = g_Database.m_vEffect[static_cast<size_t>(i)];
        plat::Dib dib;
        ASSERT_TRUE(plat::LoadBmpFile(e.m_strFile.c_str(), &dib, &error)) << e.m_strFile << ": " << error;
        // A strip holds its frames side by side, so three listed frames of width 32 need a picture
        // 96 pixels wide.
        EXPECT_EQ(dib.width, e.m_nWidth * e.m_vFrame.Size());
        EXPECT_EQ(dib.height, e.m_nHeight);
    }
    ASSERT_EQ(g_Database.m_vPicture.Size(), sample::kPictures);
    for (int i = 1; i < sample::kPictures; ++i) {
        plat::Dib picture;
        const std::string& file = g_Database.m_vPicture[static_cast<size_t>(i)].m_strFile;
        EXPECT_TRUE(plat::LoadBmpFile(file.c_str(), &picture, &error)) << file << ": " << error;
    }
    // Both music kinds play: the castle an OGG loop of its own, the boss
    // and the ending MIDI tunes.
    auto bgmFile = [](int n) { return g_Database.m_vBgm[static_cast<size_t>(n)].m_strFile; };
    EXPECT_EQ(bgmFile(sample::kBgmCastle), sample::kCastleOggFile);
    EXPECT_EQ(bgmFile(sample::kBgmBoss), sample::kBossMidiFile);
    EXPECT_EQ(bgmFile(sample::kBgmEnding), sample::kEndingMidiFile);
    // Every picture a stage start loads: the chara-exclusive sheets from
    // record 1, both pictures of every sword, each holding every step.
    ASSERT_GE(g_Database.m_vBmpCharaExc.Size(), 2);
    // The chara-exclusive sheets are checked from index 1 on, and each must load as a bitmap.
    for (int i = 1; i < g_Database.m_vBmpCharaExc.Size(); ++i) {
        plat::Dib dib;
        const std::string& file = g_Database.m_vBmpCharaExc[static_cast<size_t>(i)].m_strFile;
        EXPECT_TRUE(plat::LoadBmpFile(file.c_str(), &dib, &error)) << i << " " << file << ": " << error;
    }
    ASSERT_GE(g_Database.m_vSwordType.Size(), 1);
    // For each sword type, both the left and right pictures must load and every part's source
    // rectangle must fit inside them; a part at x 96 with width 32 needs a picture at least 128
    // wide.
    for (const cSwordTypeData& sword : g_Database.m_vSwordType)
        for (const std::string& file : {sword.m_strFileL, sword.m_strFileR}) {
            plat::Dib dib;
            ASSERT_TRUE(plat::LoadBmpFile(file.c_str(), &dib, &error)) << file << ": " << error;
            for (const cSwordPartData& part : sword.m_vPart) {
                EXPECT_GT(part.m_nWidth, 0);
                EXPECT_LE(part.m_nSrcX + part.m_nWidth, dib.width) << file;
                EXPECT_LE(part.m_nSrcY + part.m_nHeight, dib.height) << file;
            }
        }
}

TEST_F(SampleFilesTest, SystemPicturesHaveTheSizesTheirReadersCut) {
    std::string error;
    ASSERT_TRUE(sample::WriteSystemBitmaps("", &error)) << error;
    struct Case {
        const char* file;
        int width, height;
    };
    const Case cases[] = {
        {"bmp\\Block.bmp", 32, 480},         {"bmp\\Character1.bmp", 32 * sample::kCharaFrames, 480},
        {"bmp\\Shot.bmp", 32, 480},          {"bmp\\Item.bmp", 64, 480},
        {"bmp\\Mark.bmp", 256, 480},         {"bmp\\Title.bmp", 640, 480},
        {"bmp\\Loading.bmp", 640, 480},      {"bmp\\Window.bmp", 640, 480},
        {"bmp\\Word.bmp", 320, 192},         {"bmp\\Accessory.bmp", 256, 208},
        {"bmp\\WorldMapChip.bmp", 160, 32},  {"bmp\\WorldBack.bmp", 640, 480},
        {"背景その1.bmp", 640, 480},         {"背景その3.bmp", 640, 480},
        {"bmp\\Debug.bmp", 256, 16},         {"bmp\\StatusWindow.bmp", 640, 64},
        {"bmp\\GameMode.bmp", 256, 224},     {"bmp\\Symbol.bmp", 256, 256},
        {"bmp\\WorldEvent.bmp", 64, 256},    {"bmp\\Item_Mini.bmp", 16, 240},
        {"bmp\\Character2.bmp", 32 * sample::kCharaFrames, 480},
        {"bmp\\Character8.bmp", 32 * sample::kCharaFrames, 480},
    };
    // Every system picture must be an 8-bit bitmap of exactly the size listed.
    for (const Case& c : cases) {
        plat::Dib dib;
        ASSERT_TRUE(plat::LoadBmpFile(c.file, &dib, &error)) << c.file << ": " << error;
        EXPECT_EQ(dib.bitCount, 8) << c.file;
        EXPECT_EQ(dib.width, c.width) << c.file;
        EXPECT_EQ(dib.height, c.height) << c.file;
    }
    // The palette bitmap: transparent colour top left, then the 16 x 16
    // block of one pixel per colour from (0, 8).
    plat::Dib pal;
    ASSERT_TRUE(plat::LoadBmpFile("bmp\\plt\\Palette.bmp", &pal, &error)) << error;
    const sample::Rgb* rgb = sample::Palette();
    EXPECT_EQ(pal.PixelRgb(0, 0), 0xFF00FFu);
    for (int i : {0, 1, 16, 100, 231, 240, 241, 255}) {
        // The wanted colour is packed as red, green, blue from high byte to low, the form PixelRgb
        // returns; colour i sits at column i % 16 of row 8 + i / 16, so entry 100 is at (4, 14).
        uint32_t want = static_cast<uint32_t>(rgb[i].r) << 16 | static_cast<uint32_t>(rgb[i].g) << 8 | rgb[i].b;
        EXPECT_EQ(pal.PixelRgb(i % 16, 8 + i / 16), want) << i;
    }
    // No colour but entry 0 is the transparent one.
    for (int i = 1; i < 256; ++i)
        EXPECT_FALSE(rgb[i].r == sample::kKeyR && rgb[i].g == sample::kKeyG && rgb[i].b == sample::kKeyB) << i;
    // A chara's frames run across its row: the standing and the block-chara
    // frames are drawn, a row without a chara is left clear.
    plat::Dib chars;
    ASSERT_TRUE(plat::LoadBmpFile("bmp\\Character1.bmp", &chars, &error));
    // Counts the pixels with a palette index other than 0 in one 32 by 32 cell; the sheet is 480
    // high, so chip % 15 picks one of its 15 rows, and chip 17 lands at y 64.
    auto drawn = [&](int chip, int frame) {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) n += chars.Index(frame * 32 + x, (chip % 15) * 32 + y) != 0;
        return n;
    };
    EXPECT_GT(drawn(sample::CharaChip(sample::kRowHero), 0), 50);
    EXPECT_GT(drawn(sample::CharaChip(sample::kRowHero), 11), 50);
    // The chip for kCharaRows is the first row past the drawn charas, so its first frame must hold
    // no drawn pixel.
    EXPECT_EQ(drawn(sample::CharaChip(sample::kCharaRows), 0), 0);
    // The status bar's cells: an icon for each of its five items at
    // (16 n, 32), the rising extra life at (0, 48), and the gauge rows.
    plat::Dib accessory;
    ASSERT_TRUE(plat::LoadBmpFile("bmp\\Accessory.bmp", &accessory, &error));
    // Counts the pixels with an index other than 0 in the given rectangle of the accessory sheet.
    auto cellDrawn = [&](int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += accessory.Index(x, y) != 0;
        return n;
    };
    for (int n = 0; n < 5; ++n) EXPECT_GT(cellDrawn(16 * n, 32, 16, 16), 20) << "status icon " << n;
    EXPECT_GT(cellDrawn(0, 48, 16, 16), 20);
    // The gauge rows are strips 50 wide and 2 high at x 0 and 64 and y 128 to 192 in steps of 16;
    // each strip must be fully drawn, 100 pixels of 100.
    for (int x : {0, 64})
        for (int y = 128; y <= 192; y += 16) EXPECT_EQ(cellDrawn(x, y, 50, 2), 100) << x << ", " << y;
}

// Drawing partly or wholly off an 8 by 8 canvas must change only pixels on it and never grow it.
TEST_F(SampleFilesTest, CanvasClipsEveryDrawing) {
    sample::Canvas c(8, 8);
    c.Fill(-4, -4, 6, 6, 5);
    c.Line(-10, 3, 20, 3, 6);
    c.Disc(7, 7, 3, 7);
    c.Set(8, 0, 9);
    // The fill's checks show it covers (1,1) but stops before (2,2), which keeps the key colour.
    EXPECT_EQ(c.At(1, 1), 5);
    EXPECT_EQ(c.At(2, 2), sample::kKey);
    EXPECT_EQ(c.At(0, 3), 6);
    EXPECT_EQ(c.At(7, 3), 6);
    EXPECT_EQ(c.At(7, 7), 7);
    // Set at x 8 lies off the canvas, and reading that spot gives back the key colour.
    EXPECT_EQ(c.At(8, 0), sample::kKey);
    EXPECT_EQ(c.Pixels().size(), 64u);
}

// Writing the sounds twice, into folders a and b, and comparing the bytes shows that the generated
// files do not change from run to run.
TEST_F(SampleFilesTest, SoundsAreWholeFilesAndTheSameEveryRun) {
    std::string error;
    ASSERT_TRUE(sample::WriteSounds("a", &error)) << error;
    ASSERT_TRUE(sample::WriteSounds("b", &error)) << error;
    // One index runs over the system sounds first and then the effect sounds, offset by
    // kSystemSounds.
    for (int i = 0; i < sample::kSystemSounds + sample::kSounds; ++i) {
        const char* name = i < sample::kSystemSounds ? sample::kSystemSoundFiles[i]
                                                      : sample::kEffectSoundFiles[i - sample::kSystemSounds];
        // Entries with no file name are not written and are skipped.
        if (!*name) continue;
        std::string wav = ReadHostFile(plat::ToHostPath(std::string("a\\") + name));
        // A file must be longer than the 44-byte header, so that the header reads below stay
        // inside it.
        ASSERT_GT(wav.size(), 44u) << name;
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        // The low 16 bits at offset 20 are the format tag, and the sample rate is at offset 24.
        EXPECT_EQ(Le32(wav, 20) & 0xFFFF, 1u) << name;  // PCM
        EXPECT_EQ(Le32(wav, 24), 22050u);
        EXPECT_EQ(wav.substr(36, 4), "data");
        // The data size must equal everything after the 44-byte header, and the RIFF size
        // everything after its first 8 bytes: a 1044-byte file states 1000 and 1036.
        EXPECT_EQ(Le32(wav, 40), wav.size() - 44) << name;
        EXPECT_EQ(Le32(wav, 4), wav.size() - 8) << name;
        // Ends faded out: no click when the sound stops.
        int16_t last;
        // The last 16-bit sample is copied out and must be near silence.
        std::memcpy(&last, wav.data() + wav.size() - 2, 2);
        EXPECT_LT(std::abs(last), 800) << name;
        EXPECT_EQ(wav, ReadHostFile(plat::ToHostPath(std::string("b\\") + name))) << name;
    }
    // Each MIDI file must be a 6-byte header followed by a single track whose stated length covers
    // every byte after offset 22, ending in the end-of-track event and holding a tempo event.
    for (const char* name : {sample::kMidiFile, sample::kBossMidiFile, sample::kEndingMidiFile}) {
        std::string mid = ReadHostFile(plat::ToHostPath(std::string("a\\") + name));
        ASSERT_GT(mid.size(), 22u) << name;
        EXPECT_EQ(mid.substr(0, 4), "MThd");
        EXPECT_EQ(Be32(mid, 4), 6u);
        EXPECT_EQ(mid.substr(14, 4), "MTrk");
        EXPECT_EQ(Be32(mid, 18), mid.size() - 22) << name;
        EXPECT_EQ(mid.substr(mid.size() - 3), std::string("\xFF\x2F\x00", 3)) << name;
        EXPECT_NE(mid.find(std::string("\xFF\x51\x03", 3)), std::string::npos);  // tempo
        EXPECT_EQ(mid, ReadHostFile(plat::ToHostPath(std::string("b\\") + name))) << name;
    }
    // Each OGG file must start with a page header, name the vorbis codec and be over 4000 bytes
    // long.
    for (const char* name : {sample::kOggFile, sample::kCastleOggFile}) {
        std::string ogg = ReadHostFile(plat::ToHostPath(std::string("a\\") + name));
        ASSERT_GT(ogg.size(), 4000u) << name;
        EXPECT_EQ(ogg.substr(0, 4), "OggS");
        EXPECT_NE(ogg.find("vorbis"), std::string::npos);
        EXPECT_EQ(ogg, ReadHostFile(plat::ToHostPath(std::string("b\\") + name))) << name;
    }
    // Each tune is its own.
    EXPECT_NE(ReadHostFile(plat::ToHostPath(std::string("a\\") + sample::kMidiFile)),
              ReadHostFile(plat::ToHostPath(std::string("a\\") + sample::kBossMidiFile)));
    EXPECT_NE(ReadHostFile(plat::ToHostPath(std::string("a\\") + sample::kOggFile)),
              ReadHostFile(plat::ToHostPath(std::string("a\\") + sample::kCastleOggFile)));
}

}  // namespace
