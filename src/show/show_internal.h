// State shared between the show's source files only.
#pragma once

#include "show/show.h"
#include "show/testing.h"

void RunTimeline();

namespace show_detail {

struct ShowState {
  bool musicEnabled = true;  // "/M" clears it
  TimelineHook timelineHook;
};

ShowState& State();

}  // namespace show_detail
