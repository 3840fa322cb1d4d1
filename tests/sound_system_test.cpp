// The sound system: error table and reports, device table and detection, start-up refusals,
// shutdown order, the memory layer and module loading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/mod_writer.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/program_state.h"
#include "soundsystem/testing.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Drives the sound system on the headless backend and judges it by return codes, console lines,
// the video mode, the device table and the shutdown steps reported to RecordEvent. Settings,
// device table and environment belong to the whole process, so the fixture clears the card
// variables and resets state around each test, and loops that start the system several times reset
// it before every case. The parser and signature tests call plain functions and need no fixture.
// The test without host audio runs in a child process, because it needs the real backend instead
// of the headless one.
std::vector<std::string> events;
void RecordEvent(const char* event) { events.emplace_back(event); }

class SoundSystemTest : public testing::Test {
 protected:
  // BLASTER and ULTRASND are removed first, so that settings on the machine running the tests
  // cannot steer detection. The event hook is installed last, on an empty list.
  void SetUp() override {
    unsetenv("BLASTER");
    unsetenv("ULTRASND");
    platform::HeadlessOptions options;
    // The hook holds the address of this fixture, so it must not be called once the fixture is
    // gone.
    options.consoleHook = [this](const std::string& line) { lines_.push_back(line); };
    StartHeadlessTest(options);
    events.clear();
    SetSoundEventHook(RecordEvent);
  }
  void TearDown() override {
    ResetProgramState();
    unsetenv("BLASTER");
    unsetenv("ULTRASND");
  }
  // Runs a routine that ends the program; the exit code it ended with.
  template <typename Routine>
  std::optional<int> ExitCodeOf(Routine routine) {
    // Under the headless backend the end of the program arrives as a ProgramExit exception, which
    // lets the test look at the state left behind. A routine that returns normally gives nullopt,
    // which matches no expected exit code.
    try {
      routine();
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }
  std::string Module(const ModSong& song, const char* name = "KORVANE.MOD") {
    const std::string path = (dir_ / name).string();
    // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. If saving
    // fails the path still comes back, and the load that follows fails too.
    EXPECT_TRUE(SaveModule(path, song));
    return path;
  }
  std::vector<std::string> lines_;
  TemporaryDirectory dir_{"sound_system"};
};

// ---- Error reports ----

TEST_F(SoundSystemTest, MessageTableHoldsTheThirtyEightMessages) {
  struct Case {
    int16_t code;
    const char* message;
  };
  const Case cases[] = {
      {0, "OK"},
      {2, "Out of conventional memory"},
      {15, "Invalid module file"},
      {21, "Sound Device hardware failure"},
      {23, "File does not exist"},
      {28, "Disk full"},
      {29, "Unexpected end of file"},
      {34, "Invalid Virtual DMA Service version"},
      {37, "Out of system resources"},
  };
  for (const Case& c : cases) EXPECT_STREQ(SoundErrorMessage(c.code), c.message);
  // Codes missing from the list above are checked through their length only. The longest text is
  // that of code 34, "Invalid Virtual DMA Service version", with 35 characters.
  size_t longest = 0;
  for (int16_t code = 0; code <= 37; ++code)
    longest = std::max(longest, std::strlen(SoundErrorMessage(code)));
  EXPECT_EQ(longest, 35u);
  EXPECT_STREQ(SoundErrorMessage(38), "Undefined error");  // never out of the table
  EXPECT_STREQ(SoundErrorMessage(-1), "Undefined error");
}

TEST_F(SoundSystemTest, SoundErrorShutsDownGoesToTextModeAndExitsWithOne) {
  SoundSetDefaults();
  SoundSettings().deviceNumber = kNoSoundDevice;
  ASSERT_EQ(SoundInit(), 0);
  // Leaves text mode on purpose, so that finding it again afterwards shows that SoundError
  // switched back.
  platform::SetVideoMode(platform::kGraphicsMode);
  EXPECT_EQ(ExitCodeOf([] { SoundError(15); }), 1);
  EXPECT_THAT(lines_, ElementsAre("MIDAS Error: Invalid module file"));
  EXPECT_EQ(platform::GetVideoMode(), platform::kTextMode);
  // Only what SoundInit started is closed here. With no module playing, the player, channel and
  // callback steps do not appear.
  EXPECT_THAT(events,
              ElementsAre("close device drive", "close device", "close timer", "close memory"));
}

TEST_F(SoundSystemTest, FailureInsideShutdownPrintsTheUninitLineOnly) {
  SoundSetDefaults();
  SoundSettings().deviceNumber = kNoSoundDevice;
  ASSERT_EQ(SoundInit(), 0);
  // The armed code 21 replaces the report of the original error 23: the printed line carries the
  // text of 21, and the exit code stays 1.
  SoundFailNextClose(21);
  EXPECT_EQ(ExitCodeOf([] { SoundError(23); }), 1);
  EXPECT_THAT(lines_,
              ElementsAre("FATAL MIDAS uninitialization failure: Sound Device hardware failure"));
  EXPECT_TRUE(events.empty());  // no further shutdown steps
}

TEST_F(SoundSystemTest, SoundCloseShutsDownOnlyWhatWasStartedInReverseOrder) {
  SoundSetDefaults();
  SoundFailNextClose(21);  // nothing started: no step runs, so nothing can fail
  EXPECT_EQ(SoundClose(), 0);
  EXPECT_TRUE(events.empty());
  // The close above ran no step and so did not use up the armed failure. Zero disarms it, or the
  // real close further down would fail with 21.
  SoundFailNextClose(0);

  SoundSettings().deviceNumber = kNoSoundDevice;
  ASSERT_EQ(SoundInit(), 0);
  SoundModule* module = nullptr;
  ASSERT_EQ(SoundLoadModule(Module(ToneSong(1)).c_str(), &module), 0);
  ASSERT_EQ(SoundPlayModule(module, 0), 0);
  // Drops anything recorded while starting and loading, so that the list below holds the steps of
  // the close alone.
  events.clear();
  EXPECT_EQ(SoundClose(), 0);
  EXPECT_THAT(events, ElementsAre("close music callback", "close playing module", "close player",
                                  "close channels", "close device drive", "close device",
                                  "close timer", "close memory"));
  events.clear();
  EXPECT_EQ(SoundClose(), 0);  // a second close finds nothing started
  EXPECT_TRUE(events.empty());
  // Closing stops the module but does not free it: the caller still owns it and can free it even
  // after the memory layer has closed.
  EXPECT_EQ(SoundFreeModule(module), 0);
}

// ---- Devices and detection ----

// The table's rows agree with themselves and with what the rest of the system assumes: the
// rows' values live in devices.cpp alone, and the dialog tests see them through the menus.
TEST_F(SoundSystemTest, DeviceTableIsConsistent) {
  const SoundDevice* table = SoundDeviceTable();
  constexpr uint8_t kAllModes = kModeMono | kModeStereo | kMode8Bit | kMode16Bit;
  int cards = 0;
  for (int i = 0; i < kSoundDeviceCount; ++i) {
    SCOPED_TRACE(i);
    const SoundDevice& device = table[i];
    ASSERT_GE(device.cardCount, 1);
    for (int t = 0; t < device.cardCount; ++t) ASSERT_NE(device.cardNames[t], nullptr);
    cards += device.cardCount;
    // No bit outside the four known modes may be set.
    EXPECT_EQ(device.modeSet & ~kAllModes, 0);
    // A setup step is asked exactly when there is something to choose: a port step needs a port
    // list, and an output mode step needs at least one mode. A device changed in one place only
    // fails here.
    EXPECT_EQ((device.steps & kStepPort) != 0, device.portCount > 0);
    EXPECT_EQ((device.steps & kStepOutputMode) != 0, device.modeSet != 0);
    if (device.portCount > 0) {
      // The initial port is one of the menu's, so the port menu opens on it.
      EXPECT_NE(std::find(device.ports, device.ports + device.portCount,
                          static_cast<uint16_t>(device.port)),
                device.ports + device.portCount);
    }
    ASSERT_NE(device.detect, nullptr);
  }
  EXPECT_EQ(cards, 11);
  // The last device is "No Sound": it asks nothing and is always present.
  const SoundDevice& none = table[kNoSoundDevice];
  EXPECT_EQ(kNoSoundDevice, kSoundDeviceCount - 1);
  EXPECT_EQ(none.steps, 0);
  EXPECT_STREQ(none.cardNames[0], "No Sound");
  EXPECT_EQ(std::string(table[kSoundBlasterDevice].cardNames[0]).rfind("Sound Blaster", 0), 0u);
}

TEST(SoundParseTest, BlasterTakesAIDAndTInAnyOrder) {
  struct Case {
    const char* text;
    std::optional<CardSettings> expected;
  };
  // The T number is not the card type itself: T6 gives type 5, while T2, T4 and T5 all give 4.
  // Letters that are not needed, such as H, M and P in the second row, are skipped, but a needed
  // letter that is missing, repeated or out of range rejects the whole text.
  const Case cases[] = {
      {"A220 I5 D1 T6", CardSettings{0x220, 5, 1, 5}},
      {"A240 I7 D3 H5 M220 P330 T4", CardSettings{0x240, 7, 3, 4}},
      {"T1 D0 I2 A210", CardSettings{0x210, 2, 0, 1}},
      {"  a22c i10  d1 t3 ", CardSettings{0x22C, 10, 1, 3}},
      {"A220 I5 D1 T2", CardSettings{0x220, 5, 1, 4}},
      {"A220 I5 D1 T5", CardSettings{0x220, 5, 1, 4}},
      {"A220\tI5\tD1\tT6", CardSettings{0x220, 5, 1, 5}},
      {"", std::nullopt},
      {"A220 I5 D1", std::nullopt},     // no type
      {"A2G0 I5 D1 T6", std::nullopt},  // not hex
      {"A220 I5 D1 T7", std::nullopt},  // no such type
      {"A220 I5 D1 T0", std::nullopt},
      {"A220 I16 D1 T6", std::nullopt},      // IRQ out of range
      {"A220 I5 D8 T6", std::nullopt},       // DMA out of range
      {"A220 I5 D1 T6 A240", std::nullopt},  // twice
      {"A I5 D1 T6", std::nullopt},
      {"A10000 I5 D1 T6", std::nullopt},
      {"A220 I99999999999999999999 D1 T6", std::nullopt},
      {"A220,I5,D1,T6", std::nullopt},
  };
  for (const Case& c : cases) {
    // No row expects -7, so a field still holding it was never written. A failed parse must leave
    // the port that way.
    CardSettings found = {-7, -7, -7, -7};
    EXPECT_EQ(ParseBlaster(c.text, &found), c.expected.has_value()) << c.text;
    if (c.expected) {
      EXPECT_EQ(found.port, c.expected->port) << c.text;
      EXPECT_EQ(found.irq, c.expected->irq) << c.text;
      EXPECT_EQ(found.dma, c.expected->dma) << c.text;
      EXPECT_EQ(found.cardType, c.expected->cardType) << c.text;
    } else {
      EXPECT_EQ(found.port, -7) << c.text;  // untouched
    }
  }
  // A null text must be refused before the output pointer, null as well here, is used.
  EXPECT_FALSE(ParseBlaster(nullptr, nullptr));
}

TEST(SoundParseTest, UltrasndTakesPortDmaDmaIrqIrq) {
  struct Case {
    const char* text;
    bool ok;
    int16_t port = 0, irq = 0, dma = 0;
  };
  // The text names two DMA channels and then two IRQs, and the first of each pair is kept:
  // "220,5,6,15,12" gives DMA 5 and IRQ 15. The format is strict, so a space, an empty field, a
  // trailing comma or a sixth field makes it fail.
  const Case cases[] = {
      {"240,1,1,11,7", true, 0x240, 11, 1},
      {"220,5,6,15,12", true, 0x220, 15, 5},
      {"240,1,1,11", false},
      {"240,1,1,11,7,", false},
      {"240,1,1,11,7,3", false},
      {"240,,1,11,7", false},
      {"24G,1,1,11,7", false},
      {"240,8,1,11,7", false},
      {"240,1,1,16,7", false},
      {"240, 1,1,11,7", false},
      {"", false},
  };
  for (const Case& c : cases) {
    CardSettings found = {-7, -7, -7, -7};
    EXPECT_EQ(ParseUltrasnd(c.text, &found), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(found.port, c.port) << c.text;
      EXPECT_EQ(found.irq, c.irq) << c.text;
      EXPECT_EQ(found.dma, c.dma) << c.text;
      EXPECT_EQ(found.cardType, 1) << c.text;
    }
  }
  EXPECT_FALSE(ParseUltrasnd(nullptr, nullptr));
}

// The headless backend reports a host audio output, so the card devices can be found.
TEST_F(SoundSystemTest, DetectionFollowsTheEnvironment) {
  struct Case {
    const char* blaster;
    const char* ultrasnd;
    int16_t device, port, irq, dma, cardType;
    uint8_t modeSet;
  };
  // Device 0 wins when both variables are valid, and a malformed one counts as unset, which leaves
  // device 3 with its initial port 0x220, IRQ 5, DMA 1 and type 5. In the last column 15 is all
  // four mode bits, and 1 | 4 is 8-bit mono.
  const Case cases[] = {
      {nullptr, nullptr, 3, 0x220, 5, 1, 5, 15},
      {"A240 I7 D3 T4", nullptr, 3, 0x240, 7, 3, 4, 1 | 2 | 4},
      {"A220 I5 D1 T1", nullptr, 3, 0x220, 5, 1, 1, 1 | 4},
      {"A220 I5 D1 T3", nullptr, 3, 0x220, 5, 1, 3, 1 | 4},
      {"A2x0 I7 D3 T4", nullptr, 3, 0x220, 5, 1, 5, 15},  // malformed: as if unset
      {nullptr, "240,1,1,11,7", 0, 0x240, 11, 1, 1, 1 | 2 | 8},
      {"A240 I7 D3 T4", "260,5,5,12,12", 0, 0x260, 12, 5, 1, 1 | 2 | 8},
      {nullptr, "240,1,1", 3, 0x220, 5, 1, 5, 15},
      {nullptr, "", 3, 0x220, 5, 1, 5, 15},
  };
  for (const Case& c : cases) {
    // Detection writes what it finds into the shared device table. Without a reset, the port 0x240
    // of one row would still be there when the next row expects the initial 0x220.
    ResetSoundSystemState();
    c.blaster ? setenv("BLASTER", c.blaster, 1) : unsetenv("BLASTER");
    c.ultrasnd ? setenv("ULTRASND", c.ultrasnd, 1) : unsetenv("ULTRASND");
    const std::string label =
        std::string(c.blaster ? c.blaster : "-") + " / " + (c.ultrasnd ? c.ultrasnd : "-");
    SoundSetDefaults();
    ASSERT_EQ(SoundDetectDevice(), 0);
    ASSERT_EQ(SoundSettings().deviceNumber, c.device) << label;
    // The findings are read from the table, because SoundSettings() is only asked for the number
    // of the chosen device.
    const SoundDevice& device = SoundDeviceTable()[c.device];
    EXPECT_EQ(device.port, c.port) << label;
    EXPECT_EQ(device.irq, c.irq) << label;
    EXPECT_EQ(device.dma, c.dma) << label;
    EXPECT_EQ(device.cardType, c.cardType) << label;
    EXPECT_EQ(device.modeSet, c.modeSet) << label;
  }
}

TEST_F(SoundSystemTest, PasAndWssAreNeverFoundAndNoSoundAlwaysIs) {
  SoundDevice* table = SoundDeviceTable();
  for (int i : {1, 2, 4}) {
    // Starts at a value that is neither answer, so detect has to write its result even when the
    // device is absent.
    int present = -1;
    ASSERT_EQ(table[i].detect(&table[i], &present), 0);
    EXPECT_EQ(present, i == kNoSoundDevice ? 1 : 0) << i;
  }
}

// Exits with SoundInit's code for an explicitly chosen Sound Blaster, or 2 when detection did
// not give "No Sound".
void DetectAndInitWithoutHostAudio() {
  // The environment has to be set before the backend starts. ULTRASND describes a valid card, so
  // "No Sound" can only come from the missing host audio and not from a missing card.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  setenv("ULTRASND", "240,1,1,11,7", 1);
  platform::StartConsoleBackend();
  SoundSetDefaults();
  // Status 2 keeps a wrong detection apart from the expected 21 of SoundInit. _Exit ends the child
  // at once, without running destructors or exit handlers.
  if (SoundDetectDevice() != 0 || SoundSettings().deviceNumber != kNoSoundDevice) std::_Exit(2);
  SoundSettings() = {3, 5, 0x220, 5, 1, 44100, 0};
  std::_Exit(SoundInit());
}

// In a child process: SDL's audio cannot start with an unknown driver, so no card answers.
TEST(SoundHostTest, WithoutHostAudioDetectionGivesNoSoundAndAChosenCardFails) {
  // Changes to the environment and the started backend stay in the child. The empty pattern
  // accepts whatever the child prints to stderr.
  EXPECT_EXIT(DetectAndInitWithoutHostAudio(), testing::ExitedWithCode(21), "");
}

// ---- Start-up ----

TEST_F(SoundSystemTest, InitRefusesSettingsThatNameNoDeviceBeforeUsingOne) {
  struct Case {
    SoundConfig config;
  };
  // Device numbers run from -1 (automatic) to 4, and card types start at 1: device 3 has five of
  // them and device 0 only one, so type 2 is refused there. A mix rate of 0 is refused even for
  // "No Sound".
  const Case cases[] = {
      {{5, -1, -1, -1, -1, 44100, 0}},
      {{-2, -1, -1, -1, -1, 44100, 0}},
      {{3, 0, -1, -1, -1, 44100, 0}},
      {{3, 6, -1, -1, -1, 44100, 0}},
      {{0, 2, -1, -1, -1, 44100, 0}},
      {{-1, 6, -1, -1, -1, 44100, 0}},  // beyond the detected Sound Blaster's five types
      {{4, -1, -1, -1, -1, 0, 0}},
      {{-1, -1, -1, -1, -1, 0, 0}},
  };
  setenv("BLASTER", "A240 I7 D3 T4", 1);
  for (const Case& c : cases) {
    ResetSoundSystemState();
    // Set after the reset, so that the hook is in place for this case whatever the reset does to
    // it.
    SetSoundEventHook(RecordEvent);
    SoundSettings() = c.config;
    EXPECT_EQ(SoundInit(), 22) << c.config.deviceNumber << " " << c.config.cardType;
    // Detection would have put the 0x240 from BLASTER into the table. Only the row {-1, 6} is
    // exempt: its card type can be judged only once detection has chosen a device. With automatic
    // device and rate 0, the rate is refused before detection runs.
    if (c.config.deviceNumber != -1 || c.config.mixRate == 0) {
      EXPECT_EQ(SoundDeviceTable()[3].port, 0x220);  // no detection ran
    }
    // A refused start must leave nothing behind that a close would have to shut down.
    events.clear();
    SoundClose();
    EXPECT_TRUE(events.empty());  // nothing was started
  }
}

TEST_F(SoundSystemTest, InitDetectsOnlyWhenPortIrqAndDmaAreAutomaticThenOverrides) {
  setenv("BLASTER", "A240 I7 D3 T4", 1);
  SoundSettings() = {3, -1, -1, -1, -1, 22050, 0};
  ASSERT_EQ(SoundInit(), 0);
  // A reference into the live table, so the same name shows the state after each later reset and
  // SoundInit.
  const SoundDevice& sb = SoundDeviceTable()[3];
  EXPECT_EQ(sb.port, 0x240);
  EXPECT_EQ(sb.cardType, 4);
  SoundClose();

  ResetSoundSystemState();
  // The IRQ alone is given, and that is enough to prevent detection: port and DMA stay at 0x220
  // and 1 instead of the 0x240 and 3 that BLASTER names.
  SoundSettings() = {3, 2, -1, 10, -1, 22050, 0};
  ASSERT_EQ(SoundInit(), 0);
  EXPECT_EQ(sb.port, 0x220);  // initial value, not detected
  EXPECT_EQ(sb.irq, 10);
  EXPECT_EQ(sb.dma, 1);
  EXPECT_EQ(sb.cardType, 2);
  EXPECT_EQ(sb.modeSet, 1 | 4);  // a Sound Blaster 1.5 plays 8-bit mono only
  SoundClose();

  ResetSoundSystemState();
  // The configured type 5 replaces the detected 4, and the modes follow the type that was
  // configured: 15 here, where the detected type would give 1 | 2 | 4. The detected port is kept.
  SoundSettings() = {3, 5, -1, -1, -1, 22050, 0};  // detected as a Pro, configured as a 16
  ASSERT_EQ(SoundInit(), 0);
  EXPECT_EQ(sb.port, 0x240);
  EXPECT_EQ(sb.modeSet, 15);
  SoundClose();
}

// ---- Memory layer and modules ----

TEST_F(SoundSystemTest, MemoryLayerKnowsItsBlocks) {
  void* block = nullptr;
  ASSERT_EQ(SoundMemAlloc(100, &block), 0);
  int local = 0;
  // An address that the layer never handed out is answered with code 4 and is not freed.
  EXPECT_EQ(SoundMemFree(&local), 4);
  EXPECT_EQ(SoundMemFree(block), 0);
  EXPECT_EQ(SoundMemFree(block), 4);  // freed twice
  SoundSetMemoryLimit(1000);
  EXPECT_EQ(SoundMemAlloc(1001, &block), 2);
  // A failed allocation sets the pointer to null, so the stale address of the block freed above
  // does not survive in it.
  EXPECT_EQ(block, nullptr);
  ASSERT_EQ(SoundMemAlloc(600, &block), 0);
  void* second = nullptr;
  // The limit covers all blocks in use together: 600 fits under 1000 by itself, but a second 600
  // would make 1200.
  EXPECT_EQ(SoundMemAlloc(600, &second), 2);
  EXPECT_EQ(SoundMemFree(block), 0);
}

TEST(SoundSignatureTest, KnownSignaturesAreTheProTrackerFamily) {
  // Channel counts come as one digit before "CHN" or two digits before "CH", and TDZ needs a digit
  // at its end.
  for (const char* known :
       {"M.K.", "M!K!", "FLT4", "OCTA", "1CHN", "6CHN", "8CHN", "10CH", "32CH", "TDZ1", "TDZ4"}) {
    EXPECT_TRUE(SoundKnownModuleSignature(reinterpret_cast<const uint8_t*>(known))) << known;
  }
  // Case and each character count. XCHN, 1XCH and TDZX have a letter where a digit belongs, and
  // FLT8 is refused although FLT4 is known.
  for (const char* unknown : {"M.K ", "m.k.", "FLT8", "CHN4", "XCHN", "1XCH", "TDZX", "\0\0\0\0",
                              "IMPM", "SCRM", "OKTA"}) {
    EXPECT_FALSE(SoundKnownModuleSignature(reinterpret_cast<const uint8_t*>(unknown))) << unknown;
  }
}

TEST_F(SoundSystemTest, LoadModuleRefusesWhatThePlayerMustNotSee) {
  ModSong foreign = ToneSong(1);
  foreign.signature = "FLT8";
  // The module is built in memory first, so that the short file differs from a valid one only by
  // where it is cut.
  const std::vector<uint8_t> good = WriteModule(ToneSong(1));
  const std::string tiny = (dir_ / "TINY.MOD").string();
  // A header cut before the signature's last byte.
  WriteBytes(tiny, std::vector<uint8_t>(good.begin(), good.begin() + 1083));
  struct Case {
    const char* what;
    std::string path;
    int16_t code;
  };
  const Case cases[] = {
      {"missing", (dir_ / "NONE.MOD").string(), 23},
      {"shorter than 1084 bytes", tiny, 15},
      {"unknown signature", Module(foreign, "FOREIGN.MOD"), 15},
      {"good", Module(ToneSong(1)), 0},
  };
  for (const Case& c : cases) {
    SoundModule* module = nullptr;
    EXPECT_EQ(SoundLoadModule(c.path.c_str(), &module), c.code) << c.what;
    // The pointer is set exactly when the code is 0, so a caller never has to free anything after
    // a failed load.
    EXPECT_EQ(module != nullptr, c.code == 0) << c.what;
    if (module != nullptr) {
      EXPECT_EQ(SoundFreeModule(module), 0);
    }
  }
}

TEST_F(SoundSystemTest, LoadModuleWithoutMemoryGivesTwo) {
  const std::string path = Module(ToneSong(2));
  // The smallest module with a pattern takes 1084 + 1024 = 2108 bytes, more than this limit. The
  // song is saved before the limit is set, so only loading runs under it.
  SoundSetMemoryLimit(2000);  // room for the file record, not for the module
  SoundModule* module = nullptr;
  EXPECT_EQ(SoundLoadModule(path.c_str(), &module), 2);
  EXPECT_EQ(module, nullptr);
}

}  // namespace
