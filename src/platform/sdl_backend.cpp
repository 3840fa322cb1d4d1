// The SDL backend, the native interactive one: an SDL window (sdl_window.cpp) and SDL audio
// (sdl_audio.cpp). It keeps the host's clocks and sleeps of the shared routines: the local time
// of day read once and advanced by the monotonic clock, so that a clock change cannot make the
// show jump.
#include <sys/prctl.h>

#include "platform/backend.h"
#include "platform/sdl_window.h"

namespace platform::detail {
namespace {

class SdlBackend final : public BackendWithAudio<AudioOutput> {
 public:
  explicit SdlBackend(std::unique_ptr<SdlWindow> withWindow)
      : BackendWithAudio(MakeHostAudio()), window(std::move(withWindow)) {
    // A fine timer slack keeps sleeps close to the moment asked for: the wake-up comes some tens
    // of microseconds after it, well inside a hundredth, so the waits need not spin.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  }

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
  std::unique_ptr<SdlWindow> window;  // none in a text-mode program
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
