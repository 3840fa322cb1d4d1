// The main sequence of `show`: switches, start-up, title, timeline, end.
#include <cstring>

#include "pacing/pacing.h"
#include "show/show_internal.h"

void ShowMain(int argc, const char* const* argv) {
  SetMusicEnabled(true);
  SetRetraceSync(false);
  // Only the first argument counts, compared exactly; the switches cannot be combined.
  if (argc > 1 && argv[1] != nullptr) {
    if (std::strcmp(argv[1], "/M") == 0) SetMusicEnabled(false);
    if (std::strcmp(argv[1], "/F") == 0) SetRetraceSync(true);
  }
  RunShow();
}

void RunShow() {
  StartShow();
  InitShow();
  TitleScreen();
  RunTimeline();
  EndShow();
}
