// The setup dialog's menus and what each choice puts into the sound settings.
#include "setuprules/setuprules.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Builds the setup dialog's list menus from the sound device table and writes each choice into the
// settings shared through SoundSettings(). SetupCardMenu comes first, since it runs the detection
// whose device number SetupChooseCard takes. SetupChooseCard stores the card and builds one menu
// for each step flag of its device, and SetupChoose then stores the answer to each of those. A
// menu's entries and values run in parallel, so an index past the values can only mean the typed
// "Other" entry.
struct Option {
  int32_t value;
  const char* text;
};
constexpr Option kIrqOptions[] = {
    {2, "2"}, {3, "3"},   {4, "4"},   {5, "5"},   {7, "7"},
    {9, "9"}, {10, "10"}, {11, "11"}, {12, "12"}, {15, "15"},
};
constexpr Option kDmaOptions[] = {
    {0, "0"}, {1, "1"}, {3, "3"}, {5, "5"}, {6, "6"}, {7, "7"},
};
constexpr Option kRateOptions[] = {
    {8000, "8000Hz"},   {11025, "11025Hz"}, {16000, "16000Hz"}, {22050, "22050Hz"},
    {32000, "32000Hz"}, {38000, "38000Hz"}, {44100, "44100Hz"},
};
// An index into kRateOptions, not a rate: adding or removing a rate before 44100 must change it
// too.
constexpr int kRateInitial = 6;  // 44100Hz, whatever the device
constexpr Option kOutputModes[] = {
    {kMode8Bit | kModeMono, "8-bit mono"},
    {kMode8Bit | kModeStereo, "8-bit stereo"},
    {kMode16Bit | kModeMono, "16-bit mono"},
    {kMode16Bit | kModeStereo, "16-bit stereo"},
};
constexpr const char* kOtherText = "Other";

// Three digits are the tighter limit here: the largest port that can be typed is FFF. An empty
// entry parses to 0, which the range accepts.
constexpr SetupEntryBox kPortBox = {"Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3, 16, 0,
                                    0xFFFF};
// A typed rate of 0 (an empty entry) would reach the sound device: refused like bad text.
constexpr SetupEntryBox kRateBox = {"Enter Mixing Rate (in DECIMAL)", 5, 10, 1, 65535};

// The menu of a fixed option list, opened on the entry of current (the first when current is not
// in the list).
template <size_t N>
SetupMenu OptionMenu(SetupStep step, const char* title, const Option (&options)[N],
                     int32_t current) {
  SetupMenu menu{step, title, {}, {}, 0, nullptr};
  for (const Option& option : options) {
    // Taken before the entry is added, so the current size is the index this entry is about to
    // get.
    if (option.value == current) menu.initial = static_cast<int>(menu.entries.size());
    menu.entries.emplace_back(option.text);
    menu.values.push_back(option.value);
  }
  return menu;
}

SetupMenu PortMenu(const SoundDevice& device) {
  SetupMenu menu{SetupStep::kPort, "Select Sound Card I/O Port Address", {}, {}, 0, &kPortBox};
  for (int i = 0; i < device.portCount; ++i) {
    char text[8];
    // The mask keeps the text to three digits and the "h", which fits the buffer: 0x220 shows as
    // "220h". The value stored below stays unmasked.
    std::snprintf(text, sizeof text, "%03Xh", device.ports[i] & 0xFFF);
    if (static_cast<int16_t>(device.ports[i]) == device.port) menu.initial = i;
    menu.entries.emplace_back(text);
    menu.values.push_back(device.ports[i]);
  }
  // Gets no value of its own: being one past the end of values is how SetupChoose recognises it.
  menu.entries.emplace_back(kOtherText);
  return menu;
}

SetupMenu RateMenu() {
  // No rate equals -1, so the list sets no preselection and the next line decides it.
  SetupMenu menu = OptionMenu(SetupStep::kMixRate, "Select mixing rate", kRateOptions, -1);
  menu.initial = kRateInitial;
  menu.entries.emplace_back(kOtherText);
  menu.box = &kRateBox;
  return menu;
}

// The modes the device can play, opened on the last mono one.
SetupMenu OutputModeMenu(const SoundDevice& device) {
  SetupMenu menu{SetupStep::kOutputMode, "Select output mode", {}, {}, 0, nullptr};
  for (const Option& mode : kOutputModes) {
    // Both the width and the channel bit must be in modeSet, so a device with only the 8-bit and
    // mono bits gets the single entry "8-bit mono".
    if ((mode.value & device.modeSet) != mode.value) continue;
    // Later mono modes overwrite earlier ones: with all four modes listed, mono sits at 0 and 2,
    // and the menu opens on 2.
    if (mode.value & kModeMono) menu.initial = static_cast<int>(menu.entries.size());
    menu.entries.emplace_back(mode.text);
    menu.values.push_back(mode.value);
  }
  return menu;
}

void Store(SetupStep step, int32_t value) {
  SoundConfig& config = SoundSettings();
  switch (step) {
    case SetupStep::kPort:
      config.port = static_cast<int16_t>(value & 0xFFFF);
      break;
    case SetupStep::kIrq:
      config.irq = static_cast<int16_t>(value);
      break;
    case SetupStep::kDma:
      config.dma = static_cast<int16_t>(value);
      break;
    case SetupStep::kMixRate:
      // Unsigned 16 bits hold everything up to 65535, the highest rate kRateBox accepts.
      config.mixRate = static_cast<uint16_t>(value);
      break;
    case SetupStep::kOutputMode:
      config.outputMode = static_cast<int16_t>(value);
      break;
    // A card needs both a device and a type, so SetupChooseCard stores it instead.
    case SetupStep::kCard:
      break;
  }
}

}  // namespace

// The position in this list is the card index that SetupCardMenu shows and SetupChooseCard looks
// up, so both must get the same order. If device 0 has two names, index 2 is device 1 with card
// type 1.
std::vector<SetupCard> SetupCards() {
  std::vector<SetupCard> cards;
  const SoundDevice* devices = SoundDeviceTable();
  for (int16_t d = 0; d < kSoundDeviceCount; ++d)
    for (int t = 0; t < devices[d].cardCount; ++t)
      cards.push_back({d, static_cast<int16_t>(t + 1), devices[d].cardNames[t]});
  return cards;
}

int16_t SetupCardMenu(SetupMenu* menu) {
  *menu = {SetupStep::kCard, "Select Sound Card", {}, {}, 0, nullptr};
  const std::vector<SetupCard> cards = SetupCards();
  for (const SetupCard& card : cards) menu->entries.emplace_back(card.name);
  if (int16_t error = SoundDetectDevice()) return error;
  const int16_t found = SoundSettings().deviceNumber;
  // A number outside the table leaves the menu on its first entry and is no error; it also must
  // not index the table below.
  if (found < 0 || found >= kSoundDeviceCount) return 0;
  for (size_t i = 0; i < cards.size(); ++i)
    if (cards[i].device == found && cards[i].cardType == SoundDeviceTable()[found].cardType)
      menu->initial = static_cast<int>(i);
  return 0;
}

int16_t SetupChooseCard(int index, int16_t detectedDevice, std::vector<SetupMenu>* menus) {
  menus->clear();
  const std::vector<SetupCard> cards = SetupCards();
  // An index outside the list falls back to the first card.
  if (index < 0 || static_cast<size_t>(index) >= cards.size()) index = 0;
  const SetupCard& card = cards[static_cast<size_t>(index)];
  SoundConfig& config = SoundSettings();
  config.deviceNumber = card.device;
  config.cardType = card.cardType;
  SoundDevice& device = SoundDeviceTable()[card.device];

  if ((device.steps & kStepPort) != 0) {
    // Has to run before the menus are built, because they take their preselections from the
    // device's port, irq and dma. On an error the card is already in the settings, but menus is
    // still empty.
    if (card.device != detectedDevice) {
      int present = 0;  // the answer does not matter: found or initial values serve alike
      if (int16_t error = device.detect(&device, &present)) return error;
    }
    menus->push_back(PortMenu(device));
  }
  if ((device.steps & kStepIrq) != 0)
    menus->push_back(
        OptionMenu(SetupStep::kIrq, "Select Sound Card IRQ Number", kIrqOptions, device.irq));
  if ((device.steps & kStepDma) != 0)
    menus->push_back(OptionMenu(SetupStep::kDma, "Select Sound Card DMA Channel Number",
                                kDmaOptions, device.dma));
  if ((device.steps & kStepMixRate) != 0) menus->push_back(RateMenu());
  if ((device.steps & kStepOutputMode) != 0) menus->push_back(OutputModeMenu(device));
  return 0;
}

std::optional<int32_t> SetupEntryValue(const SetupEntryBox& box, const char* text) {
  // The box takes no more than its digits: a longer text cannot have been typed into it.
  if (std::strlen(text) > static_cast<size_t>(box.digits)) return std::nullopt;
  const int32_t value = box.base == 16 ? ParseHex(text) : ParseDecimal(text);
  // Also catches bad text, since the parsers' -1 lies below either box's lowest value. For the
  // rate box, "44100" passes, while "" gives 0 and "70000" is too high.
  if (value < box.lowest || value > box.highest) return std::nullopt;
  return value;
}

// The typed text is read only when index has no value and the menu has a box; otherwise it is
// ignored.
bool SetupChoose(const SetupMenu& menu, int index, const char* typed) {
  if (index >= 0 && static_cast<size_t>(index) < menu.values.size()) {
    Store(menu.step, menu.values[static_cast<size_t>(index)]);
    return true;
  }
  if (menu.box == nullptr) return false;
  const std::optional<int32_t> value = SetupEntryValue(*menu.box, typed);
  if (!value) return false;
  Store(menu.step, *value);
  return true;
}

// Unsigned arithmetic: the wrap of the 32-bit value is meant.
int32_t ParseHex(const char* text) {
  uint32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    uint32_t digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<uint32_t>(*p - '0');
    } else if (*p >= 'A' && *p <= 'F') {
      digit = static_cast<uint32_t>(*p - 'A' + 10);
    } else if (*p >= 'a' && *p <= 'f') {
      digit = static_cast<uint32_t>(*p - 'a' + 10);
    } else {
      return -1;
    }
    // Each digit shifts the earlier ones up by one hex place: "220" goes 2, 34, 544.
    value = value * 16 + digit;
  }
  // "FFFFFFFF" also comes out as -1; the digit limit in SetupEntryValue keeps such long text away
  // from here.
  return static_cast<int32_t>(value);
}

int32_t ParseDecimal(const char* text) {
  uint32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // A sign or a space counts as a non-digit too, so "-5" gives -1.
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + static_cast<uint32_t>(*p - '0');
  }
  return static_cast<int32_t>(value);
}
