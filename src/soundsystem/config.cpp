// "MIDAS.CFG": seven little-endian 16-bit fields, 14 bytes, card type second.
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"

namespace {

// The fields in file order.
int16_t* FieldAt(int index) {
  SoundConfig& config = SoundSettings();
  switch (index) {
    case 0:
      return &config.deviceNumber;
    case 1:
      return &config.cardType;
    case 2:
      return &config.port;
    case 3:
      return &config.irq;
    case 4:
      return &config.dma;
    case 5:
      return reinterpret_cast<int16_t*>(&config.mixRate);
    default:
      return &config.outputMode;
  }
}
constexpr int kFieldCount = 7;

}  // namespace

SoundConfig& SoundSettings() { return detail::State().config; }

void SoundSetDefaults() {
  SoundSettings() = kDefaultSoundConfig;
  ClearStartedMarks();
}

int16_t SoundLoadConfig(const char* fileName) {
  SoundFile* file = nullptr;
  if (int16_t error = SoundFileOpen(fileName, kFileRead, &file)) return error;
  for (int i = 0; i < kFieldCount; ++i) {
    uint8_t bytes[2];
    if (int16_t error = SoundFileRead(file, bytes, 2)) {
      SoundFileClose(file);
      return error;
    }
    *FieldAt(i) = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
  }
  return SoundFileClose(file);
}

int16_t SoundSaveConfig(const char* fileName) {
  SoundFile* file = nullptr;
  if (int16_t error = SoundFileOpen(fileName, kFileWrite, &file)) return error;
  for (int i = 0; i < kFieldCount; ++i) {
    const auto value = static_cast<uint16_t>(*FieldAt(i));
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    if (int16_t error = SoundFileWrite(file, bytes, 2)) {
      SoundFileClose(file);
      return error;
    }
  }
  return SoundFileClose(file);
}
