// Palette fades: every frame rewrites DAC entries 16..255 and ends with one ShowTick; the pixels
// and the selected page stay as they are, and entries 0..15 (the text greys) are never written.
#include "effects/effects.h"
#include "effects/effects_internal.h"
#include "effects/testing.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"

using effects_detail::ForEachEntry;
using effects_detail::PartWay;

namespace {

using effects_detail::kPaletteBytes;

// Writes entries 16..255, each component given by value(c) for the matching component c of from.
template <typename F>
void WriteFrame(const uint8_t* from, F value) {
  ForEachEntry(16, 255, [&](uint8_t i) {
    const uint8_t* c = from + i * 3;
    SetColor(i, value(c[0], 0, i), value(c[1], 1, i), value(c[2], 2, i));
  });
}

// Entries 16..255 of the DAC into the same places of a palette.
void ReadPictureColours(uint8_t* into) {
  ForEachEntry(16, 255, [&](uint8_t i) {
    ReadColor(i);
    into[i * 3 + 0] = DacRed();
    into[i * 3 + 1] = DacGreen();
    into[i * 3 + 2] = DacBlue();
  });
}

}  // namespace

// i / 128 is exact in binary, and so is its product with c, so integer division truncates the
// same real value in each of the four 129-frame fades below.
void FadeInFromBlack(uint8_t slot) {
  const uint8_t* palette = effects_detail::SlotEntries(slot);
  for (int i = 0; i <= 128; ++i) {
    WriteFrame(palette, [i](int c, int, int) { return uint8_t(i * c / 128); });
    ShowTick();
  }
}

void FadeInFromWhite(uint8_t slot) {
  const uint8_t* palette = effects_detail::SlotEntries(slot);
  for (int i = 0; i <= 128; ++i) {
    // Only the distance from white is truncated, not the whole value: (10, 20) gives (37, 42).
    WriteFrame(palette, [i](int c, int, int) { return uint8_t(63 - i * (63 - c) / 128); });
    ShowTick();
  }
}

void FadeOutToBlack(uint8_t slot) {
  SavePalette(slot);
  const uint8_t* palette = effects_detail::SlotEntries(slot);
  for (int i = 0; i <= 128; ++i) {
    WriteFrame(palette, [i](int c, int, int) { return uint8_t(c * (128 - i) / 128); });
    ShowTick();
  }
}

void FadeOutToWhite(uint8_t slot) {
  SavePalette(slot);
  const uint8_t* palette = effects_detail::SlotEntries(slot);
  for (int i = 0; i <= 128; ++i) {
    WriteFrame(palette, [i](int c, int, int) { return uint8_t((128 * c + i * (63 - c)) / 128); });
    ShowTick();
  }
}

// The fortieth and twentieth steps below are carried as exact fractions rather than running
// binary reals, so each frame shows the exact truncation and the last one meets its target.
void MorphPalette(uint8_t slot) {
  uint8_t start[kPaletteBytes];
  ReadPictureColours(start);
  const uint8_t* target = effects_detail::SlotEntries(slot);
  for (int i = 1; i <= 40; ++i) {
    WriteFrame(target, [&](int c, int component, int entry) {
      return PartWay(start[entry * 3 + component], c, i, 40);
    });
    ShowTick();
  }
}

void ColourPulse(uint8_t slot, uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t flat[3] = {red, green, blue};
  const uint8_t* palette = effects_detail::SlotEntries(slot);
  for (int i = 1; i <= 20; ++i) {
    WriteFrame(palette,
               [&](int c, int component, int) { return PartWay(flat[component], c, i, 20); });
    ShowTick();
  }
  // Falling back, the running value after j more frames is 20 - j steps above the flat colour.
  for (int j = 1; j <= 20; ++j) {
    WriteFrame(palette,
               [&](int c, int component, int) { return PartWay(flat[component], c, 20 - j, 20); });
    ShowTick();
  }
}

void WhiteFlash() {
  ForEachEntry(16, 255, [](uint8_t i) { SetColor(i, 63, 63, 63); });
  for (int v = 63; v >= 0; --v) {
    const uint8_t level = static_cast<uint8_t>(v);
    ForEachEntry(16, 255, [level](uint8_t i) { SetColor(i, level, level, level); });
    ShowTick();
  }
}
