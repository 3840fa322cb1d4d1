// The show clock (hundredths since the start, from the time of day) and the per-frame step.
#include <cstdio>

#include "graphics/graphics.h"
#include "platform/platform.h"
#include "show/show.h"

namespace {

constexpr int32_t kDayHundredths = 8640000;

int32_t ClockStart = 0;           // time of day in hundredths at StartClock
int64_t ClockStartUnwrapped = 0;  // the same moment on the platform's unwrapped clock
FILE* FixTimeFile = nullptr;
uint32_t Ticks = 0;

// The next pacing value of "fixtime.dat"; false when none could be read (no file, its end, or a
// last odd byte).
bool ReadPacingValue(int32_t* value) {
  if (FixTimeFile == nullptr) return false;
  unsigned char bytes[2];
  if (std::fread(bytes, 1, 2, FixTimeFile) != 2) return false;
  *value = static_cast<int32_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

}  // namespace

void StartClock() {
  // The file is opened first, so opening it takes nothing from ShowTime.
  FixTimeFile = platform::OpenForRead("fixtime.dat");
  ClockStartUnwrapped = platform::TimeOfDayMicros() / 10000;
  ClockStart = static_cast<int32_t>(ClockStartUnwrapped % kDayHundredths);
  Ticks = 0;
  platform::MarkClockStart(ClockStartUnwrapped);
}

int32_t ShowTime() {
  int32_t now = platform::TimeOfDayHundredths();
  if (now < ClockStart) now += kDayHundredths;  // one midnight crossing since the start
  return now - ClockStart;
}

void ShowTick() {
  UpdateLyric();
  if (RetraceSync) {
    WaitRetrace();
  } else {
    int32_t value = 0;
    if (ReadPacingValue(&value)) {
      // A quit request (window closed, SIGINT, SIGTERM) cuts the wait short, so that a far-off
      // value cannot hold the show past it: the next wait then reads the Esc and ends in order.
      while (ShowTime() < value && !platform::QuitRequested()) {
        platform::IdleUntil((ClockStartUnwrapped + value) * 10000);
      }
    } else {
      // The tick does not wait on a value that was not read; the headless backend counts it as
      // one refresh.
      platform::UnpacedFrame();
    }
  }
  platform::FrameDone(Ticks, ShowTime());
  ++Ticks;
}

void WaitUntil(int32_t cue) {
  do {
    PutPixel(0, 178, 0);
    ShowTick();
    if (platform::KeyPending() && platform::ReadKey() == 27) EndShow();
  } while (ShowTime() < cue);
}

uint32_t TickCount() { return Ticks; }

void CloseClock() {
  if (FixTimeFile != nullptr) std::fclose(FixTimeFile);
  FixTimeFile = nullptr;
}

void ResetClockState() {
  CloseClock();
  ClockStart = 0;
  ClockStartUnwrapped = 0;
  Ticks = 0;
}
