// Start-up and the one orderly end of the show, and the show's state.
#include "graphics/graphics.h"
#include "music/music.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show_internal.h"

namespace show_detail {

namespace {
ShowState state;
}  // namespace

ShowState& State() { return state; }

}  // namespace show_detail

using show_detail::State;

bool MusicEnabled() { return State().musicEnabled; }
void SetMusicEnabled(bool on) { State().musicEnabled = on; }

void StartShow() {
  // Keys typed before this point never reach a wait.
  while (platform::KeyPending()) platform::ReadKey();
  SetLyricIndex(0);
  SetLyricLowerBound(0);
  if (MusicEnabled()) StartMusic("KORVANE.MOD");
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
  if (MusicEnabled()) StopMusic();
  platform::Exit(0);
}

void ResetShowState() { State() = show_detail::ShowState{}; }
