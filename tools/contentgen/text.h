// Text through FreeType: a string or one glyph as an antialiased coverage map.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TextMask {
  int width = 0, height = 0;
  int baseline = 0;  // row of the baseline within the mask
  std::vector<double> alpha;  // 0..1, row by row
  double At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.0 : alpha[size_t(y) * width + x];
  }
};

// The string at a pixel size (em height), kerned, with extra tracking between letters; the mask
// spans the line's ascender to its descender and the pen's whole advance.
TextMask RenderText(const std::string& fontPath, int pixelSize, std::string_view text,
                    int tracking = 0);
// The mask cropped to its inked rows and columns (the baseline moves with it).
TextMask CropToInk(const TextMask& mask);
