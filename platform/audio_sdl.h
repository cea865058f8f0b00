// The sound side of the layer, in SDL's own terms. Only the layer's own
// files include it.
#pragma once
#include <mutex>

namespace plat {

// Held while SDL's audio system starts or stops. A library that asks SDL
// about audio devices from another thread (the MIDI synthesizer's settings
// list them as they are made) holds it meanwhile, so it never meets the
// system half made. Never held while waiting for the device's callback.
std::unique_lock<std::mutex> HoldAudioSystem();

}  // namespace plat
