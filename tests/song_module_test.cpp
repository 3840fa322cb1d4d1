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
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "support/files.h"
#include "support/pinned.h"
#include "support/processes.h"

namespace {

const std::string kSongGenerator = std::string(BINARY_DIR) + "/tools/songgen/songgen";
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
      {"sample 1 'strings major'", 0x44ad2807u},
      {"sample 2 'strings minor'", 0x43bdae73u},
      {"sample 3 'strings sus4'", 0x59b55739u},
      {"sample 4 'choir major'", 0x200b1b8cu},
      {"sample 5 'choir minor'", 0x7d159d58u},
      {"sample 6 'choir sus4'", 0x08698879u},
      {"sample 7 'synth bass'", 0x7e014430u},
      {"sample 8 'finger bass'", 0x06b4ff63u},
      {"sample 9 'bell lead'", 0xd68f0dfdu},
      {"sample 10 'saw lead'", 0x7619782cu},
      {"sample 11 'flute'", 0x40788246u},
      {"sample 12 'harp'", 0xdd7195d9u},
      {"sample 13 'chip'", 0xca3eada9u},
      {"sample 14 'kick'", 0x711f5901u},
      {"sample 15 'snare'", 0x390bd16du},
      {"sample 16 'tom'", 0x6b670eaau},
      {"sample 17 'hihat'", 0x357c8799u},
      {"unused sample slots", 0x629eb480u},
      {"order table", 0x688d3eaau},
      {"patterns", 0x660d13feu},
  };
  EXPECT_EQ(module.size(), 404550u);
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
  // A note without a sample number plays the channel's last sound: within a pattern one has
  // always been named before, so a pattern sounds the same wherever the order list plays it.
  for (int p = 0; p < patternCount; ++p) {
    bool named[4] = {false, false, false, false};
    for (int cell = 0; cell < 256; ++cell) {
      const uint8_t* c = &module[1084 + p * 1024 + cell * 4];
      int period = (c[0] & 0x0f) << 8 | c[1];
      int sample = (c[0] & 0xf0) | c[2] >> 4;
      named[cell % 4] |= sample != 0;
      if (period != 0) {
        EXPECT_NE(std::find(std::begin(kPeriods), std::end(kPeriods), period), std::end(kPeriods))
            << "pattern " << p << " cell " << cell;
        EXPECT_TRUE(named[cell % 4]) << "pattern " << p << " cell " << cell;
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
  EXPECT_NEAR(player.get_duration_seconds(), 360.0, 0.5);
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
  EXPECT_NEAR(frames / 44100.0, 360.0, 0.5);
  std::vector<int16_t> audio(2 * frames);
  std::memcpy(audio.data(), bytes.data() + 44, audio.size() * 2);
  ExpectTheDynamicsOfASong(SecondLevels(audio.data(), frames, 44100, 32768.0));
}

// One cell of a pattern as a four-channel module stores it.
struct ModuleCell {
  int period, sample, effect, param;
};

ModuleCell CellOf(const uint8_t* c) {
  return {(c[0] & 0x0f) << 8 | c[1], (c[0] & 0xf0) | c[2] >> 4, c[2] & 0x0f, c[3]};
}

// Written the way a musician of the period writes for four channels: many sounds, the player's
// own effects where they serve the line, set-volume only now and then, and the refrain played
// again from the order list rather than written out anew. Counted over the cells as the order
// list plays them.
TEST_F(SongFile, UsesTheTrackersOwnMeans) {
  std::set<int> samplesUsed, patternsPlayed;
  std::map<std::string, int> effectCells;
  int cells = 0;
  for (int order = 0; order < orderCount; ++order) {
    patternsPlayed.insert(module[952 + order]);
    for (int row = 0; row < 64; ++row)
      for (int channel = 0; channel < 4; ++channel) {
        ModuleCell c = CellOf(Cell(order, row, channel));
        ++cells;
        if (c.period != 0 && c.sample != 0) samplesUsed.insert(c.sample);
        if (c.effect == 0x0 && c.param != 0) ++effectCells["arpeggio 0xy"];
        if (c.effect == 0x1 || c.effect == 0x2) ++effectCells["pitch slide 1xx/2xx"];
        if (c.effect == 0x3) ++effectCells["portamento 3xx"];
        if (c.effect == 0x4) ++effectCells["vibrato 4xy"];
        if (c.effect == 0xa) ++effectCells["volume slide Axy"];
        if (c.effect == 0xc) ++effectCells["set volume Cxx"];
      }
  }
  EXPECT_GE(samplesUsed.size(), 15u);
  int effectsInUse = 0;
  for (const char* name : {"arpeggio 0xy", "pitch slide 1xx/2xx", "portamento 3xx", "vibrato 4xy",
                           "volume slide Axy"}) {
    SCOPED_TRACE(name);
    effectsInUse += effectCells[name] >= 20;
  }
  EXPECT_GE(effectsInUse, 4);
  EXPECT_LE(effectCells["set volume Cxx"] * 100, cells * 15)
      << effectCells["set volume Cxx"] << " of " << cells << " cells";
  EXPECT_GT(orderCount, static_cast<int>(patternsPlayed.size()));
}

// The ostinato goes on under the drums: no channel plays both a drum and a sound of the
// ostinato, and the drums do come in while it plays.
TEST_F(SongFile, DrumsNeverTakeTheOstinatosChannel) {
  auto named = [](const std::vector<uint8_t>& file, int sample) {
    return std::string(reinterpret_cast<const char*>(&file[20 + 30 * (sample - 1)]),
                       strnlen(reinterpret_cast<const char*>(&file[20 + 30 * (sample - 1)]), 22));
  };
  std::set<int> drumChannels, ostinatoChannels;
  for (int order = 0; order < orderCount; ++order)
    for (int row = 0; row < 64; ++row)
      for (int channel = 0; channel < 4; ++channel) {
        ModuleCell c = CellOf(Cell(order, row, channel));
        if (c.period == 0 || c.sample == 0) continue;
        std::string name = named(module, c.sample);
        if (name == "kick" || name == "snare" || name == "tom") drumChannels.insert(channel);
        if (name == "harp" || name == "chip") ostinatoChannels.insert(channel);
      }
  ASSERT_FALSE(drumChannels.empty());
  ASSERT_FALSE(ostinatoChannels.empty());
  for (int channel : drumChannels) EXPECT_EQ(ostinatoChannels.count(channel), 0u) << channel;
}

// The song has settled on D major before the pictures go to black at 349 s: from 346 s on
// every note struck, on any channel, is a D, an F sharp or an A.
TEST_F(SongFile, EndsOnTheTonicBeforeThePicturesEnd) {
  std::ostringstream log;
  openmpt::module player(module, log);
  int struck = 0;
  for (int order = 0; order < orderCount; ++order)
    for (int row = 0; row < 64; ++row) {
      double seconds = player.set_position_order_row(order, row);
      if (seconds < 346.0) continue;
      for (int channel = 0; channel < 4; ++channel) {
        ModuleCell c = CellOf(Cell(order, row, channel));
        if (c.period == 0) continue;
        static const int kPeriods[] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
        int pitchClass = -1;
        for (int octave = 1, scale = 1; octave <= 3; ++octave, scale *= 2)
          for (int i = 0; i < 12; ++i)
            if (std::abs(kPeriods[i] / scale - c.period) <= 1) pitchClass = i;
        ++struck;
        EXPECT_TRUE(pitchClass == 2 || pitchClass == 6 || pitchClass == 9)
            << "period " << c.period << " at " << seconds << " s, channel " << channel;
      }
    }
  EXPECT_GT(struck, 0) << "the ending rings on, it does not stop";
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
