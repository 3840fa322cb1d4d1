// The browser's audio output. There is one thread, so the mixer runs on it: before every hand-back
// to the browser the backend asks the page how many frames keep its Web Audio queue far enough
// ahead of the output, renders them through the sound system's callback and passes them over. The
// page plays them at the mixing rate, each sample held as a DAC holds it.
#include <emscripten.h>

#include <vector>

#include "platform/backend.h"
#include "platform/browser.h"

namespace platform::detail {
namespace {

// clang-format off
EM_JS(int, BrowserAudioAvailable, (), {
  return Module.page && Module.page.audioAvailable() ? 1 : 0;
});
EM_JS(int, BrowserAudioOpen, (int rate, int channels, int bits), {
  return Module.page && Module.page.audioOpen(rate, channels, bits) ? 1 : 0;
});
EM_JS(int, BrowserAudioWanted, (), { return Module.page ? Module.page.audioWanted() : 0; });
EM_JS(void, BrowserAudioPush, (const uint8_t* data, int bytes), {
  if (Module.page) Module.page.audioPush(HEAPU8.subarray(data, data + bytes));
});
EM_JS(void, BrowserAudioClose, (), { if (Module.page) Module.page.audioClose(); });
// clang-format on

// At most this many frames are rendered in one go (about 0.19 s at 44100 Hz).
constexpr int kChunkFrames = 8192;

struct BrowserAudio {
  bool open = false;
  AudioCallback callback;
  int frameBytes = 4;
  std::vector<uint8_t> buffer;
  bool insideCallback = false;
  uint64_t callbacks = 0;
  int64_t periodMicros = 0;
  int rate = 0;
};
BrowserAudio audio;

}  // namespace

void TopUpBrowserAudio() {
  if (!audio.open || !audio.callback) return;
  int wanted = BrowserAudioWanted();
  while (wanted > 0) {
    const int frames = wanted < kChunkFrames ? wanted : kChunkFrames;
    const int bytes = frames * audio.frameBytes;
    audio.insideCallback = true;
    audio.callback(audio.buffer.data(), bytes);
    audio.insideCallback = false;
    ++audio.callbacks;
    BrowserAudioPush(audio.buffer.data(), bytes);
    wanted -= frames;
  }
}

bool HostOpenAudio(const AudioFormat& format, AudioCallback callback, std::string* error) {
  HostCloseAudio();
  if (format.rate <= 0 || (format.channels != 1 && format.channels != 2) ||
      (format.bits != 8 && format.bits != 16)) {
    if (error) *error = "unsupported audio format";
    return false;
  }
  if (!BrowserAudioOpen(format.rate, format.channels, format.bits)) {
    if (error) *error = "no Web Audio output";
    return false;
  }
  audio.open = true;
  audio.callback = std::move(callback);
  audio.frameBytes = format.channels * format.bits / 8;
  audio.buffer.assign(static_cast<size_t>(kChunkFrames * audio.frameBytes), 0);
  audio.callbacks = 0;
  audio.rate = format.rate;
  audio.periodMicros = int64_t{kChunkFrames} * 1000000 / format.rate;
  return true;
}

bool HostAudioAvailable() { return audio.open || BrowserAudioAvailable() != 0; }

// One thread: the mixer never runs while the program is between these two.
void HostLockAudio() {}
void HostUnlockAudio() {}

void HostCloseAudio() {
  if (!audio.open) return;
  audio.open = false;
  audio.callback = nullptr;
  audio.buffer.clear();
  audio.buffer.shrink_to_fit();
  BrowserAudioClose();
}

AudioStats HostAudioStatistics() {
  AudioStats stats;
  stats.callbacks = audio.callbacks;
  stats.periodMicros = audio.periodMicros;
  return stats;
}

}  // namespace platform::detail

namespace platform {
bool InsideAudioCallback() { return detail::audio.insideCallback; }
}  // namespace platform
