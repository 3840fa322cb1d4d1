// PCX pictures made in the tests.
#pragma once

#include <cstdint>
#include <vector>

// The 128-byte header of a 256-colour PCX picture: one plane of 8 bits per pixel from (0, 0) to
// (xMax, yMax), encoding 1 for run-length coded. The pixel data and the palette follow it.
std::vector<uint8_t> PcxHeader(uint16_t xMax, uint16_t yMax, uint16_t bytesPerLine,
                               uint8_t encoding = 1);
