// The font picture: each glyph painted into the rectangle the show cuts it from.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "quantise.h"

// Grey-ramp levels (0..15) of one glyph fitted to w x h.
std::vector<uint8_t> GlyphLevels(int font, int cell, int w, int h);
// The whole 320 x 179 font picture and its palette.
void PaintFontSheet(std::vector<uint8_t>& pixels, Palette6& palette);
