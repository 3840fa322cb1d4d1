// The generated song and default sound configuration, checked from the outside: the file's
// layout, two players that we did not write, the sample loops, and the timing of its phrases.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libopenmpt/libopenmpt.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "support/files.h"
#include "support/processes.h"

namespace {

const std::string kSongGenerator = std::string(BINARY_DIR) + "/tools/songgen/songgen";
constexpr double kIntendedSeconds = 360.15625;  // one lead-in row and 144 bars of 2.5 s
constexpr double kRowSeconds = 2.5 * 6 / 96;

int Word(const std::vector<uint8_t>& file, size_t at) { return file[at] << 8 | file[at + 1]; }

struct SampleHeader {
  int length, volume, finetune, loopStart, loopLength;  // bytes
};

SampleHeader SampleAt(const std::vector<uint8_t>& file, int slot) {
  size_t at = 20 + 30 * slot + 22;
  return {Word(file, at) * 2, file[at + 3], file[at + 2], Word(file, at + 4) * 2,
          Word(file, at + 6) * 2};
}

class SongFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch.emplace("song_test");
    directory = scratch->path;
    CommandResult result = RunCommand(kSongGenerator + " --quiet " + directory.string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    module = ReadBytes(directory / "KORVANE.MOD");
    ASSERT_GT(module.size(), 1084u);
    orderCount = module[950];
    for (int i = 0; i < 128; ++i) patternCount = std::max(patternCount, module[952 + i] + 1);
  }
  static void TearDownTestSuite() { scratch.reset(); }

  // Pattern cell bytes of one order position, row and channel.
  static const uint8_t* Cell(int orderIndex, int row, int channel) {
    return &module[1084 + module[952 + orderIndex] * 1024 + row * 16 + channel * 4];
  }

  static inline std::optional<TemporaryDirectory> scratch;
  static inline std::filesystem::path directory;
  static inline std::vector<uint8_t> module;
  static inline int orderCount = 0;
  static inline int patternCount = 0;
};

TEST_F(SongFile, GeneratesTheSameBytesEveryTime) {
  std::filesystem::path again = directory / "again";
  std::filesystem::create_directories(again);
  ASSERT_EQ(RunCommand(kSongGenerator + " --quiet " + again.string()).exitCode, 0);
  EXPECT_EQ(ReadBytes(again / "KORVANE.MOD"), module);
  // A change to the song shows up here; update the figure when it is meant.
  uLong crc = crc32(0, module.data(), static_cast<uInt>(module.size()));
  EXPECT_EQ(module.size(), 219398u);
  EXPECT_EQ(crc, 0xf26578ffu) << std::hex << crc;
}

TEST_F(SongFile, WritesTheAllAutomaticSoundConfiguration) {
  const std::vector<uint8_t> expected = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                         0xff, 0xff, 0xff, 0x44, 0xac, 0x00, 0x00};
  EXPECT_EQ(ReadBytes(directory / "MIDAS.CFG"), expected);
}

TEST_F(SongFile, HasTheProTrackerLayout) {
  EXPECT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), "M.K.");
  EXPECT_EQ(module[951], 127);
  EXPECT_GE(orderCount, 1);
  EXPECT_LE(orderCount, 128);
  size_t sampleBytes = 0;
  for (int slot = 0; slot < 31; ++slot) sampleBytes += SampleAt(module, slot).length;
  EXPECT_EQ(module.size(), 1084u + patternCount * 1024u + sampleBytes);

  static const int kPeriods[] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  int usedSlots = 0;
  for (int slot = 0; slot < 31; ++slot) usedSlots += SampleAt(module, slot).length > 0;
  for (int p = 0; p < patternCount; ++p) {
    for (int cell = 0; cell < 256; ++cell) {
      const uint8_t* c = &module[1084 + p * 1024 + cell * 4];
      int period = (c[0] & 0x0f) << 8 | c[1];
      int sample = (c[0] & 0xf0) | c[2] >> 4;
      if (period != 0) {
        EXPECT_NE(std::find(std::begin(kPeriods), std::end(kPeriods), period), std::end(kPeriods))
            << "pattern " << p << " cell " << cell;
        EXPECT_GE(sample, 1);
      }
      EXPECT_LE(sample, usedSlots);
      if ((c[2] & 0x0f) == 0xc) {
        EXPECT_LE(c[3], 64);
      }
    }
  }
}

// Looped sounds must wrap without a step larger than any inside the loop, one-shots must start
// with the silent word that trackers repeat after them, and nothing may sit at the clipping
// value -128.
TEST_F(SongFile, SamplesLoopSeamlesslyAndDoNotClip) {
  size_t at = 1084 + patternCount * 1024u;
  for (int slot = 0; slot < 31; ++slot) {
    SampleHeader s = SampleAt(module, slot);
    if (s.length == 0) continue;
    std::vector<int> data(module.begin() + at, module.begin() + at + s.length);
    for (int& v : data) v = static_cast<int8_t>(v);
    at += s.length;
    SCOPED_TRACE("sample " + std::to_string(slot + 1));
    EXPECT_LE(s.volume, 64);
    EXPECT_EQ(s.finetune, 0);
    EXPECT_EQ(*std::min_element(data.begin(), data.end()) > -128, true);
    int peak = 0;
    for (int v : data) peak = std::max(peak, std::abs(v));
    EXPECT_GE(peak, 100) << "too quiet for 8 bits";
    if (s.loopLength > 2) {
      ASSERT_LE(s.loopStart + s.loopLength, s.length);
      int largestStep = 0;
      for (int i = s.loopStart + 1; i < s.loopStart + s.loopLength; ++i)
        largestStep = std::max(largestStep, std::abs(data[i] - data[i - 1]));
      int wrapStep = std::abs(data[s.loopStart] - data[s.loopStart + s.loopLength - 1]);
      EXPECT_LE(wrapStep, largestStep);
    } else {
      EXPECT_EQ(s.loopStart, 0);
      EXPECT_EQ(data[0], 0);
      EXPECT_EQ(data[1], 0);
      EXPECT_LE(std::abs(data.back()), 2) << "a one-shot should ring out to silence";
    }
  }
}

TEST_F(SongFile, LibopenmptReadsItQuietlyAndPlaysSixMinutes) {
  std::ostringstream log;
  openmpt::module player(module, log);
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(player.get_num_channels(), 4);
  EXPECT_NEAR(player.get_duration_seconds(), kIntendedSeconds, 1.0);
  EXPECT_GE(player.get_duration_seconds(), 360.0);

  // Render it all: no clipping, and no stretch of ten seconds without sound before the fade.
  constexpr int kRate = 22050;
  std::vector<float> block(2 * kRate * 10);
  double peak = 0;
  for (int window = 0;; ++window) {
    size_t frames = player.read_interleaved_stereo(kRate, kRate * 10, block.data());
    if (frames == 0) break;
    double sum = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
      peak = std::max(peak, static_cast<double>(std::abs(block[i])));
      sum += static_cast<double>(block[i]) * block[i];
    }
    double rms = std::sqrt(sum / (2 * frames));
    if (window >= 1 && window < 35) {
      EXPECT_GT(rms, 0.01) << "silent window at " << window * 10 << " s";
    }
  }
  EXPECT_LT(peak, 0.9);
}

TEST_F(SongFile, XmpPlaysItToTheEnd) {
  std::filesystem::path wav = directory / "xmp.wav";
  CommandResult result = RunCommand("xmp --nocmd --norc -t 400 -o " + wav.string() + " " +
                                    (directory / "KORVANE.MOD").string());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Protracker M.K."), std::string::npos) << result.output;
  // 44.1 kHz, 16-bit stereo after a 44-byte header: the length of what it played.
  double seconds = (std::filesystem::file_size(wav) - 44) / (44100.0 * 4);
  EXPECT_NEAR(seconds, kIntendedSeconds, 1.0);
}

// Every timed lyric line has a melody note struck within one row of its cue, with row times
// from libopenmpt rather than from the generator's own reckoning.
TEST_F(SongFile, AMelodyNoteStartsWithinOneRowOfEveryLyricCue) {
  std::ostringstream log;
  openmpt::module player(module, log);
  std::vector<double> noteTimes;
  for (int order = 0; order < orderCount; ++order) {
    for (int row = 0; row < 64; ++row) {
      const uint8_t* c = Cell(order, row, 0);
      if (((c[0] & 0x0f) << 8 | c[1]) == 0) continue;
      noteTimes.push_back(player.set_position_order_row(order, row));
    }
  }
  ASSERT_FALSE(noteTimes.empty());
  for (int line = 5; line <= kLyricLineCount; ++line) {
    double cue = kLyricCueTimes[line] / 100.0;
    double nearest = *std::min_element(
        noteTimes.begin(), noteTimes.end(),
        [cue](double a, double b) { return std::abs(a - cue) < std::abs(b - cue); });
    EXPECT_LE(std::abs(nearest - cue), kRowSeconds) << "line " << line << " cue " << cue;
  }
}

TEST(SongGenerator, ReportsEveryCueWithinOneRowOfAPhrase) {
  CommandResult result = RunCommand(kSongGenerator + " --check");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("fits every lyric cue"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("TOO FAR"), std::string::npos);
}

// The build writes the song into the content directory that `show` runs in.
TEST_F(SongFile, BuildPutsTheCurrentSongInTheContentDirectory) {
  EXPECT_EQ(ReadBytes(std::filesystem::path(CONTENT_DIR) / "KORVANE.MOD"), module);
  EXPECT_EQ(ReadBytes(std::filesystem::path(CONTENT_DIR) / "MIDAS.CFG").size(), 14u);
}

}  // namespace
