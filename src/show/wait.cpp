// The wait between cues: it ticks the show until the clock reaches the cue and is the one place
// where the keyboard is read while the show runs.
#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show_internal.h"

void WaitUntil(int32_t cue) {
  do {
    PutPixel(0, 178, 0);
    ShowTick();
    if (platform::KeyPending() && platform::ReadKey() == 27) EndShow();
  } while (ShowTime() < cue);
}
