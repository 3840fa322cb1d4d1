// The five sound devices and their detection. None of the old cards exist here: each card device
// stands for the host's audio output, found by the conventional environment variables.
#include <cctype>
#include <cstdlib>

#include "platform/platform.h"
#include "soundsystem/internal.h"
#include "soundsystem/soundsystem.h"

namespace {

// Describes the sound devices in a constant table and works out their current settings from the
// environment. InitialDeviceTable copies the rows into the changeable records of the shared state,
// and SoundDetectDevice runs each record's detect function in table order until one reports itself
// present. The detect functions read ULTRASND and BLASTER through the two parsers and write what
// they find into their own record. A row's position is the device number used in the settings, so
// reordering rows changes both the detection priority and the meaning of saved configurations.
constexpr const char* kGusNames[] = {"Gravis UltraSound (GF1 hardware mixing)"};
constexpr const char* kPasNames[] = {"Pro Audio Spectrum", "Pro Audio Spectrum plus",
                                     "Pro Audio Spectrum 16"};
constexpr const char* kWssNames[] = {"Windows Sound System (Crystal/Analog CODEC)"};
// clang-format off
constexpr const char* kSbNames[] = {
    "Sound Blaster 1.0 or clone (DSP v1.xx)",
    "Sound Blaster 1.5 (DSP v2.00)",
    "Sound Blaster 2.0 (DSP v2.01)",
    "Sound Blaster Pro (DSP v3.xx)",
    "Sound Blaster 16 (DSP v4.00+)",
};
// clang-format on
constexpr const char* kNoSoundNames[] = {"No Sound"};

constexpr uint16_t kGusPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr uint16_t kPasPorts[] = {0x388, 0x384, 0x38C, 0x288};
constexpr uint16_t kWssPorts[] = {0x530, 0x604, 0xE80, 0xF40};
constexpr uint16_t kSbPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};

constexpr uint8_t kAllSteps = kStepPort | kStepIrq | kStepDma | kStepMixRate | kStepOutputMode;
constexpr uint8_t kAllModes = kModeMono | kModeStereo | kMode8Bit | kMode16Bit;

// The row index in kDevices; it has to move with the row.
constexpr int kProAudioSpectrumDevice = 1;

// Card types count from 1 along the device's name list, so kSbNames[3], the Pro, is type 4.
constexpr int kSbPro = 4;
constexpr int kSb16 = 5;
constexpr int kPas16 = 3;

int16_t DetectGus(SoundDevice* device, int* present);
int16_t DetectNever(SoundDevice* device, int* present);
int16_t DetectSb(SoundDevice* device, int* present);
int16_t DetectAlways(SoundDevice* device, int* present);

// The constant starting values of one device. All but interpolation are copied into the
// SoundDevice record; interpolation is read from here by InterpolationForDevice.
struct DeviceRow {
  const char* const* cardNames;
  int cardCount;
  uint8_t steps;
  const uint16_t* ports;
  int portCount;
  uint8_t modeSet;
  int16_t port, irq, dma, cardType;
  int16_t (*detect)(SoundDevice*, int*);
  int interpolation;  // libopenmpt filter taps: the UltraSound mixes smoothly, the others do not
};

// clang-format off
constexpr DeviceRow kDevices[kSoundDeviceCount] = {
    {kGusNames, 1, kStepPort | kStepOutputMode, kGusPorts, 6, kModeMono | kModeStereo | kMode16Bit, 0x220, 0, 0, 1, DetectGus, 8},
    {kPasNames, 3, kAllSteps, kPasPorts, 4, kAllModes, 0x388, 15, 5, 0, DetectNever, 1},
    {kWssNames, 1, kAllSteps, kWssPorts, 4, kAllModes, 0x530, 9, 3, 1, DetectNever, 1},
    {kSbNames, 5, kAllSteps, kSbPorts, 6, kAllModes, 0x220, 5, 1, 0, DetectSb, 1},
    {kNoSoundNames, 1, 0, nullptr, 0, 0, 0, 0, 0, 1, DetectAlways, 1},
};
// clang-format on

bool ParseNumber(const char* begin, const char* end, int base, long maximum, long* value) {
  // A letter with nothing after it, such as a bare "A", is refused here.
  if (begin == end) return false;
  long result = 0;
  for (const char* c = begin; c != end; ++c) {
    const int ch = std::toupper(static_cast<unsigned char>(*c));
    int digit;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (base == 16 && ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    } else {
      return false;
    }
    result = result * base + digit;
    // Checking after each digit keeps result small, so a long string of digits cannot overflow it.
    // With a maximum of 15, "115" passes at 1 and 11 and is refused at 115.
    if (result > maximum) return false;
  }
  *value = result;
  return true;
}

// BLASTER's T value (index) to a card type of the Sound Blaster device; 0 for no such type.
constexpr int16_t kCardTypeForBlasterType[] = {0, 1, kSbPro, 3, kSbPro, kSbPro, kSb16};

// Present only when ULTRASND parses and the host has audio output; otherwise the record keeps its
// earlier values.
int16_t DetectGus(SoundDevice* device, int* present) {
  *present = 0;
  CardSettings found;
  if (!ParseUltrasnd(std::getenv("ULTRASND"), &found)) return kErrOk;
  if (!platform::AudioAvailable()) return kErrOk;
  device->port = found.port;
  device->irq = found.irq;
  device->dma = found.dma;
  device->cardType = found.cardType;
  *present = 1;
  return kErrOk;
}

// Detection never picks these devices, but they can still be chosen by number: SoundInit calls
// detect for them and does not look at present.
int16_t DetectNever(SoundDevice*, int* present) {
  *present = 0;
  return kErrOk;
}

// Audio output alone makes this device present; BLASTER only refines the values.
int16_t DetectSb(SoundDevice* device, int* present) {
  *present = 0;
  if (!platform::AudioAvailable()) return kErrOk;
  // These values stand when BLASTER is unset or malformed, since ParseBlaster then leaves found
  // untouched. That is why its result is not looked at.
  CardSettings found = {0x220, 5, 1, kSb16};
  ParseBlaster(std::getenv("BLASTER"), &found);
  device->port = found.port;
  device->irq = found.irq;
  device->dma = found.dma;
  device->cardType = found.cardType;
  // The mode set must follow the card type just found: T1 gives type 1, which leaves only mono and
  // 8-bit.
  device->modeSet = ModeSetForCardType(kSoundBlasterDevice, found.cardType);
  *present = 1;
  return kErrOk;
}

// Being the last row, this ends the search in SoundDetectDevice with a device in every case.
int16_t DetectAlways(SoundDevice*, int* present) {
  *present = 1;
  return kErrOk;
}

}  // namespace

std::array<SoundDevice, kSoundDeviceCount> InitialDeviceTable() {
  std::array<SoundDevice, kSoundDeviceCount> devices;
  for (size_t i = 0; i < devices.size(); ++i) {
    const DeviceRow& row = kDevices[i];
    // The initializers are positional and must keep the order of the fields in SoundDevice.
    devices[i] = {
        row.cardNames, row.cardCount, row.steps, row.ports,    row.portCount, row.modeSet,
        row.port,      row.irq,       row.dma,   row.cardType, row.detect,
    };
  }
  return devices;
}

// Sound Blaster types 1 to 3 get mono 8-bit, type 4 adds stereo, and type 5 falls through to the
// full set, as does 0. deviceIndex is not checked and must be a valid row.
uint8_t ModeSetForCardType(int deviceIndex, int16_t cardType) {
  if (deviceIndex == kSoundBlasterDevice && cardType >= 1 && cardType < kSbPro) {
    return kModeMono | kMode8Bit;
  }
  if (deviceIndex == kSoundBlasterDevice && cardType == kSbPro) {
    return kModeMono | kModeStereo | kMode8Bit;
  }
  if (deviceIndex == kProAudioSpectrumDevice && cardType >= 1 && cardType < kPas16) {
    return kModeMono | kModeStereo | kMode8Bit;
  }
  return kDevices[deviceIndex].modeSet;
}

int InterpolationForDevice(int deviceIndex) { return kDevices[deviceIndex].interpolation; }

SoundDevice* SoundDeviceTable() { return detail::State().devices.data(); }

// The first present device wins, so a valid ULTRASND takes precedence over BLASTER. Only
// deviceNumber is written to the settings; the card values stay in the device's record.
int16_t SoundDetectDevice() {
  SoundDevice* devices = SoundDeviceTable();
  for (int i = 0; i < kSoundDeviceCount; ++i) {
    int present = 0;
    if (int16_t error = devices[i].detect(&devices[i], &present)) return error;
    if (present) {
      SoundSettings().deviceNumber = static_cast<int16_t>(i);
      return kErrOk;
    }
  }
  return kErrHardwareFailure;  // unreachable: "No Sound" is always present
}

bool ParseBlaster(const char* text, CardSettings* out) {
  if (text == nullptr) return false;
  long values[4];
  bool seen[4] = {false, false, false, false};
  // The position in this string indexes the arrays beside it: values[0] is the port and values[3]
  // the type.
  constexpr char kLetters[] = "AIDT";
  constexpr int kBases[] = {16, 10, 10, 10};
  // The limit of 6 for T also keeps the lookup in kCardTypeForBlasterType within its seven
  // entries.
  constexpr long kMaximums[] = {0xFFFF, 15, 7, 6};
  const char* c = text;
  while (*c != '\0') {
    while (*c == ' ' || *c == '\t') ++c;
    if (*c == '\0') break;
    const char* end = c;
    while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
    const int letter = std::toupper(static_cast<unsigned char>(*c));
    for (int k = 0; k < 4; ++k) {
      if (letter != kLetters[k]) continue;
      // A repeated letter or a bad number rejects the whole string, not just the token.
      if (seen[k] || !ParseNumber(c + 1, end, kBases[k], kMaximums[k], &values[k])) return false;
      seen[k] = true;
    }
    c = end;
  }
  // All four letters are required: "A220 I5 D1" is refused for want of T.
  for (bool s : seen) {
    if (!s) return false;
  }
  // "A220 I5 D1 T6" ends up as port 220h, IRQ 5, DMA 1 and card type 5. T0 is the one value that
  // maps to no type.
  const int16_t cardType = kCardTypeForBlasterType[values[3]];
  if (cardType == 0) return false;
  *out = {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1]),
          static_cast<int16_t>(values[2]), cardType};
  return true;
}

bool ParseUltrasnd(const char* text, CardSettings* out) {
  if (text == nullptr) return false;
  constexpr int kBases[] = {16, 10, 10, 10, 10};
  constexpr long kMaximums[] = {0xFFFF, 7, 7, 15, 15};
  long values[5];
  const char* c = text;
  for (int k = 0; k < 5; ++k) {
    const char* end = c;
    while (*end != '\0' && *end != ',') ++end;
    // Spaces are not skipped as in ParseBlaster, so "240, 1" fails on the blank.
    if (!ParseNumber(c, end, kBases[k], kMaximums[k], &values[k])) return false;
    // Exactly five fields: the first four must end at a comma and the fifth at the end of the
    // string.
    if (k < 4 && *end != ',') return false;
    if (k == 4 && *end != '\0') return false;
    c = end + 1;
  }
  *out = {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[3]),
          static_cast<int16_t>(values[1]), 1};
  return true;
}
