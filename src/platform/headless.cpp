// The headless backend: page 0 and the DAC in memory, a virtual clock that moves only while the
// program waits, scripted keys and a hook that sees every frame. Runs are deterministic.
#include <algorithm>

#include "platform/backend.h"

namespace platform::detail {
namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
    std::stable_sort(options_.keys.begin(), options_.keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.showTime < b.showTime; });
  }

  bool IsHeadless() const override { return true; }
  int64_t TimeOfDayMicros() override { return options_.startTimeOfDayMicros + now_; }
  void IdleUntil(int64_t todMicros) override {
    now_ = std::max(now_, todMicros - options_.startTimeOfDayMicros);
  }
  void WaitRetrace() override { now_ = NextRetraceStart(now_); }
  void Pause(int ms) override { now_ += int64_t{ms} * 1000; }
  // As if the frame took one refresh.
  void UnpacedFrame() override { now_ = NextRetraceStart(now_); }
  void FrameDone(uint32_t tick, int32_t showTime) override {
    if (options_.frameHook) options_.frameHook(Frame{tick, showTime, ScreenMemory(), DacEntries()});
  }
  void PollKeys() override {
    if (!ClockStarted() || nextKey_ >= options_.keys.size()) return;
    const int32_t showTime = CurrentShowTime();
    while (nextKey_ < options_.keys.size() && options_.keys[nextKey_].showTime <= showTime) {
      PushKey(options_.keys[nextKey_++].code);
    }
  }
  bool OpenDisplay(std::string*) override { return true; }
  void CloseDisplay() override {}
  bool UsesHostAudio() const override { return options_.hostAudio; }
  void Stop() override {}

 private:
  // ShowTime as the show forms it: wrapped time of day less the start, one midnight handled.
  int32_t CurrentShowTime() {
    constexpr int64_t kDayHundredths = kDayMicros / 10000;
    const int64_t start = ClockStartHundredths() % kDayHundredths;
    int64_t now = (TimeOfDayMicros() / 10000) % kDayHundredths;
    if (now < start) now += kDayHundredths;
    return static_cast<int32_t>(now - start);
  }

  HeadlessOptions options_;
  int64_t now_ = 0;  // microseconds since the backend started
  size_t nextKey_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options) {
  return std::make_unique<HeadlessBackend>(std::move(options));
}

}  // namespace platform::detail
