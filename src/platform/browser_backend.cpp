// The browser backend: page 0 through the DAC onto the page's canvas, keys from the page, the local
// time of day read once from the browser's clock and advanced by performance.now(), and Web Audio
// (browser_audio.cpp). The program keeps its loops: every wait hands control back to the browser
// through Asyncify, sleeping on the browser's timers until the wait's moment, so a page under a
// virtual clock (headless Chromium's --virtual-time-budget) runs the show on that clock.
//
// The page around the show can pause it, freeze, and seek. The show's clock leaves out the time
// spent paused or frozen, so the show goes on from where it was. A seek starts a run that first
// catches up on a virtual clock, exactly as the headless backend would run it, with no waits and
// nothing presented, to the chosen ShowTime; there it goes live and the song is moved to the same
// moment.
#include <emscripten.h>

#include <algorithm>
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
EM_JS(void, BrowserFrameDone, (uint32_t tick, int32_t showTime), {
  if (Module.page) Module.page.frame(tick, showTime);
});
EM_JS(void, BrowserShowDisplay, (int graphics), {
  if (Module.page) Module.page.displayMode(graphics);
});
// What the page wants of the run: 0 play, 1 pause, 2 drop it (a newer run has taken its place),
// 3 end it, as closing the window does.
EM_JS(int, BrowserRunWanted, (), { return Module.page ? Module.page.runWanted() : 0; });
EM_JS(void, BrowserWentLive, (double showSeconds), {
  if (Module.page) Module.page.wentLive(showSeconds);
});
// Resolves once the page no longer wants the run paused: nothing runs meanwhile.
EM_ASYNC_JS(void, BrowserWhilePaused, (), {
  if (Module.page) await Module.page.whilePaused();
});
// Never resolves: a dropped run stays suspended here until the page lets go of it.
EM_ASYNC_JS(void, BrowserHoldForever, (), { await new Promise(() => {}); });
// clang-format on

// A run of ticks that never waits (a late schedule, no "fixtime.dat") still lets the browser draw
// and take input this often.
constexpr double kLongestBusyMillis = 30;
// A hand-back that returns this much later than asked means the page was frozen, hidden or
// stalled: the time beyond the sleep is left out of the show's clock.
constexpr double kFrozenMillis = 250;
// A timer that fires at most this long after its moment is taken as firing on it: the browser's
// timers run on whole milliseconds, nested ones on no fewer than 4, so without this a frame timed
// for a retrace just before a hundredth would carry the next hundredth. The next wait takes the
// difference back, so the clock never falls further behind the browser's than this.
constexpr int64_t kOnTimeMicros = 5000;
// While catching up, every frame from this long before the moment is kept, so that the one on
// screen at the moment can be shown even when drawing of the next frame has begun.
constexpr int32_t kKeptBeforeHundredths = 100;

class BrowserBackend final : public BackendWithAudio<BrowserAudio> {
 public:
  explicit BrowserBackend(BrowserOptions startOptions)
      : BackendWithAudio(MakeBrowserAudio()),
        options(std::move(startOptions)),
        catchingUp(options.startAt > 0),
        liveMillis(emscripten_get_now()),
        lastHandBack(liveMillis) {}

  // The browser's clocks, which a virtual time budget drives as well; while catching up, a
  // virtual clock that moves only when a wait sleeps, straight to its moment, as headless.
  int64_t MonotonicMicros() override {
    if (catchingUp) return virtualNow;
    return BrowserMicros() - onTimeLag;
  }
  // On a whole hundredth, as the headless clock starts: the retraces then fall at the same
  // ShowTimes as there, so that a run that catches up makes the frames capture makes.
  int64_t StartTimeOfDayMicros() override {
    return static_cast<int64_t>(BrowserLocalTimeOfDayMillis() * 1000) / 10000 * 10000;
  }
  // Each sleep of the shared waits hands control to the browser; catching up, none does until
  // the clock would pass the seek's target.
  void SleepUntil(int64_t monotonicMoment) override {
    if (catchingUp) {
      if (!ClockStarted() || monotonicMoment < LiveMoment()) {
        virtualNow = std::max(virtualNow, monotonicMoment);
        return;
      }
      GoLive();
    }
    // Sleeps until the browser's own clock reaches the moment, so that the lag of the last wake
    // is taken back, then sets the lag to this wake's: the clock reads the moment itself.
    const int64_t moment = TimeOfDayMicros() + (monotonicMoment - MonotonicMicros());
    const int64_t remaining = monotonicMoment - BrowserMicros();
    if (remaining > 0) HandBack(remaining);
    const int64_t late = TimeOfDayMicros() - moment + onTimeLag;
    onTimeLag = std::clamp<int64_t>(late, 0, kOnTimeMicros);
  }

  // Live, nothing paces the frame: it goes on at once, as in the window. Catching up, it takes one
  // refresh, as on the headless clock.
  void UnpacedFrame() override {
    if (catchingUp) WaitRetrace();
  }

  // The frame is kept as it stands, to be presented at the next hand-back: drawing of the next
  // frame, which begins before that, never shows early.
  void FrameDone(uint32_t tick, int32_t showTime) override {
    const ScreenChanges changes = TakeScreenChanges();
    last = {tick, showTime};
    if (catchingUp) {
      if (ClockStarted() && showTime >= options.startAt - kKeptBeforeHundredths) Keep(changes);
      return;
    }
    Keep(changes);
    framePending = true;
    BrowserFrameDone(tick, showTime);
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
    graphics = true;
    framePending = true;
    if (!catchingUp) BrowserShowDisplay(1);
    return true;
  }
  void CloseDisplay() override {
    if (!graphics) return;
    graphics = false;
    BrowserShowDisplay(0);
  }

  const Frame* Shown() const { return shownValid ? &shown : nullptr; }

 private:
  struct FrameMark {
    uint32_t tick = 0;
    int32_t showTime = 0;
  };

  // The browser's clock since the backend started, live.
  int64_t BrowserMicros() const {
    return virtualNow + static_cast<int64_t>((emscripten_get_now() - liveMillis) * 1000);
  }

  // The show's clock in microseconds since ShowTime 0.
  static int64_t ShowMicros() { return TimeOfDayMicros() - ClockStartHundredths() * 10000; }

  // The monotonic moment at which ShowTime passes the seek's target: there the run goes live.
  int64_t LiveMoment() const {
    const int64_t liveTod = (ClockStartHundredths() + options.startAt + 1) * 10000;
    return liveTod - TimeOfDayMicros() + virtualNow;
  }

  // Leaves the virtual clock at the seek's target and shows the frame on screen there: the last
  // one made, as kept or, when it was not kept, as the screen still holds it.
  void GoLive() {
    virtualNow = std::max(virtualNow, LiveMoment() - 10000);
    catchingUp = false;
    liveMillis = emscripten_get_now();
    lastHandBack = liveMillis;
    if (!keptValid || kept.tick != last.tick) {
      keptValid = false;
      Keep({true, true});
    }
    BrowserShowDisplay(graphics ? 1 : 0);
    framePending = true;
    RestartSong();
    BrowserWentLive(static_cast<double>(ShowMicros()) / 1e6);
  }

  // The song goes on from the show's moment, its output emptied of what was mixed before.
  void RestartSong() {
    if (!ClockStarted()) return;
    const int64_t showMicros = ShowMicros();
    audio->Restart(static_cast<double>(showMicros) / 1e6);
    if (options.songAt) options.songAt(showMicros);
  }

  // Copies what changed since the frame before; everything when that one was not kept.
  void Keep(ScreenChanges changes) {
    const bool whole = !keptValid || kept.tick + 1 != last.tick;
    if (whole || changes.page0) std::memcpy(keptPage, ScreenMemory(), kScreenBytes);
    if (whole || changes.dac) std::memcpy(keptDac, DacEntries(), sizeof keptDac);
    if (whole || changes.page0 || changes.dac) keptChanged = true;
    kept = last;
    keptValid = true;
  }

  // Presents the kept frame, tops up the audio, then sleeps through a browser timer; the sleep is
  // rounded up to whole milliseconds, so a wait ends at or just after its moment. A return far
  // later than asked (a frozen page) leaves the lost time out of the show's clock.
  void HandBack(int64_t micros) {
    if (graphics && framePending) Present();
    HoldWhilePaused();
    audio->TopUp();
    const unsigned sleepMillis = static_cast<unsigned>((micros + 999) / 1000);
    const double asleepAt = emscripten_get_now();
    emscripten_sleep(sleepMillis);
    const double late = emscripten_get_now() - asleepAt - sleepMillis;
    if (late > kFrozenMillis) {
      LeaveOutTime(static_cast<int64_t>(late * 1000));
      RestartSong();
    }
    HoldWhilePaused();
    lastHandBack = emscripten_get_now();
  }

  // While the page wants the run paused, the clock and the song's output stand still; a run the
  // page has dropped never goes on; one it stops is asked to quit, which ends every wait.
  void HoldWhilePaused() {
    for (int wanted = BrowserRunWanted(); wanted != 0; wanted = BrowserRunWanted()) {
      if (wanted == 2) BrowserHoldForever();
      if (wanted == 3) {
        RequestQuit();
        return;
      }
      HoldClock();
      audio->Hold(true);
      BrowserWhilePaused();
      audio->Hold(false);
      ReleaseClock();
    }
  }

  void Present() {
    framePending = false;
    shown.tick = kept.tick;
    shown.showTime = kept.showTime;
    shownValid = true;
    if (!keptChanged) return;
    keptChanged = false;
    std::memcpy(shownPage, keptPage, kScreenBytes);
    std::memcpy(shownDac, keptDac, sizeof shownDac);
    BrowserPresent(shownPage, shownDac);
  }

  BrowserOptions options;
  bool catchingUp;
  int64_t virtualNow = 0;  // the monotonic clock while catching up, and where live began
  int64_t onTimeLag = 0;   // how far the monotonic clock stands behind the browser's, live
  double liveMillis;       // the browser's clock where live began
  double lastHandBack;
  bool graphics = false;
  bool framePending = false;
  FrameMark last;  // the last frame made
  FrameMark kept;  // the frame in keptPage and keptDac
  bool keptValid = false;
  bool keptChanged = false;
  bool shownValid = false;
  uint8_t keptPage[kScreenBytes] = {};
  uint8_t keptDac[768] = {};
  uint8_t shownPage[kScreenBytes] = {};
  uint8_t shownDac[768] = {};
  Frame shown{0, 0, shownPage, shownDac, true, true};
};

// The backend the page talks to; the shared routines own it.
struct BrowserState {
  BrowserBackend* backend = nullptr;
};
BrowserState browser;

void Start(BrowserOptions options) {
  ClearBackend();
  auto backend = std::make_unique<BrowserBackend>(std::move(options));
  browser.backend = backend.get();
  UseBackend(std::move(backend));
}

}  // namespace

}  // namespace platform::detail

namespace platform {

// The page is the window; it is always there.
bool StartWindowBackend(std::string*) {
  detail::Start({});
  return true;
}

void StartBrowserBackend(BrowserOptions options) { detail::Start(std::move(options)); }

// There is no text-mode program in the page; this gives the same clock and audio all the same.
void StartConsoleBackend() { detail::Start({}); }

const Frame* ShownFrame() { return detail::browser.backend ? detail::browser.backend->Shown() : nullptr; }

int64_t ShowClockMicros() {
  if (!detail::ClockStarted()) return 0;
  return std::max<int64_t>(0, TimeOfDayMicros() - detail::ClockStartHundredths() * 10000);
}

}  // namespace platform
