// What the sound system's own files share and nobody else needs: the error codes, the one state
// record, and the inner routines behind the public operations.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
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
inline constexpr int kNoSoundDevice = 4;

// One mark per part that SoundInit and SoundPlayModule start, in starting order. The DOS-era
// parts (expanded memory, timer) have nothing to do here but keep their place in the order.
enum SoundPart : uint8_t {
  kPartMemory,
  kPartTimer,
  kPartDevice,
  kPartDeviceDrive,
  kPartChannels,
  kPartPlayer,
  kPartPlayingModule,
  kPartMusicCallback,
  kPartCount,
};

inline constexpr SoundConfig kDefaultSoundConfig = {-1, -1, -1, -1, -1, 44100, 0};

// The device table as the sound system starts: the initial current values and mode sets.
std::array<SoundDevice, kSoundDeviceCount> InitialDeviceTable();

// Everything of the sound system that changes while a program runs.
struct SoundSystemState {
  SoundConfig config = kDefaultSoundConfig;
  std::array<SoundDevice, kSoundDeviceCount> devices = InitialDeviceTable();
  bool started[kPartCount] = {};
  std::vector<SoundModule*> loadedModules;  // so that a reset can release what tests left loaded

  // Shared with the audio thread: written only under LockAudio.
  SoundModule* playingModule = nullptr;
  bool songEnded = false;
  platform::AudioFormat outputFormat = {44100, 2, 16};
  int activeDevice = kNoSoundDevice;

  // The memory layer: every live block and its size.
  std::unordered_map<void*, size_t> liveBlocks;
  size_t bytesInUse = 0;
  size_t memoryLimit = 0;  // 0: no limit

  // Test seams (testing.h).
  int16_t failNextClose = 0;
  void (*eventHook)(const char* event) = nullptr;
  std::atomic<uint64_t> callbackCount{0};
};

namespace detail {
SoundSystemState& State();
}

void ResetMemoryLayer();   // frees every live block and lifts the limit
void ClearStartedMarks();  // nothing marked as started, without any shutdown step
// The device's mode set for a card type: narrower for the first Sound Blaster and Pro Audio
// Spectrum types, the device's full set otherwise.
uint8_t ModeSetForCardType(int deviceIndex, int16_t cardType);
// The interpolation the device's sound is rendered with (libopenmpt filter length).
int InterpolationForDevice(int deviceIndex);

// Card settings as the conventional environment variables give them.
struct CardSettings {
  int16_t port, irq, dma, cardType;
};
// BLASTER, e.g. "A220 I5 D1 T6": A, I, D and T in any order, other tokens ignored. False (and out
// untouched) when anything of it is malformed.
bool ParseBlaster(const char* text, CardSettings* out);
// ULTRASND, "port,dma,dma,irq,irq" with the port in hex, e.g. "240,1,1,11,7". cardType is 1.
bool ParseUltrasnd(const char* text, CardSettings* out);

// True when the four bytes at offset 1080 of a module name a format the player knows.
bool SoundKnownModuleSignature(const uint8_t* fourBytes);

// File and memory layers.

struct SoundFile;
enum SoundFileMode : uint8_t { kFileRead, kFileWrite };
// Reading: 23 when the file cannot be opened. Writing: goes to a copy of the existing file (or a
// new empty file) beside it, renamed over it at a close after which nothing failed, so a failed
// save leaves the old file whole; files that are not regular (devices) are written in place. 31
// when the file or its copy cannot be opened. 2 when the file record cannot be had.
int16_t SoundFileOpen(const char* fileName, SoundFileMode mode, SoundFile** file);
int16_t SoundFileRead(SoundFile* file, void* buffer, size_t count);         // 24 refused, 29 short
int16_t SoundFileWrite(SoundFile* file, const void* buffer, size_t count);  // 24, 28 disk full
int16_t SoundFileSize(SoundFile* file, size_t* size);
int16_t SoundFileClose(SoundFile* file);  // writing: flushed to disk first; 24, 28 disk full
int16_t SoundMemAlloc(size_t bytes, void** block);  // 2 when memory runs out
int16_t SoundMemFree(void* block);                  // 4 for a block it does not know

// Error reports.

const char* SoundErrorMessage(int16_t code);  // the 38 messages, codes 0..37
// Prints "FATAL MIDAS uninitialization failure: " and the message and ends the program. Only
// SoundClose calls it.
[[noreturn]] void SoundUninitError(int16_t code);
