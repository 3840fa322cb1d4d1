// The show's words as text: the lyric line and the verse caption on screen, and the chapters (the
// title, then each verse caption) with the moment each appears. capture writes them as subtitles
// and chapters; the browser build mirrors them into the page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct Chapter {
  int32_t showTime;  // hundredths, when it first appears
  std::string_view title;
};

std::span<const Chapter> ShowChapters();  // the title, then each verse caption, in order
std::string_view LyricOnScreen();         // the lyric line now drawn in the strip, or ""
std::string_view CaptionOnScreen();       // the verse caption now on screen, or ""
