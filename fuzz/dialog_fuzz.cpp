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
#include "soundsetup/soundsetup.h"
#include "soundsetup/testing.h"
#include "soundsetup/widgets.h"
#include "soundsystem/soundsystem.h"
#include "fuzz_files.h"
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

constexpr const char* kMenuTitles[] = {
    "Select Sound Card",
    "Select Sound Card I/O Port Address",
    "Select mixing rate",
    "",
};
constexpr const char* kPrompts[] = {
    "Enter Sound Card I/O Port Address (in HEXADECIMAL)",
    "Enter Mixing Rate (in DECIMAL)",
};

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
  const char* title = kMenuTitles[titleByte % std::size(kMenuTitles)];

  FillWithPattern();
  const std::vector<TextCell> before = Snapshot();
  const int chosen = ListMenu(title, items.data(), count, initial);
  if (chosen < -1 || chosen >= count) abort();
  constexpr Area kMenuAreas[] = {{8, 5, 73, 5}, {10, 7, 71, 20}};
  CheckOnlyInside(before, kMenuAreas, 2);
}

void RunInputBox(uint8_t promptByte, uint8_t lengthByte) {
  const char* prompt = kPrompts[promptByte % std::size(kPrompts)];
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

bool InList(int16_t value, std::initializer_list<int16_t> list) {
  for (int16_t v : list)
    if (v == value) return true;
  return false;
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
  if (device < 0 || device >= kSoundDeviceCount) abort();
  if (field[1] < 1 || field[1] > SoundDeviceTable()[device].cardCount) abort();
  if (!InList(field[3], {-1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 15})) abort();
  if (!InList(field[4], {-1, 0, 1, 3, 5, 6, 7})) abort();
  if (field[5] == 0) abort();  // a rate of 0 is never saved
  if (!InList(field[6], {0, 5, 6, 9, 10})) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterPrivateDirectory("/dev/shm/dialog_fuzz");
  unsetenv("BLASTER");
  unsetenv("ULTRASND");
  platform::StartHeadlessBackend({});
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
