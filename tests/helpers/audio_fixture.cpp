/*
 * Plays the sound system through SDL's disk audio driver, so that the sound meant for a device
 * ends up as raw bytes in a temporary file that a test can read back.
 */
#include "helpers/audio_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "helpers/mod_writer.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"

namespace fs = std::filesystem;

void DiskAudioTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "disk_audio_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  output_ = dir_ / "output.raw";
  // Set before the backend starts, because SDL reads the variables when it starts audio.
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
  // dir_ is still empty when mkdtemp failed, as the assertion leaves SetUp before assigning it.
  if (!dir_.empty()) fs::remove_all(dir_);
}

std::vector<uint8_t> DiskAudioTest::Played() const {
  std::ifstream in(output_, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
