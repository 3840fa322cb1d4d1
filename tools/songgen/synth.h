// Sample synthesis for the song: every instrument is computed here from first principles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One instrument as it goes into the module: 8-bit signed data and its header fields.
struct SongSample {
  std::string name;          // up to 22 characters
  std::vector<int8_t> data;  // even length
  int volume = 64;           // 0..64
  int loopStart = 0;         // bytes, even
  int loopLength = 0;        // bytes, even; 0 means one-shot
};

// The playback rate of a ProTracker period (PAL clock).
double RateOfPeriod(int period);

SongSample MakeStrings(const char* name, const int* intervals, int intervalCount);
SongSample MakeChoir(const char* name, const int* intervals, int intervalCount);
SongSample MakeSynthBass();
SongSample MakeFingerBass();
SongSample MakeSawLead();
SongSample MakeFlute();
SongSample MakeChip();
SongSample MakeBell();
SongSample MakePluck();
SongSample MakeKick();
SongSample MakeSnare();
SongSample MakeTom();
SongSample MakeHat();

// Deterministic math used by the synthesis (no dependence on the C library's rounding).
double Sine(double x);
double Exp(double x);
