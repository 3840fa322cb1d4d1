// Feeds arbitrary key streams to the setup dialog's widgets on the headless text screen, whose
// keys turn into Esc once the stream has run out, so every run must end. The first byte chooses
// what runs: a list menu (sizes around the 14 visible rows, items longer than their field), the
// entry box with each of the dialog's prompts, or the whole setup program. The widgets must
// leave every cell outside their own rectangle as it was, and results must stay in range.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/textscreen.h"
#include "setuprules/setuprules.h"
#include "setuprules/testing.h"
#include "soundsetup/soundsetup.h"
#include "soundsetup/testing.h"
#include "soundsetup/widgets.h"
#include "soundsystem/soundsystem.h"
#include "fuzz_sound.h"
#include "soundsystem/testing.h"

namespace {

using platform::kTextCellCount;
using platform::kTextColumns;
using platform::TextCell;

// A rectangle in the dialog's 1-based coordinates, corners included.
struct Area {
  int x1, y1, x2, y2;
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The dialog's menus for every card, as the setup rules give them: their titles and the entry
// boxes' prompts are the texts the widgets are tried with, and their values what a saved file may
// hold.
struct DialogMenus {
  std::vector<SetupCard> cards;
  std::vector<std::vector<SetupMenu>> menusOfCard;  // the menus after the card menu, per card
  std::vector<const char*> titles;                  // every title, and "" for an untitled menu
  std::vector<const char*> prompts;
};

DialogMenus CollectMenus() {
  DialogMenus all;
  SoundSetDefaults();
  SetupMenu cardMenu;
  if (SetupCardMenu(&cardMenu) != 0) abort();
  const int16_t detected = SoundSettings().deviceNumber;
  all.cards = SetupCards();
  all.titles = {cardMenu.title, ""};
  for (size_t c = 0; c < all.cards.size(); ++c) {
    std::vector<SetupMenu> menus;
    if (SetupChooseCard(static_cast<int>(c), detected, &menus) != 0) abort();
    for (const SetupMenu& menu : menus) {
      all.titles.push_back(menu.title);
      if (menu.box != nullptr) all.prompts.push_back(menu.box->prompt);
    }
    all.menusOfCard.push_back(std::move(menus));
  }
  SoundSetDefaults();
  return all;
}

const DialogMenus& Menus() {
  static const DialogMenus menus = CollectMenus();
  return menus;
}

// Every cell different from its neighbours, so a stray write anywhere shows.
void FillWithPattern() {
  for (int i = 0; i < kTextCellCount; ++i) {
    platform::WriteTextCell(i % kTextColumns, i / kTextColumns,
                            {static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(i * 13 + 5)});
  }
}

void CheckOnlyInside(const std::vector<TextCell>& before, const Area* areas, int areaCount) {
  const TextCell* cells = platform::TextCells();
  for (int i = 0; i < kTextCellCount; ++i) {
    const int x = i % kTextColumns + 1;
    const int y = i / kTextColumns + 1;
    bool inside = false;
    for (int a = 0; a < areaCount; ++a) inside = inside || areas[a].Holds(x, y);
    if (inside) continue;
    if (cells[i].character != before[i].character || cells[i].attribute != before[i].attribute) {
      std::fprintf(stderr, "cell %d,%d written outside the widget\n", x, y);
      abort();
    }
  }
}

std::vector<TextCell> Snapshot() {
  const TextCell* cells = platform::TextCells();
  return std::vector<TextCell>(cells, cells + kTextCellCount);
}

void RunListMenu(uint8_t sizeByte, uint8_t initialByte, uint8_t titleByte) {
  const int count = 1 + sizeByte % 40;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(std::string(static_cast<size_t>(i * 3), 'x'));
  std::vector<const char*> items;
  for (const std::string& text : texts) items.push_back(text.c_str());
  const int initial = initialByte % count;
  const char* title = Menus().titles[titleByte % Menus().titles.size()];

  FillWithPattern();
  const std::vector<TextCell> before = Snapshot();
  const int chosen = ListMenu(title, items.data(), count, initial);
  if (chosen < -1 || chosen >= count) abort();
  constexpr Area kMenuAreas[] = {{8, 5, 73, 5}, {10, 7, 71, 20}};
  CheckOnlyInside(before, kMenuAreas, 2);
}

void RunInputBox(uint8_t promptByte, uint8_t lengthByte) {
  const char* prompt = Menus().prompts[promptByte % Menus().prompts.size()];
  const int w = static_cast<int>(std::strlen(prompt)) + 2;
  const int x0 = 40 - (w + 1) / 2;
  const int maxLength = 1 + lengthByte % (w - 4);  // the field fits inside the box
  // Exactly the bytes the widget may use, so that ASan sees one more.
  std::vector<char> buffer(static_cast<size_t>(maxLength) + 1, '?');

  FillWithPattern();
  const std::vector<TextCell> before = Snapshot();
  const int result = InputBox(prompt, maxLength, buffer.data());
  if (result != 0 && result != 1) abort();
  if (std::strlen(buffer.data()) > static_cast<size_t>(maxLength)) abort();
  if (platform::TextCursorVisible()) abort();  // the box hides the cursor when it is done
  const Area box = {x0, 10, x0 + w + 1, 15};
  CheckOnlyInside(before, &box, 1);
}


void RunWholeSetup() {
  std::remove("MIDAS.CFG");
  if (RunSetup() != 0) abort();
  const std::vector<std::string>& lines = platform::TextConsoleLines();
  if (lines.size() != 1) abort();
  const bool saved = lines[0] == SetupTextOf(SetupText::kSaved);
  if (!saved && lines[0] != SetupTextOf(SetupText::kNotSaved)) abort();

  FILE* file = std::fopen("MIDAS.CFG", "rb");
  if ((file != nullptr) != saved) abort();
  if (file == nullptr) return;
  uint8_t bytes[15];
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  if (got != 14) abort();
  int16_t field[7];
  for (int i = 0; i < 7; ++i)
    field[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  const int16_t device = field[0];
  const std::vector<SetupCard>& cards = Menus().cards;
  size_t card = 0;
  while (card < cards.size() && (cards[card].device != device || cards[card].cardType != field[1]))
    ++card;
  if (card == cards.size()) abort();  // no card of the menu
  // A menu's value, or the automatic value where the card has no such menu.
  auto offered = [&](SetupStep step, int16_t value, int16_t automatic) {
    for (const SetupMenu& menu : Menus().menusOfCard[card]) {
      if (menu.step != step) continue;
      if (menu.box != nullptr) return true;  // any value the box takes
      for (int32_t v : menu.values)
        if (v == value) return true;
      return false;
    }
    return value == automatic;
  };
  if (!offered(SetupStep::kIrq, field[3], -1)) abort();
  if (!offered(SetupStep::kDma, field[4], -1)) abort();
  if (field[5] == 0) abort();  // a rate of 0 is never saved
  if (!offered(SetupStep::kOutputMode, field[6], 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSoundFuzzing("dialog_fuzz");
  Menus();  // the menus are collected once, before any input
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  platform::ResetTextScreenState();
  ResetSoundSystemState();
  ResetSoundSetupState();
  platform::HeadlessTextOptions options;
  options.keys.assign(data + 4, data + size);
  platform::StartHeadlessTextScreen(options);

  switch (data[0] % 3) {
    case 0:
      RunListMenu(data[1], data[2], data[3]);
      break;
    case 1:
      RunInputBox(data[1], data[2]);
      break;
    default:
      RunWholeSetup();
      break;
  }
  return 0;
}
