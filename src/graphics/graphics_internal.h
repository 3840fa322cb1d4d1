// State and helpers shared between the graphics source files only.
#pragma once

#include <cstdint>

#include "graphics/graphics.h"
#include "platform/platform.h"

namespace graphics_detail {

struct GraphicsState {
  uint8_t* pages[kMaxOffscreenPages + 1] = {};  // page 0 is the screen
  uint8_t currentPage = 0;
  uint8_t pageCount = 0;
  uint8_t savedVideoMode = 0;
  bool ready = false;  // InitGraphics has run
  uint8_t dacRed = 0;  // the entry ReadColor read last
  uint8_t dacGreen = 0;
  uint8_t dacBlue = 0;
  uint16_t scaleWidth = 0;
  uint16_t scaleHeight = 0;
  bool paletteKept = false;  // LoadPcx leaves the palette alone
  uint8_t* pcxReadBuffer = nullptr;
  uint8_t* glyphImages[2][kFontCells + 1] = {};  // [font - 1][cell], cell 0 unused
  uint8_t glyphWidths[2][kFontCells + 1] = {};
};

GraphicsState& State();

// The memory of a page, nullptr for one that does not exist.
uint8_t* PageAt(uint8_t page);

// Every write to a page ends here: a write to page 0 changes the screen.
inline void PageWritten(uint8_t page) {
  if (page == 0) platform::MarkScreenChanged();
}

}  // namespace graphics_detail
