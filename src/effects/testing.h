// What the tests reach in the effects beyond the public header.
#pragma once

#include <cstdint>

// Slot s, entry i: red, green, blue (0..63) at 3i; 768 bytes.
const uint8_t* PaletteSlot(uint8_t slot);
