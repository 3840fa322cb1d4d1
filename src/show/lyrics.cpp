// The song's words, one line at a time in the black strip at the bottom of the screen.
#include "content/content.h"
#include "graphics/graphics.h"
#include "show/show.h"

uint8_t LyricIndex = 0;
uint8_t LyricLowerBound = 0;

void UpdateLyric() {
  const int32_t t = ShowTime();
  if (LyricIndex >= kLyricLineCount) return;  // entry 90 is 0: nothing follows the last line
  const int32_t cue = LyricCueTimes[LyricIndex + 1];
  const bool due = (cue > 0 && cue < t) || LyricLowerBound > LyricIndex;
  if (!due) return;

  ++LyricIndex;
  if (LyricLowerBound > LyricIndex) LyricIndex = LyricLowerBound;
  if (LyricIndex > kLyricLineCount) LyricIndex = kLyricLineCount;

  // The line always goes to the visible screen, whatever page the running effect draws on.
  const uint8_t page = CurrentPage();
  if (page != 0) SelectPage(0);
  // Height 22 also clears row 200, the first row below the picture inside the page.
  FillRect(0, 179, 320, 22, 0);
  const std::string_view line = LyricLines[LyricIndex];
  const int16_t width = TextWidth(line, 2);
  DrawText(static_cast<int16_t>(154 - width / 2), 183, line, 2, 1);
  if (page != 0) SelectPage(page);
}
