// What the sound system's fuzz targets share.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "soundsystem/testing.h"

// The target's start: its private folder, no card settings from the caller's environment (the
// detection reads them, and runs must not depend on who starts them), the headless backend.
inline void StartSoundFuzzing(const char* stem) {
  EnterPrivateDirectory(stem);
  unsetenv("BLASTER");
  unsetenv("ULTRASND");
  platform::StartHeadlessBackend({});
}

// Each input's start: the sound system as at program start with its default settings, and the
// input written as the file name.
inline void StartSoundInput(const char* fileName, const uint8_t* data, size_t size) {
  ResetSoundSystemState();
  WriteInput(fileName, data, size);
  SoundSetDefaults();
}
