// songgen: composes the song, checks its timing against the lyric cues, and writes
// "KORVANE.MOD" into the content directory, with the default "MIDAS.CFG" where there is none
// (settings that setup wrote there are kept).
//
//   songgen [--verbose] [--wav FILE] [CONTENT_DIR]
//
// It prints nothing when all is well. Every timed lyric line must lie within half a row of a
// phrase start; when one does not, nothing is written and the exit code is 1. --wav renders the
// song with libopenmpt into a 16-bit stereo WAV file. --verbose reports the lyric fit line by
// line, the sounds and effects the cells use and, with --wav, the levels of the rendering.
// Errors are one line on standard error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "score.h"
#include "soundsystem/soundsystem.h"

namespace {

constexpr int kFirstTimedLine = 5;  // lines 1 to 4 come with the first pictures, not the clock
constexpr double kLyricFitRows = 0.5;
constexpr int kRenderRate = 44100;
constexpr double kSkippedSeconds = 20;  // the fade-in, left out of the loudest and quietest
constexpr double kStretchSeconds = 10;

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// The all-automatic settings, from the sound system, which is the one place that knows them.
bool WriteDefaultConfig(const std::string& path) {
  SoundSetDefaults();
  return SoundSaveConfig(path.c_str()) == 0;
}

double Decibels(double amplitude) { return 20 * std::log10(amplitude + 1e-12); }

struct LineFit {
  int line;
  double cueSeconds;
  double phraseSeconds;  // the nearest phrase start
  double distanceRows;   // positive when the phrase starts after the cue
};

// Each timed lyric cue against the nearest phrase start, with the row times that the module's
// own speed, tempo and breaks give.
std::vector<LineFit> FitLyrics(const Song& song, double* endSeconds) {
  std::vector<RowTime> rows = TimeRows(song.module, endSeconds);
  auto timeOfSongRow = [&](int songRow) {
    int order = OrderOfSongRow(songRow), row = PatternRowOfSongRow(songRow);
    for (const RowTime& r : rows)
      if (r.orderIndex == order && r.row == row) return r.seconds;
    return -1.0;
  };
  std::vector<double> starts;
  for (int songRow : song.phraseStarts) starts.push_back(timeOfSongRow(songRow));
  std::vector<LineFit> fits;
  for (int line = kFirstTimedLine; line <= kLyricLineCount; ++line) {
    double cue = kLyricCueTimes[line] / 100.0;
    double nearest = 1e9;
    for (double s : starts)
      if (std::abs(s - cue) < std::abs(nearest - cue)) nearest = s;
    fits.push_back({line, cue, nearest, (nearest - cue) / kRowSeconds});
  }
  return fits;
}

bool Fits(const LineFit& fit) { return std::abs(fit.distanceRows) <= kLyricFitRows; }

void PrintLyricFit(const Song& song, const std::vector<LineFit>& fits, double endSeconds) {
  std::printf(
      "lyric fit: each timed lyric line against the nearest phrase start "
      "(1 row = %.5f s, limit %.1f rows)\n",
      kRowSeconds, kLyricFitRows);
  std::printf("line   cue (s)   phrase start (s)   distance (rows)\n");
  const LineFit* farthest = &fits.front();
  for (const LineFit& fit : fits) {
    std::printf("%4d %9.2f %18.3f %+17.2f%s\n", fit.line, fit.cueSeconds, fit.phraseSeconds,
                fit.distanceRows, Fits(fit) ? "" : "  too far");
    if (std::abs(fit.distanceRows) > std::abs(farthest->distanceRows)) farthest = &fit;
  }
  std::printf("lyric fit: %zu lines, farthest line %d at %+.2f rows\n", fits.size(), farthest->line,
              farthest->distanceRows);
  std::printf("song: %d channels, %zu phrases, %zu patterns in %zu positions, ends at %.3f s\n",
              kChannels, song.phraseStarts.size(), song.module.patterns.size(),
              song.module.order.size(), endSeconds);
  // The cells as the order list plays them: which sounds the notes use and which effects.
  std::set<int> samplesUsed;
  int cells = 0, arpeggio = 0, pitchSlide = 0, portamento = 0, vibrato = 0, volumeSlide = 0,
      setVolume = 0;
  for (int pattern : song.module.order)
    for (const auto& row : song.module.patterns[static_cast<size_t>(pattern)].cells)
      for (const Cell& c : row) {
        ++cells;
        if (c.note >= 0 && c.sample > 0) samplesUsed.insert(c.sample);
        arpeggio += c.effect == 0x0 && c.param != 0;
        pitchSlide += c.effect == 0x1 || c.effect == 0x2;
        portamento += c.effect == 0x3;
        vibrato += c.effect == 0x4;
        volumeSlide += c.effect == 0xa;
        setVolume += c.effect == 0xc;
      }
  std::printf(
      "cells as played: %d; %zu samples used by notes; arpeggio %d, pitch slide %d, "
      "portamento %d, vibrato %d, volume slide %d, set volume %d (%.1f%%)\n",
      cells, samplesUsed.size(), arpeggio, pitchSlide, portamento, vibrato, volumeSlide, setVolume,
      100.0 * setVolume / cells);
  for (const std::string& note : song.colourNotes)
    std::printf("melody note held outside its chord (for review): %s\n", note.c_str());
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<int16_t> RenderSong(const std::vector<uint8_t>& file, std::string* playerLog) {
  std::ostringstream log;
  openmpt::module player(file, log);
  std::vector<float> block(2 * 4096);
  std::vector<int16_t> audio;
  for (;;) {
    size_t frames = player.read_interleaved_stereo(kRenderRate, 4096, block.data());
    if (frames == 0) break;
    for (size_t i = 0; i < 2 * frames; ++i)
      audio.push_back(static_cast<int16_t>(std::lround(std::clamp(block[i], -1.0f, 1.0f) * 32767)));
  }
  *playerLog = log.str();
  return audio;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& audio) {
  std::vector<uint8_t> wav;
  size_t dataBytes = audio.size() * 2;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLittle(wav, static_cast<uint32_t>(36 + dataBytes), 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLittle(wav, 16, 4);
  PutLittle(wav, 1, 2);  // PCM
  PutLittle(wav, 2, 2);
  PutLittle(wav, kRenderRate, 4);
  PutLittle(wav, kRenderRate * 4, 4);
  PutLittle(wav, 4, 2);
  PutLittle(wav, 16, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLittle(wav, static_cast<uint32_t>(dataBytes), 4);
  for (int16_t s : audio) PutLittle(wav, static_cast<uint16_t>(s), 2);
  return WriteFile(path, wav.data(), wav.size());
}

struct Levels {
  double rms = 0, peak = 0;  // full scale 1
};

Levels LevelsOf(const std::vector<int16_t>& audio, double fromSeconds, double toSeconds) {
  size_t from = std::min(audio.size(), static_cast<size_t>(fromSeconds * kRenderRate) * 2);
  size_t to = std::min(audio.size(), static_cast<size_t>(toSeconds * kRenderRate) * 2);
  double sum = 0;
  Levels levels;
  for (size_t i = from; i < to; ++i) {
    double v = audio[i] / 32768.0;
    sum += v * v;
    levels.peak = std::max(levels.peak, std::abs(v));
  }
  levels.rms = std::sqrt(sum / std::max<size_t>(1, to - from));
  return levels;
}

void PrintLevels(const Song& song, const std::vector<int16_t>& audio, const std::string& log) {
  double seconds = audio.size() / 2.0 / kRenderRate;
  Levels all = LevelsOf(audio, 0, seconds);
  size_t fullScale = std::count_if(audio.begin(), audio.end(),
                                   [](int16_t s) { return s >= 32767 || s <= -32767; });
  std::printf(
      "rendering (libopenmpt, %d Hz stereo): %.2f s, peak %.1f dBFS, RMS %.1f dBFS, "
      "%zu samples at full scale\n",
      kRenderRate, seconds, Decibels(all.peak), Decibels(all.rms), fullScale);
  if (!log.empty()) std::printf("libopenmpt said: %s\n", log.c_str());
  std::printf("section levels:\n");
  for (const SectionSpan& section : song.sections) {
    double from = kLeadInRows * kRowSeconds + section.firstBar * kBarSeconds;
    Levels levels = LevelsOf(audio, from, from + section.barCount * kBarSeconds);
    std::printf("  %-18s bars %3d-%3d  RMS %6.1f dBFS  peak %6.1f dBFS\n", section.name.c_str(),
                section.firstBar, section.firstBar + section.barCount - 1, Decibels(levels.rms),
                Decibels(levels.peak));
  }
  // 10 s stretches starting on every whole second after the fade-in.
  double loudest = -1e9, quietest = 1e9, loudestAt = 0, quietestAt = 0;
  for (double t = kSkippedSeconds; t + kStretchSeconds <= seconds; t += 1) {
    double rms = Decibels(LevelsOf(audio, t, t + kStretchSeconds).rms);
    if (rms > loudest) {
      loudest = rms;
      loudestAt = t;
    }
    if (rms < quietest) {
      quietest = rms;
      quietestAt = t;
    }
  }
  std::printf(
      "10 s stretches after the first %.0f s: loudest RMS %.1f dBFS (%.0f-%.0f s), "
      "quietest RMS %.1f dBFS (%.0f-%.0f s), difference %.1f dB\n",
      kSkippedSeconds, loudest, loudestAt, loudestAt + kStretchSeconds, quietest, quietestAt,
      quietestAt + kStretchSeconds, loudest - quietest);
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  std::string wavPath, contentDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
      wavPath = argv[++i];
    } else if (argv[i][0] == '-' || !contentDir.empty()) {
      std::fprintf(stderr, "usage: songgen [--verbose] [--wav FILE] [CONTENT_DIR]\n");
      return 2;
    } else {
      contentDir = argv[i];
    }
  }
  Song song = ComposeSong();
  std::vector<uint8_t> file = WriteModule(song.module);
  double endSeconds = 0;
  std::vector<LineFit> fits = FitLyrics(song, &endSeconds);
  if (verbose) PrintLyricFit(song, fits, endSeconds);
  size_t misses =
      std::count_if(fits.begin(), fits.end(), [](const LineFit& f) { return !Fits(f); });
  if (misses > 0) {
    const LineFit& first =
        *std::find_if(fits.begin(), fits.end(), [](const LineFit& f) { return !Fits(f); });
    std::fprintf(stderr,
                 "songgen: %zu lyric line(s) more than %.1f rows from a phrase start, the first "
                 "line %d (cue %.2f s, %+.2f rows); nothing written\n",
                 misses, kLyricFitRows, first.line, first.cueSeconds, first.distanceRows);
    return 1;
  }
  if (!contentDir.empty()) {
    const std::string configPath = contentDir + "/MIDAS.CFG";
    std::error_code noConfig;
    const bool keepConfig =
        std::filesystem::exists(std::filesystem::symlink_status(configPath, noConfig));
    if (!WriteFile(contentDir + "/KORVANE.MOD", file.data(), file.size()) ||
        (!keepConfig && !WriteDefaultConfig(configPath))) {
      std::fprintf(stderr, "songgen: cannot write into %s\n", contentDir.c_str());
      return 1;
    }
  }
  if (!wavPath.empty()) {
    std::string log;
    std::vector<int16_t> audio = RenderSong(file, &log);
    if (!WriteWav(wavPath, audio)) {
      std::fprintf(stderr, "songgen: cannot write %s\n", wavPath.c_str());
      return 1;
    }
    if (verbose) PrintLevels(song, audio, log);
  }
  return 0;
}
