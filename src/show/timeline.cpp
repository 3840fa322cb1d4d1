// The timeline: the fixed list of steps from the first picture to the last cue.
#include "show/show.h"

void RunTimeline() { WaitUntil(36000); }

void ResetTimelineState() {}
