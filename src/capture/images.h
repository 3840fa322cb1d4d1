// Frames as RGB pictures: conversion from page 0 and the DAC, scaling, PNG files, labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3
};

// A copy of one recorded frame: 64000 pixels and the 768 DAC values.
struct FrameCopy {
  uint8_t page0[64000];
  uint8_t dac[768];
};

// The frame as a monitor shows it, enlarged by scale; aspect stretches 200 rows to 240.
RgbImage FrameToRgb(const FrameCopy& frame, int scale, bool aspect);
// The same, written into out (width * height * 3 bytes) with precomputed row and column maps.
void FrameToRgbInto(const FrameCopy& frame, int width, int height, uint8_t* out);
// A half-size thumbnail: each pixel the mean of a 2 x 2 block.
RgbImage Thumbnail(const FrameCopy& frame);
// Draws text in a 5 x 7 capital font (digits, A-Z, space and . : - ( )) at (x, y).
void DrawLabel(RgbImage* image, int x, int y, const std::string& text, uint8_t grey);
void Paste(RgbImage* target, const RgbImage& source, int x, int y);
// Writes the PNG whole or not at all (an OutputFile for `role`); false with one line.
bool WritePngFile(const std::string& path, std::string_view role, const RgbImage& image,
                  std::string* error);
