// What the sound system's own files share and nobody else needs.
#pragma once

#include <cstdint>

#include "soundsystem/soundsystem.h"

enum SoundErrorCode : int16_t {
  kErrOk = 0,
  kErrOutOfMemory = 2,
  kErrInvalidMemoryBlock = 4,
  kErrInvalidModule = 15,
  kErrHardwareFailure = 21,
  kErrInvalidArguments = 22,
  kErrFileNotFound = 23,
  kErrInvalidFileHandle = 24,
  kErrDiskFull = 28,
  kErrUnexpectedEnd = 29,
  kErrUnableToWrite = 31,
};

inline constexpr int kSoundBlasterDevice = 3;

void ResetMemoryLayer();   // frees every live block
void ResetDeviceTable();   // the initial current values and mode sets
void ClearStartedMarks();  // nothing marked as started, without any shutdown step
// The device's mode set for a card type: narrower for the first Sound Blaster and Pro Audio
// Spectrum types, the device's full set otherwise.
uint8_t ModeSetForCardType(int deviceIndex, int16_t cardType);
// The interpolation the device's sound is rendered with (libopenmpt filter length).
int InterpolationForDevice(int deviceIndex);
