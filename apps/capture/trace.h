// The trace of a run: one line per frame, "n showtime page0crc dacrc", each CRC the CRC-32 that
// zlib's crc32() gives, as 8 lower-case hex digits: over page 0's 64000 shown bytes and over the
// DAC's 768 values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

// The same value as zlib's crc32(0, bytes, count), with the carry-less multiply where the
// processor has one.
uint32_t Crc32(const uint8_t* bytes, size_t count);

// Formats the trace line of a frame with the given CRCs into line; its length, "\n" included.
size_t FormatTraceLine(uint32_t tick, int32_t showTime, uint32_t pageCrc, uint32_t dacCrc,
                       char* line);
inline constexpr size_t kTraceLineMax = 40;  // room for any line FormatTraceLine makes

// Writes one line per frame to a file. Most frames leave page 0 or the DAC as they were: those
// keep the CRC of the frame before instead of computing it again.
class TraceWriter {
 public:
  explicit TraceWriter(FILE* traceFile) : file(traceFile) {}
  void Write(const platform::Frame& frame);

 private:
  FILE* file;
  bool haveCrcs = false;
  uint32_t pageCrc = 0;
  uint32_t dacCrc = 0;
};
