/*
 * Plays through SDL's disk driver into a file in the test's own directory and saves a one-pattern
 * module there to play.
 */
#include "support/audio_fixture.h"

#include <stdlib.h>

#include "support/mod_writer.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "platform/testing.h"
#include "soundsystem/testing.h"

namespace fs = std::filesystem;

void DiskAudioTest::SetUp() {
  output_ = dir_ / "output.raw";
  // Both variables must be in place before the backend starts, as SDL reads them while setting up
  // its audio.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
  platform::HeadlessOptions options;
  options.hostAudio = true;
  platform::StartHeadlessBackend(options);
  ResetSoundSystemState();
  module_ = (dir_ / "KORVANE.MOD").string();
  ASSERT_TRUE(SaveModule(module_, ToneSong(1, 1)));
}

void DiskAudioTest::TearDown() {
  ResetSoundSystemState();
  platform::ResetPlatformState();
}

std::vector<uint8_t> DiskAudioTest::Played() const {
  std::error_code error;
  if (!fs::exists(output_, error)) return {};
  return ReadBytes(output_);
}
