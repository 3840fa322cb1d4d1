// A small ProTracker module writer for tests: four channels, 31 sample slots, "M.K." by default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ModNote {
  uint8_t sample = 0;   // 1..31, 0 none
  uint16_t period = 0;  // Amiga period, e.g. 428 for C-2; 0 none
  uint8_t effect = 0;   // 0..15
  uint8_t param = 0;
};

struct ModSample {
  std::string name;
  std::vector<int8_t> data;  // even length; at most 131070 bytes
  uint8_t volume = 64;
  uint32_t loopStart = 0;   // bytes, even
  uint32_t loopLength = 0;  // bytes, even; 0 or 2: no loop
};

using ModPattern = std::array<std::array<ModNote, 4>, 64>;  // [row][channel]

struct ModSong {
  std::string title;
  std::vector<ModSample> samples;  // slot 1 first, at most 31
  std::vector<uint8_t> order;      // at most 128 entries
  std::vector<ModPattern> patterns;
  std::string signature = "M.K.";  // the four bytes at offset 1080
};

std::vector<uint8_t> WriteModule(const ModSong& song);
// Writes the module to path; false when the file cannot be written.
bool SaveModule(const std::string& path, const ModSong& song);

// A looped square wave with a chord struck every 16 rows on all four channels. Each pattern lasts
// 64 rows of `speed` ticks at 125 BPM: 1.28 s per pattern at speed 1, 7.68 s at speed 6.
ModSong ToneSong(int patternCount, uint8_t speed = 6);
