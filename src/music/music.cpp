// StartMusic and StopMusic: the show's side of the song. Each sound-system step that fails ends
// the program through SoundError, so neither routine tests anything else.
#include "music/music.h"

#include <algorithm>
#include <cstring>

#include "soundsystem/soundsystem.h"
#include "music/testing.h"

namespace {

struct MusicState {
  SoundModule* musicModule = nullptr;  // loaded by StartMusic, released by StopMusic
};
MusicState state;

void Check(int16_t error) {
  if (error != 0) SoundError(error);
}

}  // namespace

void StartMusic(std::string_view fileName) {
  SoundSetDefaults();
  Check(SoundLoadConfig("MIDAS.CFG"));
  Check(SoundInit());
  // The show's names are length-prefixed (at most 255 characters); the sound system's end in 0.
  char name[256];
  const size_t length = std::min<size_t>(fileName.size(), 255);
  std::memcpy(name, fileName.data(), length);
  name[length] = '\0';
  Check(SoundLoadModule(name, &state.musicModule));
  Check(SoundPlayModule(state.musicModule, 0));
}

void StopMusic() {
  Check(SoundStopModule(state.musicModule));
  Check(SoundFreeModule(state.musicModule));
  state.musicModule = nullptr;
  Check(SoundClose());
}

void ResetMusicState() { state = MusicState{}; }
