// The sound setup dialog: the screen, the six steps and the setup program around them.
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/textscreen.h"
#include "soundsetup/soundsetup.h"
#include "soundsetup/testing.h"
#include "soundsetup/widgets.h"
#include "soundsystem/soundsystem.h"

namespace {

struct SetupTextRow {
  SetupText id;
  const char* text;
};
constexpr SetupTextRow kSetupTexts[] = {
    {SetupText::kTitle, "MIDAS Sound System v0.40a configuration"},
    {SetupText::kKeyHint, "Use arrows to select, Enter to confirm or Esc to cancel"},
    {SetupText::kSaved, "Configuration written to MIDAS.CFG"},
    {SetupText::kNotSaved, "Configuration NOT saved"},
};

constexpr uint8_t kTitleRule[] = {0xFF, 0x13, 0x7F, 0x27, 0xC4, 0x00};

struct WindowRow {
  int firstY;
  int lastY;
  uint8_t coded[20];
};
// The raised window over columns 7 to 74 with the sunken frame of the list inside.
constexpr WindowRow kWindowRows[] = {
    {4, 4, {0xFF, 0x1F, 0x7F, 0x43, 0xDC, 0xFF, 0x18, 0xDC, 0x00}},
    {5, 5, {0xFF, 0x7F, 0xDB, 0x7F, 0x42, 0x20, 0xFF, 0x78, 0xDB, 0x00}},
    {6,
     6,
     {0xFF, 0x7F, 0xDB, 0x20, 0xFF, 0x78, 0xDA, 0x7F, 0x3E, 0xC4, 0xFF, 0x7F, 0xBF, 0x20, 0xFF,
      0x78, 0xDB, 0x00}},
    {7,
     20,
     {0xFF, 0x7F, 0xDB, 0x20, 0xFF, 0x78, 0xB3, 0x7F, 0x3E, 0x20, 0xFF, 0x7F, 0xB3, 0x20, 0xFF,
      0x78, 0xDB, 0x00}},
    {21,
     21,
     {0xFF, 0x7F, 0xDB, 0x20, 0xFF, 0x78, 0xC0, 0xFF, 0x7F, 0x7F, 0x3E, 0xC4, 0xD9, 0x20, 0xFF,
      0x78, 0xDB, 0x00}},
    {22, 22, {0xFF, 0x1F, 0xDF, 0xFF, 0x18, 0x7F, 0x43, 0xDF, 0x00}},
};

struct Option {
  int16_t value;
  const char* text;
};
constexpr Option kIrqOptions[] = {
    {2, "2"}, {3, "3"},   {4, "4"},   {5, "5"},   {7, "7"},
    {9, "9"}, {10, "10"}, {11, "11"}, {12, "12"}, {15, "15"},
};
constexpr Option kDmaOptions[] = {
    {0, "0"}, {1, "1"}, {3, "3"}, {5, "5"}, {6, "6"}, {7, "7"},
};
struct RateOption {
  uint16_t value;
  const char* text;
};
constexpr RateOption kRateOptions[] = {
    {8000, "8000Hz"},   {11025, "11025Hz"}, {16000, "16000Hz"}, {22050, "22050Hz"},
    {32000, "32000Hz"}, {38000, "38000Hz"}, {44100, "44100Hz"},
};
constexpr int kRateInitial = 6;  // 44100Hz, whatever the device
constexpr Option kOutputModes[] = {
    {kMode8Bit | kModeMono, "8-bit mono"},
    {kMode8Bit | kModeStereo, "8-bit stereo"},
    {kMode16Bit | kModeMono, "16-bit mono"},
    {kMode16Bit | kModeStereo, "16-bit stereo"},
};
constexpr const char* kOtherText = "Other";

constexpr int kPortDigits = 3;
constexpr int kRateDigits = 5;
// A typed rate of 0 (an empty entry) would reach the sound device: refused like bad text.
constexpr int32_t kLowestTypedRate = 1;

// The dialog's state while it runs.
struct SoundSetupState {
  SoundDevice* currentDevice = nullptr;  // the device of the card chosen so far
  int16_t detectedDevice = -1;           // the device number found at the start of the dialog
};
SoundSetupState state;

void CheckSound(int16_t code) {
  if (code != 0) SoundError(code);
}

std::vector<const char*> Texts(const std::vector<std::string>& strings) {
  std::vector<const char*> texts;
  for (const std::string& s : strings) texts.push_back(s.c_str());
  return texts;
}

template <size_t N>
int OptionIndex(const Option (&options)[N], int16_t value) {
  for (size_t i = 0; i < N; ++i)
    if (options[i].value == value) return static_cast<int>(i);
  return 0;
}

// The menu of a fixed option list, opened on the entry of the device's current value (the first
// when the value is not in the list): the chosen value goes to field, Esc sets ok to 0.
template <size_t N>
void SelectOption(const char* title, const Option (&options)[N], int16_t current, int16_t& field,
                  int& ok) {
  const char* texts[N];
  for (size_t i = 0; i < N; ++i) texts[i] = options[i].text;
  const int sel = ListMenu(title, texts, static_cast<int>(N), OptionIndex(options, current));
  if (sel == -1) {
    ok = 0;
    return;
  }
  field = options[static_cast<size_t>(sel)].value;
  ok = 1;
}

// Shows the entry box, empty again after each text that is no number from lowest to highest,
// until such a number is entered; nothing on Esc.
std::optional<int32_t> EnterNumber(const char* prompt, int digits, int32_t (*parse)(const char*),
                                   int32_t lowest, int32_t highest) {
  std::vector<char> text(static_cast<size_t>(digits) + 1);
  while (InputBox(prompt, digits, text.data()) == 1) {
    const int32_t value = parse(text.data());
    if (value >= lowest && value <= highest) return value;
  }
  return std::nullopt;
}

void SelectCard(int& ok);
void SelectPort(int& ok);
void SelectIrq(int& ok);
void SelectDma(int& ok);
void SelectMixRate(int& ok);
void SelectOutputMode(int& ok);

// 1 when every step the chosen card asks for was completed, 0 when a menu was left with Esc.
int SoundSetupDialog() {
  DrawDialogScreen();
  int ok = 0;
  SelectCard(ok);
  if (state.currentDevice == nullptr) return ok;
  struct Step {
    uint8_t bit;
    void (*run)(int&);
  };
  constexpr Step kSteps[] = {
      {kStepPort, SelectPort},
      {kStepIrq, SelectIrq},
      {kStepDma, SelectDma},
      {kStepMixRate, SelectMixRate},
      {kStepOutputMode, SelectOutputMode},
  };
  for (const Step& step : kSteps)
    if (ok == 1 && (state.currentDevice->steps & step.bit) != 0) step.run(ok);
  return ok;
}

void SelectCard(int& ok) {
  SoundConfig& config = SoundSettings();
  struct Entry {
    int16_t device;
    int16_t cardType;
  };
  SoundDevice* devices = SoundDeviceTable();
  std::vector<Entry> entries;
  std::vector<const char*> names;
  for (int16_t d = 0; d < kSoundDeviceCount; ++d) {
    for (int t = 0; t < devices[d].cardCount; ++t) {
      entries.push_back({d, static_cast<int16_t>(t + 1)});
      names.push_back(devices[d].cardNames[t]);
    }
  }

  CheckSound(SoundDetectDevice());
  state.detectedDevice = config.deviceNumber;
  int initial = 0;
  if (config.deviceNumber >= 0 && config.deviceNumber < kSoundDeviceCount) {
    state.currentDevice = &devices[config.deviceNumber];
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].device == config.deviceNumber &&
          entries[i].cardType == state.currentDevice->cardType)
        initial = static_cast<int>(i);
  }

  const int sel =
      ListMenu("Select Sound Card", names.data(), static_cast<int>(names.size()), initial);
  if (sel == -1) {
    ok = 0;
    return;
  }
  const Entry& chosen = entries[static_cast<size_t>(sel)];  // 0 to count - 1 after Esc's -1
  config.deviceNumber = chosen.device;
  config.cardType = chosen.cardType;
  state.currentDevice = &devices[chosen.device];
  ok = 1;
}

void SelectPort(int& ok) {
  SoundConfig& config = SoundSettings();
  if (config.deviceNumber != state.detectedDevice) {
    int present = 0;  // the answer does not matter: found or initial values serve alike
    CheckSound(state.currentDevice->detect(state.currentDevice, &present));
  }

  std::vector<std::string> texts;
  int initial = 0;
  for (int i = 0; i < state.currentDevice->portCount; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%03Xh", state.currentDevice->ports[i] & 0xFFF);
    texts.push_back(text);
    if (static_cast<int16_t>(state.currentDevice->ports[i]) == state.currentDevice->port)
      initial = i;
  }
  texts.push_back(kOtherText);
  const std::vector<const char*> items = Texts(texts);

  const int sel = ListMenu("Select Sound Card I/O Port Address", items.data(),
                           static_cast<int>(items.size()), initial);
  if (sel == -1) {
    ok = 0;
  } else if (sel < state.currentDevice->portCount) {
    config.port = static_cast<int16_t>(state.currentDevice->ports[sel]);
    ok = 1;
  } else if (const std::optional<int32_t> value =
                 EnterNumber("Enter Sound Card I/O Port Address (in HEXADECIMAL)", kPortDigits,
                             ParseHex, 0, 0xFFFF)) {
    config.port = static_cast<int16_t>(*value & 0xFFFF);
    ok = 1;
  }  // Esc in the box leaves the port as it was and the dialog goes on
}

void SelectIrq(int& ok) {
  SelectOption("Select Sound Card IRQ Number", kIrqOptions, state.currentDevice->irq,
               SoundSettings().irq, ok);
}

void SelectDma(int& ok) {
  SelectOption("Select Sound Card DMA Channel Number", kDmaOptions, state.currentDevice->dma,
               SoundSettings().dma, ok);
}

void SelectMixRate(int& ok) {
  SoundConfig& config = SoundSettings();
  constexpr int kRateCount = static_cast<int>(std::size(kRateOptions));
  const char* texts[kRateCount + 1];
  for (int i = 0; i < kRateCount; ++i) texts[i] = kRateOptions[i].text;
  texts[kRateCount] = kOtherText;

  const int sel = ListMenu("Select mixing rate", texts, kRateCount + 1, kRateInitial);
  if (sel == -1) {
    ok = 0;
  } else if (sel < kRateCount) {
    config.mixRate = kRateOptions[sel].value;
    ok = 1;
  } else if (const std::optional<int32_t> value =
                 EnterNumber("Enter Mixing Rate (in DECIMAL)", kRateDigits, ParseDecimal,
                             kLowestTypedRate, 65535)) {
    config.mixRate = static_cast<uint16_t>(*value);
    ok = 1;
  }  // Esc in the box leaves the rate as it was and the dialog goes on
}

void SelectOutputMode(int& ok) {
  SoundConfig& config = SoundSettings();
  std::vector<const Option*> offered;
  int initial = 0;
  for (const Option& mode : kOutputModes) {
    if ((mode.value & state.currentDevice->modeSet) != mode.value) continue;
    if (mode.value & kModeMono) initial = static_cast<int>(offered.size());
    offered.push_back(&mode);
  }
  std::vector<const char*> texts;
  for (const Option* mode : offered) texts.push_back(mode->text);

  const int sel =
      ListMenu("Select output mode", texts.data(), static_cast<int>(texts.size()), initial);
  if (sel == -1) {
    ok = 0;
    return;
  }
  config.outputMode = offered[static_cast<size_t>(sel)]->value;
  ok = 1;
}

}  // namespace

const char* SetupTextOf(SetupText text) {
  for (const SetupTextRow& row : kSetupTexts)
    if (row.id == text) return row.text;
  return "";
}

void ResetSoundSetupState() { state = SoundSetupState{}; }

void DrawDialogScreen() {
  SetVideoMode(3);
  MoveCursor(0, 26);
  FillBox(1, 1, 80, 25, 0x10);
  WriteField(21, 1, SetupTextOf(SetupText::kTitle), 0x13, 39);
  WriteCoded(21, 2, kTitleRule);
  WriteField(13, 24, SetupTextOf(SetupText::kKeyHint), 0x13, 55);
  for (const WindowRow& row : kWindowRows)
    for (int y = row.firstY; y <= row.lastY; ++y) WriteCoded(7, y, row.coded);
}

int RunSetup() {
  ResetSoundSetupState();
  SoundSetDefaults();
  int result = SoundSetupDialog();
  // A signal ends setup as Esc does, even when it came after the last menu.
  if (platform::TextScreenInterrupted()) result = 0;
  // Mode 3 again: the terminal is given back before anything is saved or printed, so that both
  // an error line and the closing line land on the restored terminal.
  platform::EndTextScreen();
  if (result == 1) {
    CheckSound(SoundSaveConfig("MIDAS.CFG"));
    platform::TextConsoleLine(SetupTextOf(SetupText::kSaved));
  } else {
    platform::TextConsoleLine(SetupTextOf(SetupText::kNotSaved));
  }
  return 0;
}
