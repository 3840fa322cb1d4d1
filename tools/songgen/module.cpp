// ProTracker module writing and row timing.
#include "module.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

// Turns a Module into ProTracker file bytes and, separately, works out when its rows start.
// WriteModule appends the parts to one buffer in file order, so the order of its steps is the file
// layout, and throws when sizes or counts do not fit. TimeRows walks the same order list, carrying
// speed, tempo and position from row to row. The period table maps a cell's note index to the
// value stored in a pattern.
const int kPeriods[kNoteCount] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

namespace {

// Cuts text at the width or pads it with zeros; text that fills the field gets no terminator.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : 0);
}

void PutWordBigEndian(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xff));
}

}  // namespace

std::vector<uint8_t> WriteModule(const Module& module) {
  if (module.samples.size() > kSampleSlots) throw std::runtime_error("too many samples");
  if (module.order.empty() || module.order.size() > 128) throw std::runtime_error("bad order list");
  std::vector<uint8_t> out;
  PutText(out, module.title, 20);
  for (int slot = 0; slot < kSampleSlots; ++slot) {
    SongSample empty;
    const SongSample& s =
        slot < static_cast<int>(module.samples.size()) ? module.samples[slot] : empty;
    // Lengths are stored as 16-bit counts of two-byte words, so the size must be even and at most
    // 65535 * 2.
    if (s.data.size() % 2 || s.data.size() > 131070) throw std::runtime_error("bad sample size");
    PutText(out, s.name, 22);
    PutWordBigEndian(out, static_cast<int>(s.data.size() / 2));
    out.push_back(0);  // finetune
    out.push_back(static_cast<uint8_t>(s.volume));
    if (s.loopLength > 0) {
      PutWordBigEndian(out, s.loopStart / 2);
      PutWordBigEndian(out, s.loopLength / 2);
    } else {
      PutWordBigEndian(out, 0);  // one-shot: the usual one-word loop at the start
      PutWordBigEndian(out, 1);
    }
  }
  out.push_back(static_cast<uint8_t>(module.order.size()));
  out.push_back(127);  // restart byte as ProTracker writes it
  int highestPattern = 0;
  for (int i = 0; i < 128; ++i) {
    int p = i < static_cast<int>(module.order.size()) ? module.order[i] : 0;
    highestPattern = std::max(highestPattern, p);
    out.push_back(static_cast<uint8_t>(p));
  }
  out.insert(out.end(), {'M', '.', 'K', '.'});
  // The file holds no pattern count; a reader takes it from the highest order entry, so a surplus
  // pattern would shift where sample data is read.
  if (highestPattern + 1 != static_cast<int>(module.patterns.size()))
    throw std::runtime_error("patterns and order list disagree");
  for (const Pattern& pattern : module.patterns) {
    for (const auto& row : pattern.cells) {
      for (const Cell& c : row) {
        int period = c.note >= 0 ? kPeriods[c.note] : 0;
        // The sample number is split over two bytes: sample 17 (0x11) with period 856 (0x358)
        // gives 0x13, 0x58, then 0x1 above the effect.
        out.push_back(static_cast<uint8_t>((c.sample & 0xf0) | (period >> 8)));
        out.push_back(static_cast<uint8_t>(period & 0xff));
        out.push_back(static_cast<uint8_t>(((c.sample & 0x0f) << 4) | (c.effect & 0x0f)));
        out.push_back(static_cast<uint8_t>(c.param));
      }
    }
  }
  for (const SongSample& s : module.samples)
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

std::vector<RowTime> TimeRows(const Module& module, double* endSeconds) {
  std::vector<RowTime> rows;
  int speed = 6, tempo = 125;
  double now = 0;
  int orderIndex = 0, row = 0;
  std::set<std::pair<int, int>> visited;  // a jump back would loop for ever; stop there
  while (orderIndex < static_cast<int>(module.order.size())) {
    if (!visited.insert({orderIndex, row}).second) break;
    const Pattern& pattern = module.patterns[module.order[orderIndex]];
    int nextOrder = -1, nextRow = 0;
    for (const Cell& c : pattern.cells[row]) {
      if (c.effect == 0xf && c.param > 0) (c.param < 0x20 ? speed : tempo) = c.param;
      if (c.effect == 0xd) {
        nextOrder = orderIndex + 1;
        // The break row is two decimal digits, one per nibble: 0x12 means row 12, not 18.
        nextRow = (c.param >> 4) * 10 + (c.param & 0x0f);
      }
      if (c.effect == 0xb) {
        nextOrder = c.param;
        nextRow = 0;
      }
    }
    rows.push_back({orderIndex, row, now});
    // Effects were read first, so a speed or tempo change already counts for its own row; speed 6
    // at tempo 125 gives 0.12 s.
    now += speed * 2.5 / tempo;
    if (nextOrder >= 0) {
      orderIndex = nextOrder;
      row = nextRow < kRowsPerPattern ? nextRow : 0;
    } else if (++row == kRowsPerPattern) {
      row = 0;
      ++orderIndex;
    }
  }
  *endSeconds = now;
  return rows;
}
