// The show as the programs run it: the "/M" switch, the main sequence, and the timeline as data
// for capture. The clock and the lyric step lie below, in pacing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

bool MusicEnabled();  // true unless "/M" cleared it
void SetMusicEnabled(bool on);

// Runs `show` with its command line: switches, StartShow, InitShow, TitleScreen, RunTimeline,
// EndShow. Does not return (EndShow ends the program).
[[noreturn]] void ShowMain(int argc, const char* const* argv);
// The main sequence after the switches, with the flags as they are set: StartShow, InitShow,
// TitleScreen, RunTimeline, EndShow. Lets capture and the tests combine "/F" and "/M".
[[noreturn]] void RunShow();

// The timeline as data, for capture and the tests: steps are numbered 1..kTimelineSteps.
inline constexpr int kTimelineSteps = 163;
int32_t TimelineCue(int step);
std::string_view TimelineFirstCallName(int step);  // "" for a step that only waits
// Sees every call of RunTimeline before it is made, as `Name(arg, "file", ...)`, the step's
// closing wait included as `WaitUntil(cue)`. Empty by default and after a reset.
using TimelineHook = std::function<void(int step, const std::string& call)>;
void SetTimelineHook(TimelineHook hook);
