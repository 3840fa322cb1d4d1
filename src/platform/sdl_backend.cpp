// The SDL backend, the native interactive one: the local time of day read once, advanced by the
// monotonic clock, so that a clock change cannot make the show jump; retrace at 70.086 Hz from
// the same clock; waits that sleep, ending within a millisecond of their moment;
// an SDL window (sdl_window.cpp) and SDL audio (sdl_audio.cpp).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/backend.h"
#include "platform/sdl_window.h"

namespace platform::detail {
namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t LocalTimeOfDayMicros() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::tm local = LocalTime(seconds);
  const int64_t micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1000000;
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000000 + micros;
}

constexpr int64_t kQuitCheckMicros = 20000;

class SdlBackend final : public BackendWithAudio<AudioOutput> {
 public:
  explicit SdlBackend(std::unique_ptr<SdlWindow> withWindow)
      : BackendWithAudio(MakeHostAudio()),
        window(std::move(withWindow)),
        start(SteadyClock::now()),
        startTod(LocalTimeOfDayMicros()) {
    UseFineSleeps();
  }

  int64_t TimeOfDayMicros() override { return startTod + SinceStart(); }
  // Sleeps in slices of at most 20 ms, so that a quit request (window closed, a signal) cuts a
  // far-off wait short and the show can end in order.
  void IdleUntil(int64_t todMicros) override {
    const int64_t moment = todMicros - startTod;
    while (!platform::QuitRequested()) {
      const int64_t slice = std::min(moment, SinceStart() + kQuitCheckMicros);
      WaitUntilSinceStart(slice);
      if (slice == moment) return;
    }
  }
  void WaitRetrace() override { WaitUntilSinceStart(NextRetraceStart(SinceStart())); }
  void Pause(int ms) override { WaitUntilSinceStart(SinceStart() + int64_t{ms} * 1000); }

  // Nothing to pace by ("fixtime.dat" missing or ended): the frame goes on at once.
  void UnpacedFrame() override {}
  // A frame that changed neither page 0 nor the DAC has nothing new to show.
  void FrameDone(uint32_t, int32_t) override {
    const ScreenChanges changes = TakeScreenChanges();
    if (window && (changes.page0 || changes.dac)) window->Submit(ScreenMemory(), DacEntries());
  }
  void PollKeys() override {}  // the window's thread pushes them

  bool OpenDisplay(std::string* error) override {
    if (!window) {
      *error = "no display in a text-mode program";
      return false;
    }
    return window->Open(error);
  }
  void CloseDisplay() override {
    if (window) window->Close();
  }

 private:
  int64_t SinceStart() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start)
        .count();
  }

  // Sleeps in one piece to the moment: with the fine timer slack the wake-up comes some tens of
  // microseconds after it, well inside a hundredth, and spinning out the last part of every frame
  // cost more of a core than everything else the show does. The window's events are looked at
  // by its own thread.
  void WaitUntilSinceStart(int64_t moment) {
    while (SinceStart() < moment) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(moment));
    }
  }

  std::unique_ptr<SdlWindow> window;  // none in a text-mode program
  SteadyClock::time_point start;
  int64_t startTod;
};

}  // namespace

}  // namespace platform::detail

namespace platform {

bool StartWindowBackend(std::string* error) {
  detail::ClearBackend();
  auto window = detail::StartSdlWindow(error);
  if (!window) return false;
  detail::UseBackend(std::make_unique<detail::SdlBackend>(std::move(window)));
  return true;
}

void StartConsoleBackend() {
  detail::ClearBackend();
  detail::UseBackend(std::make_unique<detail::SdlBackend>(nullptr));
}

}  // namespace platform
