// The show clock and frame pacing: ShowTime from the time of day, the per-frame step ShowTick that
// every animation loop and every wait calls, and the lyric step it runs first.
#pragma once

#include <cstdint>

// Clock and pacing.

void StartClock();   // opens "fixtime.dat", then the clock's start := time of day
int32_t ShowTime();  // hundredths since StartClock, one midnight crossing handled
void ShowTick();     // the lyric step, then frame pacing
void CloseClock();   // closes "fixtime.dat"

bool RetraceSync();  // "/F" sets it: pace by vertical retrace instead of "fixtime.dat"
void SetRetraceSync(bool on);

// Lyric state.

uint8_t LyricIndex();  // the line on screen, 0 before the first
void SetLyricIndex(uint8_t line);
uint8_t LyricLowerBound();  // the lowest line the next lyric step must reach
void SetLyricLowerBound(uint8_t line);
