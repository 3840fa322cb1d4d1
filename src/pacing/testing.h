// What the tests and benchmarks reach in the clock and pacing beyond the public header.
#pragma once

#include <cstdint>

uint32_t TickCount();  // frame ticks since the clock started
void UpdateLyric();    // the lyric step on its own; ShowTick runs it first on every tick

// Puts the clock, the pacing file, the retrace switch and the lyric state back as at program start.
void ResetPacingState();
