#include "support/program_state.h"

#include <utility>

#include "effects/effects.h"
#include "graphics/graphics.h"
#include "music/music.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "soundsetup/soundsetup.h"
#include "soundsystem/soundsystem.h"
#include "effects/testing.h"
#include "graphics/testing.h"
#include "music/testing.h"
#include "pacing/testing.h"
#include "show/testing.h"
#include "soundsetup/testing.h"
#include "soundsystem/testing.h"

void ResetProgramState() {
  // From the top down: the sound system closes its audio and the graphics free their pages
  // through the platform, so the platform goes last.
  ResetShowState();
  ResetEffectsState();
  ResetPacingState();
  ResetGraphicsState();
  ResetSoundSetupState();
  ResetMusicState();
  ResetSoundSystemState();
  platform::ResetPlatformState();
}

void StartHeadlessTest(platform::HeadlessOptions options) {
  ResetProgramState();
  options.throwOnExit = true;
  platform::StartHeadlessBackend(std::move(options));
}

int RunShowUntilItEnds() {
  try {
    RunShow();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
}
