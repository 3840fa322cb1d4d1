// PCX pictures and ".256" palette files.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/graphics.h"
#include "graphics/graphics_internal.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kPaletteBytes = 768;
constexpr int32_t kSmallestPcx = kHeaderBytes + kPaletteBytes;
constexpr int32_t kReadBufferBytes = 65528;
constexpr int kLastPictureRow = 178;  // rows 179..199 belong to the lyric strip
constexpr int kWidth = 320;
constexpr uint8_t kUnreadComponent = 26;  // what a short ".256" file gives for missing bytes

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(std::string_view name) { return File(platform::OpenForRead(std::string(name))); }

int32_t FileSize(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(file);
  return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

uint8_t ConvertComponent(uint8_t value) { return static_cast<uint8_t>((63 * value + 128) / 256); }

// Sets DAC 0..255 from the last 768 bytes; a read that comes up short leaves the palette alone.
void SetPaletteFromPcx(FILE* file, int32_t fileSize) {
  uint8_t palette[kPaletteBytes];
  if (std::fseek(file, fileSize - kPaletteBytes, SEEK_SET) != 0) return;
  if (std::fread(palette, 1, kPaletteBytes, file) != kPaletteBytes) return;
  for (int i = 0; i < 256; ++i) {
    SetColor(static_cast<uint8_t>(i), ConvertComponent(palette[3 * i]),
             ConvertComponent(palette[3 * i + 1]), ConvertComponent(palette[3 * i + 2]));
  }
}

// The decoder's reading state during one LoadPcx: the buffer and what is left of the region.
struct PixelSource {
  FILE* file;
  uint8_t* buffer;    // kReadBufferBytes long
  int32_t remaining;  // bytes of the pixel data region not yet read into the buffer
  int32_t filled = 0;
  int32_t next = 0;

  // Takes the next byte of the region; false once the region (or the file) has ended.
  bool Take(uint8_t* byte) {
    if (next == filled) {
      int32_t want = remaining < kReadBufferBytes ? remaining : kReadBufferBytes;
      if (want <= 0) return false;
      filled = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(want), file));
      remaining -= want;
      next = 0;
      if (filled == 0) {
        remaining = 0;
        return false;
      }
    }
    *byte = buffer[next++];
    return true;
  }
};

}  // namespace

void LoadPcx(std::string_view name) {
  File file = Open(name);
  if (!file) return;  // a missing picture draws nothing
  graphics_detail::GraphicsState& state = graphics_detail::State();
  if (!state.ready) return;
  int32_t fileSize = FileSize(file.get());
  // Too short for a header and a palette: not a picture; nothing is drawn, the palette stays.
  if (fileSize < kSmallestPcx) return;
  uint8_t header[kHeaderBytes];
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return;
  if (std::fread(header, 1, kHeaderBytes, file.get()) != kHeaderBytes) return;
  if (header[2] != 1) return;
  int16_t yMax = static_cast<int16_t>(header[10] | (header[11] << 8));
  uint16_t bytesPerLine = static_cast<uint16_t>(header[66] | (header[67] << 8));
  if (!state.paletteKept) SetPaletteFromPcx(file.get(), fileSize);

  if (state.pcxReadBuffer == nullptr) {
    state.pcxReadBuffer = static_cast<uint8_t*>(platform::Allocate(kReadBufferBytes));
  }
  uint8_t* page = graphics_detail::PageAt(state.currentPage);
  // BytesPerLine 0 would make the last column -1 (or 65535): no sensible line, so nothing is drawn.
  if (page == nullptr || bytesPerLine == 0) return;
  int lastCol = bytesPerLine - 1;
  int lastRow = yMax < kLastPictureRow ? yMax : kLastPictureRow;
  if (std::fseek(file.get(), kHeaderBytes, SEEK_SET) != 0) return;
  PixelSource source{file.get(), state.pcxReadBuffer, fileSize - kSmallestPcx};
  graphics_detail::PageWritten(state.currentPage);

  // The stop rule is tested before every pixel, so a negative Ymax draws nothing at all. Columns
  // past 320 of a wider line are counted but not written; pixel data that ends early leaves the
  // rest of the page as it was.
  int column = 0;
  int row = 0;
  uint8_t code;
  while (row <= lastRow && source.Take(&code)) {
    if (code < 192) {
      if (column < kWidth) page[row * kWidth + column] = code;
      if (++column > lastCol) {
        column = 0;
        ++row;
      }
      continue;
    }
    int count = code - 192;
    uint8_t value;
    if (!source.Take(&value)) break;
    // A run is filled a line piece at a time and carries on at the start of the next line.
    while (count > 0 && row <= lastRow) {
      int piece = lastCol - column + 1;
      if (piece > count) piece = count;
      int visibleEnd = column + piece < kWidth ? column + piece : kWidth;
      if (column < visibleEnd) {
        std::memset(page + row * kWidth + column, value, static_cast<size_t>(visibleEnd - column));
      }
      count -= piece;
      column += piece;
      if (column > lastCol) {
        column = 0;
        ++row;
      }
    }
  }
}

void LoadPcxPalette(std::string_view name) {
  File file = Open(name);
  if (!file) return;
  int32_t fileSize = FileSize(file.get());
  if (fileSize < kSmallestPcx) return;  // not a picture: the palette stays
  SetPaletteFromPcx(file.get(), fileSize);
}

void LoadPaletteFile(std::string_view name) {
  if (name.size() < 3) return;
  std::string_view ending = name.substr(name.size() - 3);
  if (ending == "PCX" || ending == "pcx") {
    LoadPcxPalette(name);
    return;
  }
  if (ending != "256") return;
  File file = Open(name);
  uint8_t palette[kPaletteBytes];
  size_t got = file ? std::fread(palette, 1, kPaletteBytes, file.get()) : 0;
  for (size_t i = got; i < kPaletteBytes; ++i) palette[i] = kUnreadComponent;
  for (int i = 0; i < 256; ++i) {
    SetColor(static_cast<uint8_t>(i), palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  }
}

void KeepPalette() { graphics_detail::State().paletteKept = true; }

void FreePcxBuffer() {
  uint8_t*& buffer = graphics_detail::State().pcxReadBuffer;
  if (buffer != nullptr) platform::Free(buffer);
  buffer = nullptr;
}
