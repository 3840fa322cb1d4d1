// The generated song and default sound configuration, checked from the outside: the file's
// layout, two players that we did not write, the sample loops, and the timing of its phrases.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libopenmpt/libopenmpt.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "support/files.h"
#include "support/pinned.h"
#include "support/processes.h"

namespace {

const std::string kSongGenerator = std::string(BINARY_DIR) + "/tools/songgen/songgen";
constexpr double kIntendedSeconds = 360.15625;  // one lead-in row and 144 bars of 2.5 s
constexpr double kRowSeconds = 2.5 * 6 / 96;
constexpr double kPeakLimit = 0.8913;  // -1 dBFS

int Word(const std::vector<uint8_t>& file, size_t at) { return file[at] << 8 | file[at + 1]; }

struct SampleHeader {
  int length, volume, finetune, loopStart, loopLength;  // bytes
};

SampleHeader SampleAt(const std::vector<uint8_t>& file, int slot) {
  size_t at = 20 + 30 * slot + 22;
  return {Word(file, at) * 2, file[at + 3], file[at + 2], Word(file, at + 4) * 2,
          Word(file, at + 6) * 2};
}

// The module cut into the parts a change would touch: the title, each sample (its header and its
// data, named by its slot and name), the order table and the patterns.
std::vector<PinnedCrc> SongParts(const std::vector<uint8_t>& file) {
  std::vector<PinnedCrc> parts;
  parts.push_back({"title", Crc32Of(file.data(), 20)});
  const int patterns = [&] {
    int count = 0;
    for (int i = 0; i < 128; ++i) count = std::max(count, file[952 + i] + 1);
    return count;
  }();
  size_t data = 1084 + static_cast<size_t>(patterns) * 1024;
  uint32_t unused = 0;  // the headers of the slots without a name or a sample, together
  for (int slot = 0; slot < 31; ++slot) {
    const uint8_t* header = &file[20 + 30 * slot];
    const size_t length = SampleAt(file, slot).length;
    std::string name(reinterpret_cast<const char*>(header), 22);
    name = name.substr(0, name.find('\0'));
    if (name.empty() && length == 0) {
      unused = static_cast<uint32_t>(crc32(unused, header, 30));
      continue;
    }
    uint32_t crc = Crc32Of(header, 30);
    if (data + length <= file.size()) {
      crc = static_cast<uint32_t>(crc32(crc, &file[data], static_cast<uInt>(length)));
    }
    data += length;
    parts.push_back({"sample " + std::to_string(slot + 1) + " '" + name + "'", crc});
  }
  parts.push_back({"unused sample slots", unused});
  parts.push_back({"order table", Crc32Of(&file[950], 134)});
  parts.push_back({"patterns", Crc32Of(&file[1084], static_cast<size_t>(patterns) * 1024)});
  return parts;
}

// Mean square and peak of one second of a stereo rendering, full scale 1.
struct SecondLevel {
  double meanSquare = 0;
  double peak = 0;
};

template <typename Sample>
std::vector<SecondLevel> SecondLevels(const Sample* interleaved, size_t frames, int rate,
                                      double fullScale) {
  std::vector<SecondLevel> seconds(frames / rate);
  for (size_t i = 0; i < 2 * seconds.size() * rate; ++i) {
    double v = interleaved[i] / fullScale;
    SecondLevel& s = seconds[i / (2 * rate)];
    s.meanSquare += v * v / (2.0 * rate);
    s.peak = std::max(s.peak, std::abs(v));
  }
  return seconds;
}

double TenSecondDecibels(const std::vector<SecondLevel>& seconds, size_t start) {
  double sum = 0;
  for (size_t t = start; t < start + 10; ++t) sum += seconds[t].meanSquare;
  return 10 * std::log10(sum / 10 + 1e-20);
}

// The song must have the dynamics of a song, whatever plays it: after the fade-in the quietest
// ten seconds lie at least 10 dB under the loudest, and not only because of the closing fade; the
// loudest comes with the climax after the build near 300 s; and no peak goes above -1 dBFS.
void ExpectTheDynamicsOfASong(const std::vector<SecondLevel>& seconds) {
  ASSERT_GE(seconds.size(), 359u);
  double loudest = -1e9, quietest = 1e9, quietestBeforeTheEnd = 1e9;
  size_t loudestAt = 0, quietestAt = 0;
  for (size_t t = 20; t + 10 <= seconds.size(); ++t) {
    double level = TenSecondDecibels(seconds, t);
    if (level > loudest) {
      loudest = level;
      loudestAt = t;
    }
    if (level < quietest) {
      quietest = level;
      quietestAt = t;
    }
    if (t + 10 <= 340) quietestBeforeTheEnd = std::min(quietestBeforeTheEnd, level);
  }
  EXPECT_GE(loudest - quietest, 10.0)
      << "loudest " << loudest << " dBFS at " << loudestAt << " s, quietest " << quietest
      << " dBFS at " << quietestAt << " s";
  EXPECT_GE(loudest - quietestBeforeTheEnd, 10.0)
      << "quietest before the ending " << quietestBeforeTheEnd << " dBFS";
  EXPECT_GE(loudestAt, 290u);
  EXPECT_LT(loudestAt, 350u);
  double peak = 0;
  for (const SecondLevel& s : seconds) peak = std::max(peak, s.peak);
  EXPECT_LE(peak, kPeakLimit) << 20 * std::log10(peak) << " dBFS";
}

class SongFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch.emplace("song_test");
    directory = scratch->path;
    CommandResult result = RunCommand(kSongGenerator + " " + directory.string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "") << "songgen should be silent on success";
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
  ASSERT_EQ(RunCommand(kSongGenerator + " " + again.string()).exitCode, 0);
  EXPECT_EQ(ReadBytes(again / "KORVANE.MOD"), module);
  // A change to the song shows up here, named by the part it touched; update the table when the
  // change is meant.
  const std::vector<PinnedCrc> recorded = {
      {"title", 0x0596da6eu},
      {"sample 1 'pad major'", 0x382b288du},
      {"sample 2 'pad minor'", 0xb9906024u},
      {"sample 3 'pad sus4'", 0x7d1d63e4u},
      {"sample 4 'bass'", 0x238ae1b0u},
      {"sample 5 'bell lead'", 0x0b10de9fu},
      {"sample 6 'pluck'", 0x9774572du},
      {"sample 7 'kick'", 0x5616264au},
      {"sample 8 'snare'", 0x650b5f65u},
      {"sample 9 'hihat'", 0xcd4ac4ccu},
      {"unused sample slots", 0x0c2cf32fu},
      {"order table", 0x85a47ebau},
      {"patterns", 0x3571f45cu},
  };
  EXPECT_EQ(module.size(), 219398u);
  EXPECT_EQ(ChangedParts(recorded, SongParts(module)), "");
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

  // Render it all: no stretch of ten seconds without sound before the fade.
  constexpr int kRate = 11025;
  std::vector<float> audio(2 * kRate * 370);
  size_t frames = 0;
  for (size_t n; (n = player.read_interleaved_stereo(kRate, kRate, &audio[2 * frames])) > 0;) {
    frames += n;
    ASSERT_LE(frames + kRate, audio.size() / 2);
  }
  std::vector<SecondLevel> seconds = SecondLevels(audio.data(), frames, kRate, 1.0);
  for (size_t t = 10; t + 10 <= std::min<size_t>(seconds.size(), 350); t += 10) {
    EXPECT_GT(TenSecondDecibels(seconds, t), -40.0) << "silent window at " << t << " s";
  }
  ExpectTheDynamicsOfASong(seconds);
}

TEST_F(SongFile, XmpPlaysItToTheEnd) {
  std::filesystem::path wav = directory / "xmp.wav";
  CommandResult result = RunCommand("xmp --nocmd --norc -t 400 -o " + wav.string() + " " +
                                    (directory / "KORVANE.MOD").string());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Protracker M.K."), std::string::npos) << result.output;
  // 44.1 kHz, 16-bit stereo after a 44-byte header: the length of what it played, and its levels.
  std::vector<uint8_t> bytes = ReadBytes(wav);
  ASSERT_GT(bytes.size(), 44u);
  size_t frames = (bytes.size() - 44) / 4;
  EXPECT_NEAR(frames / 44100.0, kIntendedSeconds, 1.0);
  std::vector<int16_t> audio(2 * frames);
  std::memcpy(audio.data(), bytes.data() + 44, audio.size() * 2);
  ExpectTheDynamicsOfASong(SecondLevels(audio.data(), frames, 44100, 32768.0));
}

// Every timed lyric line has a melody note struck within half a row of its cue, with row times
// from libopenmpt rather than from the generator's own reckoning.
TEST_F(SongFile, AMelodyNoteStartsWithinHalfARowOfEveryLyricCue) {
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
    EXPECT_LE(std::abs(nearest - cue), kRowSeconds / 2 + 1e-6) << "line " << line << " cue " << cue;
  }
}

// Silent when all is well; --verbose says what it reports, with units; every error is one line
// and a nonzero exit.
TEST(SongGenerator, SaysWhatItMeansAndOnlyWhenAsked) {
  const TemporaryDirectory scratch("songgen");
  const std::filesystem::path wav = scratch / "song.wav";
  struct Case {
    std::string arguments;
    int exitCode;
    std::vector<std::string> said;  // each must appear; none at all means no output
    int lines;                      // -1: any number
  };
  const Case cases[] = {
      {"", 0, {}, 0},
      {"--wav " + wav.string(), 0, {}, 0},
      {"--verbose",
       0,
       {"lyric fit: each timed lyric line against the nearest phrase start", "distance (rows)",
        "farthest line", "ends at 360.156 s"},
       -1},
      {"--verbose --wav " + wav.string(),
       0,
       {"peak", "dBFS", "10 s stretches after the first 20 s: loudest RMS", "difference"},
       -1},
      {"--loud", 2, {"usage: songgen"}, 1},
      {"--wav", 2, {"usage: songgen"}, 1},
      {"one two", 2, {"usage: songgen"}, 1},
      {"/nonexistent/content", 1, {"songgen: cannot write into /nonexistent/content"}, 1},
      {"--wav /nonexistent/song.wav", 1, {"songgen: cannot write /nonexistent/song.wav"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("songgen " + c.arguments);
    CommandResult result = RunCommand(kSongGenerator + " " + c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    if (c.said.empty()) {
      EXPECT_EQ(result.output, "");
    }
    for (const std::string& text : c.said)
      EXPECT_NE(result.output.find(text), std::string::npos) << result.output;
    if (c.lines >= 0) {
      EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), c.lines);
    }
    EXPECT_EQ(result.output.find("too far"), std::string::npos) << result.output;
  }
  EXPECT_GT(std::filesystem::file_size(wav), 44u + 360 * 44100 * 4);
}

// The build writes the song into the content directory that `show` runs in.
TEST_F(SongFile, BuildPutsTheCurrentSongInTheContentDirectory) {
  EXPECT_EQ(ReadBytes(std::filesystem::path(CONTENT_DIR) / "KORVANE.MOD"), module);
  EXPECT_EQ(ReadBytes(std::filesystem::path(CONTENT_DIR) / "MIDAS.CFG").size(), 14u);
}

}  // namespace
