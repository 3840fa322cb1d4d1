// A test of playback through the host's audio: SDL's "disk" driver writes what the device plays
// to a file, and a one-pattern module waits beside it in a private directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

class DiskAudioTest : public testing::Test {
 protected:
  // The headless backend with the host's audio, the sound system reset, the module written.
  void SetUp() override;
  void TearDown() override;
  // What the device has written so far; empty before it was opened.
  std::vector<uint8_t> Played() const;

  TemporaryDirectory dir_{"disk_audio"};
  std::filesystem::path output_;  // what the device played, once it has been opened
  std::string module_;            // "KORVANE.MOD": one pattern at speed 1, 1.28 s
};
