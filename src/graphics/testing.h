// What the tests and benchmarks reach in the drawing layer beyond the public header.
#pragma once

#include <cstdint>

// 65520 bytes, pixel (x, y) at y * 320 + x; nullptr for a page that does not exist (drawing on
// such a page does nothing).
uint8_t* PageMemory(uint8_t page);
uint8_t PageCount();
bool GraphicsReady();  // InitGraphics has run since the last reset

// Puts every piece of this subsystem's state back as at program start (tests, repeated runs).
void ResetGraphicsState();
