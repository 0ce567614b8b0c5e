/*
 * Appends each played sound id to one process-wide list under gMutex. playedSystemSounds() returns
 * a copy in call order, and the reset clears it; nothing is actually played.
 */
#include "platform/device/audio_services.h"

#include <mutex>

namespace dev {

namespace {
std::mutex gMutex;
std::vector<SystemSoundID>& played() {
  static std::vector<SystemSoundID> sounds;
  return sounds;
}
}  // namespace

void AudioServicesPlaySystemSound(SystemSoundID sound) {
  std::lock_guard<std::mutex> lock(gMutex);
  played().push_back(sound);
}

std::vector<SystemSoundID> playedSystemSounds() {
  std::lock_guard<std::mutex> lock(gMutex);
  return played();
}

void resetSystemSoundsForTesting() {
  std::lock_guard<std::mutex> lock(gMutex);
  played().clear();
}

}  // namespace dev
