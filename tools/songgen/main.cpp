// songgen: composes the song, checks its timing against the lyric cues, and writes
// "KORVANE.MOD" and the default "MIDAS.CFG" into the content directory.
//
//   songgen [--quiet] [--wav FILE] [CONTENT_DIR]
//
// The timing check always runs; the exit code is 1 when a lyric cue lies more than one row from
// the nearest phrase start. --wav renders the song with libopenmpt and prints its levels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "score.h"

namespace {

constexpr int kFirstTimedLine = 5;  // lines 1 to 4 come with the first pictures, not the clock

// The all-automatic sound configuration: device, card type, port, IRQ, DMA -1, 44100 Hz, mode 0.
constexpr uint8_t kDefaultConfig[14] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                        0xff, 0xff, 0xff, 0x44, 0xac, 0x00, 0x00};

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Compares each timed lyric cue with the nearest phrase start, using the row times the
// module's own speed, tempo and breaks give.
bool CheckTiming(const Song& song, bool quiet) {
  double end = 0;
  std::vector<RowTime> rows = TimeRows(song.module, &end);
  auto timeOfSongRow = [&](int songRow) {
    int order = OrderOfSongRow(songRow), row = PatternRowOfSongRow(songRow);
    for (const RowTime& r : rows)
      if (r.orderIndex == order && r.row == row) return r.seconds;
    return -1.0;
  };
  std::vector<double> starts;
  for (int songRow : song.phraseStarts) starts.push_back(timeOfSongRow(songRow));
  bool good = true;
  if (!quiet) std::printf("line    cue s   phrase s  distance rows\n");
  for (int line = kFirstTimedLine; line <= kLyricLineCount; ++line) {
    double cue = kLyricCueTimes[line] / 100.0;
    double nearest = 1e9;
    for (double s : starts)
      if (std::abs(s - cue) < std::abs(nearest - cue)) nearest = s;
    double rowLength = 2.5 * 6 / 96;
    double distance = (nearest - cue) / rowLength;
    bool ok = std::abs(distance) <= 1.0;
    good = good && ok;
    if (!quiet || !ok)
      std::printf("%4d %9.2f %10.3f %+8.2f%s\n", line, cue, nearest, distance,
                  ok ? "" : "  TOO FAR");
  }
  std::printf("songgen: %zu phrases, song ends at %.3f s, timing %s\n", starts.size(), end,
              good ? "fits every lyric cue" : "MISSES lyric cues");
  if (!quiet)
    for (const std::string& note : song.colourNotes) std::printf("colour note %s\n", note.c_str());
  return good;
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Renders with libopenmpt at 44100 Hz stereo and prints peak and loudness per section.
bool RenderWav(const Song& song, const std::vector<uint8_t>& file, const std::string& path) {
  constexpr int kRate = 44100;
  std::ostringstream log;
  openmpt::module player(file, log);
  std::vector<float> audio;
  std::vector<float> block(2 * 4096);
  for (;;) {
    size_t frames = player.read_interleaved_stereo(kRate, 4096, block.data());
    if (frames == 0) break;
    audio.insert(audio.end(), block.begin(), block.begin() + 2 * frames);
  }
  std::vector<uint8_t> wav;
  size_t dataBytes = audio.size() * 2;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLittle(wav, static_cast<uint32_t>(36 + dataBytes), 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittle(wav, 16, 4);
  PutLittle(wav, 1, 2);
  PutLittle(wav, 2, 2);
  PutLittle(wav, kRate, 4);
  PutLittle(wav, kRate * 4, 4);
  PutLittle(wav, 4, 2);
  PutLittle(wav, 16, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLittle(wav, static_cast<uint32_t>(dataBytes), 4);
  double peak = 0;
  size_t clipped = 0;
  for (float v : audio) {
    peak = std::max(peak, static_cast<double>(std::abs(v)));
    if (std::abs(v) >= 1.0f) ++clipped;
    int s = static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    PutLittle(wav, static_cast<uint16_t>(s), 2);
  }
  if (!WriteFile(path, wav.data(), wav.size())) return false;
  std::printf("rendered %.2f s, peak %.3f (%.1f dBFS), %zu clipped samples%s%s\n",
              audio.size() / 2.0 / kRate, peak, 20 * std::log10(peak + 1e-12), clipped,
              log.str().empty() ? "" : ", player said: ", log.str().c_str());
  for (const SectionSpan& section : song.sections) {
    size_t from =
        static_cast<size_t>((kLeadInRows * 2.5 / 16 + section.firstBar * 2.5) * kRate) * 2;
    size_t to =
        static_cast<size_t>((kLeadInRows * 2.5 / 16 + (section.firstBar + section.barCount) * 2.5) *
                            kRate) *
        2;
    to = std::min(to, audio.size());
    double sum = 0, sectionPeak = 0;
    for (size_t i = from; i < to; ++i) {
      sum += static_cast<double>(audio[i]) * audio[i];
      sectionPeak = std::max(sectionPeak, static_cast<double>(std::abs(audio[i])));
    }
    double rms = std::sqrt(sum / std::max<size_t>(1, to - from));
    std::printf("  %-18s bars %3d-%3d  rms %6.1f dBFS  peak %6.1f dBFS\n", section.name.c_str(),
                section.firstBar, section.firstBar + section.barCount - 1,
                20 * std::log10(rms + 1e-12), 20 * std::log10(sectionPeak + 1e-12));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  std::string wavPath, contentDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(argv[i], "--check") == 0) {
      // the check always runs; kept as an explicit spelling
    } else if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
      wavPath = argv[++i];
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: songgen [--quiet] [--check] [--wav FILE] [CONTENT_DIR]\n");
      return 2;
    } else {
      contentDir = argv[i];
    }
  }
  Song song = ComposeSong();
  std::vector<uint8_t> file = WriteModule(song.module);
  bool timingGood = CheckTiming(song, quiet);
  if (!contentDir.empty()) {
    if (!WriteFile(contentDir + "/KORVANE.MOD", file.data(), file.size()) ||
        !WriteFile(contentDir + "/MIDAS.CFG", kDefaultConfig, sizeof kDefaultConfig)) {
      std::fprintf(stderr, "songgen: cannot write into %s\n", contentDir.c_str());
      return 1;
    }
  }
  if (!wavPath.empty() && !RenderWav(song, file, wavPath)) {
    std::fprintf(stderr, "songgen: cannot write %s\n", wavPath.c_str());
    return 1;
  }
  return timingGood ? 0 : 1;
}
