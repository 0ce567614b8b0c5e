// The system sounds the application plays, vibration among them. Headless: each call is
// recorded, in order, for tests to read; nothing sounds.
//
// Threads: any; the record is guarded.
#pragma once

#include <cstdint>
#include <vector>

namespace dev {

using SystemSoundID = uint32_t;

// The platform's id that makes the device vibrate.
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;

void AudioServicesPlaySystemSound(SystemSoundID sound);

// The sounds played since the last reset, in order.
std::vector<SystemSoundID> playedSystemSounds();
void resetSystemSoundsForTesting();

}  // namespace dev
