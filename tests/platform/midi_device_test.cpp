#include "platform/midi_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/run_mode.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kNoteOn = 0x403C90;   // middle C, velocity 64
constexpr uint32_t kNoteOff = 0x003C80;

// A stream buffer built event by event.
struct Buffer : plat::MidiHeader {
    std::vector<uint8_t> store = std::vector<uint8_t>(4096, 0);
    Buffer() {
        data = store.data();
        bufferLength = static_cast<uint32_t>(store.size());
    }
    void Put(uint32_t v) {
        for (int i = 0; i < 4; ++i) store[bytesRecorded++] = static_cast<uint8_t>(v >> (8 * i));
    }
    Buffer& Event(uint32_t delta, uint32_t word) {
        Put(delta);
        Put(0);
        Put(word);
        return *this;
    }
};

// Mixes frames in one pull; the sum of their squares.
double Pull(plat::MidiStream& s, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    s.Mix(out.data(), frames);
    double e = 0;
    for (float v : out) e += static_cast<double>(v) * v;
    return e;
}

class MidiDevice : public ::testing::Test {
protected:
    plat::MidiStream stream;
    void SetUp() override {
        ASSERT_EQ(stream.Open(0), plat::kMidiOk);
        ASSERT_EQ(stream.SetTimeDivision(480), plat::kMidiOk);
    }
    int Callbacks() {
        int n = 0;
        plat::MidiCallback c;
        while (stream.TakeCallback(c)) ++n;
        return n;
    }
};

// At 480 ticks per quarter note and 500000 us per quarter, 480 ticks are
// 22050 samples: the event goes out before sample 22050 is rendered, and
// its callback comes once it has, with its buffer done.
TEST_F(MidiDevice, SendsEachEventAtItsSampleThenCallsBack) {
    Buffer b;
    b.Event(0, kNoteOn).Event(480, kNoteOff | plat::kMidiEventCallback);
    ASSERT_EQ(stream.Out(&b), plat::kMidiOk);
    EXPECT_EQ(b.flags.load(), plat::kMidiHeaderInQueue);
    EXPECT_EQ(stream.Out(&b), plat::kMidiHeaderQueued);
    ASSERT_EQ(stream.Restart(), plat::kMidiOk);
    Pull(stream, 22050);
    EXPECT_EQ(stream.PositionTicks(), 0u);
    EXPECT_EQ(Callbacks(), 0);
    Pull(stream, 1);
    EXPECT_EQ(stream.PositionTicks(), 480u);
    EXPECT_EQ(b.flags.load(), plat::kMidiHeaderDone);
    plat::MidiCallback c;
    ASSERT_TRUE(stream.TakeCallback(c));
    EXPECT_EQ(c.header, &b);
    EXPECT_EQ(c.offset, 12u);
    EXPECT_EQ(c.event, kNoteOff | plat::kMidiEventCallback);
    EXPECT_EQ(b.offset, 12u);
    EXPECT_FALSE(stream.TakeCallback(c));
}

// Times of a tempo change and of SMPTE division: where the flagged event
// of delta 480 (after a tempo event at 0) or 1000 falls.
TEST_F(MidiDevice, TimesByTempoAndSmpteDivision) {
    struct Case {
        uint16_t division;
        uint32_t tempo;  // 0: no tempo event
        uint32_t delta;
        int sample;
    } cases[] = {
        {480, 250000, 480, 11025},
        {480, 0, 960, 44100},
        {static_cast<uint16_t>((0x100 - 25) << 8 | 40), 0, 1000, 44100},  // 25 frames x 40 ticks a second
        {static_cast<uint16_t>((0x100 - 25) << 8 | 40), 250000, 1000, 44100},  // tempo does not count
    };
    for (const Case& c : cases) {
        plat::MidiStream s;
        ASSERT_EQ(s.Open(0), plat::kMidiOk);
        ASSERT_EQ(s.SetTimeDivision(c.division), plat::kMidiOk);
        Buffer b;
        if (c.tempo) b.Event(0, plat::kMidiEventTempo | c.tempo);
        b.Event(c.delta, kNoteOff | plat::kMidiEventCallback);
        s.Out(&b);
        s.Restart();
        Pull(s, c.sample);
        plat::MidiCallback cb;
        EXPECT_FALSE(s.TakeCallback(cb)) << c.division << " " << c.tempo;
        Pull(s, 1);
        EXPECT_TRUE(s.TakeCallback(cb)) << c.division << " " << c.tempo;
    }
    EXPECT_EQ(stream.SetTimeDivision(0), plat::kMidiBadValue);
    EXPECT_EQ(stream.SetTimeDivision(0xE700), plat::kMidiBadValue);  // no ticks per frame
}

TEST_F(MidiDevice, PauseHoldsTimeUntilRestart) {
    Buffer b;
    b.Event(480, kNoteOff | plat::kMidiEventCallback);
    stream.Out(&b);
    Pull(stream, 30000);  // opened paused
    stream.Restart();
    Pull(stream, 10000);
    stream.Pause();
    EXPECT_FALSE(stream.Running());
    Pull(stream, 50000);
    EXPECT_EQ(Callbacks(), 0);
    stream.Restart();
    Pull(stream, 12050);
    EXPECT_EQ(Callbacks(), 0);
    Pull(stream, 1);
    EXPECT_EQ(Callbacks(), 1);
}

// Stop: every queued buffer done, callbacks not yet taken gone, time and
// tempo back at the start.
TEST_F(MidiDevice, StopFlushesAndRewinds) {
    Buffer a, b;
    a.Event(0, plat::kMidiEventTempo | 100000).Event(0, kNoteOn | plat::kMidiEventCallback);
    b.Event(480, kNoteOff | plat::kMidiEventCallback);
    stream.Out(&a);
    stream.Out(&b);
    stream.Restart();
    Pull(stream, 100);
    EXPECT_EQ(a.flags.load(), plat::kMidiHeaderDone);
    EXPECT_EQ(b.flags.load(), plat::kMidiHeaderInQueue);
    ASSERT_EQ(stream.Stop(), plat::kMidiOk);
    EXPECT_EQ(b.flags.load(), plat::kMidiHeaderDone);
    EXPECT_EQ(Callbacks(), 0);
    EXPECT_FALSE(stream.Running());
    EXPECT_EQ(stream.PositionTicks(), 0u);

    // The tempo of 100000 is gone with it: 480 ticks take 22050 samples again.
    b.flags = 0;
    stream.Out(&b);
    stream.Restart();
    Pull(stream, 22050);
    EXPECT_EQ(Callbacks(), 0);
    Pull(stream, 1);
    EXPECT_EQ(Callbacks(), 1);
}

std::atomic<int> g_heard{0};

unsigned TakeCallbacks(void* arg) {
    auto* s = static_cast<plat::MidiStream*>(arg);
    for (;;) {
        plat::Message m;
        if (!plat::WaitThreadMessage(m, 50)) {
            if (plat::StopRequested()) return 0;
            continue;
        }
        if (m.id == plat::kWmQuit) return 0;
        plat::MidiCallback c;
        if (m.id == plat::kMidiCallbackMessage)
            while (s->TakeCallback(c)) ++g_heard;
    }
}

TEST(MidiDeviceThread, CallbacksReachTheThreadAndNoneAfterClose) {
    plat::MidiStream s;
    g_heard = 0;
    plat::ThreadHandle thread = plat::StartThread(TakeCallbacks, &s);
    ASSERT_TRUE(thread);
    ASSERT_EQ(s.Open(plat::GetThreadId(thread)), plat::kMidiOk);
    s.SetTimeDivision(480);
    Buffer b;
    b.Event(0, kNoteOn | plat::kMidiEventCallback).Event(10, kNoteOff | plat::kMidiEventCallback);
    s.Out(&b);
    s.Restart();
    std::vector<float> out(2048, 0.0f);
    s.Mix(out.data(), 1024);
    ASSERT_TRUE(s.WaitCallbacksTaken(5000));
    EXPECT_EQ(g_heard.load(), 2);

    Buffer c;
    c.Event(0, kNoteOn | plat::kMidiEventCallback);
    s.Out(&c);
    ASSERT_EQ(s.Close(), plat::kMidiOk);
    EXPECT_EQ(c.flags.load(), plat::kMidiHeaderDone);
    s.Mix(out.data(), 1024);
    plat::MidiCallback cb;
    EXPECT_FALSE(s.TakeCallback(cb));
    EXPECT_EQ(s.Out(&c), plat::kMidiNotOpen);
    plat::RequestStop(thread);
    plat::JoinThread(thread);
    EXPECT_EQ(g_heard.load(), 2);
}

// The stream opened at 480 ticks a quarter note, the buffer queued and
// playing.
void OpenAndPlay(plat::MidiStream& s, Buffer& b) {
    ASSERT_EQ(s.Open(0), plat::kMidiOk);
    s.SetTimeDivision(480);
    s.Out(&b);
    s.Restart();
}

// Pulls until the stream is heard, for up to a minute of real time (the
// worker may be slow on a busy machine); the energy of the pull heard.
double PullUntilHeard(plat::MidiStream& s) {
    const double start = plat::RealSeconds();
    double energy = 0;
    while (energy <= 1.0 && plat::RealSeconds() - start < 60) energy = Pull(s, 4410);
    return energy;
}

// On the desktop a worker loads the synthesizer beside the start-up. A
// stream mixed before the worker is done does not wait for the font: each
// mix comes back at once, the song held silent at its start, while the
// window's thread asks about the font; once the synthesizer is ready the
// song sounds from its first note. ThreadSanitizer (tools/tsan.sh) checks
// the synthesizer pool.
TEST(MidiDeviceSound, AStreamMixedWhileTheWorkerLoadsHoldsItsSongWithoutWaiting) {
    plat::SetMidiSoundFont("");
    plat::testing::PreloadMidiSynthHeadless(true);
    plat::testing::HoldMidiSynthLoads(true);
    struct Restore {
        ~Restore() {
            plat::testing::HoldMidiSynthLoads(false);
            plat::testing::PreloadMidiSynthHeadless(false);
        }
    } restore;
    Buffer b;
    b.Event(0, 0x0000C0).Event(0, kNoteOn).Event(480, kNoteOff | plat::kMidiEventCallback);  // piano
    plat::MidiStream s;
    ASSERT_NO_FATAL_FAILURE(OpenAndPlay(s, b));

    ASSERT_TRUE(plat::PrepareMidiSynth()) << "the sound font " << plat::MidiSoundFont() << " is missing";
    constexpr int kPulls = 20;  // 2 seconds of sound, past the callback's time
    std::atomic<int> pulls{0};
    std::thread device([&] {
        for (; pulls < kPulls; ++pulls) EXPECT_EQ(Pull(s, 4410), 0.0);
    });
    const double start = plat::RealSeconds();
    while (pulls < kPulls && plat::RealSeconds() - start < 60) {
        EXPECT_TRUE(s.Audible());
        EXPECT_TRUE(plat::PrepareMidiSynth());
    }
    EXPECT_EQ(pulls.load(), kPulls) << "the mix waited for the font";
    EXPECT_EQ(s.PositionTicks(), 0u);
    plat::MidiCallback cb;
    EXPECT_FALSE(s.TakeCallback(cb));
    plat::testing::HoldMidiSynthLoads(false);
    device.join();

    EXPECT_GT(PullUntilHeard(s), 1.0);
    EXPECT_TRUE(s.Audible());
    Pull(s, 22050);
    EXPECT_TRUE(s.TakeCallback(cb));
}

// Headless the first mix reads the font itself, outside the stream's lock:
// the owner's calls meanwhile do not wait for it. The owner goes on
// pausing, restarting and queueing while that mix takes the synthesizer
// and plays, which must be under the lock again (tools/tsan.sh checks the
// pair).
TEST(MidiDeviceSound, TheOwnerDoesNotWaitForTheFontTheFirstMixReads) {
    plat::SetMidiSoundFont("");
    plat::testing::HoldMidiSynthLoads(true);
    struct Restore {
        ~Restore() { plat::testing::HoldMidiSynthLoads(false); }
    } restore;
    Buffer b;
    b.Event(0, 0x0000C0).Event(0, kNoteOn);  // piano
    Buffer more[4];
    for (Buffer& m : more) m.Event(0, kNoteOn);
    Buffer last;
    last.Event(0, kNoteOn);
    plat::MidiStream s;
    ASSERT_NO_FATAL_FAILURE(OpenAndPlay(s, b));
    ASSERT_TRUE(plat::PrepareMidiSynth()) << "the sound font " << plat::MidiSoundFont() << " is missing";
    std::atomic<bool> mixed{false};
    std::thread device([&] {
        Pull(s, 4410);
        mixed = true;
    });
    const double start = plat::RealSeconds();
    while (plat::testing::HeldMidiSynthLoads() == 0 && plat::RealSeconds() - start < 60) std::this_thread::yield();
    EXPECT_EQ(plat::testing::HeldMidiSynthLoads(), 1);
    std::atomic<bool> called{false};
    std::thread owner([&] {
        int n = 0;
        auto calls = [&] {
            s.Pause();
            s.Restart();
            s.Out(&more[n++ % 4]);  // one still queued is refused
            (void)s.PositionTicks();
        };
        calls();
        called = true;
        // At least once more after the load is let go, until the mix is
        // over.
        do calls();
        while (!mixed);
    });
    while (!called && plat::RealSeconds() - start < 60) std::this_thread::yield();
    EXPECT_TRUE(called) << "the owner waited for the font";
    EXPECT_FALSE(mixed);
    plat::testing::HoldMidiSynthLoads(false);
    owner.join();
    device.join();
    // The synthesizer that mix took sounds.
    s.Out(&last);
    s.Restart();
    EXPECT_GT(PullUntilHeard(s), 1.0);
}

// On the desktop the worker makes the synthesizer's settings, which ask SDL
// for its audio devices, while the start-up opens the sound device and SDL's
// audio with it: the two take turns (tools/tsan.sh finds them meeting). The
// device opens and closes again and again meanwhile, so the worker's look
// falls in among them.
TEST(MidiDeviceSound, TheWorkerLoadsWhileTheSoundDeviceOpensAndCloses) {
    orvtest::ScopedRunMode desktop(nullptr, "dummy");
    orvtest::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    ASSERT_FALSE(plat::Headless());
    plat::SetMidiSoundFont("");
    std::atomic<int> rounds{0};
    std::atomic<bool> sounded{false};
    bool font = false;
    double energy = 0;
    // The worker starts once the device has opened twice; a stream's song
    // waits for its synthesizer.
    std::thread game([&] {
        while (rounds < 2) std::this_thread::yield();
        font = plat::PrepareMidiSynth();
        plat::MidiStream s;
        if (s.Open(0) == plat::kMidiOk) {
            s.SetTimeDivision(480);
            Buffer b;
            b.Event(0, 0x0000C0).Event(0, kNoteOn);  // piano
            s.Out(&b);
            s.Restart();
            energy = PullUntilHeard(s);
            s.Close();
        }
        sounded = true;
    });
    // SDL keeps what it made for the thread that opens the device until
    // that thread ends, so this one does, as the player's main thread.
    while (!sounded) {
        plat::OpenMixer(plat::PcmFormat{1, 22050, 8});
        plat::CloseMixer();
        ++rounds;
    }
    game.join();
    ASSERT_TRUE(font) << "the sound font " << plat::MidiSoundFont() << " is missing";
    EXPECT_GT(energy, 1.0);
    plat::SetMidiSoundFont("");
}

// A note sounds through the General MIDI font; released by a pause, it
// dies away. Without the font the stream still keeps time, silent.
TEST(MidiDeviceSound, SoundsWithTheFontAndKeepsTimeWithout) {
    ASSERT_TRUE(plat::PrepareMidiSynth()) << "the sound font " << plat::MidiSoundFont() << " is missing";
    {
        plat::MidiStream s;
        s.Open(0);
        s.SetTimeDivision(480);
        EXPECT_TRUE(s.Audible());
        Buffer b;
        b.Event(0, 0x0000C0).Event(0, kNoteOn);  // piano
        s.Out(&b);
        s.Restart();
        EXPECT_GT(Pull(s, 4410), 1.0);
        s.Pause();
        Pull(s, 44100 * 3);
        EXPECT_LT(Pull(s, 4410), 1e-6);
    }

    // Without a font the stream keeps time, silent. A missing file and a
    // file that is no sound font are refused at once; one that only begins
    // like a sound font is read when the stream is first mixed, and fails
    // there.
    orvtest::ScopedTempFolder folder;
    orvtest::WriteHostFile("text.sf2", "not a sound font at all");
    orvtest::WriteHostFile("broken.sf2", std::string("RIFF\x10\0\0\0sfbk", 12) + std::string(64, 'x'));
    struct Case {
        std::string font;
        bool looksRight;
    };
    const Case cases[] = {
        {"/nonexistent/none.sf2", false}, {folder.host() + "/text.sf2", false}, {folder.host() + "/broken.sf2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        plat::SetMidiSoundFont(c.font);
        EXPECT_EQ(plat::PrepareMidiSynth(), c.looksRight);
        plat::MidiStream s;
        s.Open(0);
        s.SetTimeDivision(480);
        EXPECT_EQ(s.Audible(), c.looksRight);
        Buffer b;
        b.Event(0, kNoteOn).Event(480, kNoteOff | plat::kMidiEventCallback);
        s.Out(&b);
        s.Restart();
        EXPECT_EQ(Pull(s, 22051), 0.0);
        EXPECT_FALSE(s.Audible());
        EXPECT_FALSE(plat::PrepareMidiSynth());
        Pull(s, 1);
        plat::MidiCallback cb;
        EXPECT_TRUE(s.TakeCallback(cb));
    }
    plat::SetMidiSoundFont("");
    EXPECT_TRUE(plat::PrepareMidiSynth());
}

}  // namespace
