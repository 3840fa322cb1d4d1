// The headless backend: page 0 and the DAC in memory, a virtual clock that moves only while the
// program waits (the shared waits sleep on it), scripted keys and a hook that sees every frame. Runs are deterministic. Audio
// opens nothing, unless started with hostAudio: then it is the host's output.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform::detail {
namespace {

// The output of a run without host audio: every format opens, and nothing ever calls back.
class SilentAudio final : public AudioOutput {
 public:
  bool Open(const AudioFormat&, AudioCallback, std::string*) override { return true; }
  bool Available() override { return true; }
  void Lock() override {}
  void Unlock() override {}
  void Close() override {}
  AudioStats Statistics() const override { return {}; }
};

class HeadlessBackend final : public BackendWithAudio<AudioOutput> {
 public:
  explicit HeadlessBackend(HeadlessOptions startOptions)
      : BackendWithAudio(startOptions.hostAudio ? MakeHostAudio()
                                                : std::make_unique<SilentAudio>()),
        options(std::move(startOptions)) {
    std::stable_sort(
        options.keys.begin(), options.keys.end(),
        [](const ScriptedKey& a, const ScriptedKey& b) { return a.showTime < b.showTime; });
  }

  // The virtual clock: it starts at 0 and moves only when a wait sleeps, straight to the moment.
  int64_t MonotonicMicros() override { return now; }
  int64_t StartTimeOfDayMicros() override { return options.startTimeOfDayMicros; }
  void SleepUntil(int64_t monotonicMoment) override { now = std::max(now, monotonicMoment); }

  // As if the frame took one refresh.
  void UnpacedFrame() override { WaitRetrace(); }
  void FrameDone(uint32_t tick, int32_t showTime) override {
    const ScreenChanges changes = TakeScreenChanges();
    if (options.frameHook) {
      options.frameHook(
          Frame{tick, showTime, ScreenMemory(), DacEntries(), changes.page0, changes.dac});
    }
  }
  void PollKeys() override {
    if (!ClockStarted() || nextKey >= options.keys.size()) return;
    const int32_t showTime = CurrentShowTime();
    while (nextKey < options.keys.size() && options.keys[nextKey].showTime <= showTime) {
      PushKey(options.keys[nextKey++].code);
    }
  }

  bool OpenDisplay(std::string*) override { return true; }
  void CloseDisplay() override {}

 private:
  // ShowTime as the show forms it: wrapped time of day less the start, one midnight handled.
  int32_t CurrentShowTime() {
    constexpr int64_t kDayHundredths = kDayMicros / 10000;
    const int64_t start = ClockStartHundredths() % kDayHundredths;
    int64_t tod = (TimeOfDayMicros() / 10000) % kDayHundredths;
    if (tod < start) tod += kDayHundredths;
    return static_cast<int32_t>(tod - start);  // below one day, so it fits
  }

  HeadlessOptions options;
  int64_t now = 0;  // microseconds since the backend started
  size_t nextKey = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options) {
  return std::make_unique<HeadlessBackend>(std::move(options));
}

}  // namespace platform::detail
