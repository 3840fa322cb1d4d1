// The main sequence of `show`, its clock and frame pacing, the lyric subtitles, the title screen,
// the timeline of cues and the verse caption scenes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// ---- Flags and main sequence ------------------------------------------------------------------

extern bool MusicEnabled;  // "/M" clears it
extern bool RetraceSync;   // "/F" sets it

// Runs `show` with its command line: switches, StartShow, InitShow, TitleScreen, RunTimeline,
// EndShow. Does not return (EndShow ends the program).
[[noreturn]] void ShowMain(int argc, const char* const* argv);
// The main sequence after the switches, with the flags as they are set: StartShow, InitShow,
// TitleScreen, RunTimeline, EndShow. Lets capture and the tests combine "/F" and "/M".
[[noreturn]] void RunShow();
void StartShow();
void InitShow();
[[noreturn]] void EndShow();

// ---- Clock and pacing -------------------------------------------------------------------------

void StartClock();            // opens "fixtime.dat", then ClockStart := time of day
int32_t ShowTime();           // hundredths since ClockStart, one midnight crossing handled
void WaitUntil(int32_t cue);  // ticks until ShowTime >= cue, at least once; Esc ends the show
void ShowTick();              // the lyric step, then frame pacing
uint32_t TickCount();         // frame ticks since the clock started
void CloseClock();            // closes "fixtime.dat"

// ---- Lyric subtitles --------------------------------------------------------------------------

extern uint8_t LyricIndex;       // the line on screen, 0 before the first
extern uint8_t LyricLowerBound;  // the lowest line the next lyric step must reach
void UpdateLyric();

// ---- Title, timeline, captions ----------------------------------------------------------------

void TitleScreen();
void RunTimeline();

// The timeline as data, for capture and the tests: steps are numbered 1..kTimelineSteps.
inline constexpr int kTimelineSteps = 163;
int32_t TimelineCue(int step);
std::string_view TimelineFirstCallName(int step);  // "" for a step that only waits
// Sees every call of RunTimeline before it is made, as `Name(arg, "file", ...)`, the step's
// closing wait included as `WaitUntil(cue)`. Empty by default;
// ResetShowState leaves it alone.
using TimelineHook = std::function<void(int step, const std::string& call)>;
void SetTimelineHook(TimelineHook hook);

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
void ResetClockState();  // part of ResetShowState
