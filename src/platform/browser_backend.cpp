// The browser backend: page 0 through the DAC onto the page's canvas, keys from the page, the local
// time of day read once from the browser's clock and advanced by performance.now(), and Web Audio
// (browser_audio.cpp). The program keeps its loops: every wait hands control back to the browser
// through Asyncify's emscripten_sleep, which rests on the browser's timers, so a page under a
// virtual clock (headless Chromium's --virtual-time-budget) runs the show on that clock.
#include <emscripten.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/browser.h"

namespace platform::detail {
namespace {

// clang-format off
EM_JS(double, BrowserLocalTimeOfDayMillis, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
         now.getMilliseconds();
});
EM_JS(void, BrowserPresent, (const uint8_t* page0, const uint8_t* dac), {
  if (Module.page) Module.page.present(HEAPU8.subarray(page0, page0 + 64000),
                                       HEAPU8.subarray(dac, dac + 768));
});
// The next character the page has queued for the key buffer, -1 when none, -2 for a quit request.
EM_JS(int, BrowserNextKey, (), { return Module.page ? Module.page.nextKey() : -1; });
EM_JS(void, BrowserFrameDone, (uint32_t tick, int32_t showTime, const uint8_t* page0,
                               const uint8_t* dac), {
  if (Module.page) Module.page.frame(tick, showTime, HEAPU8.subarray(page0, page0 + 64000),
                                     HEAPU8.subarray(dac, dac + 768));
});
EM_JS(void, BrowserShowDisplay, (int graphics), {
  if (Module.page) Module.page.displayMode(graphics);
});
// clang-format on

// A run of ticks that never waits (a late schedule, no "fixtime.dat") still lets the browser draw
// and take input this often.
constexpr double kLongestBusyMillis = 30;

class BrowserBackend final : public BackendWithAudio<BrowserAudio> {
 public:
  BrowserBackend() : BackendWithAudio(MakeBrowserAudio()), lastHandBack(emscripten_get_now()) {}

  // The browser's clocks, which a virtual time budget drives as well.
  int64_t MonotonicMicros() override { return static_cast<int64_t>(emscripten_get_now() * 1000); }
  int64_t StartTimeOfDayMicros() override {
    return static_cast<int64_t>(BrowserLocalTimeOfDayMillis() * 1000);
  }
  // Each sleep of the shared waits hands control to the browser.
  void SleepUntil(int64_t monotonicMoment) override {
    const int64_t remaining = monotonicMoment - MonotonicMicros();
    if (remaining > 0) HandBack(remaining);
  }

  // Nothing to pace by: the frame goes on at once, as in the window.
  void UnpacedFrame() override {}
  // A frame that changed neither page 0 nor the DAC leaves nothing new to present.
  void FrameDone(uint32_t tick, int32_t showTime) override {
    const ScreenChanges changes = TakeScreenChanges();
    if (changes.page0 || changes.dac) framePending = true;
    BrowserFrameDone(tick, showTime, ScreenMemory(), DacEntries());
    if (emscripten_get_now() - lastHandBack >= kLongestBusyMillis) HandBack(0);
  }
  void PollKeys() override {
    for (int code = BrowserNextKey(); code != -1; code = BrowserNextKey()) {
      if (code == -2) {
        RequestQuit();
      } else {
        PushKey(static_cast<uint8_t>(code));
      }
    }
  }

  bool OpenDisplay(std::string*) override {
    std::memset(shownPage, 0, sizeof shownPage);
    std::memset(shownDac, 0, sizeof shownDac);
    graphics = true;
    framePending = true;
    BrowserShowDisplay(1);
    return true;
  }
  void CloseDisplay() override {
    if (!graphics) return;
    graphics = false;
    BrowserShowDisplay(0);
  }

 private:
  // Draws what changed, tops up the audio, then sleeps through a browser timer; the sleep is
  // rounded up to whole milliseconds, so a wait ends at or just after its moment.
  void HandBack(int64_t micros) {
    if (graphics && framePending) Present();
    audio->TopUp();
    emscripten_sleep(static_cast<unsigned>((micros + 999) / 1000));
    lastHandBack = emscripten_get_now();
  }

  void Present() {
    framePending = false;
    const uint8_t* page0 = ScreenMemory();
    const uint8_t* dac = DacEntries();
    if (std::memcmp(shownPage, page0, kScreenBytes) == 0 && std::memcmp(shownDac, dac, 768) == 0)
      return;
    std::memcpy(shownPage, page0, kScreenBytes);
    std::memcpy(shownDac, dac, 768);
    BrowserPresent(shownPage, shownDac);
  }

  double lastHandBack;
  bool graphics = false;
  bool framePending = false;
  uint8_t shownPage[kScreenBytes] = {};
  uint8_t shownDac[768] = {};
};

}  // namespace

}  // namespace platform::detail

namespace platform {

// The page is the window; it is always there.
bool StartWindowBackend(std::string*) {
  detail::ClearBackend();
  detail::UseBackend(std::make_unique<detail::BrowserBackend>());
  return true;
}

// There is no text-mode program in the page; this gives the same clock and audio all the same.
void StartConsoleBackend() {
  detail::ClearBackend();
  detail::UseBackend(std::make_unique<detail::BrowserBackend>());
}

}  // namespace platform
