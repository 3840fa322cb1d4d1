// Feeds arbitrary text to the BLASTER and ULTRASND parsers, directly and as the environment that
// card detection reads. The input is split at its first zero byte: BLASTER before, ULTRASND after.
// A value that parses must lie within the ranges the variables allow.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "soundsystem/testing.h"
#include "fuzz_files.h"

namespace {

constexpr CardSettings kUntouched = {-7, -7, -7, -7};

// The two variables live in these buffers, handed to putenv once and rewritten in place:
// setenv would keep every value ever set, and millions of runs would use up the memory.
constexpr size_t kValueCapacity = 8192;
char blasterEntry[8 + kValueCapacity + 1] = "BLASTER=";
char ultrasndEntry[9 + kValueCapacity + 1] = "ULTRASND=";

void SetValue(char* entry, size_t nameLength, const std::string& value) {
  const size_t length = std::min(value.size(), kValueCapacity);
  std::memcpy(entry + nameLength, value.data(), length);
  entry[nameLength + length] = '\0';
}

bool Same(const CardSettings& a, const CardSettings& b) {
  return a.port == b.port && a.irq == b.irq && a.dma == b.dma && a.cardType == b.cardType;
}

void CheckBlaster(const std::string& text) {
  CardSettings found = kUntouched;
  if (!ParseBlaster(text.c_str(), &found)) {
    if (!Same(found, kUntouched)) abort();  // a refused value leaves the settings alone
    return;
  }
  if (found.irq < 0 || found.irq > 15 || found.dma < 0 || found.dma > 7) abort();
  if (found.cardType < 1 || found.cardType > 5) abort();
}

void CheckUltrasnd(const std::string& text) {
  CardSettings found = kUntouched;
  if (!ParseUltrasnd(text.c_str(), &found)) {
    if (!Same(found, kUntouched)) abort();
    return;
  }
  if (found.irq < 0 || found.irq > 15 || found.dma < 0 || found.dma > 7) abort();
  if (found.cardType != 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterPrivateDirectory("soundenv_fuzz");
  if (putenv(blasterEntry) != 0 || putenv(ultrasndEntry) != 0) abort();
  platform::StartHeadlessBackend({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const size_t split = strnlen(text, size);
  const std::string blaster(text, split);
  const std::string ultrasnd =
      split < size ? std::string(text + split + 1, size - split - 1) : std::string();
  CheckBlaster(blaster);
  CheckUltrasnd(ultrasnd);
  CheckUltrasnd(blaster);

  // Detection with these values: it must always find a device, and a card it sets up must fit
  // the device's own list of types.
  ResetSoundSystemState();
  SetValue(blasterEntry, 8, blaster);
  SetValue(ultrasndEntry, 9, ultrasnd);
  if (SoundDetectDevice() != 0) abort();
  const int16_t device = SoundSettings().deviceNumber;
  if (device < 0 || device >= kSoundDeviceCount) abort();
  const SoundDevice& found = SoundDeviceTable()[device];
  if (found.cardType < 1 || found.cardType > found.cardCount) abort();
  if (SoundInit() != 0) abort();
  if (SoundClose() != 0) abort();
  return 0;
}
