// The two bitmap fonts cut from "fonts.pcx": letters A..Z (cells 1..26), full stop (27) and
// comma (28). The apostrophe is the comma raised; the space is a fixed gap.
#include <cstring>

#include "graphics/graphics.h"
#include "graphics/graphics_internal.h"

namespace {

constexpr int kCells = kFontCells;
constexpr int kFullStopCell = 27;
constexpr int kCommaCell = 28;
constexpr int16_t kSpaceAdvance = 9;
constexpr int16_t kApostropheRaise = 3;
constexpr int16_t kLastPenStart = 310;
constexpr uint8_t kScratchPage = 3;

constexpr GlyphRect kFont1Cells[kCells] = {
    {1, 19, 1, 16},      // A
    {24, 39, 1, 16},     // B
    {44, 59, 1, 16},     // C
    {66, 82, 1, 16},     // D
    {88, 102, 1, 16},    // E
    {108, 121, 1, 16},   // F
    {126, 143, 1, 16},   // G
    {149, 165, 1, 16},   // H
    {171, 179, 1, 16},   // I
    {185, 198, 1, 16},   // J
    {205, 222, 1, 16},   // K
    {228, 241, 1, 16},   // L
    {247, 265, 1, 16},   // M
    {2, 18, 24, 39},     // N
    {23, 39, 24, 39},    // O
    {46, 60, 24, 39},    // P
    {65, 81, 24, 43},    // Q
    {88, 104, 24, 39},   // R
    {109, 122, 24, 39},  // S
    {128, 144, 24, 39},  // T
    {149, 165, 24, 39},  // U
    {170, 186, 24, 39},  // V
    {191, 213, 24, 39},  // W
    {218, 235, 24, 39},  // X
    {240, 256, 24, 39},  // Y
    {260, 273, 24, 39},  // Z
    {281, 287, 33, 39},  // full stop
    {298, 304, 33, 42},  // comma
};

constexpr GlyphRect kFont2Cells[kCells] = {
    {4, 16, 49, 64},     // A
    {22, 32, 49, 64},    // B
    {39, 49, 49, 64},    // C
    {56, 67, 49, 64},    // D
    {74, 83, 49, 64},    // E
    {90, 100, 49, 64},   // F
    {106, 118, 49, 64},  // G
    {125, 136, 49, 64},  // H
    {143, 146, 49, 64},  // I
    {154, 162, 49, 64},  // J
    {169, 180, 49, 64},  // K
    {186, 195, 49, 64},  // L
    {4, 19, 73, 88},     // M
    {25, 36, 73, 88},    // N
    {43, 55, 73, 88},    // O
    {62, 72, 73, 88},    // P
    {79, 92, 73, 91},    // Q
    {98, 109, 73, 88},   // R
    {115, 124, 73, 88},  // S
    {130, 141, 73, 88},  // T
    {148, 159, 73, 88},  // U
    {165, 177, 73, 88},  // V
    {182, 198, 73, 88},  // W
    {205, 217, 73, 88},  // X
    {223, 234, 73, 88},  // Y
    {240, 249, 73, 88},  // Z
    {257, 261, 84, 88},  // full stop
    {269, 274, 88, 91},  // comma
};

constexpr const GlyphRect* kGlyphCells[2] = {kFont1Cells, kFont2Cells};
constexpr int16_t kPunctuationDrop[2] = {9, 11};

// Font numbers other than 1 and 2 fall back to font 2, so that nothing indexes past the tables.
int FontIndex(uint8_t font) { return font == 1 ? 0 : 1; }

// The glyph cell of a character and its vertical offset from the text's top; cell 0: no glyph.
struct GlyphPlacement {
  int cell;
  int16_t yOffset;
};

GlyphPlacement PlacementOf(unsigned char c, int fontIndex) {
  if (c >= 'A' && c <= 'Z') return {c - 64, 0};
  if (c == '.') return {kFullStopCell, kPunctuationDrop[fontIndex]};
  if (c == ',') return {kCommaCell, kPunctuationDrop[fontIndex]};
  if (c == '\'') return {kCommaCell, static_cast<int16_t>(-kApostropheRaise)};
  return {0, 0};
}

}  // namespace

GlyphRect GlyphCell(uint8_t font, uint8_t cell) {
  if (cell < 1 || cell > kCells) return {};
  return kGlyphCells[FontIndex(font)][cell - 1];
}

void LoadFont() {
  graphics_detail::GraphicsState& state = graphics_detail::State();
  SelectPage(kScratchPage);
  FillRect(0, 0, 320, 200, 0);
  SelectPage(0);
  for (int i = 0; i < 256; ++i) SetColor(static_cast<uint8_t>(i), 0, 0, 0);
  KeepPalette();
  LoadPcx("fonts.pcx");
  CopyRows(kScratchPage, 0, 200);
  FillRect(0, 0, 320, 200, 0);
  LoadPcxPalette("fonts.pcx");
  SelectPage(kScratchPage);
  for (int f = 0; f < 2; ++f) {
    for (int cell = 1; cell <= kCells; ++cell) {
      const GlyphRect& rect = kGlyphCells[f][cell - 1];
      uint16_t width = static_cast<uint16_t>(rect.x2 - rect.x1 + 1);
      uint16_t height = static_cast<uint16_t>(rect.y2 - rect.y1 + 1);
      uint32_t bytes = width * height + kImageHeaderBytes;
      FreeImageBlock(state.glyphImages[f][cell]);  // a second LoadFont replaces the glyphs
      uint8_t* block = AllocImageBlock(bytes);
      // Without a scratch page the capture leaves the pixels alone; keep them defined.
      std::memset(block, 0, bytes);
      GetImage(rect.x1, rect.y1, width, height, block);
      state.glyphImages[f][cell] = block;
      state.glyphWidths[f][cell] = static_cast<uint8_t>(width);
    }
  }
  SelectPage(0);
}

void FreeFont() {
  for (auto& font : graphics_detail::State().glyphImages) {
    for (uint8_t*& block : font) {
      FreeImageBlock(block);
      block = nullptr;
    }
  }
}

int16_t TextWidth(std::string_view text, uint8_t font) {
  int f = FontIndex(font);
  int16_t width = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      width = static_cast<int16_t>(width + kSpaceAdvance);
    } else if (int cell = PlacementOf(c, f).cell; cell != 0) {
      width = static_cast<int16_t>(width + graphics_detail::State().glyphWidths[f][cell]);
    }
  }
  return width;
}

void DrawText(int16_t x, uint8_t y, std::string_view text, uint8_t font, uint8_t mode) {
  const graphics_detail::GraphicsState& state = graphics_detail::State();
  int f = FontIndex(font);
  int16_t pen = x;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      pen = static_cast<int16_t>(pen + kSpaceAdvance);
    } else if (GlyphPlacement glyph = PlacementOf(c, f); glyph.cell != 0) {
      const uint8_t* block = state.glyphImages[f][glyph.cell];
      int16_t top = static_cast<int16_t>(y + glyph.yOffset);
      if (block != nullptr && mode == 0) PutImage(pen, top, block);
      if (block != nullptr && mode == 1) PutImageTransparent(pen, top, block);
      pen = static_cast<int16_t>(pen + state.glyphWidths[f][glyph.cell] + 1);
    }
    if (pen > kLastPenStart) break;
  }
}
