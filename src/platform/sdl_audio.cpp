// The host's audio output through SDL. The callback fills the requested format at the requested
// rate; a rate below kMinimumDeviceRate is played at a whole multiple of itself, so that no device
// buffer lasts long enough to stall closing the device.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/testing.h"

namespace platform::detail {
namespace {

// At this rate a device buffer of 256 frames lasts 32 ms.
constexpr int kMinimumDeviceRate = 8000;

// Set on the audio thread while a callback runs. The one piece of state outside the output's
// object: it is per thread, and a replaced malloc reads it before and after any object lives.
thread_local bool insideCallback = false;

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Each start is paired with a StopAudioSubsystem (SDL counts them).
bool StartAudioSubsystem(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

void StopAudioSubsystem() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

SDL_AudioFormat SampleFormat(int bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16SYS; }

// The rate itself, or the first whole multiple of it at or above the floor.
int HoldFactor(int rate) {
  return rate >= kMinimumDeviceRate ? 1 : (kMinimumDeviceRate + rate - 1) / rate;
}

// A buffer of 20 to 40 ms at the device rate, a power of two.
Uint16 BufferFrames(int deviceRate) {
  Uint16 samples = 256;
  while (samples < 4096 && samples * 50 < deviceRate) samples = static_cast<Uint16>(samples * 2);
  return samples;
}

class SdlAudio final : public AudioOutput {
 public:
  ~SdlAudio() override { Close(); }

  bool Open(const AudioFormat& format, AudioCallback callback, std::string* error) override {
    Close();
    if (!SupportedAudioFormat(format)) {
      if (error) *error = "unsupported audio format";
      return false;
    }
    if (!StartAudioSubsystem(error)) return false;
    const SDL_AudioSpec want = WantedSpec(format, this);
    SDL_AudioSpec have{};
    silentByte = format.bits == 8 ? 128 : 0;
    callbackCount = 0;
    lateCount = 0;
    starvedCount = 0;
    longestMicros = 0;
    longestGapMicros = 0;
    lastCallbackStart = -1;
    // Opened paused: the callback starts once the hold state and the user's routine are set.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      if (error) *error = SDL_GetError();
      StopAudioSubsystem();
      return false;
    }
    holdFrames = HoldFactor(format.rate);
    frameBytes = static_cast<size_t>(format.channels * format.bits / 8);
    heldLeft = 0;
    if (holdFrames > 1) sourceFrames.assign(size_t{have.samples} * frameBytes, silentByte);
    userCallback = std::move(callback);
    periodMicros = int64_t{have.samples} * 1000000 / (have.freq > 0 ? have.freq : 1);
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  bool Available() override {
    if (device != 0) return true;
    if (!StartAudioSubsystem(nullptr)) return false;
    SDL_AudioSpec want = WantedSpec({22050, 1, 16}, nullptr);
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (probe != 0) SDL_CloseAudioDevice(probe);
    StopAudioSubsystem();
    return probe != 0;
  }

  void Lock() override {
    if (device != 0) SDL_LockAudioDevice(device);
  }

  void Unlock() override {
    if (device != 0) SDL_UnlockAudioDevice(device);
  }

  void Close() override {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);  // waits for a running callback to finish
    device = 0;
    userCallback = nullptr;
    sourceFrames.clear();
    sourceFrames.shrink_to_fit();
    holdFrames = 1;
    StopAudioSubsystem();
  }

  AudioStats Statistics() const override {
    AudioStats stats;
    stats.callbacks = callbackCount.load();
    stats.lateCallbacks = lateCount.load();
    stats.starvedCallbacks = starvedCount.load();
    stats.longestCallbackMicros = longestMicros.load();
    stats.longestGapMicros = longestGapMicros.load();
    stats.periodMicros = periodMicros;
    return stats;
  }

 private:
  static SDL_AudioSpec WantedSpec(const AudioFormat& format, SdlAudio* output) {
    SDL_AudioSpec want{};
    want.freq = format.rate * HoldFactor(format.rate);
    want.format = SampleFormat(format.bits);
    want.channels = static_cast<Uint8>(format.channels);  // 1 or 2, checked by the caller
    want.samples = BufferFrames(want.freq);
    want.callback = FillBuffer;
    want.userdata = output;
    return want;
  }

  // Runs on SDL's audio thread, which holds the device lock meanwhile.
  static void FillBuffer(void* userdata, Uint8* stream, int length) {
    insideCallback = true;
    auto* output = static_cast<SdlAudio*>(userdata);
    if (output) output->Fill(stream, length);
    insideCallback = false;
  }

  void Fill(Uint8* stream, int length) {
    const int64_t start = SteadyMicros();
    if (lastCallbackStart >= 0) {
      const int64_t gap = start - lastCallbackStart;
      if (gap * 2 > periodMicros * 3) ++lateCount;
      if (gap > longestGapMicros.load()) longestGapMicros.store(gap);
    }
    lastCallbackStart = start;
    const size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
    if (!userCallback) {
      SDL_memset(stream, silentByte, bytes);
    } else if (holdFrames > 1) {
      FillHeld(stream, bytes);
    } else {
      userCallback(stream, length);
    }
    const int64_t took = SteadyMicros() - start;
    if (took > periodMicros) ++starvedCount;
    if (took > longestMicros.load()) longestMicros.store(took);
    ++callbackCount;
  }

  // Fills a device buffer from frames rendered at the low rate, each repeated holdFrames times.
  void FillHeld(Uint8* stream, size_t length) {
    const size_t frames = length / frameBytes;
    size_t done = 0;
    const auto hold = [&](size_t count) {
      for (size_t i = 0; i < count; ++i)
        std::memcpy(stream + (done + i) * frameBytes, heldFrame, frameBytes);
      done += count;
    };
    const size_t carried = std::min(frames, heldLeft);
    hold(carried);
    heldLeft -= carried;
    if (done == frames) return;
    const size_t repeat = static_cast<size_t>(holdFrames);
    const size_t wanted =
        std::min((frames - done + repeat - 1) / repeat, sourceFrames.size() / frameBytes);
    // At most one device buffer of bytes, which SDL gives as an int.
    userCallback(sourceFrames.data(), static_cast<int>(wanted * frameBytes));
    for (size_t i = 0; i < wanted; ++i) {
      std::memcpy(heldFrame, sourceFrames.data() + i * frameBytes, frameBytes);
      const size_t count = std::min(repeat, frames - done);
      hold(count);
      heldLeft = repeat - count;
    }
    if (done < frames) {
      SDL_memset(stream + done * frameBytes, silentByte, (frames - done) * frameBytes);
    }
  }

  SDL_AudioDeviceID device = 0;
  AudioCallback userCallback;
  // Rates below the floor play at a whole multiple of the rate, each rendered frame held for
  // holdFrames device frames, as a DAC at that rate holds its sample.
  int holdFrames = 1;
  size_t frameBytes = 4;
  std::vector<uint8_t> sourceFrames;  // one device buffer's worth, allocated at open
  uint8_t heldFrame[4] = {};
  size_t heldLeft = 0;  // device frames the held frame still covers
  uint8_t silentByte = 0;

  int64_t periodMicros = 0;
  int64_t lastCallbackStart = -1;  // audio thread only, once the device runs
  std::atomic<uint64_t> callbackCount{0};
  std::atomic<uint64_t> lateCount{0};
  std::atomic<uint64_t> starvedCount{0};
  std::atomic<int64_t> longestMicros{0};
  std::atomic<int64_t> longestGapMicros{0};
};

}  // namespace

std::unique_ptr<AudioOutput> MakeHostAudio() { return std::make_unique<SdlAudio>(); }

}  // namespace platform::detail

namespace platform {
bool InsideAudioCallback() { return detail::insideCallback; }
}  // namespace platform
