/*
 * Builds each PCX as one byte vector before writing it, and reads one back whole before decoding
 * it. Palettes are held as 6-bit values in memory and in the bare palette file, but as 8-bit
 * values inside a PCX, so PaletteByte and the rounding in ReadPcx must stay exact inverses. PNG
 * output takes plain RGB and leaves the encoding to libpng. Each writer and the reader report
 * failure through their bool result.
 */
#include "files.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

void PutWord(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = uint8_t(value & 255);
  out[at + 1] = uint8_t((value >> 8) & 255);
}

int Word(const std::vector<uint8_t>& in, size_t at) { return in[at] | in[at + 1] << 8; }

}  // namespace

// The 31 rounds to nearest: 32 gives 8191 / 63 = 130, and ReadPcx turns 130 back into 8318 / 256 =
// 32.
uint8_t PaletteByte(uint8_t value6) { return uint8_t((value6 * 255 + 31) / 63); }

bool WritePcx(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
              const Palette6& palette) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version 3.0 and later: 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  // The header stores the last column and row, not the size, which is why ReadPcx adds 1 to the
  // height.
  PutWord(out, 8, width - 1);
  PutWord(out, 10, height - 1);
  PutWord(out, 12, 72);
  PutWord(out, 14, 72);
  out[65] = 1;  // one plane
  PutWord(out, 66, width);
  PutWord(out, 68, 1);  // colour palette
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &pixels[size_t(y) * width];
    int x = 0;
    // Runs stop at the end of each line, as common readers expect.
    while (x < width) {
      int run = 1;
      while (x + run < width && run < 63 && row[x + run] == row[x]) ++run;
      // A byte of 192 or more is read as a run count, so even a single such pixel needs a count
      // before it: 200 becomes 193, 200, while a lone 7 stays 7. Counts stop at 63 because 192 +
      // 63 fills the byte.
      if (run > 1 || row[x] >= 192) out.push_back(uint8_t(192 + run));
      out.push_back(row[x]);
      x += run;
    }
  }
  out.push_back(12);
  for (uint8_t v : palette) out.push_back(PaletteByte(v));
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(file);
}

bool WritePaletteFile(const std::string& path, const Palette6& palette) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(palette.data()), std::streamsize(palette.size()));
  return bool(file);
}

bool ReadPcx(const std::string& path, IndexedImage& image) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The smallest file accepted is the header, the palette marker and 768 palette bytes; a file
  // that can't be opened reads as empty and fails here too.
  if (in.size() < 128 + 769 || in[2] != 1) return false;
  image.width = Word(in, 66);
  image.height = Word(in, 10) - Word(in, 6) + 1;
  image.pixels.assign(size_t(image.width) * image.height, 0);
  size_t at = 128, end = in.size() - 768, out = 0;
  while (at < end && out < image.pixels.size()) {
    uint8_t b = in[at++];
    int run = 1;
    if (b >= 192) {
      run = b - 192;
      if (at >= end) break;
      b = in[at++];
    }
    for (int i = 0; i < run && out < image.pixels.size(); ++i) image.pixels[out++] = b;
  }
  for (size_t i = 0; i < 768; ++i) image.palette[i] = uint8_t((63 * in[end + i] + 128) / 256);
  return out == image.pixels.size();
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must be set before the calls that write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}
