// Picture pages and palette slots: loading pictures into off-screen pages, copying, clearing and
// overlaying the picture area, and saving, applying and blanking palette entries.
#include <cstring>

#include "effects/effects.h"
#include "effects/effects_internal.h"
#include "effects/testing.h"
#include "graphics/graphics.h"

using effects_detail::ForEachEntry;

namespace effects_detail {

namespace {
EffectsState state;
}  // namespace

EffectsState& State() { return state; }

uint8_t* SlotEntries(uint8_t slot) { return state.paletteSlots[slot % kSlotCount]; }

uint8_t* TakeBlock(uint32_t bytes) {
  uint8_t* block = AllocImageBlock(bytes);
  std::memset(block, 0, bytes);
  return block;
}

void ReturnBlock(uint8_t* block) { FreeImageBlock(block); }

void CopyStrip(uint8_t fromPage, int16_t x, int16_t y, uint16_t w, uint16_t h, int16_t destX,
               int16_t destY) {
  SelectPage(fromPage);
  uint8_t* block = TakeBlock(uint32_t{w} * h + kImageHeaderBytes);
  GetImage(x, y, w, h, block);
  SelectPage(0);
  PutImage(destX, destY, block);
  ReturnBlock(block);
}

}  // namespace effects_detail

void LoadPicture(std::string_view fileName, uint8_t page) {
  BlackenPalette(16, 255);
  KeepPalette();
  SelectPage(page);
  FillRect(0, 0, 320, 200, 0);
  // Decoded on the screen, where it stays invisible because entries 16..255 are black.
  SelectPage(0);
  LoadPcx(fileName);
  CopyRows(page, 0, 180);
  FillRect(0, 0, 320, 180, 0);
  LoadPcxPalette(fileName);
  SavePalette(page);
}

void LoadPictureUnderColour(std::string_view fileName, uint8_t page, uint8_t red, uint8_t green,
                            uint8_t blue) {
  LoadPicture(fileName, page);
  SavePalette(page);
  ForEachEntry(16, 255, [&](uint8_t i) { SetColor(i, red, green, blue); });
  SetGreyRamp();
}

void CopyPicture(uint8_t fromPage, uint8_t toPage) {
  SelectPage(fromPage);
  CopyRows(toPage, 0, 180);
}

void ClearPicture(uint8_t page) {
  SelectPage(page);
  FillRect(0, 0, 320, 179, 0);
}

void OverlayBlock(uint8_t fromPage, uint8_t toPage, int16_t x, int16_t y, int16_t w, int16_t h,
                  int16_t destX, int16_t destY) {
  // The size is a 16-bit sum; a rectangle too big for that gets its true size instead of a block
  // that the capture would overrun.
  const uint32_t exact = uint32_t(uint16_t(w)) * uint16_t(h) + kImageHeaderBytes;
  const uint16_t sized = static_cast<uint16_t>(exact);
  uint8_t* block = effects_detail::TakeBlock(sized == exact ? sized : exact);
  SelectPage(fromPage);
  GetImage(x, y, uint16_t(w), uint16_t(h), block);
  SelectPage(toPage);
  PutImageTransparent(destX, destY, block);
  effects_detail::ReturnBlock(block);
}

void SavePalette(uint8_t slot) {
  uint8_t* entries = effects_detail::SlotEntries(slot);
  ForEachEntry(0, 255, [&](uint8_t i) {
    ReadColor(i);
    entries[i * 3 + 0] = DacRed();
    entries[i * 3 + 1] = DacGreen();
    entries[i * 3 + 2] = DacBlue();
  });
}

void ApplyPalette(uint8_t first, uint8_t last, uint8_t slot) {
  const uint8_t* entries = effects_detail::SlotEntries(slot);
  ForEachEntry(first, last, [&](uint8_t i) {
    SetColor(i, entries[i * 3 + 0], entries[i * 3 + 1], entries[i * 3 + 2]);
  });
}

void BlackenPalette(uint8_t first, uint8_t last) {
  ForEachEntry(first, last, [](uint8_t i) { SetColor(i, 0, 0, 0); });
}

void SetGreyRamp() {
  ForEachEntry(0, 15, [](uint8_t i) {
    const uint8_t grey = static_cast<uint8_t>(4 * i);
    SetColor(i, grey, grey, grey);
  });
}

const uint8_t* PaletteSlot(uint8_t slot) { return effects_detail::SlotEntries(slot); }

void ResetEffectsState() { effects_detail::State() = effects_detail::EffectsState{}; }
