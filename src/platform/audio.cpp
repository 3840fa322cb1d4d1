// The host's audio output through SDL, opened in exactly the format asked for; SDL converts to
// what the device takes, so the callback always fills the requested format.
#include <SDL.h>

#include <atomic>
#include <chrono>

#include "platform/backend.h"

namespace platform::detail {
namespace {

// 0 means that no device is open; SDL returns it on failure too.
SDL_AudioDeviceID device = 0;
AudioCallback userCallback;
int64_t periodMicros = 0;
int64_t lastCallbackStart = -1;
// Atomic because SDL's audio thread updates the counters while HostAudioStatistics may read them
// from another.
std::atomic<uint64_t> callbackCount{0};
std::atomic<uint64_t> lateCount{0};
std::atomic<int64_t> longestMicros{0};

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void FillBuffer(void*, Uint8* stream, int length) {
  const int64_t start = SteadyMicros();
  // Late means more than one and a half periods since the previous start. At 22050 Hz with 512
  // samples the period is 23219 microseconds, so a gap of 34829 counts. The first callback has no
  // predecessor and is skipped.
  if (lastCallbackStart >= 0 && (start - lastCallbackStart) * 2 > periodMicros * 3) ++lateCount;
  lastCallbackStart = start;
  if (userCallback) {
    userCallback(stream, length);
  } else {
    SDL_memset(stream, 0, length);
  }
  const int64_t took = SteadyMicros() - start;
  // A separate load and store is enough, since the callback is the sole writer while the device
  // runs.
  if (took > longestMicros.load()) longestMicros.store(took);
  ++callbackCount;
}

// Each start is paired with a StopAudioSubsystem (SDL counts them).
bool StartAudioSubsystem(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

void StopAudioSubsystem() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL is shut down entirely only when no other subsystem is still in use.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// The buffer doubles until it lasts at least 20 ms or reaches 4096 samples: 22050 Hz gives 512,
// 44100 Hz gives 1024.
SDL_AudioSpec WantedSpec(const AudioFormat& format) {
  SDL_AudioSpec want{};
  want.freq = format.rate;
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  // About 20 ms per buffer, a power of two.
  Uint16 samples = 256;
  while (samples < 4096 && samples * 50 < format.rate) samples *= 2;
  want.samples = samples;
  return want;
}

}  // namespace

bool HostOpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error) {
  HostCloseAudio();
  if (!StartAudioSubsystem(error)) return false;
  SDL_AudioSpec want = WantedSpec(format);
  want.callback = FillBuffer;
  SDL_AudioSpec have{};
  // The callback and counters can be set without a lock: the old device is closed, and the new one
  // opens paused until SDL_PauseAudioDevice below.
  userCallback = std::move(callback);
  callbackCount = 0;
  lateCount = 0;
  longestMicros = 0;
  lastCallbackStart = -1;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    if (error) *error = SDL_GetError();
    // Undoes the start above, keeping SDL's subsystem count balanced.
    userCallback = nullptr;
    StopAudioSubsystem();
    return false;
  }
  periodMicros = int64_t{have.samples} * 1000000 / (have.freq > 0 ? have.freq : 1);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

// Probes by opening a device and closing it again; it is never unpaused, so no sound is requested.
bool HostAudioAvailable() {
  if (device != 0) return true;
  if (!StartAudioSubsystem(nullptr)) return false;
  SDL_AudioSpec want = WantedSpec({22050, 1, 16});
  want.callback = FillBuffer;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (probe != 0) SDL_CloseAudioDevice(probe);
  StopAudioSubsystem();
  return probe != 0;
}

// Holds off the callback until HostUnlockAudio; without a device there is nothing to hold off.
void HostLockAudio() {
  if (device != 0) SDL_LockAudioDevice(device);
}

void HostUnlockAudio() {
  if (device != 0) SDL_UnlockAudioDevice(device);
}

void HostCloseAudio() {
  if (device == 0) return;
  // Closing comes before clearing userCallback, which a running FillBuffer may still be using.
  SDL_CloseAudioDevice(device);  // waits for a running callback to finish
  device = 0;
  userCallback = nullptr;
  StopAudioSubsystem();
}

// The figures outlive HostCloseAudio and are reset by the next HostOpenAudio.
AudioStats HostAudioStatistics() {
  AudioStats stats;
  stats.callbacks = callbackCount.load();
  stats.lateCallbacks = lateCount.load();
  stats.longestCallbackMicros = longestMicros.load();
  stats.periodMicros = periodMicros;
  return stats;
}

}  // namespace platform::detail
