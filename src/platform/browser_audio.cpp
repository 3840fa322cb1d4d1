// The browser's audio output. There is one thread, so the mixer runs on it: before every hand-back
// to the browser the backend asks the page how many frames its Web Audio queue wants, renders them
// through the sound system's callback and passes them over. The page asks only when its queue runs
// low, then for a good stretch at once, so the mixing keeps the output's rhythm rather than the
// frames'. It plays them at the mixing rate, each sample held as a DAC holds it.
#include <emscripten.h>

#include <vector>

#include "platform/browser.h"
#include "platform/testing.h"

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
EM_JS(void, BrowserAudioRestart, (double showSeconds), {
  if (Module.page) Module.page.audioRestart(showSeconds);
});
EM_JS(void, BrowserAudioHold, (int held), { if (Module.page) Module.page.audioHold(held); });
// clang-format on

// At most this many frames are rendered in one go (about 0.19 s at 44100 Hz).
constexpr int kChunkFrames = 8192;

// True while the callback runs; the one thread makes a plain flag enough.
bool insideCallback = false;

class WebAudio final : public BrowserAudio {
 public:
  ~WebAudio() override { Close(); }

  bool Open(const AudioFormat& format, AudioCallback withCallback, std::string* error) override {
    Close();
    if (!SupportedAudioFormat(format)) {
      if (error) *error = "unsupported audio format";
      return false;
    }
    if (!BrowserAudioOpen(format.rate, format.channels, format.bits)) {
      if (error) *error = "no Web Audio output";
      return false;
    }
    open = true;
    callback = std::move(withCallback);
    frameBytes = format.channels * format.bits / 8;
    buffer.assign(static_cast<size_t>(kChunkFrames * frameBytes), 0);
    stats = {};
    stats.periodMicros = int64_t{kChunkFrames} * 1000000 / format.rate;
    return true;
  }

  bool Available() override { return open || BrowserAudioAvailable() != 0; }

  // One thread: the mixer never runs while the program is between these two.
  void Lock() override {}
  void Unlock() override {}

  void Close() override {
    if (!open) return;
    open = false;
    callback = nullptr;
    buffer.clear();
    buffer.shrink_to_fit();
    BrowserAudioClose();
  }

  AudioStats Statistics() const override { return stats; }

  void Restart(double showSeconds) override {
    if (open) BrowserAudioRestart(showSeconds);
  }
  void Hold(bool held) override {
    if (open) BrowserAudioHold(held ? 1 : 0);
  }

  void TopUp() override {
    if (!open || !callback) return;
    for (int wanted = BrowserAudioWanted(); wanted > 0;) {
      const int frames = wanted < kChunkFrames ? wanted : kChunkFrames;
      const int bytes = frames * frameBytes;
      insideCallback = true;
      callback(buffer.data(), bytes);
      insideCallback = false;
      ++stats.callbacks;
      BrowserAudioPush(buffer.data(), bytes);
      wanted -= frames;
    }
  }

 private:
  bool open = false;
  AudioCallback callback;
  int frameBytes = 4;
  std::vector<uint8_t> buffer;
  AudioStats stats;
};

}  // namespace

std::unique_ptr<BrowserAudio> MakeBrowserAudio() { return std::make_unique<WebAudio>(); }

std::unique_ptr<AudioOutput> MakeHostAudio() { return MakeBrowserAudio(); }

}  // namespace platform::detail

namespace platform {
bool InsideAudioCallback() { return detail::insideCallback; }
}  // namespace platform
