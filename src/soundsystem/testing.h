// Fault injection, hooks and counters of the sound system, for tests and measurements only. The
// inner routines of internal.h (the parsers, the signature check, the layers, the messages) are
// checked on their own as well, so this header brings them along.
#pragma once

#include <cstddef>
#include <cstdint>

#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"

// The next SoundClose fails with code at its first started step (0 turns this off).
void SoundFailNextClose(int16_t code);
// The memory layer refuses requests that would take more than bytes in all (0: no limit).
void SoundSetMemoryLimit(size_t bytes);
// Audio callbacks run so far.
uint64_t SoundCallbackCount();
// Sees "play" and "stop" as the player starts and stops, and "close <part>" for each shutdown step
// of SoundClose.
void SetSoundEventHook(void (*hook)(const char* event));

// Stops everything without shutdown steps and puts the settings, the device table, the marks and
// the memory layer back as at program start.
void ResetSoundSystemState();
