// The main sequence of `show`, its waits, the title screen, the timeline of cues, the picture zoom
// scene and the verse caption scenes. The clock and the lyric step lie below, in pacing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// ---- Switch and main sequence -----------------------------------------------------------------

bool MusicEnabled();  // true unless "/M" cleared it
void SetMusicEnabled(bool on);

// Runs `show` with its command line: switches, StartShow, InitShow, TitleScreen, RunTimeline,
// EndShow. Does not return (EndShow ends the program).
[[noreturn]] void ShowMain(int argc, const char* const* argv);
// The main sequence after the switches, with the flags as they are set: StartShow, InitShow,
// TitleScreen, RunTimeline, EndShow. Lets capture and the tests combine "/F" and "/M".
[[noreturn]] void RunShow();
void StartShow();
void InitShow();
[[noreturn]] void EndShow();
void WaitUntil(int32_t cue);  // ticks until ShowTime >= cue, at least once; Esc ends the show

// ---- Title, timeline, scenes ------------------------------------------------------------------

void TitleScreen();
void RunTimeline();

// The timeline as data, for capture and the tests: steps are numbered 1..kTimelineSteps.
inline constexpr int kTimelineSteps = 163;
int32_t TimelineCue(int step);
std::string_view TimelineFirstCallName(int step);  // "" for a step that only waits
// Sees every call of RunTimeline before it is made, as `Name(arg, "file", ...)`, the step's
// closing wait included as `WaitUntil(cue)`. Empty by default and after ResetShowState.
using TimelineHook = std::function<void(int step, const std::string& call)>;
void SetTimelineHook(TimelineHook hook);

// A picture that zooms in, is held until a time and then zooms into its centre. The box and the
// source rectangle are those of GrowPicture; the anchor rule is that of the zoom effects.
struct PictureZoom {
  int16_t finalW, finalH;    // the box's final size, at most 255
  int16_t anchorX, anchorY;  // where the box is placed
  int16_t srcX, srcY, srcW, srcH;  // the source rectangle on page
  std::string_view fileName;       // loaded into page 1 first, unless empty
  uint8_t raiseLyric;              // not 0: the lyric lower bound goes up by one
  uint8_t anchor;
  uint8_t page;
  int32_t untilTime;  // the zoomed picture is held until ShowTime reaches this
};
void PictureZoomScene(const PictureZoom& scene);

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

// Puts the music switch and the timeline hook back as at program start.
void ResetShowState();
