// Start-up and the one orderly end of the show, and the flags the switches set.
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

void ResetShowState() {
  MusicEnabled = true;
  RetraceSync = false;
  LyricIndex = 0;
  LyricLowerBound = 0;
  ResetClockState();
}
