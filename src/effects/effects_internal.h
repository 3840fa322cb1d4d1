// Helpers shared by the effect files; not part of the subsystem's interface.
#pragma once

#include <cstdint>

namespace effects_detail {

// Runs f over palette entries first..last with a byte counter; a range ending at 255 stops there
// instead of wrapping, and first > last runs nothing.
template <typename F>
void ForEachEntry(uint8_t first, uint8_t last, F f) {
  if (first > last) return;
  uint8_t i = first;
  while (true) {
    f(i);
    if (i == last) break;
    ++i;
  }
}

// A transfer block of bytes bytes (exit 203 when none is left). Zeroed, so that the part of a
// capture that lies off the page is the same on every run.
uint8_t* TakeBlock(uint32_t bytes);
void ReturnBlock(uint8_t* block);

// Captures (x, y, w, h) of fromPage and puts it opaquely at (destX, destY) of the screen, through
// a block of exactly w * h + 6 bytes. Leaves the screen selected.
void CopyStrip(uint8_t fromPage, int16_t x, int16_t y, uint16_t w, uint16_t h, int16_t destX,
               int16_t destY);

// The top-left size x size pixels of tile cell (c, r) from page onto the screen.
void CopyTile(uint8_t page, int c, int r, int size);

// The exact truncation of the running value start + steps * (end - start) / parts, which stays
// between start and end, so the numerator is never negative.
inline uint8_t PartWay(int start, int end, int steps, int parts) {
  return static_cast<uint8_t>((start * (parts - steps) + end * steps) / parts);
}

inline constexpr int kSlotCount = 4;
inline constexpr int kPaletteBytes = 768;

struct EffectsState {
  // Slot s holds the palette of the picture last loaded into page s; zeros until filled.
  uint8_t paletteSlots[kSlotCount][kPaletteBytes] = {};
  // The tile reveals' random generator; never seeded from the clock, so the show's tile orders
  // are the same in every run.
  uint32_t randomState = 0;
};

EffectsState& State();

// Slot s's 768 entries: red, green, blue (0..63) of entry i at 3i. Slot numbers wrap at 4.
uint8_t* SlotEntries(uint8_t slot);

}  // namespace effects_detail
