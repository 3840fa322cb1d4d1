// Content tables that are data: the song's words with their cue times, and the title logo.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kLyricLineCount = 89;
// Lines 1..89 (index 0 unused, empty).
extern const std::string_view kLyricLines[kLyricLineCount + 1];
// Entries 1..90 (index 0 unused): the ShowTime after which line k is due; 0 never by the clock.
extern const int32_t kLyricCueTimes[kLyricLineCount + 2];

inline constexpr int kLogoWidth = 109;
inline constexpr int kLogoHeight = 75;
// The title logo as an image block: width 109, height 75, a zero word, then 8175 pixels in
// colours 48..251 of "tkv.256".
extern const uint8_t kTitleLogo[6 + kLogoWidth * kLogoHeight];
