// Sound slots heard through the null sink: the wave reader's files built
// byte by byte, plays that rotate through a slot's voices, volumes and their
// clamps, and the report of the mixer's start.
#include "audio/sound_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/mixer_testing.h"
#include "support/logged_test.h"
#include "support/test_support.h"

namespace {

using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

// Low byte first: 0x1234 becomes the bytes 34 12, as every RIFF number field is stored.
std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Built from two Le16 calls, low half first, so 0x00010002 becomes 02 00 01 00.
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v & 0xFFFF)) + Le16(static_cast<uint16_t>(v >> 16)); }

// A chunk as stored: name, length, bytes, and a pad byte after an odd length.
std::string Chunk(const char* id, const std::string& body) {
    // The length field keeps the body's own size, while an odd body gets one zero pad byte after
    // it: "abc" is stored as 3 with four bytes following.
    return std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body + std::string(body.size() % 2, '\0');
}
// A chunk that says it is longer than the bytes that follow.
std::string ChunkClaiming(const char* id, uint32_t size, const std::string& body) {
    // No pad and no check: the length field may exceed the body, so a case can end the file inside
    // the chunk.
    return std::string(id, 4) + Le32(size) + body;
}
std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Block align is the bytes per frame: mono 16-bit gives 2, so the byte-rate field below is
    // 22050 × 2 = 44100.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
// The defaults (PCM tag 1, mono, 22050 Hz, 16-bit) match what the accepted reader cases check
// afterwards.
std::string Fmt(uint16_t tag = 1, uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16) {
    return Chunk("fmt ", FmtBody(tag, channels, rate, bits));
}
std::string Riff(const std::string& chunks, const char* form = "WAVE") {
    // The RIFF length counts the 4-byte form tag and the chunks, not the 8 bytes of "RIFF" and the
    // length itself.
    return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + form + chunks;
}
// `frames` 16-bit samples of one value.
std::string Samples(int frames, int16_t value) {
    std::string s;
    // Casting to uint16_t keeps the two's-complement bits, so negative sample values are written
    // correctly too.
    for (int i = 0; i < frames; ++i) s += Le16(static_cast<uint16_t>(value));
    return s;
}
std::string Wave(int frames, int16_t value, uint32_t rate = 22050) {
    return Riff(Fmt(1, 1, rate) + Chunk("data", Samples(frames, value)));
}

std::vector<float> Pull(int frames) {
    // Two floats per frame, since the mix is interleaved stereo.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(plat::testing::PullMix(out.data(), frames));
    return out;
}
int Sounding(const std::vector<float>& mix) {
    int n = 0;
    // Only the left float of each frame is tested, so the count is of frames, not of floats.
    for (size_t i = 0; i < mix.size(); i += 2) n += mix[i] != 0.0f ? 1 : 0;
    return n;
}

class SoundSlotsTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        // The start writes its own report line, cleared here so each test's Log() holds only what
        // the test itself caused.
        ASSERT_TRUE(DS_Init(window, 22050, 8, 1));
        ClearLog();
    }
    void TearDown() override {
        DS_Release();
        LoggedTest::TearDown();
    }
    // Restarts Report_Game.txt empty; the tests compare the whole file afterwards.
    static void ClearLog() { ASSERT_EQ(InitReportLog("Report_Game.txt"), 1); }
    static std::string Log() { return ReadHostFile("Report_Game.txt"); }
};

TEST_F(SoundSlotsTest, TheWaveReaderTakesPcmFilesAndSaysWhyItRefusesOthers) {
    const char* path = "t.wav";
    const std::string notRiff = std::string(path) + " の読み込みに失敗しました…\n不正なファイルです。\n";
    const std::string badFormat = std::string(path) +
                                  " の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n"
                                  "本ソフトではPCM形式のみ再生できます。\n";
    const std::string notPcm =
        std::string(path) + " の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。\n";
    const std::string data = Chunk("data", Samples(10, 1000));
    struct Case {
        const char* what;
        std::string bytes;
        // 16-bit samples take two bytes each: 10 samples of data give 20, and the padded "12345"
        // case gives 5.
        size_t samples;      // bytes read; 0: refused
        std::string report;  // the report lines it writes
    } cases[] = {
        {"16-byte fmt", Riff(Fmt() + data), 20, ""},
        {"18-byte fmt with its extra-size field", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16) + Le16(0)) + data), 20, ""},
        {"chunks around fmt, odd ones padded",
         Riff(Chunk("LIST", "abc") + Fmt() + Chunk("junk", "x") + Chunk("data", "12345")), 5, ""},
        {"a RIFF length past the file's end", "RIFF" + Le32(100000) + "WAVE" + Fmt() + data, 20, ""},
        {"20-byte fmt", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16) + Le32(0)) + data), 0, badFormat},
        {"fmt cut by the file's end", Riff(ChunkClaiming("fmt ", 16, FmtBody(1, 1, 22050, 16).substr(0, 8))), 0,
         badFormat},
        {"float samples", Riff(Fmt(3, 1, 22050, 32) + data), 0, notPcm},
        {"not a wave", Riff(Fmt() + data, "AVI "), 0, notRiff},
        {"empty file", "", 0, notRiff},
        {"no fmt", Riff(data), 0, ""},
        {"no data", Riff(Fmt() + Chunk("LIST", "abcd")), 0, ""},
        {"empty data", Riff(Fmt() + Chunk("data", "")), 0, ""},
        {"data cut by the file's end", Riff(Fmt() + ChunkClaiming("data", 400, Samples(100, 1))), 0, ""},
    };
    // Each case rewrites the file and clears the log, so a report belongs to that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile(path, c.bytes);
        ClearLog();
        LoadedWave wave;
        EXPECT_EQ(DS_LoadWave(path, &wave), c.samples != 0);
        EXPECT_EQ(wave.samples.size(), c.samples);
        EXPECT_EQ(Log(), c.report);
        if (c.samples) {
            EXPECT_EQ(wave.format.nChannels, 1);
            EXPECT_EQ(wave.format.nSamplesPerSec, 22050u);
            EXPECT_EQ(wave.format.wBitsPerSample, 16);
        }
    }
    LoadedWave wave;
    // A file that does not exist fails without any reader report, unlike the refused files above.
    EXPECT_FALSE(DS_LoadWave("missing.wav", &wave));
    EXPECT_EQ(Log(), "") << "a missing file is no reader's report";
}

TEST_F(SoundSlotsTest, APlayedSlotSoundsForItsLengthAndNotAfter) {
    // 8192 of a full 32768 scale is 0.25, the value the mix checks below expect.
    WriteHostFile("beep.wav", Wave(2205, 8192));  // 0.1 s at 22050 Hz
    DSSOUNDDATA slot;
    ASSERT_TRUE(DS_CreateSoundSlot(&slot, "beep.wav", 1, 0));
    EXPECT_STREQ(slot.szName, "beep.wav");
    EXPECT_EQ(Sounding(Pull(600)), 0) << "nothing before the play";
    DS_PlaySound(&slot, 0);
    std::vector<float> mix = Pull(6000);
    EXPECT_FLOAT_EQ(mix[0], 0.25f);
    EXPECT_FLOAT_EQ(mix[1], 0.25f) << "both sides";
    // The 2205 source frames at 22050 Hz stretch to about 4410 frames at the mixer's 44100 Hz;
    // every frame after them must be silent.
    EXPECT_EQ(Sounding(mix), 4409) << "0.1 s at 44100 Hz, and silence after";
    DS_PlaySound(&slot, 0);
    // Playing again restarts the voice, so the first 1000 frames all sound.
    EXPECT_EQ(Sounding(Pull(1000)), 1000);
    DS_ReleaseSoundSlot(&slot);
    EXPECT_TRUE(slot.vBuffers.empty());
    EXPECT_EQ(Sounding(Pull(1000)), 0) << "a released slot is silent at once";
    DS_PlaySound(&slot, 0);
    EXPECT_EQ(Sounding(Pull(100)), 0) << "and plays nothing";
    EXPECT_EQ(Log(), "");
}

TEST_F(SoundSlotsTest, PlaysRotateThroughTheSlotsVoices) {
    // At 44100 Hz the wave is not stretched: each voice lasts exactly 1000 mixed frames.
    WriteHostFile("tick.wav", Wave(1000, 8192, 44100));
    DSSOUNDDATA slot;
    ASSERT_TRUE(DS_CreateSoundSlot(&slot, "tick.wav", 3, 0));
    ASSERT_EQ(slot.vBuffers.size(), 3u);
    EXPECT_EQ(slot.nCount, 3);
    // Cumulative pulls of 500, 750 and 875 frames all stay inside voice 0's 1000 frames, so each
    // new voice adds 0.25 to the last sample: 0.25, 0.5, 0.75.
    const int pulls[] = {500, 250, 125};
    for (int i = 0; i < 3; ++i) {
        DS_PlaySound(&slot, 0);
        EXPECT_EQ(slot.nIndex, (i + 1) % 3);
        EXPECT_FLOAT_EQ(Pull(pulls[i]).back(), 0.25f * static_cast<float>(i + 1)) << "voice " << i << " joins";
    }
    // The fourth play takes voice 0 again, from the start: past where its
    // first play would have ended, all three still sound.
    DS_PlaySound(&slot, 0);
    EXPECT_EQ(slot.nIndex, 1);
    // Voice 0 restarted 135 frames ago, voice 1 started 385 + 135 = 510 frames ago and voice 2 260
    // frames ago; all are under 1000, so the sum is still 0.75.
    EXPECT_FLOAT_EQ(Pull(135).back(), 0.75f);
}

TEST_F(SoundSlotsTest, TwoThreadsPlayingOneSlotKeepItsRotation) {
    WriteHostFile("tick.wav", Wave(10, 8192));
    DSSOUNDDATA slot;
    ASSERT_TRUE(DS_CreateSoundSlot(&slot, "tick.wav", 3, 0));
    auto play = [&slot] {
        for (int i = 0; i < 20000; ++i) DS_PlaySound(&slot, 0);
    };
    std::thread other(play);
    play();
    other.join();
    // 40000 plays in all, and 40000 % 3 = 1; the expected index assumes every play advanced the
    // rotation by exactly one.
    EXPECT_EQ(slot.nIndex, 40000 % 3);
}

// The sound device mixes on its own thread while the game thread plays
// slots and sets their volume, as the menu cursor and the options do; the
// last play sounds at the last volume. ThreadSanitizer (tools/tsan.sh)
// checks the mixer's voices.
TEST_F(SoundSlotsTest, PlaysAndVolumesOnTheGameThreadWhileTheDeviceMixes) {
    WriteHostFile("tick.wav", Wave(441, 8192, 44100));
    DSSOUNDDATA slot;
    ASSERT_TRUE(DS_CreateSoundSlot(&slot, "tick.wav", 2, 0));
    std::atomic<bool> played{false};
    std::thread device([&] {
        std::vector<float> out(2 * 256);
        while (!played) EXPECT_TRUE(plat::testing::PullMix(out.data(), 256));
    });
    for (int i = 0; i < 2000; ++i) {
        // Alternates the voice and makes every third volume -10000, so the device thread sees
        // voices change both volume and sound while it mixes.
        DS_SetVolume(&slot, i % 2, i % 3 == 0 ? -10000 : -600, 0);
        DS_PlaySound(&slot, 0);
    }
    // Both voices end at volume 0, the state the final check relies on.
    for (int j = 0; j < 2; ++j) DS_SetVolume(&slot, j, 0, 0);
    played = true;
    device.join();

    // Both voices start over at full volume: twice the sample.
    DS_PlaySound(&slot, 0);
    DS_PlaySound(&slot, 0);
    // Two voices of 0.25 each, both restarted at full volume, sum to 0.5.
    EXPECT_FLOAT_EQ(Pull(10)[0], 0.5f);
}

TEST_F(SoundSlotsTest, TheVolumeStepsAndEachFilesOwnVolume) {
    WriteHostFile("a.wav", Wave(100, 16384));
    cVector<DSSOUNDDATA> slots(3);
    cVector<DSSOUNDFILE> files(3);
    std::snprintf(files[0].szPath, kMaxPath, "a.wav");
    std::snprintf(files[1].szPath, kMaxPath, "a.wav");
    // Only file 1 sets its own volume and a voice count, so slots 0 and 1 show the default and the
    // file's value apart.
    files[1].nVolume = -600;
    files[1].nCount = 2;
    std::snprintf(files[2].szPath, kMaxPath, "missing.wav");

    // Step 10 (0): each file's own volume, the created full volume else.
    EXPECT_EQ(DS_CreateSoundSlots(&slots, &files, g_SeVolumeTable[10]), 1);
    EXPECT_EQ(DS_GetVolume(&slots[0], 0), 0);
    EXPECT_EQ(DS_GetVolume(&slots[1], 0), -600);
    EXPECT_EQ(DS_GetVolume(&slots[1], 1), -600);
    EXPECT_TRUE(slots[2].vBuffers.empty()) << "a missing file leaves its slot unmade";
    EXPECT_EQ(Log(), "missing.wav の読み込みに失敗しました！\n");

    // A slot already made is kept; the others are tried again.
    const plat::VoiceId made = slots[0].vBuffers[0];
    DS_CreateSoundSlots(&slots, &files, g_SeVolumeTable[7]);
    EXPECT_EQ(slots[0].vBuffers[0], made);
    EXPECT_EQ(DS_GetVolume(&slots[0], 0), 0);

    // Step 0 silences what it makes.
    DS_ReleaseSoundSlot(&slots[0]);
    // Slot 0 is released first so that this pass makes it again at step 0's volume.
    DS_CreateSoundSlots(&slots, &files, g_SeVolumeTable[0]);
    EXPECT_EQ(DS_GetVolume(&slots[0], 0), -10000);
    DS_PlaySound(&slots[0], 0);
    EXPECT_EQ(Sounding(Pull(300)), 0);

    // Relative moves add and then clamp to [-10000, 0]: -9800 - 500 = -10300 gives -10000, and
    // -200 + 500 = 300 gives 0. Absolute values clamp the same way, so 5 gives 0 and -12000 gives
    // -10000.
    struct Case {
        int start, volume, relative, result;
    } cases[] = {
        {-9800, -500, 1, -10000}, {-200, 500, 1, 0}, {-1000, -1000, 1, -2000},
        {-3000, 5, 0, 0},         {0, -12000, 0, -10000}, {-500, -2000, 0, -2000},
    };
    for (const Case& c : cases) {
        DS_SetVolume(&slots[0], 0, c.start, 0);
        EXPECT_EQ(DS_SetVolume(&slots[0], 0, c.volume, c.relative), c.result)
            << c.start << (c.relative ? " moved by " : " set to ") << c.volume;
        EXPECT_EQ(DS_GetVolume(&slots[0], 0), c.result);
    }
    DS_PlaySound(&slots[0], 0);
    // The sample 16384 is 0.5; -2000 hundredths of a decibel is -20 dB, an amplitude of 0.1, so
    // 0.5 × 0.1 = 0.05.
    EXPECT_NEAR(Pull(1)[0], 0.05f, 1e-6) << "-2000 is a tenth";
    EXPECT_EQ(DS_SetVolume(&slots[0], 1, -100, 0), 0) << "a voice the slot does not have";
    EXPECT_EQ(DS_GetVolume(&slots[0], 1), 0);
    // An unmade slot reads 0, the same as full volume.
    EXPECT_EQ(DS_GetVolume(&slots[2], 0), 0);
    DS_Release();  // the remembered list goes with it
    EXPECT_TRUE(slots[0].vBuffers.empty());
    EXPECT_TRUE(slots[1].vBuffers.empty());
}

TEST_F(SoundSlotsTest, ASoundTheMixerCannotPlayIsReported) {
    // The 24-bit PCM file gets past the wave reader, so the failure and its report come from
    // making the mixer voice.
    WriteHostFile("deep.wav", Riff(Fmt(1, 1, 22050, 24) + Chunk("data", std::string(30, '\0'))));
    DSSOUNDDATA slot;
    EXPECT_FALSE(DS_CreateSoundSlot(&slot, "deep.wav", 1, 0));
    EXPECT_TRUE(slot.vBuffers.empty());
    EXPECT_EQ(Log(), "deep.wav生成失敗！\n");
}

TEST_F(SoundSlotsTest, BeforeTheStartAndAfterTheReleaseNothingIsMade) {
    // Released first, so the calls below run with no mixer at all.
    DS_Release();
    WriteHostFile("a.wav", Wave(100, 16384));
    DSSOUNDDATA slot;
    EXPECT_TRUE(DS_CreateSoundSlot(&slot, "a.wav", 1, 0)) << "no mixer: nothing done, as success";
    EXPECT_TRUE(slot.vBuffers.empty());
    DS_PlaySound(&slot, 0);
    EXPECT_EQ(DS_SetVolume(&slot, 0, -100, 0), 0);
}

TEST_F(SoundSlotsTest, TheStartSaysWhatWasAskedAndWhereTheMixGoes) {
    const std::string mix = "22050 Hz 8 bit mono asked, mixed at 44100 Hz stereo unheard\n";
    DS_Release();
    ClearLog();
    EXPECT_TRUE(DS_Init(window, 22050, 8, 1));
    EXPECT_EQ(Log(), "Sound : headless; " + mix);
    {
        // Offscreen mode and an SDL audio driver name that does not exist make opening a device
        // fail on purpose.
        orvtest::ScopedRunMode desktop(nullptr, "offscreen");
        orvtest::ScopedEnv noDevice("SDL_AUDIODRIVER", "no-such-driver");
        ClearLog();
        EXPECT_TRUE(DS_Init(window, 22050, 8, 1)) << "a missing device never fails the start";
        const std::string line = Log();
        EXPECT_EQ(line.rfind("Sound : no sound device (", 0), 0u) << line;
        // The three characters "); " before the shared text close the device's reason and begin
        // the common part of the line.
        EXPECT_EQ(line.substr(line.size() - mix.size() - 3), "); " + mix) << line;
        EXPECT_EQ(plat::CurrentMixer().output, plat::MixerOutput::NullSink);
        DS_Release();
    }
    // Starts the mixer again so TearDown's DS_Release finds the same state as after SetUp.
    ASSERT_TRUE(DS_Init(window, 22050, 8, 1));
}

}  // namespace
