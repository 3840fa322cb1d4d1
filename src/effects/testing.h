// What the tests reach in the effects beyond the public header.
#pragma once

#include <cstdint>

#include "effects/effects.h"

// Slot s, entry i: red, green, blue (0..63) at 3i; 768 bytes.
const uint8_t* PaletteSlot(uint8_t slot);

// Puts the palette slots and the random generator back as at program start.
void ResetEffectsState();

void SavePalette(uint8_t slot);  // DAC 0..255 into the slot
// 148 frames for 150 x 150, down to 1 x 1.
void ShrinkPicture(const ZoomBox& box, uint8_t anchor, uint8_t page);
// 73 growing crops in a fixed box, then one extra ShowTick.
void ZoomFromCentre(const ZoomBox& box, uint8_t anchor, uint8_t page);
