/*
 * Turns palette frames into RGB pictures, puts text and smaller pictures into them, and writes
 * them out as PNG. The functions work on RgbImage with rows from the top, three bytes a pixel and
 * no padding, a layout that their index arithmetic relies on. FrameToRgb and Thumbnail size the
 * pictures they return, while DrawLabel and Paste draw into one the caller has already sized and
 * drop whatever falls outside it.
 */
#include "capture/images.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "capture/output_file.h"

namespace {

// A DAC component 0..63 as 0..255.
uint8_t Expand(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// DrawLabel reads five characters of each row and paints only '#', so every row must be five long.
struct LabelGlyph {
  char character;
  const char* rows[7];
};

constexpr LabelGlyph kLabelFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
};

const LabelGlyph* FindGlyph(char c) {
  for (const LabelGlyph& glyph : kLabelFont)
    if (glyph.character == c) return &glyph;
  return nullptr;
}

}  // namespace

// Nearest neighbour: the palette and the column positions are worked out once, so the inner loop
// only looks up and copies.
void FrameToRgbInto(const FrameCopy& frame, int width, int height, uint8_t* out) {
  uint8_t colours[256][3];
  // The mask keeps six bits, which holds Expand within a byte: 63 gives 255, 32 gives 130.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) colours[i][c] = Expand(frame.dac[i * 3 + c] & 63);
  std::vector<int> columns(width);
  // At width 960, columns 0 to 2 read source column 0 and column 959 reads 319, so the map cannot
  // leave the row.
  for (int x = 0; x < width; ++x) columns[x] = x * 320 / width;
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = frame.page0 + (y * 200 / height) * 320;
    uint8_t* row = out + static_cast<size_t>(y) * width * 3;
    // At height 240, rows 0 to 5 read source rows 0, 0, 1, 2, 3 and 4, so row 1 is copied from row
    // 0 without a new lookup. The y > 0 test keeps the copy from reaching in front of out.
    if (y > 0 && (y * 200 / height) == ((y - 1) * 200 / height)) {
      std::memcpy(row, row - width * 3, width * 3);  // a repeated source row
      continue;
    }
    for (int x = 0; x < width; ++x) std::memcpy(row + x * 3, colours[source[columns[x]]], 3);
  }
}

RgbImage FrameToRgb(const FrameCopy& frame, int scale, bool aspect) {
  RgbImage image;
  image.width = 320 * scale;
  image.height = (aspect ? 240 : 200) * scale;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  FrameToRgbInto(frame, image.width, image.height, image.pixels.data());
  return image;
}

// Colours are averaged after the palette lookup, since a mean of palette indices would be an
// unrelated colour.
RgbImage Thumbnail(const FrameCopy& frame) {
  RgbImage image;
  image.width = 160;
  image.height = 100;
  image.pixels.resize(160 * 100 * 3);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += Expand(frame.dac[frame.page0[(2 * y + dy) * 320 + 2 * x + dx] * 3 + c] & 63);
        // Adding 2 rounds to the nearest: two white and two black pixels sum to 510 and give 128.
        image.pixels[(y * 160 + x) * 3 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  return image;
}

void DrawLabel(RgbImage* image, int x, int y, const std::string& text, uint8_t grey) {
  for (char raw : text) {
    const LabelGlyph* glyph =
        FindGlyph(static_cast<char>(std::toupper(static_cast<unsigned char>(raw))));
    if (glyph != nullptr) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          const int px = x + col, py = y + row;
          if (glyph->rows[row][col] != '#' || px < 0 || py < 0 || px >= image->width ||
              py >= image->height)
            continue;
          std::memset(&image->pixels[(static_cast<size_t>(py) * image->width + px) * 3], grey, 3);
        }
    }
    // Five columns and a gap of one; a character without a glyph, such as a space, moves on just
    // as far.
    x += 6;
  }
}

// Overwrites the target without blending. A negative x or y is allowed and cuts off the left or
// top of the source.
void Paste(RgbImage* target, const RgbImage& source, int x, int y) {
  for (int row = 0; row < source.height; ++row) {
    if (y + row < 0 || y + row >= target->height) continue;
    for (int col = 0; col < source.width; ++col) {
      if (x + col < 0 || x + col >= target->width) continue;
      // A negative y wraps round as size_t, and adding row brings it back: the test above has made
      // sure that the sum is a valid row.
      std::memcpy(&target->pixels[((static_cast<size_t>(y) + row) * target->width + x + col) * 3],
                  &source.pixels[(static_cast<size_t>(row) * source.width + col) * 3], 3);
    }
  }
}

bool WritePngFile(const std::string& path, std::string_view role, const RgbImage& image,
                  std::string* error) {
  OutputFile file;
  if (!file.Open(path, role, error)) return false;
  // libpng's errors come back here and make one line of ours; it prints nothing itself.
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, nullptr,
      [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); },
      [](png_structp, png_const_charp) {});
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp returns 0 at first; an error in a later libpng call jumps back here with 1. The null
  // tests come first because png_jmpbuf needs a live png. Until png_write_end has returned, create
  // no object with a destructor, as the jump would skip it, and do not change png or info.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    // libpng's own writes end here too when the file system refuses them.
    file.WriteFailed();
    png_destroy_write_struct(&png, &info);
    return file.Commit(error);
  }
  png_init_io(png, file.Stream());
  // One byte a channel without interlacing fits the rows of RgbImage as they are. A picture of
  // width or height 0 is refused here by libpng and takes the failure branch.
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png,
                  &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.Commit(error);
}
