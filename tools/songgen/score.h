// The song "KORVANE.MOD": its sections, chords and melody, arranged into a module.
#pragma once

#include <string>
#include <vector>

#include "module.h"

// The song's grid: one lead-in row, then bars of 16 rows at speed 6 and tempo 96, so that a
// row lasts 0.15625 s and a bar 2.5 s.
inline constexpr int kSpeed = 6;
inline constexpr int kTempo = 96;
inline constexpr double kRowSeconds = kSpeed * 2.5 / kTempo;
inline constexpr int kRowsPerBar = 16;
inline constexpr double kBarSeconds = kRowsPerBar * kRowSeconds;
inline constexpr int kBarCount = 144;
inline constexpr int kLeadInRows = 1;

struct SectionSpan {
  std::string name;
  int firstBar;
  int barCount;
};

struct Song {
  Module module;
  std::vector<int> phraseStarts;  // song rows (lead-in row = 0) where a melodic line begins
  std::vector<SectionSpan> sections;
  std::vector<std::string> colourNotes;  // long melody notes outside their chord, for review
};

Song ComposeSong();

// The order position and pattern row of a song row.
int OrderOfSongRow(int songRow);
int PatternRowOfSongRow(int songRow);
