// The main sequence of `show`, its clock and frame pacing, the lyric subtitles, the title screen,
// the timeline of cues and the verse caption scenes.
#pragma once

#include <cstdint>

// ---- Flags and main sequence ------------------------------------------------------------------

extern bool MusicEnabled;  // "/M" clears it
extern bool RetraceSync;   // "/F" sets it

// Runs `show` with its command line: switches, StartShow, InitShow, TitleScreen, RunTimeline,
// EndShow. Does not return (EndShow ends the program).
[[noreturn]] void ShowMain(int argc, const char* const* argv);
void StartShow();
void InitShow();
[[noreturn]] void EndShow();

// ---- Clock and pacing -------------------------------------------------------------------------

void StartClock();       // opens "fixtime.dat", then ClockStart := time of day
int32_t ShowTime();      // hundredths since ClockStart, one midnight crossing handled
void WaitUntil(int32_t cue);  // ticks until ShowTime >= cue, at least once; Esc ends the show
void ShowTick();         // the lyric step, then frame pacing
uint32_t TickCount();    // frame ticks since the clock started
void CloseClock();       // closes "fixtime.dat"

// ---- Lyric subtitles --------------------------------------------------------------------------

extern uint8_t LyricIndex;       // the line on screen, 0 before the first
extern uint8_t LyricLowerBound;  // the lowest line the next lyric step must reach
void UpdateLyric();

// ---- Title, timeline, captions ----------------------------------------------------------------

void TitleScreen();
void RunTimeline();

void VerseInTheBeginning();
void VerseGodSawAll();
void VerseMaleAndFemale();
void VerseAllHaveSinned();
void VerseForGodSoLoved();
void VerseHisOnlySon();
void VerseHealing();
void VerseAGoodMan();
void VerseAfterHisSuffering();
void VerseConvincingProofs();

// Puts the flags, the clock and the lyric state back as at program start.
void ResetShowState();
void ResetClockState();     // part of ResetShowState
void ResetTimelineState();  // part of ResetShowState
