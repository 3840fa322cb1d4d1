// One call that puts every subsystem back in its starting state, for test fixtures.
#pragma once

#include "platform/platform.h"

// Resets the show, the effects, the graphics, the sound setup, the sound system, the text screen
// and last the platform, which leaves the headless backend with default options running.
void ResetProgramState();

// Resets the program and starts the headless backend with options; a program exit throws
// platform::ProgramExit instead of ending the test.
void StartHeadlessTest(platform::HeadlessOptions options = {});

// Runs the show on the headless backend started by StartHeadlessTest until it ends (RunShow ends
// through EndShow, which throws there); the exit code it ended with.
int RunShowUntilItEnds();
