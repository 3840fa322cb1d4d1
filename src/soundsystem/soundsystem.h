// The sound system: configuration, start-up and shutdown, the device table and detection,
// module loading and background playback, offline rendering, and the error report. Every
// operation returns a 16-bit error code, 0 for success; the callers hand the first nonzero code to
// SoundError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Configuration.

struct SoundConfig {
  int16_t deviceNumber;  // -1 automatic, else an index of the device table
  int16_t cardType;      // counted from 1 in the order of the device's card names; -1 automatic
  int16_t port;
  int16_t irq;
  int16_t dma;
  uint16_t mixRate;
  int16_t outputMode;  // bits: 1 mono, 2 stereo, 4 8-bit, 8 16-bit; 0 device's choice
};
// The settings the sound system starts with; they belong to it for the whole run.
SoundConfig& SoundSettings();

// The default settings, the device table as before any detection, and nothing marked as started.
void SoundSetDefaults();
int16_t SoundLoadConfig(const char* fileName);  // the first 14 bytes of the file
int16_t SoundSaveConfig(const char* fileName);  // the first 14 bytes; a longer file keeps the rest
inline constexpr size_t kSoundConfigBytes = 14;
// The settings as the file holds them: seven little-endian 16-bit fields, the card type second.
std::array<uint8_t, kSoundConfigBytes> SoundConfigBytes(SoundConfig config);

// Devices.

inline constexpr int kSoundDeviceCount = 5;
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
// Finds the first present device in table order: SoundSettings().deviceNumber := its index.
int16_t SoundDetectDevice();

// Start-up, playback, shutdown.

int16_t SoundInit();   // from SoundSettings()
int16_t SoundClose();  // reverse order, only what was started; safe at any point
struct SoundModule;
int16_t SoundLoadModule(const char* fileName, SoundModule** module);
int16_t SoundPlayModule(SoundModule* module, int extraChannels);
int16_t SoundStopModule(SoundModule* module);
int16_t SoundFreeModule(SoundModule* module);
// Moves the playing song to seconds from its start, to the sample (the page's seek and its return
// from a freeze). Nothing happens when no song plays; past its end the song has ended.
int16_t SoundSetSongPosition(double seconds);

// Offline rendering (for `capture`: the song as it would sound, without the audio thread).

struct OfflineRender;
// Opens fileName for rendering at the given format (bits 8 or 16, channels 1 or 2); nullptr with a
// reason when the file is missing or not a module the player accepts.
OfflineRender* OpenOfflineRender(const char* fileName, int rate, int channels, int bits,
                                 std::string* error);
// Renders up to bytes of samples; returns the bytes written, 0 once the song has ended.
size_t RenderOffline(OfflineRender* render, uint8_t* out, size_t bytes);
void CloseOfflineRender(OfflineRender* render);

// Error reports.

inline constexpr int kSoundErrorExitCode = 1;
// Shuts down what was started, puts the display in text mode, prints "MIDAS Error: " and the
// message on the console and ends the program with exit code 1.
[[noreturn]] void SoundError(int16_t code);
