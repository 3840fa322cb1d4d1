// The sound system: configuration, start-up and shutdown, the device table and detection,
// module loading and background playback, the file and memory layers, and the error reports.
// Every operation returns a 16-bit error code, 0 for success; the callers hand the first nonzero
// code to SoundError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Configuration ----------------------------------------------------------------------------

struct SoundConfig {
  int16_t deviceNumber;  // -1 automatic, else an index of the device table
  int16_t cardType;      // counted from 1 in the order of the device's card names; -1 automatic
  int16_t port;
  int16_t irq;
  int16_t dma;
  uint16_t mixRate;
  int16_t outputMode;  // bits: 1 mono, 2 stereo, 4 8-bit, 8 16-bit; 0 device's choice
};
extern SoundConfig soundConfig;

void SoundSetDefaults();                        // defaults, and nothing marked as started
int16_t SoundLoadConfig(const char* fileName);  // the first 14 bytes of the file
int16_t SoundSaveConfig(const char* fileName);  // the first 14 bytes; a longer file keeps the rest

// ---- Devices ----------------------------------------------------------------------------------

inline constexpr int kSoundDeviceCount = 5;
inline constexpr int kNoSoundDevice = 4;
enum SoundStepBits : uint8_t {
  kStepPort = 1,
  kStepIrq = 2,
  kStepDma = 4,
  kStepMixRate = 8,
  kStepOutputMode = 16
};
enum SoundModeBits : uint8_t { kModeMono = 1, kModeStereo = 2, kMode8Bit = 4, kMode16Bit = 8 };

struct SoundDevice {
  const char* const* cardNames;
  int cardCount;
  uint8_t steps;
  const uint16_t* ports;
  int portCount;
  uint8_t modeSet;                   // narrowed by detection for some devices
  int16_t port, irq, dma, cardType;  // current values: initial, then what detection found
  // Reports whether the card is present (and fills the current values); returns an error code.
  int16_t (*detect)(SoundDevice* device, int* present);
};
SoundDevice* SoundDeviceTable();  // the five devices, in table order
// Finds the first present device in table order: soundConfig.deviceNumber := its index.
int16_t SoundDetectDevice();

// Card settings as the conventional environment variables give them.
struct CardSettings {
  int16_t port, irq, dma, cardType;
};
// BLASTER, e.g. "A220 I5 D1 T6": A, I, D and T in any order, other tokens ignored. False (and out
// untouched) when anything of it is malformed.
bool ParseBlaster(const char* text, CardSettings* out);
// ULTRASND, "port,dma,dma,irq,irq" with the port in hex, e.g. "240,1,1,11,7". cardType is 1.
bool ParseUltrasnd(const char* text, CardSettings* out);

// ---- Start-up, playback, shutdown -------------------------------------------------------------

int16_t SoundInit();   // from soundConfig
int16_t SoundClose();  // reverse order, only what was started; safe at any point
struct SoundModule;
// True when the four bytes at offset 1080 of a module name a format the player knows.
bool SoundKnownModuleSignature(const uint8_t* fourBytes);
int16_t SoundLoadModule(const char* fileName, SoundModule** module);
int16_t SoundPlayModule(SoundModule* module, int extraChannels);
int16_t SoundStopModule(SoundModule* module);
int16_t SoundFreeModule(SoundModule* module);

// ---- File and memory layers -------------------------------------------------------------------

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

// ---- Offline rendering (for `capture`: the song as it would sound, without the audio thread) ----

struct OfflineRender;
// Opens fileName for rendering at the given format (bits 8 or 16, channels 1 or 2); nullptr with a
// reason when the file is missing or not a module the player accepts.
OfflineRender* OpenOfflineRender(const char* fileName, int rate, int channels, int bits,
                                 std::string* error);
// Renders up to bytes of samples; returns the bytes written, 0 once the song has ended.
size_t RenderOffline(OfflineRender* render, uint8_t* out, size_t bytes);
void CloseOfflineRender(OfflineRender* render);

// ---- Error reports ----------------------------------------------------------------------------

inline constexpr int kSoundErrorExitCode = 1;
const char* SoundErrorMessage(int16_t code);  // the 38 messages, codes 0..37
// Shuts down what was started, puts the display in text mode, prints "MIDAS Error: " and the
// message on the console and ends the program with exit code 1.
[[noreturn]] void SoundError(int16_t code);
// Prints "FATAL MIDAS uninitialization failure: " and the message and ends the program.
[[noreturn]] void SoundUninitError(int16_t code);

// ---- For tests and measurements ---------------------------------------------------------------

// Stops everything without shutdown steps and puts the settings, the device table, the marks and
// the memory layer back as at program start.
void ResetSoundState();
// The next SoundClose fails with code at its first started step (0 turns this off).
void SoundFailNextClose(int16_t code);
// The memory layer refuses requests that would take more than bytes in all (0: no limit).
void SoundSetMemoryLimit(size_t bytes);
// Audio callbacks run so far.
uint64_t SoundCallbackCount();
// Sees "play" and "stop" as the player starts and stops, and "close <part>" for each shutdown step
// of SoundClose.
void SetSoundEventHook(void (*hook)(const char* event));
