// State shared between the show's source files only.
#pragma once

#include <cstdint>
#include <string_view>

#include "show/show.h"

namespace show_detail {

struct ShowState {
  bool musicEnabled = true;  // "/M" clears it
  TimelineHook timelineHook;
  int caption = -1;  // the verse caption on screen, by its place in the show; -1: none
};

ShowState& State();

// The words of the title screen, top to bottom, with the row of each.
struct TitleWord {
  std::string_view text;
  uint8_t top;
};
inline constexpr TitleWord kTitleWords[] = {
    {"TOLVERANE", 20},
    {"KESTRIN", 50},
    {"VOLDAN", 80},
};

// The timeline is about to make call `call` (from 0) of step `step`: a caption whose picture
// that call takes away is no longer on screen.
void BeforeTimelineCall(int step, int call);

}  // namespace show_detail
