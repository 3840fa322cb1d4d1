// Writers (and a reader, for the contact sheet) of the show's file formats, and PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quantise.h"

// An 8-bit, run-length coded PCX of width x height with the palette at the end.
bool WritePcx(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
              const Palette6& palette);
// A ".256" palette file: 768 bytes of 6-bit values.
bool WritePaletteFile(const std::string& path, const Palette6& palette);
// The 8-bit palette byte for a 6-bit value, chosen so that (63 c + 128) div 256 gives it back.
uint8_t PaletteByte(uint8_t value6);

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Palette6 palette{};
};
bool ReadPcx(const std::string& path, IndexedImage& image);

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
