// Feeds arbitrary bytes to the "MIDAS.CFG" reader, starts and stops the sound system with what it
// read (values outside the device table must be refused, never used), and saves the settings back
// over the file: the first 14 bytes must come back as read and any bytes after them unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_sound.h"

namespace {

constexpr size_t kConfigBytes = 14;

std::vector<uint8_t> ReadBack(const char* name) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) abort();
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSoundFuzzing("config_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSoundInput("MIDAS.CFG", data, size);
  const int16_t loaded = SoundLoadConfig("MIDAS.CFG");
  if ((loaded == 0) != (size >= kConfigBytes)) abort();
  if (loaded != 0) return 0;

  const SoundConfig read = SoundSettings();
  const int16_t started = SoundInit();
  const bool namesDevice = read.deviceNumber >= -1 && read.deviceNumber < kSoundDeviceCount;
  if (started == 0 && (!namesDevice || read.mixRate == 0)) abort();
  if (SoundClose() != 0) abort();

  // Detection may have filled in the device number; save what was read.
  SoundSettings() = read;
  if (SoundSaveConfig("MIDAS.CFG") != 0) abort();
  const std::vector<uint8_t> saved = ReadBack("MIDAS.CFG");
  if (saved.size() != size || std::memcmp(saved.data(), data, size) != 0) abort();
  return 0;
}
