// The show clock (hundredths since the start, from the time of day), the per-frame step, and the
// song's words, one line at a time in the black strip at the bottom of the screen.
#include "pacing/pacing.h"

#include <cstdio>

#include "content/content.h"
#include "graphics/graphics.h"
#include "pacing/testing.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kDayHundredths = 8640000;

struct PacingState {
  int32_t clockStart = 0;           // time of day in hundredths at StartClock
  int64_t clockStartUnwrapped = 0;  // the same moment on the platform's unwrapped clock
  FILE* fixTimeFile = nullptr;
  uint32_t ticks = 0;
  bool retraceSync = false;
  uint8_t lyricIndex = 0;
  uint8_t lyricLowerBound = 0;
};

PacingState state;

// The next pacing value of "fixtime.dat"; false when none could be read (no file, its end, or a
// last odd byte).
bool ReadPacingValue(int32_t* value) {
  if (state.fixTimeFile == nullptr) return false;
  unsigned char bytes[2];
  if (std::fread(bytes, 1, 2, state.fixTimeFile) != 2) return false;
  *value = static_cast<int32_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

}  // namespace

void StartClock() {
  // The file is opened first, so opening it takes nothing from ShowTime.
  state.fixTimeFile = platform::OpenForRead("fixtime.dat");
  state.clockStartUnwrapped = platform::TimeOfDayMicros() / 10000;
  state.clockStart = static_cast<int32_t>(state.clockStartUnwrapped % kDayHundredths);
  state.ticks = 0;
  platform::MarkClockStart(state.clockStartUnwrapped);
}

int32_t ShowTime() {
  int32_t now = platform::TimeOfDayHundredths();
  if (now < state.clockStart) now += kDayHundredths;  // one midnight crossing since the start
  return now - state.clockStart;
}

void ShowTick() {
  UpdateLyric();
  if (state.retraceSync) {
    WaitRetrace();
  } else {
    int32_t value = 0;
    if (ReadPacingValue(&value)) {
      // A quit request (window closed, SIGINT, SIGTERM) cuts the wait short, so that a far-off
      // value cannot hold the show past it: the next wait then reads the Esc and ends in order.
      while (ShowTime() < value && !platform::QuitRequested()) {
        platform::IdleUntil((state.clockStartUnwrapped + value) * 10000);
      }
    } else {
      // The tick does not wait on a value that was not read; the headless backend counts it as
      // one refresh.
      platform::UnpacedFrame();
    }
  }
  platform::FrameDone(state.ticks, ShowTime());
  ++state.ticks;
}

uint32_t TickCount() { return state.ticks; }

void CloseClock() {
  if (state.fixTimeFile != nullptr) std::fclose(state.fixTimeFile);
  state.fixTimeFile = nullptr;
}

bool RetraceSync() { return state.retraceSync; }
void SetRetraceSync(bool on) { state.retraceSync = on; }

uint8_t LyricIndex() { return state.lyricIndex; }
void SetLyricIndex(uint8_t line) { state.lyricIndex = line; }
uint8_t LyricLowerBound() { return state.lyricLowerBound; }
void SetLyricLowerBound(uint8_t line) { state.lyricLowerBound = line; }

void UpdateLyric() {
  const int32_t t = ShowTime();
  uint8_t& index = state.lyricIndex;
  if (index >= kLyricLineCount) return;  // entry 90 is 0: nothing follows the last line
  const int32_t cue = kLyricCueTimes[index + 1];
  const bool due = (cue > 0 && cue < t) || state.lyricLowerBound > index;
  if (!due) return;

  ++index;
  if (state.lyricLowerBound > index) index = state.lyricLowerBound;
  if (index > kLyricLineCount) index = kLyricLineCount;

  // The line always goes to the visible screen, whatever page the running effect draws on.
  const uint8_t page = CurrentPage();
  if (page != 0) SelectPage(0);
  // Height 22 also clears row 200, the first row below the picture inside the page.
  FillRect(0, 179, 320, 22, 0);
  const std::string_view line = kLyricLines[index];
  const int16_t width = TextWidth(line, 2);
  DrawText(static_cast<int16_t>(154 - width / 2), 183, line, 2, 1);
  if (page != 0) SelectPage(page);
}

void ResetPacingState() {
  CloseClock();
  state = PacingState{};
}
