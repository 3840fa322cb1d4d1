// A four-channel ProTracker module in memory, its file bytes, and the time of every row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

inline constexpr int kChannels = 4;
inline constexpr int kRowsPerPattern = 64;
inline constexpr int kSampleSlots = 31;
inline constexpr int kNoteCount = 36;  // C-1 .. B-3

// The ProTracker periods at finetune 0, C-1 (856) to B-3 (113).
extern const int kPeriods[kNoteCount];

struct Cell {
  int note = -1;   // index into kPeriods, -1 for none
  int sample = 0;  // 1..31, 0 for none
  int effect = 0;  // 0..15
  int param = 0;   // 0..255
};

struct Pattern {
  Cell cells[kRowsPerPattern][kChannels];
};

struct Module {
  std::string title;
  std::vector<SongSample> samples;  // slots 1.. in order; the rest stay empty
  std::vector<Pattern> patterns;
  std::vector<int> order;
};

// The module's file bytes: header, order table, "M.K.", patterns, sample data.
std::vector<uint8_t> WriteModule(const Module& module);

// When a row starts, as a player steps through the orders with the speed, tempo and pattern
// breaks of the rows it passes.
struct RowTime {
  int orderIndex;
  int row;
  double seconds;
};
// Every row played in order; `endSeconds` receives the time at which the last row ends.
std::vector<RowTime> TimeRows(const Module& module, double* endSeconds);
