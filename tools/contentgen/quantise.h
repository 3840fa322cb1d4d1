// Turns painted canvases into 256-colour pictures: median cut refined by k-means, colours sorted
// by brightness, Floyd-Steinberg dithering. Entries 0..15 are always the grey ramp.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "canvas.h"

using Palette6 = std::array<uint8_t, 768>;  // 6-bit DAC values, red, green, blue per entry

struct Colour6 {
  uint8_t r, g, b;
};

// A palette whose entries 0..15 are the grey ramp (4i, 4i, 4i) and the rest black.
Palette6 GreyRampPalette();
// Chooses `count` colours for the colour pixels of the canvases together, darkest first.
std::vector<Colour6> ChooseColours(const std::vector<const Canvas*>& canvases, int count);
// Puts the colours into palette entries first, first + 1, ...
void PlaceColours(Palette6& palette, const std::vector<Colour6>& colours, int first);
// Maps a canvas onto palette entries first..last (dithered); grey-layer pixels onto 0..15.
std::vector<uint8_t> MapPixels(const Canvas& canvas, const Palette6& palette, int first, int last,
                               double ditherStrength = 0.75);
