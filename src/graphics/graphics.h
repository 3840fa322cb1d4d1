// The drawing layer: pages and primitives, PCX pictures and palette files, the bitmap font.
// An ImageBlock is raw memory: 16-bit width, 16-bit height, a reserved word, then the pixels.
#pragma once

#include <cstdint>
#include <string_view>

// Pages and drawing primitives.

inline constexpr int kMaxOffscreenPages = 5;
inline constexpr uint32_t kImageHeaderBytes = 6;

void InitGraphics(uint8_t pageCount);  // allocates the off-screen pages (at most 5), mode 13h
void CloseGraphics();                  // frees the off-screen pages, restores the saved mode
void SelectPage(uint8_t page);         // all drawing goes to this page
uint8_t CurrentPage();
void CopyRows(uint8_t destPage, int16_t firstRow, int16_t rowCount);  // current page -> destPage
void SetColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ReadColor(uint8_t index);  // into DacRed, DacGreen, DacBlue
uint8_t DacRed();
uint8_t DacGreen();
uint8_t DacBlue();
void WaitRetrace();
// The unclipped operations skip whatever would fall outside the page's 65520 bytes.
void PutPixel(int16_t x, int16_t y, uint8_t color);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void FillRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t color);
void GetImage(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t* block);  // clipped
void PutImage(int16_t x, int16_t y, const uint8_t* block);                             // clipped
void PutImageTransparent(int16_t x, int16_t y, const uint8_t* block);  // colour 0 leaves the page
void SetScaleSize(uint16_t width, uint16_t height);
void PutImageScaled(int16_t x, int16_t y, const uint8_t* block);  // resized to the scale size
uint16_t ImageWidth(const uint8_t* block);
uint16_t ImageHeight(const uint8_t* block);
// A block of bytes bytes from the heap (exit 203 when none is left), and its release.
uint8_t* AllocImageBlock(uint32_t bytes);
void FreeImageBlock(uint8_t* block);

// PCX pictures and palette files.

// Decodes onto the current page at (0, 0), rows 0..178 at most. A missing file, one shorter
// than 896 bytes or one of another encoding draws nothing; data that ends early leaves the
// rest of the page as it was.
void LoadPcx(std::string_view name);
void LoadPcxPalette(std::string_view name);   // DAC 0..255 from the file's last 768 bytes
void LoadPaletteFile(std::string_view name);  // by ending: "256", "PCX" or "pcx"; else nothing
void KeepPalette();                           // LoadPcx leaves the palette alone from now on
void FreePcxBuffer();                         // the next LoadPcx allocates the buffer again

// Bitmap font.

struct GlyphRect {
  int16_t x1, x2, y1, y2;  // inclusive rectangle in "fonts.pcx"
};
inline constexpr uint8_t kFontCells = 28;  // A..Z (cells 1..26), full stop (27), comma (28)

// Where a glyph sits in "fonts.pcx"; font 1 or 2 (others: 2), cell 1..28 (others: all zero).
GlyphRect GlyphCell(uint8_t font, uint8_t cell);
void LoadFont();  // cuts both fonts' glyphs from "fonts.pcx", using page 3 as scratch
void FreeFont();
int16_t TextWidth(std::string_view text, uint8_t font);  // font 1 or 2
// Mode 0 opaque, 1 colour 0 transparent, any other: the pen moves but nothing is drawn.
void DrawText(int16_t x, uint8_t y, std::string_view text, uint8_t font, uint8_t mode);
