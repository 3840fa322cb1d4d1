// For tests and benchmarks: the portable CRC-32 (sliced tables) that the browser build uses,
// reachable natively so that it can be checked against zlib and timed.
#pragma once

#include <cstdint>
#include <span>

uint32_t SlicedCrc32(std::span<const uint8_t> bytes);
