// The main sequence of `show`: switches, start-up, title, timeline and the one orderly end.
#include <cstring>

#include "graphics/graphics.h"
#include "music/music.h"
#include "platform/platform.h"
#include "show/show.h"

bool MusicEnabled = true;
bool RetraceSync = false;

void StartShow() {
  // Keys typed before this point never reach a wait.
  while (platform::KeyPending()) platform::ReadKey();
  LyricIndex = 0;
  LyricLowerBound = 0;
  if (MusicEnabled) StartMusic("KORVANE.MOD");
}

void InitShow() {
  InitGraphics(3);
  LoadFont();
  StartClock();
}

void EndShow() {
  CloseClock();
  FreePcxBuffer();
  FreeFont();
  CloseGraphics();
  // The music stops only after the display mode is back.
  if (MusicEnabled) StopMusic();
  platform::Exit(0);
}

void ShowMain(int argc, const char* const* argv) {
  MusicEnabled = true;
  RetraceSync = false;
  // Only the first argument counts, compared exactly; the switches cannot be combined.
  if (argc > 1 && argv[1] != nullptr) {
    if (std::strcmp(argv[1], "/M") == 0) MusicEnabled = false;
    if (std::strcmp(argv[1], "/F") == 0) RetraceSync = true;
  }
  StartShow();
  InitShow();
  TitleScreen();
  RunTimeline();
  EndShow();
}

void ResetShowState() {
  MusicEnabled = true;
  RetraceSync = false;
  LyricIndex = 0;
  LyricLowerBound = 0;
  ResetClockState();
  ResetTimelineState();
}
