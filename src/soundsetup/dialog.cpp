// The sound setup dialog: the screen, the six steps and the setup program around them.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/textscreen.h"
#include "soundsetup/soundsetup.h"
#include "setuprules/setuprules.h"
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

// The dialog's state while it runs.
struct SoundSetupState {
  int16_t detectedDevice = -1;  // the device number found at the start of the dialog
};
SoundSetupState state;

void CheckSound(int16_t code) {
  if (code != 0) SoundError(code);
}

// Shows the menu; for "Other", the entry box, empty again after each text it refuses, until one is
// taken. 1 once the choice is in the settings; 0 on Esc in the menu; ok unchanged on Esc in the
// box, which leaves the value as it was and the dialog goes on.
void RunMenu(const SetupMenu& menu, int& ok) {
  std::vector<const char*> texts;
  for (const std::string& entry : menu.entries) texts.push_back(entry.c_str());
  const int sel = ListMenu(menu.title, texts.data(), static_cast<int>(texts.size()), menu.initial);
  if (sel == -1) {
    ok = 0;
    return;
  }
  if (static_cast<size_t>(sel) < menu.values.size()) {
    SetupChoose(menu, sel, "");
    ok = 1;
    return;
  }
  std::vector<char> text(static_cast<size_t>(menu.box->digits) + 1);
  while (InputBox(menu.box->prompt, menu.box->digits, text.data()) == 1) {
    if (SetupChoose(menu, sel, text.data())) {
      ok = 1;
      return;
    }
  }
}

// 1 when every step the chosen card asks for was completed, 0 when a menu was left with Esc.
int SoundSetupDialog() {
  DrawDialogScreen();
  SetupMenu cardMenu;
  CheckSound(SetupCardMenu(&cardMenu));
  state.detectedDevice = SoundSettings().deviceNumber;
  std::vector<const char*> names;
  for (const std::string& entry : cardMenu.entries) names.push_back(entry.c_str());
  const int sel = ListMenu(cardMenu.title, names.data(), static_cast<int>(names.size()),
                           cardMenu.initial);
  if (sel == -1) return 0;
  std::vector<SetupMenu> menus;
  CheckSound(SetupChooseCard(sel, state.detectedDevice, &menus));
  int ok = 1;
  for (const SetupMenu& menu : menus) {
    if (ok != 1) break;
    RunMenu(menu, ok);
  }
  return ok;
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
