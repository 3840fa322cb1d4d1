/*
 * Fills in a PCX header over 128 zeroed bytes, words stored low byte first.
 */
#include "support/pcx.h"

#include <cstddef>

namespace {

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// The left and top edges at offsets 4 and 6 stay zero, so a picture 320 pixels wide has an xMax of
// 319.
std::vector<uint8_t> PcxHeader(uint16_t xMax, uint16_t yMax, uint16_t bytesPerLine,
                               uint8_t encoding) {
  std::vector<uint8_t> header(128, 0);
  header[0] = 10;  // manufacturer
  header[1] = 5;   // version
  header[2] = encoding;
  header[3] = 8;  // bits per pixel
  PutWord(header, 8, xMax);
  PutWord(header, 10, yMax);
  header[65] = 1;  // planes
  PutWord(header, 66, bytesPerLine);
  return header;
}
