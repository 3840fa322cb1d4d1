// The rules of the setup dialog without its screen: the card menu and detection, the menus the
// chosen card asks for with their entries and preselections, the entry boxes behind "Other", and
// the choices as they go into the sound settings. `setup` draws them in the text screen; the page
// asks for them through show.wasm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "soundsystem/soundsystem.h"

enum class SetupStep : uint8_t { kCard, kPort, kIrq, kDma, kMixRate, kOutputMode };

// The entry box behind a menu's "Other": what it asks, how many characters it takes, and the
// values it accepts.
struct SetupEntryBox {
  const char* prompt;
  int digits;
  int base;  // 16 or 10
  int32_t lowest;
  int32_t highest;
};

struct SetupMenu {
  SetupStep step;
  const char* title;
  std::vector<std::string> entries;  // as the list shows them, "Other" last where there is a box
  std::vector<int32_t> values;       // the value of each entry before "Other"
  int initial;                       // the preselected entry
  const SetupEntryBox* box;          // nullptr: no "Other" entry
};

// One entry of the card menu: a card name of a device, in table order.
struct SetupCard {
  int16_t device;
  int16_t cardType;  // counted from 1
  const char* name;
};
std::vector<SetupCard> SetupCards();

// Runs the detection (SoundSettings().deviceNumber is the device found) and gives the card menu,
// opened on the card found. Returns the sound system's error code.
int16_t SetupCardMenu(SetupMenu* menu);
// Puts card `index` of SetupCards() into the settings and gives the menus its device asks for, in
// order. A device other than the one detection found runs its own detection first, so that the
// menus open on what it finds or else on its initial values. Returns the error code.
int16_t SetupChooseCard(int index, int16_t detectedDevice, std::vector<SetupMenu>* menus);
// The value the box takes for typed text; nothing when the box would open again or the text is
// longer than the box.
std::optional<int32_t> SetupEntryValue(const SetupEntryBox& box, const char* text);
// Puts entry index of a later menu into the settings, for "Other" the value of the typed text.
// False (and the settings untouched) when the text is refused.
bool SetupChoose(const SetupMenu& menu, int index, const char* typed);

int32_t ParseHex(const char* text);      // -1 for any non-hex character; "" is 0; 32-bit wrap
int32_t ParseDecimal(const char* text);  // -1 for any non-digit; "" is 0; 32-bit wrap
