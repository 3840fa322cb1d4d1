// The setup dialog and program on the headless text screen: the screen it draws, each path
// through its menus, the detections it preselects, and the bytes it saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/textscreen.h"
#include "soundsetup/soundsetup.h"
#include "soundsetup/testing.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/text_screen.h"
#include "soundsystem/testing.h"

namespace {

namespace fs = std::filesystem;
using platform::TextCell;

// What the screen shows when a key is read: a list menu, or an entry box over one.
struct View {
  std::string title;
  std::vector<std::string> items;  // the non-empty list rows
  std::string bar;                 // the item in the bar ("" when none)
  bool box = false;                // an entry box is open
  std::string field;               // its text
};

View CurrentView() {
  View view;
  view.box = Cell(40, 10).character == 0xDF && Cell(40, 10).attribute == 0x3B;
  if (view.box) {
    for (int x = 1; x <= 80; ++x)
      if (Cell(x, 13).attribute == 0x30) view.field += static_cast<char>(Cell(x, 13).character);
    view.field = Trimmed(view.field);
    return view;
  }
  view.title = Trimmed(RowText(5, 8, 73));
  for (int y = 7; y <= 20; ++y) {
    const std::string item = Trimmed(RowText(y, 11, 71));
    if (!item.empty()) view.items.push_back(item);
    if (Cell(10, y).attribute == 0x07) view.bar = item;
  }
  return view;
}

constexpr const char* kCardMenu = "Select Sound Card";
constexpr const char* kPortMenu = "Select Sound Card I/O Port Address";
constexpr const char* kIrqMenu = "Select Sound Card IRQ Number";
constexpr const char* kDmaMenu = "Select Sound Card DMA Channel Number";
constexpr const char* kRateMenu = "Select mixing rate";
constexpr const char* kModeMenu = "Select output mode";

struct Environment {
  const char* blaster;   // nullptr: unset
  const char* ultrasnd;  // nullptr: unset
  bool audio;            // the host has an audio output
};

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    audioDriver_ = driver ? std::optional<std::string>(driver) : std::nullopt;
    directory_.Enter();
  }
  void TearDown() override {
    ResetProgramState();
    unsetenv("BLASTER");
    unsetenv("ULTRASND");
    SetVariable("SDL_AUDIODRIVER", audioDriver_ ? audioDriver_->c_str() : nullptr);
  }

  // Runs the setup program with the keys; returns its exit code.
  int Run(const KeyScript& keys, Environment environment = {nullptr, nullptr, true}) {
    SetVariable("BLASTER", environment.blaster);
    SetVariable("ULTRASND", environment.ultrasnd);
    // Without audio the platform probes the host's output through a driver that does not exist.
    if (!environment.audio) setenv("SDL_AUDIODRIVER", "none", 1);
    platform::HeadlessOptions options;
    options.throwOnExit = true;
    options.hostAudio = !environment.audio;
    options.consoleHook = [this](const std::string& line) { errorLines_.push_back(line); };
    platform::StartHeadlessBackend(std::move(options));
    ResetSoundSystemState();
    views_.clear();
    platform::StartHeadlessTextScreen({keys.bytes, [this] { views_.push_back(CurrentView()); }});
    int code;
    try {
      code = RunSetup();
    } catch (const platform::ProgramExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(platform::UnreadScriptedKeys(), 0) << "the dialog ended before its keys did";
    return code;
  }

  static void SetVariable(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const View& view : views_)
      if (!view.box && (titles.empty() || titles.back() != view.title)) titles.push_back(view.title);
    return titles;
  }
  // The first view of the menu with this title.
  std::optional<View> Menu(const std::string& title) const {
    for (const View& view : views_)
      if (!view.box && view.title == title) return view;
    return std::nullopt;
  }
  std::string Bar(const std::string& title) const {
    const std::optional<View> view = Menu(title);
    return view ? view->bar : "(no such menu)";
  }

  static std::vector<uint8_t> SavedBytes() { return ReadBytes("MIDAS.CFG"); }
  static std::vector<std::string> ClosingLines() { return platform::TextConsoleLines(); }

  TemporaryDirectory directory_{"setup_dialog"};
  std::optional<std::string> audioDriver_;
  std::vector<View> views_;
  std::vector<std::string> errorLines_;
};

using Bytes = std::vector<uint8_t>;

// Card menu entries: 0 UltraSound, 1-3 Pro Audio Spectrum, 4 Windows Sound System, 5-9 Sound
// Blaster 1.0 to 16, 10 No Sound. With audio and no variables the Sound Blaster 16 is found.

TEST_F(SetupTest, DialogScreen_MatchesItsRowsCellForCell) {
  Run(KeyScript().Esc());
  ASSERT_FALSE(views_.empty());
  // The screen as the first menu is read; the list rows belong to the menu, the rest is the frame.
  platform::StartHeadlessTextScreen({});
  DrawDialogScreen();
  EXPECT_FALSE(platform::TextCursorVisible());
  EXPECT_EQ(RowText(1, 21, 59), "MIDAS Sound System v0.40a configuration");
  EXPECT_EQ(RowText(24, 13, 67), "Use arrows to select, Enter to confirm or Esc to cancel");
  for (int x = 21; x <= 59; ++x) {
    EXPECT_EQ(Cell(x, 1).attribute, 0x13);
    EXPECT_EQ(Cell(x, 2).character, 0xC4);
    EXPECT_EQ(Cell(x, 2).attribute, 0x13);
  }
  EXPECT_EQ(Cell(20, 2).character, 0x20);
  EXPECT_EQ(Cell(60, 2).character, 0x20);
  for (int y : {1, 3, 23, 25})
    for (int x : {1, 6, 75, 80}) EXPECT_EQ(Cell(x, y).attribute, 0x10) << x << "," << y;

  // Each window row, columns 7 to 74, from its description: runs of (count, character, attribute).
  struct Run {
    int count;
    uint8_t character, attribute;
  };
  const std::vector<std::pair<int, std::vector<Run>>> rows = {
      {4, {{67, 0xDC, 0x1F}, {1, 0xDC, 0x18}}},
      {5, {{1, 0xDB, 0x7F}, {66, 0x20, 0x7F}, {1, 0xDB, 0x78}}},
      {6, {{1, 0xDB, 0x7F}, {1, 0x20, 0x7F}, {1, 0xDA, 0x78}, {62, 0xC4, 0x78}, {1, 0xBF, 0x7F},
           {1, 0x20, 0x7F}, {1, 0xDB, 0x78}}},
      {7, {{1, 0xDB, 0x7F}, {1, 0x20, 0x7F}, {1, 0xB3, 0x78}, {62, 0x20, 0x78}, {1, 0xB3, 0x7F},
           {1, 0x20, 0x7F}, {1, 0xDB, 0x78}}},
      {20, {{1, 0xDB, 0x7F}, {1, 0x20, 0x7F}, {1, 0xB3, 0x78}, {62, 0x20, 0x78}, {1, 0xB3, 0x7F},
            {1, 0x20, 0x7F}, {1, 0xDB, 0x78}}},
      {21, {{1, 0xDB, 0x7F}, {1, 0x20, 0x7F}, {1, 0xC0, 0x78}, {62, 0xC4, 0x7F}, {1, 0xD9, 0x7F},
            {1, 0x20, 0x7F}, {1, 0xDB, 0x78}}},
      {22, {{1, 0xDF, 0x1F}, {67, 0xDF, 0x18}}},
  };
  for (const auto& [y, runs] : rows) {
    int x = 7;
    for (const Run& run : runs) {
      for (int i = 0; i < run.count; ++i, ++x) {
        EXPECT_EQ(Cell(x, y).character, run.character) << x << "," << y;
        EXPECT_EQ(Cell(x, y).attribute, run.attribute) << x << "," << y;
      }
    }
    EXPECT_EQ(x, 75);
    EXPECT_EQ(Cell(75, y).attribute, 0x10);
  }
}

TEST_F(SetupTest, SoundBlasterPro_SavesEverySetting) {
  // SB 16 found: up to the Pro; port 220h and DMA 1 preselected, IRQ 5 -> 7, 44100Hz, and from
  // "16-bit mono" up to "8-bit stereo".
  const KeyScript keys = KeyScript().Up().Enter().Enter().Down().Enter().Enter().Enter().Up()
                             .Enter();
  EXPECT_EQ(Run(keys), 0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{kCardMenu, kPortMenu, kIrqMenu, kDmaMenu,
                                                kRateMenu, kModeMenu}));
  EXPECT_EQ(SavedBytes(), (Bytes{0x03, 0x00, 0x04, 0x00, 0x20, 0x02, 0x07, 0x00, 0x01, 0x00,
                                 0x44, 0xAC, 0x06, 0x00}));
  EXPECT_EQ(ClosingLines(), std::vector<std::string>{"Configuration written to MIDAS.CFG"});
  EXPECT_TRUE(errorLines_.empty());
  // The menus' texts as offered.
  EXPECT_EQ(Menu(kCardMenu)->items.size(), 11u);
  EXPECT_EQ(Menu(kCardMenu)->items.front(), "Gravis UltraSound (GF1 hardware mixing)");
  EXPECT_EQ(Menu(kPortMenu)->items,
            (std::vector<std::string>{"210h", "220h", "230h", "240h", "250h", "260h", "Other"}));
  EXPECT_EQ(Menu(kIrqMenu)->items, (std::vector<std::string>{"2", "3", "4", "5", "7", "9", "10",
                                                             "11", "12", "15"}));
  EXPECT_EQ(Menu(kDmaMenu)->items, (std::vector<std::string>{"0", "1", "3", "5", "6", "7"}));
  EXPECT_EQ(Menu(kRateMenu)->items,
            (std::vector<std::string>{"8000Hz", "11025Hz", "16000Hz", "22050Hz", "32000Hz",
                                      "38000Hz", "44100Hz", "Other"}));
  EXPECT_EQ(Bar(kRateMenu), "44100Hz");
  EXPECT_EQ(Menu(kModeMenu)->items, (std::vector<std::string>{"8-bit mono", "8-bit stereo",
                                                              "16-bit mono", "16-bit stereo"}));
  // Back in mode 3 with the closing line on the top row.
  EXPECT_EQ(Trimmed(RowText(1, 1, 80)), "Configuration written to MIDAS.CFG");
  EXPECT_EQ(Cell(40, 12).attribute, 0x07);
}

TEST_F(SetupTest, NoSound_EndsAfterTheFirstMenu) {
  EXPECT_EQ(Run(KeyScript().Down().Enter()), 0);
  EXPECT_EQ(Titles(), std::vector<std::string>{kCardMenu});
  EXPECT_EQ(SavedBytes(), (Bytes{0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0x44, 0xAC, 0x00, 0x00}));
}

TEST_F(SetupTest, UltraSound_AsksOnlyPortAndOutputMode) {
  EXPECT_EQ(Run(KeyScript().Up(9).Enter().Down(2).Enter().Down().Enter()), 0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{kCardMenu, kPortMenu, kModeMenu}));
  EXPECT_EQ(Bar(kPortMenu), "220h");  // nothing found: the initial port
  EXPECT_EQ(Menu(kModeMenu)->items, (std::vector<std::string>{"16-bit mono", "16-bit stereo"}));
  EXPECT_EQ(Bar(kModeMenu), "16-bit mono");
  EXPECT_EQ(SavedBytes(), (Bytes{0x00, 0x00, 0x01, 0x00, 0x40, 0x02, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0x44, 0xAC, 0x0A, 0x00}));
}

TEST_F(SetupTest, EscInTheFirstMenu_LeavesAnExistingFileUntouched) {
  const Bytes foreign = {'n', 'o', 't', ' ', 'a', ' ', 'c', 'o', 'n', 'f', 'i', 'g', 0, 1, 2, 3};
  WriteBytes("MIDAS.CFG", foreign);
  EXPECT_EQ(Run(KeyScript().Down().Esc()), 0);
  EXPECT_EQ(ClosingLines(), std::vector<std::string>{"Configuration NOT saved"});
  EXPECT_EQ(SavedBytes(), foreign);
}

TEST_F(SetupTest, EscInALaterMenu_SavesNothing) {
  EXPECT_EQ(Run(KeyScript().Enter(3).Esc()), 0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{kCardMenu, kPortMenu, kIrqMenu, kDmaMenu}));
  EXPECT_EQ(ClosingLines(), std::vector<std::string>{"Configuration NOT saved"});
  EXPECT_FALSE(fs::exists("MIDAS.CFG"));
}

TEST_F(SetupTest, CompletedDialog_OverwritesTheFirstFourteenBytesOnly) {
  WriteText("MIDAS.CFG", "0123456789ABCDEFGH");
  EXPECT_EQ(Run(KeyScript().Down().Enter()), 0);
  const Bytes saved = SavedBytes();
  ASSERT_EQ(saved.size(), 18u);
  EXPECT_EQ(saved[0], 0x04);
  EXPECT_EQ(std::string(saved.begin() + 14, saved.end()), "EFGH");
}

TEST_F(SetupTest, OtherPortThenEsc_KeepsPortAutomaticAndGoesOn) {
  // Sound Blaster 16: "Other" is the seventh port entry; Esc in the box, then the defaults.
  EXPECT_EQ(Run(KeyScript().Enter().Down(5).Enter().Text("2").Esc().Enter(4)), 0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{kCardMenu, kPortMenu, kIrqMenu, kDmaMenu,
                                                kRateMenu, kModeMenu}));
  EXPECT_EQ(SavedBytes(), (Bytes{0x03, 0x00, 0x05, 0x00, 0xFF, 0xFF, 0x05, 0x00, 0x01, 0x00,
                                 0x44, 0xAC, 0x09, 0x00}));
}

TEST_F(SetupTest, PortBox_ReopensEmptyOnBadHexAndStoresWhatIsTyped) {
  EXPECT_EQ(Run(KeyScript().Enter().Down(5).Enter().Text("2G0").Enter().Text("2a8").Enter()
                    .Enter(4)),
            0);
  std::vector<std::string> fields;
  for (const View& view : views_)
    if (view.box) fields.push_back(view.field);
  EXPECT_EQ(fields, (std::vector<std::string>{"", "2", "2G", "2G0", "", "2", "2a", "2a8"}));
  EXPECT_EQ(SavedBytes()[4], 0xA8);
  EXPECT_EQ(SavedBytes()[5], 0x02);
}

TEST_F(SetupTest, PortBox_EmptyEntryStoresPortZero) {
  EXPECT_EQ(Run(KeyScript().Enter().Down(5).Enter().Enter().Enter(4)), 0);
  EXPECT_EQ(SavedBytes()[4], 0x00);
  EXPECT_EQ(SavedBytes()[5], 0x00);
}

TEST_F(SetupTest, RateBox_RefusesTooLargeAndZeroAndTakesAValidRate) {
  // To "Other" in the rate menu; 70000, then an empty entry, then 0, then 12345.
  const KeyScript keys = KeyScript().Enter(4).Down().Enter().Text("70000").Enter().Enter()
                             .Text("0").Enter().Text("12345").Enter().Enter();
  EXPECT_EQ(Run(keys), 0);
  std::vector<std::string> fields;
  for (const View& view : views_)
    if (view.box && view.field.empty()) fields.push_back(view.field);
  EXPECT_EQ(fields.size(), 4u);  // opened four times, each time empty
  const Bytes saved = SavedBytes();
  ASSERT_EQ(saved.size(), 14u);
  EXPECT_EQ(saved[10] | saved[11] << 8, 12345);
}

TEST_F(SetupTest, RateBox_EscKeepsTheDefaultRate) {
  EXPECT_EQ(Run(KeyScript().Enter(4).Down().Enter().Text("9").Esc().Enter()), 0);
  EXPECT_EQ(Titles().back(), kModeMenu);
  EXPECT_EQ(SavedBytes()[10], 0x44);
  EXPECT_EQ(SavedBytes()[11], 0xAC);
}

TEST_F(SetupTest, SaveFailure_ReportsTheSoundErrorOnly) {
  fs::create_directory("MIDAS.CFG");  // cannot be opened for writing, even by root
  EXPECT_EQ(Run(KeyScript().Down().Enter()), kSoundErrorExitCode);
  EXPECT_EQ(errorLines_, std::vector<std::string>{"MIDAS Error: Unable to write file"});
  EXPECT_TRUE(ClosingLines().empty());
}

struct DetectionCase {
  const char* name;
  Environment environment;
  const char* card;  // preselected in the first menu
  // Enter on it, then the preselections of the port, IRQ and DMA menus ("" when not shown).
  const char* port;
  const char* irq;
  const char* dma;
};

TEST_F(SetupTest, Detection_PreselectsWhatItFinds) {
  constexpr DetectionCase kCases[] = {
      {"nothing set", {nullptr, nullptr, true}, "Sound Blaster 16 (DSP v4.00+)", "220h", "5", "1"},
      {"BLASTER Pro", {"A240 I7 D3 T4", nullptr, true}, "Sound Blaster Pro (DSP v3.xx)", "240h",
       "7", "3"},
      {"BLASTER 2.0", {"T3 D0 A210 I2 H5", nullptr, true}, "Sound Blaster 2.0 (DSP v2.01)",
       "210h", "2", "0"},
      {"BLASTER outside the lists", {"A300 I6 D2 T6", nullptr, true},
       "Sound Blaster 16 (DSP v4.00+)", "210h", "2", "0"},
      {"BLASTER malformed", {"A2G0 I7 D1 T4", nullptr, true}, "Sound Blaster 16 (DSP v4.00+)",
       "220h", "5", "1"},
      {"ULTRASND", {nullptr, "240,1,1,11,7", true}, "Gravis UltraSound (GF1 hardware mixing)",
       "240h", "", ""},
      {"ULTRASND malformed", {nullptr, "240,1", true}, "Sound Blaster 16 (DSP v4.00+)", "220h",
       "5", "1"},
      {"no audio output", {"A240 I7 D3 T4", "240,1,1,11,7", false}, "No Sound", "", "", ""},
  };
  for (const DetectionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // "No Sound" asks nothing more: Enter ends the dialog there.
    Run(*c.port ? KeyScript().Enter().Esc() : KeyScript().Enter(), c.environment);
    EXPECT_EQ(Bar(kCardMenu), c.card);
    if (*c.port) {
      EXPECT_EQ(Bar(kPortMenu), c.port);
    }
    if (*c.irq) {
      // The IRQ and DMA menus need the port and IRQ confirmed first.
      Run(KeyScript().Enter(3).Esc(), c.environment);
      EXPECT_EQ(Bar(kIrqMenu), c.irq);
      EXPECT_EQ(Bar(kDmaMenu), c.dma);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SetupTest, Detection_ChosenDeviceDetectsBeforeItsPortMenu) {
  // No audio: "No Sound" is found; the chosen Sound Blaster then detects, finds nothing, and
  // its initial values are preselected.
  const Environment silent = {"A240 I7 D3 T4", nullptr, false};
  EXPECT_EQ(Run(KeyScript().Up(2).Enter().Enter().Enter().Enter().Enter().Enter(), silent), 0);
  EXPECT_EQ(Bar(kCardMenu), "No Sound");
  EXPECT_EQ(Bar(kPortMenu), "220h");
  EXPECT_EQ(Bar(kIrqMenu), "5");
  EXPECT_EQ(Bar(kDmaMenu), "1");
  EXPECT_EQ(Bar(kModeMenu), "16-bit mono");
  EXPECT_EQ(SavedBytes(), (Bytes{0x03, 0x00, 0x04, 0x00, 0x20, 0x02, 0x05, 0x00, 0x01, 0x00,
                                 0x44, 0xAC, 0x09, 0x00}));
}

TEST_F(SetupTest, Detection_NarrowsTheModesOfAFoundSoundBlaster) {
  struct ModeCase {
    const char* blaster;
    std::vector<std::string> modes;
    const char* bar;
  };
  const ModeCase kCases[] = {
      {"A220 I5 D1 T3", {"8-bit mono"}, "8-bit mono"},
      {"A220 I5 D1 T4", {"8-bit mono", "8-bit stereo"}, "8-bit mono"},
      {"A220 I5 D1 T6", {"8-bit mono", "8-bit stereo", "16-bit mono", "16-bit stereo"},
       "16-bit mono"},
  };
  for (const ModeCase& c : kCases) {
    SCOPED_TRACE(c.blaster);
    Run(KeyScript().Enter(5).Esc(), {c.blaster, nullptr, true});
    ASSERT_TRUE(Menu(kModeMenu).has_value());
    EXPECT_EQ(Menu(kModeMenu)->items, c.modes);
    EXPECT_EQ(Bar(kModeMenu), c.bar);
    TearDown();
    SetUp();
  }
}

}  // namespace
