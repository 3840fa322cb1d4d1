// Start-up and the one orderly end of the show, and the show's state.
#include <cstdio>
#include <filesystem>
#include <string>

#include "graphics/graphics.h"
#include "music/music.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show.h"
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

namespace {

// Where none of the files that the show reads every time is found, it was started in the wrong
// folder: the sound system's error line about "MIDAS.CFG" is then followed by one line that names
// the file and the folder looked in. Without music no missing file stops the show.
void NoteAWrongFolder() {
  if (!MusicEnabled()) return;
  // In the order the show first opens them.
  constexpr const char* kFiles[] = {"MIDAS.CFG", "KORVANE.MOD", "fonts.pcx", "fixtime.dat",
                                    "tkv.256"};
  for (const char* name : kFiles) {
    if (FILE* file = platform::OpenForRead(name)) {
      std::fclose(file);
      return;
    }
  }
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  const std::string program = platform::ProgramName();
  platform::SetFailureNote((program.empty() ? "" : program + ": ") + "found no \"" + kFiles[0] +
                           "\" in " + folder +
                           ", nor any other file of the show; run it where they are "
                           "(build/content in a build)");
}

}  // namespace

void StartShow() {
  // Keys typed before this point never reach a wait. A quit request (a signal before the window
  // was there) keeps a key pending for ever: it stays for the first wait, which ends the show.
  while (platform::KeyPending() && !platform::QuitRequested()) platform::ReadKey();
  SetLyricIndex(0);
  SetLyricLowerBound(0);
  NoteAWrongFolder();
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
