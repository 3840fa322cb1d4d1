/*
 * Builds a module as one growing byte vector and saves it in a single write. WriteModule appends
 * title, sample headers, order table, signature, patterns and sample data in file order, with no
 * offsets kept, so each field must have its exact width: 20 + 31 * 30 + 2 + 128 puts the signature
 * at 1080. ToneSong supplies a ready song for it.
 */
#include "mod_writer.h"

#include <algorithm>
#include <cstdio>

#include "support/files.h"

namespace {

void PutBigEndianWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Cuts longer text at width and pads shorter text with zeros, which keeps the fields after it in
// place.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : 0);
}

}  // namespace

std::vector<uint8_t> WriteModule(const ModSong& song) {
  std::vector<uint8_t> out;
  PutText(out, song.title, 20);
  for (size_t slot = 0; slot < 31; ++slot) {
    const ModSample empty;
    const ModSample& sample = slot < song.samples.size() ? song.samples[slot] : empty;
    PutText(out, sample.name, 22);
    // Lengths and loop points are stored in words of two bytes: 32 bytes of data give 16, and
    // 131070 give 65535, the most that fits.
    PutBigEndianWord(out, static_cast<uint32_t>(sample.data.size() / 2));
    out.push_back(0);  // finetune
    out.push_back(sample.volume);
    const bool looped = sample.loopLength > 2;
    PutBigEndianWord(out, looped ? sample.loopStart / 2 : 0);
    PutBigEndianWord(out, looped ? sample.loopLength / 2 : 1);
  }
  out.push_back(static_cast<uint8_t>(song.order.size()));
  out.push_back(127);
  for (size_t i = 0; i < 128; ++i) out.push_back(i < song.order.size() ? song.order[i] : 0);
  PutText(out, song.signature, 4);
  uint8_t patternCount = 0;
  // The file holds no pattern count; readers take the highest order entry plus one. An order of 0,
  // 2 therefore writes three patterns, blank ones standing in for those the song lacks.
  for (uint8_t p : song.order) patternCount = std::max<uint8_t>(patternCount, p + 1);
  for (size_t p = 0; p < patternCount; ++p) {
    const ModPattern blank{};
    const ModPattern& pattern = p < song.patterns.size() ? song.patterns[p] : blank;
    for (const auto& row : pattern) {
      for (const ModNote& note : row) {
        // The sample number is split around the 12-bit period: sample 1, period 428 (0x1AC) and
        // effect 0xF become 01 AC 1F, then the parameter.
        out.push_back(static_cast<uint8_t>((note.sample & 0xF0) | ((note.period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(note.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((note.sample & 0x0F) << 4) | (note.effect & 0x0F)));
        out.push_back(note.param);
      }
    }
  }
  for (const ModSample& sample : song.samples) {
    for (int8_t value : sample.data) out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

bool SaveModule(const std::string& path, const ModSong& song) {
  return TryWriteBytes(path, WriteModule(song));
}

ModSong ToneSong(int patternCount, uint8_t speed) {
  ModSong song;
  song.title = "tone song";
  ModSample square;
  square.name = "square";
  for (int i = 0; i < 32; ++i) square.data.push_back(i < 16 ? 64 : -64);
  square.loopStart = 0;
  square.loopLength = 32;
  song.samples.push_back(square);
  constexpr uint16_t kChord[4] = {428, 339, 285, 214};  // C-2, E-2, G-2, C-3
  for (int p = 0; p < patternCount; ++p) {
    ModPattern pattern{};
    for (int row = 0; row < 64; row += 16) {
      for (int channel = 0; channel < 4; ++channel) {
        pattern[row][channel] = {1, kChord[channel], 0, 0};
      }
    }
    if (p == 0) {
      // Effect F with a parameter below 32 sets the ticks per row, and the speed holds for the
      // patterns that follow.
      pattern[0][0].effect = 0xF;
      pattern[0][0].param = speed;
    }
    song.patterns.push_back(pattern);
    song.order.push_back(static_cast<uint8_t>(p));
  }
  return song;
}
