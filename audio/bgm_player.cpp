/*
 * Background music by slot. Two parallel tables hold an Ogg and a MIDI track for each slot, and
 * SetTrack records a per-slot type from the file extension: 0 for either, 1 for Ogg, 2 for MIDI.
 * Play chooses by that type, trying Ogg before MIDI for type 0, and stops the other player when
 * one starts; when none starts, everything stops and the current slot is forgotten. MIDI goes
 * through the external library when it opened, else through the built-in players. Init,
 * SetChannels, SetTrack, Play, Stop and Release each hold m_mutex; while m_bInit is 0, SetTrack
 * and Play return 1 and do nothing.
 */
#include "audio/bgm_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/report_log.h"
#include "platform/midi_device.h"
#include "platform/paths.h"

PROGRAM_OBJECT_DEFINE(g_BgmPlayer, cBgmPlayer);

// Five default slots, in the same order and with the same base names in both tables.
BGMTRACK g_OggTracks[kBgmSlotCount] = {
    {"bgm\\Title.ogg", 0, 0},  {"bgm\\WorldMap.ogg", 0, 0}, {"bgm\\Challenge.ogg", 0, 0},
    {"bgm\\Option.ogg", 0, 0}, {"bgm\\Stage.ogg", 0, 0},
};
BGMTRACK g_MidiTracks[kBgmSlotCount] = {
    {"bgm\\Title.mid", 0, 0},  {"bgm\\WorldMap.mid", 0, 0}, {"bgm\\Challenge.mid", 0, 0},
    {"bgm\\Option.mid", 0, 0}, {"bgm\\Stage.mid", 0, 0},
};

namespace {

void SetEntry(BGMTRACK& entry, const char* path, int volume) {
    // Truncates a path too long for szPath and always terminates it.
    std::snprintf(entry.szPath, sizeof entry.szPath, "%s", path);
    entry.nVolume = volume;
}

// Once for each start of the file: music that stays silent says why.
void ReportUnplayable(const char* path) {
    if (plat::PathExists(path))
        WriteReport("%s が破損しているので再生できません！", path);
    else
        WriteReport("%s が見つからないので再生できません！", path);
}

}  // namespace

// ---------------------------------------------------------------------------
// OGG

int cVoxPlayer::Load() { return 1; }

int cVoxPlayer::CreateChannels(int n) {
    // Drops the existing channels first, which also ends whatever was playing. An n of zero or
    // less leaves none.
    Release();
    for (int i = 0; i < n; ++i) m_vVox.push_back(std::make_unique<plat::OggPlayer>());
    return 1;
}

plat::OggPlayer* cVoxPlayer::Channel(int channel) const {
    // Null for any channel out of range, including the -1 kept when nothing plays, so Stop then
    // does nothing.
    if (channel < 0 || channel >= static_cast<int>(m_vVox.size())) return nullptr;
    return m_vVox[static_cast<size_t>(channel)].get();
}

int cVoxPlayer::Play(int channel, const BGMTRACK* track, int loop, int volume) {
    if (!track || track->szPath[0] == '\0') return 0;
    plat::OggPlayer* vox = Channel(channel);
    if (!vox) return 0;
    // Whatever channel was playing stops before this one loads, so only one plays at a time.
    Stop();
    vox->Close();
    if (!vox->Load(track->szPath)) {
        m_nPlayChannel = -1;
        return 0;
    }
    // Always set, so a track at full volume after a quieter one is heard
    // at full volume.
    vox->SetVolume(static_cast<float>(std::clamp(volume, 0, 100)) * 0.01f);
    vox->SetLoop(loop ? plat::kOggLoopEndless : 0);
    vox->Play();
    m_nPlayChannel = channel;
    return 1;
}

void cVoxPlayer::Stop() {
    if (plat::OggPlayer* vox = Channel(m_nPlayChannel)) vox->Stop();
    m_nPlayChannel = -1;
}

void cVoxPlayer::SetVolume(int channel, float volume) {
    if (plat::OggPlayer* vox = Channel(channel)) vox->SetVolume(volume);
}

void cVoxPlayer::Release() {
    m_vVox.clear();
    m_nPlayChannel = -1;
}

// ---------------------------------------------------------------------------
// The external MIDI library

int cGgsPlayer::Open(int) {
    // The library is loaded by 0; the device would be opened next.
    return cGgs4Dll::Load() == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The manager

int cBgmPlayer::Init(int channels, BGMTRACK* oggTable, BGMTRACK* midiTable, int slots, int directMusic) {
    const std::lock_guard lock(m_mutex);
    m_bInit = 1;
    // MIDI takes one path for the whole run: the library when it opened, else the built-in
    // players.
    m_bUseGgs = m_Ggs.Open(directMusic);
    if (!m_bUseGgs) m_MidiPlayers.Clear();
    if (!m_Vox.Load()) {
        // Half set up it could not serve a request: it stays unused.
        m_bInit = 0;
        return 0;
    }
    ResizeChannels(channels);
    m_pOggTable = oggTable;
    m_pMidiTable = midiTable;
    // Every slot's type resets to 0, and a negative count gives none. A current slot of -1 makes
    // the next Play always start.
    m_vSlotType.assign(static_cast<size_t>(std::max(slots, 0)), 0);
    m_nCurSlot = -1;
    // Static, so a failed sound-font load is reported once per run even when Init is called again.
    static bool fontReported = false;
    if (!m_bUseGgs && !plat::PrepareMidiSynth() && !fontReported) {
        fontReported = true;
        WriteReport("Midi SoundFont %s が読み込めないのでMIDIは鳴りません", plat::MidiSoundFont().c_str());
    }
    return 1;
}

int cBgmPlayer::SetChannels(int n) {
    const std::lock_guard lock(m_mutex);
    return ResizeChannels(n);
}

// Takes no lock itself; Init and SetChannels call it while holding m_mutex.
int cBgmPlayer::ResizeChannels(int n) {
    if (!m_bUseGgs) m_MidiPlayers.Resize(n);
    m_Vox.CreateChannels(n);
    return 1;
}

int cBgmPlayer::SetTrack(int slot, const char* path, int volume) {
    const std::lock_guard lock(m_mutex);
    if (!m_bInit) return 1;
    int32_t& type = m_vSlotType.At(slot);
    // A slot outside is reported by the line above and takes slot 0.
    const int index = slot >= 0 && slot < m_vSlotType.Size() ? slot : 0;
    if (!m_pOggTable || !m_pMidiTable) return 0;
    BGMTRACK& ogg = m_pOggTable[index];
    BGMTRACK& midi = m_pMidiTable[index];
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // With no extension both entries of the slot are emptied.
    if (!dot) {
        SetEntry(ogg, "", 0);
        SetEntry(midi, "", 0);
        type = 0;
        return 0;
    }
    const char* ext = dot + 1;
    // Only "mid" and "MID" match exactly; a mixed case such as "Mid" falls to the unknown case
    // below.
    if (std::strcmp(ext, "mid") == 0 || std::strcmp(ext, "MID") == 0) {
        SetEntry(midi, path, volume);
        // The disk may tell letter cases apart: the file is looked for as
        // ".mid".
        const size_t at = static_cast<size_t>(ext - path);
        // For example, "bgm\\A.MID" is stored as "bgm\\A.mid". The bound check keeps the three
        // bytes inside szPath.
        if (at + 3 < sizeof midi.szPath) std::memcpy(midi.szPath + at, "mid", 3);
        type = 2;
        return 1;
    }
    if (std::strcmp(ext, "ogg") == 0 || std::strcmp(ext, "OGG") == 0) {
        SetEntry(ogg, path, volume);
        type = 1;
        return 1;
    }
    // An unknown extension fills both tables and keeps type 0, so Play tries it as Ogg and then as
    // MIDI, yet 0 is returned.
    SetEntry(ogg, path, volume);
    SetEntry(midi, path, volume);
    type = 0;
    return 0;
}

int cBgmPlayer::PlayMidi(int channel, int slot, int loop) {
    // `slot` must already be a valid index; Play passes its clamped one. The volume reaches only
    // the library path.
    const BGMTRACK& midi = m_pMidiTable[slot];
    if (m_bUseGgs) return m_Ggs.Play(channel, midi.szPath, loop, midi.nVolume);
    return m_MidiPlayers.Play(channel, midi.szPath, loop);
}

void cBgmPlayer::StopMidi(int pause) {
    if (m_bUseGgs)
        m_Ggs.Stop(pause);
    else
        m_MidiPlayers.Stop(pause);
}

int cBgmPlayer::Play(int channel, int slot, int loop, int stopFlag, int force) {
    const std::lock_guard lock(m_mutex);
    if (!m_bInit) return 1;
    // Asking again for the playing slot without force leaves the music running.
    if (slot == m_nCurSlot && force == 0) return 1;
    m_nCurSlot = slot;
    const int type = m_vSlotType.At(slot);
    const int index = slot >= 0 && slot < m_vSlotType.Size() ? slot : 0;
    if (m_pOggTable && m_pMidiTable) {
        const BGMTRACK* ogg = &m_pOggTable[index];
        switch (type) {
        case 0:
            if (m_Vox.Play(channel, ogg, loop, ogg->nVolume)) {
                // Only this case passes stopFlag on to StopMidi; the other cases pass 0.
                StopMidi(stopFlag);
                return 1;
            }
            if (PlayMidi(channel, index, loop)) {
                m_Vox.Stop();
                return 1;
            }
            break;
        case 1:
            if (m_Vox.Play(channel, ogg, loop, ogg->nVolume)) {
                StopMidi(0);
                return 1;
            }
            // Reported on every failed start of an Ogg-only slot.
            ReportUnplayable(ogg->szPath);
            break;
        case 2:
            if (PlayMidi(channel, index, loop)) {
                m_Vox.Stop();
                return 1;
            }
            break;
        default: break;
        }
    }
    // Forgotten, so the next Play of the same slot tries again instead of returning early.
    m_nCurSlot = -1;
    m_Vox.Stop();
    StopMidi(0);
    return 0;
}

void cBgmPlayer::Stop() {
    const std::lock_guard lock(m_mutex);
    if (!m_bInit) return;
    StopMidi(0);
    m_Vox.Stop();
}

int cBgmPlayer::Release() {
    const std::lock_guard lock(m_mutex);
    // 0 when nothing was set up. The library is freed only on the path that opened it.
    if (!m_bInit) return 0;
    m_Vox.Release();
    if (m_bUseGgs)
        cGgs4Dll::Free();
    else
        m_MidiPlayers.Clear();
    m_bInit = 0;
    return 1;
}
