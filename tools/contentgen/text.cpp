/*
 * Lays a string out and paints it in two FreeType passes over the glyphs: the first records pen
 * positions and finds how wide the mask must be, the second renders each glyph and adds its
 * coverage to the mask. The library and the opened fonts are kept for the life of the process, and
 * RenderText holds one lock throughout because the font cache and each face's size and glyph slot
 * are shared state. CropToInk works on a finished mask alone, so it needs neither the lock nor
 * FreeType. A library or font that cannot be opened ends the program with exit code 1.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      std::fprintf(stderr, "contentgen: FreeType did not start\n");
      std::exit(1);
    }
    return lib;
  }();
  return library;
}

FT_Face Face(const std::string& path) {
  // The cache has no lock of its own; RenderText calls in with its mutex held.
  static std::map<std::string, FT_Face> faces;
  auto found = faces.find(path);
  if (found != faces.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), path.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "contentgen: cannot open font %s\n", path.c_str());
    std::exit(1);
  }
  faces[path] = face;
  return face;
}

}  // namespace

TextMask RenderText(const std::string& fontPath, int pixelSize, std::string_view text, int tracking) {
  // FreeType faces are not safe to share between threads; the pictures are painted in parallel.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  FT_Face face = Face(fontPath);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
  int ascender = int(face->size->metrics.ascender >> 6);
  // Metrics are in 1/64 pixel and the descender is negative below the baseline, so -320 becomes 5
  // rows.
  int descender = int(-(face->size->metrics.descender >> 6));
  // First pass: the pen positions, so the mask can be sized.
  struct Placed {
    FT_UInt index;
    long penX;
  };
  std::vector<Placed> placed;
  long pen = 0;
  FT_UInt previous = 0;
  int minX = 0, maxX = 0;
  for (char ch : text) {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(uint8_t(ch)));
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
      pen += kern.x;
    }
    FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
    placed.push_back({index, pen});
    long left = (pen >> 6) + face->glyph->metrics.horiBearingX / 64;
    long right = left + face->glyph->metrics.width / 64 + 2;
    minX = std::min<int>(minX, int(left));
    maxX = std::max<int>(maxX, int(right));
    // The pen stays in 1/64 pixel so that fractions of advances add up; tracking is in whole
    // pixels, hence the 64.
    pen += face->glyph->advance.x + tracking * 64;
    previous = index;
  }
  maxX = std::max<int>(maxX, int(pen >> 6));
  TextMask mask;
  mask.width = maxX - minX + 2;
  mask.height = ascender + descender + 2;
  mask.baseline = ascender + 1;
  mask.alpha.assign(size_t(mask.width) * mask.height, 0.0);
  for (const Placed& p : placed) {
    FT_Load_Glyph(face, p.index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
    FT_Bitmap& bitmap = face->glyph->bitmap;
    // Taking off minX keeps ink left of the origin inside the mask: with minX -2, a first glyph
    // whose bitmap_left is -2 starts at column 1.
    int ox = int(p.penX >> 6) + face->glyph->bitmap_left - minX + 1;
    int oy = mask.baseline - face->glyph->bitmap_top;
    for (unsigned y = 0; y < bitmap.rows; ++y)
      for (unsigned x = 0; x < bitmap.width; ++x) {
        int tx = ox + int(x), ty = oy + int(y);
        if (tx < 0 || ty < 0 || tx >= mask.width || ty >= mask.height) continue;
        double a = bitmap.buffer[y * unsigned(bitmap.pitch) + x] / 255.0;
        double& d = mask.alpha[size_t(ty) * mask.width + tx];
        // Neighbouring glyphs may overlap, so their coverage adds up and is capped at full.
        d = std::min(1.0, d + a);
      }
  }
  return mask;
}

TextMask CropToInk(const TextMask& mask) {
  int x0 = mask.width, y0 = mask.height, x1 = -1, y1 = -1;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.At(x, y) > 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  TextMask out;
  // Without ink x1 is still -1, and the result is an empty 0 by 0 mask.
  if (x1 < 0) return out;
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.baseline = mask.baseline - y0;
  out.alpha.resize(size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.alpha[size_t(y) * out.width + x] = mask.At(x + x0, y + y0);
  return out;
}
