// "MIDAS.CFG": seven little-endian 16-bit fields, 14 bytes, card type second.
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"

namespace {

// The fields in file order.
uint16_t* FieldAt(SoundConfig& config, size_t index) {
  // Signed fields are reached through a uint16_t pointer, so -1 travels as FFFFh. Index 6 and
  // anything above it give outputMode, so callers must stay below kFieldCount.
  switch (index) {
    case 0:
      return reinterpret_cast<uint16_t*>(&config.deviceNumber);
    case 1:
      return reinterpret_cast<uint16_t*>(&config.cardType);
    case 2:
      return reinterpret_cast<uint16_t*>(&config.port);
    case 3:
      return reinterpret_cast<uint16_t*>(&config.irq);
    case 4:
      return reinterpret_cast<uint16_t*>(&config.dma);
    case 5:
      return &config.mixRate;
    default:
      return reinterpret_cast<uint16_t*>(&config.outputMode);
  }
}
// 14 bytes make 7 fields, which must match the cases of FieldAt.
constexpr size_t kFieldCount = kSoundConfigBytes / 2;

}  // namespace

SoundConfig& SoundSettings() { return detail::State().config; }

// The device table is rebuilt too, because detection and SoundInit write ports, IRQs, DMAs and
// card types into it.
void SoundSetDefaults() {
  SoundSettings() = kDefaultSoundConfig;
  detail::State().devices = InitialDeviceTable();
  ClearStartedMarks();
}

// Values are stored as they come, without range checks; SoundInit refuses a bad device number,
// card type or zero rate.
int16_t SoundLoadConfig(const char* fileName) {
  SoundFile* file = nullptr;
  if (int16_t error = SoundFileOpen(fileName, kFileRead, &file)) return error;
  for (size_t i = 0; i < kFieldCount; ++i) {
    // Low byte first: 44h ACh becomes AC44h, a mix rate of 44100.
    uint8_t bytes[2];
    if (int16_t error = SoundFileRead(file, bytes, 2)) {
      SoundFileClose(file);
      return error;
    }
    *FieldAt(SoundSettings(), i) = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  return SoundFileClose(file);
}

// Takes a copy because FieldAt needs a SoundConfig it may modify.
std::array<uint8_t, kSoundConfigBytes> SoundConfigBytes(SoundConfig config) {
  std::array<uint8_t, kSoundConfigBytes> bytes{};
  for (size_t i = 0; i < kFieldCount; ++i) {
    const uint16_t value = *FieldAt(config, i);
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return bytes;
}

int16_t SoundSaveConfig(const char* fileName) {
  const std::array<uint8_t, kSoundConfigBytes> bytes = SoundConfigBytes(SoundSettings());
  SoundFile* file = nullptr;
  if (int16_t error = SoundFileOpen(fileName, kFileWrite, &file)) return error;
  if (int16_t error = SoundFileWrite(file, bytes.data(), bytes.size())) {
    // The close still has to release the record; its own result is dropped in favour of the write
    // error.
    SoundFileClose(file);
    return error;
  }
  return SoundFileClose(file);
}
