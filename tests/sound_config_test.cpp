// "MIDAS.CFG": the 14-byte format, short and long files, failures of reading and writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/program_state.h"
#include "soundsystem/testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Checks how the sound settings travel between the process-wide SoundSettings() and a file on
// disk. Each test works in its own scratch directory and from reset program state. Some fill the
// settings, save them and compare the raw bytes; others write bytes, load them and look at the
// fields. SoundSetDefaults() often stands between the two halves, so that a load which did nothing
// could not pass on values left over from the save.
class SoundConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
  }
  void TearDown() override { ResetProgramState(); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void Write(const char* name, const Bytes& bytes) const {
    WriteBytes(Path(name), bytes);
  }
  Bytes Read(const char* name) const {
    return ReadBytes(Path(name));
  }
  TemporaryDirectory dir_{"sound_config"};
};

bool SameConfig(const SoundConfig& a, const SoundConfig& b) {
  return a.deviceNumber == b.deviceNumber && a.cardType == b.cardType && a.port == b.port &&
         a.irq == b.irq && a.dma == b.dma && a.mixRate == b.mixRate && a.outputMode == b.outputMode;
}

struct FormatCase {
  SoundConfig config;
  Bytes bytes;
};
// Each field is a 16-bit word, low byte first: 0x220 becomes 20 02, 44100 (0xAC44) becomes 44 AC,
// and -1 becomes FF FF. In the last row the rate 65535 is also FF FF and must read back as 65535,
// not as -1. Other tests use rows 0 and 1 by index, and row 1 must stay equal to the defaults.
const FormatCase kFormatCases[] = {
    {{3, 4, 0x220, 7, 1, 44100, 6},
     {0x03, 0x00, 0x04, 0x00, 0x20, 0x02, 0x07, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x06, 0x00}},
    {{-1, -1, -1, -1, -1, 44100, 0},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x00, 0x00}},
    {{4, 1, -1, -1, -1, 65535, 10},
     {0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x00}},
};

TEST_F(SoundConfigTest, SaveWritesTheFourteenBytesAndLoadReadsThemBack) {
  for (const FormatCase& c : kFormatCases) {
    // Without a file at the start of each round, save has to create one rather than write over the
    // last.
    fs::remove(Path("MIDAS.CFG"));
    SoundSettings() = c.config;
    ASSERT_EQ(SoundSaveConfig(Path("MIDAS.CFG").c_str()), 0);
    EXPECT_EQ(Read("MIDAS.CFG"), c.bytes);
    SoundSetDefaults();
    ASSERT_EQ(SoundLoadConfig(Path("MIDAS.CFG").c_str()), 0);
    EXPECT_TRUE(SameConfig(SoundSettings(), c.config)) << "device " << c.config.deviceNumber;
  }
}

TEST_F(SoundConfigTest, DefaultsAreAutomaticAt44100) {
  SoundSettings() = kFormatCases[0].config;
  SoundSetDefaults();
  EXPECT_TRUE(SameConfig(SoundSettings(), kFormatCases[1].config));
}

TEST_F(SoundConfigTest, ThirteenByteFileFailsAtTheSeventhField) {
  // Thirteen bytes hold six whole words and half of the seventh, so outputMode keeps the default 0
  // instead of the 6 in the row.
  Bytes bytes = kFormatCases[0].bytes;
  bytes.pop_back();
  Write("MIDAS.CFG", bytes);
  SoundSetDefaults();
  EXPECT_EQ(SoundLoadConfig(Path("MIDAS.CFG").c_str()), 29);  // "Unexpected end of file"
  EXPECT_EQ(SoundSettings().deviceNumber, 3);  // the six fields before keep what was read
  EXPECT_EQ(SoundSettings().dma, 1);
  EXPECT_EQ(SoundSettings().outputMode, 0);
}

TEST_F(SoundConfigTest, LongerFileLoadsItsFirstFourteenBytesAndKeepsTheRestOnSave) {
  Bytes bytes = kFormatCases[0].bytes;
  const Bytes surplus = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x7F};
  bytes.insert(bytes.end(), surplus.begin(), surplus.end());
  Write("MIDAS.CFG", bytes);
  ASSERT_EQ(SoundLoadConfig(Path("MIDAS.CFG").c_str()), 0);
  EXPECT_TRUE(SameConfig(SoundSettings(), kFormatCases[0].config));

  SoundSetDefaults();
  // Save must write over the first 14 bytes without truncating: the 20-byte file stays 20 bytes
  // long, with new settings in front of the old surplus.
  ASSERT_EQ(SoundSaveConfig(Path("MIDAS.CFG").c_str()), 0);
  Bytes expected = kFormatCases[1].bytes;
  expected.insert(expected.end(), surplus.begin(), surplus.end());
  EXPECT_EQ(Read("MIDAS.CFG"), expected);
}

TEST_F(SoundConfigTest, NamesMatchIgnoringCase) {
  Write("midas.cfg", kFormatCases[0].bytes);
  // The bare file name is looked up in the working directory, so the test has to move there first.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_EQ(SoundLoadConfig("MIDAS.CFG"), 0);
  EXPECT_EQ(SoundSettings().port, 0x220);
  SoundSetDefaults();
  ASSERT_EQ(SoundSaveConfig("MIDAS.CFG"), 0);  // replaces the existing file of another case
  EXPECT_EQ(Read("midas.cfg"), kFormatCases[1].bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  // Steps out of the scratch directory, so that later tests do not run inside it.
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(SoundConfigTest, FailuresGiveTheirCodes) {
  struct Case {
    const char* what;
    int16_t (*operation)(const char*);
    std::string fileName;
    int16_t code;
  };
  // Writes to /dev/full fail for lack of space although it opens normally, so this row reaches the
  // write error rather than the open error.
  const Case cases[] = {
      {"load, missing file", SoundLoadConfig, Path("MIDAS.CFG"), 23},
      {"load, a directory", SoundLoadConfig, dir_.string(), 23},
      {"save, missing directory", SoundSaveConfig, Path("none/MIDAS.CFG"), 31},
      {"save, full disk", SoundSaveConfig, "/dev/full", 28},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.operation(c.fileName.c_str()), c.code) << c.what;
  }
}

TEST_F(SoundConfigTest, OpenFailsWithoutMemoryForTheFileRecord) {
  // The file must exist, or load could fail with 23 before it ever asked for memory.
  Write("MIDAS.CFG", kFormatCases[0].bytes);
  SoundSetMemoryLimit(1);
  EXPECT_EQ(SoundLoadConfig(Path("MIDAS.CFG").c_str()), 2);
  EXPECT_EQ(SoundSaveConfig(Path("MIDAS.CFG").c_str()), 2);
}

}  // namespace
