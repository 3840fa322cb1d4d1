// `capture`: runs the show on the headless backend and records it into the outputs that the
// options ask for (output.h).
#pragma once

#include "capture/options.h"

// The whole program: parses argv, runs, and gives the exit code (0 done, 1 an output failed or
// was not reached, 2 a bad option).
int CaptureMain(int argc, const char* const* argv);
// The run itself, for options already parsed.
int Capture(CaptureOptions options);
