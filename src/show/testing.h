// What the tests and benchmarks reach in the show beyond the public header: the steps of the main
// sequence on their own, the title, the zoom scene and the verse captions.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/effects.h"
#include "show/show.h"

void StartShow();
void InitShow();
[[noreturn]] void EndShow();
void WaitUntil(int32_t cue);  // ticks until ShowTime >= cue, at least once; Esc ends the show

void TitleScreen();

// A picture that zooms in, is held until a time and then zooms into its centre, with the box,
// the anchor and the page of the zoom effects.
struct PictureZoom {
  ZoomBox box;
  std::string_view fileName;  // loaded into page 1 first, unless empty
  uint8_t raiseLyric;         // not 0: the lyric lower bound goes up by one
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
