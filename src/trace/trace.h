// The trace of a run: one line per frame, "tick showtime page0crc daccrc", each CRC the CRC-32
// that zlib's crc32() gives, as 8 lower-case hex digits: over page 0's 64000 shown bytes and over
// the DAC's 768 values. capture writes it to a file; the browser build hands it to the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The same value as zlib's crc32(0, bytes, size).
uint32_t Crc32(std::span<const uint8_t> bytes);

inline constexpr size_t kTraceLineMax = 40;  // room for any line FormatTraceLine makes
// Formats the trace line of a frame with the given CRCs into line; its length, "\n" included.
size_t FormatTraceLine(uint32_t tick, int32_t showTime, uint32_t pageCrc, uint32_t dacCrc,
                       char* line);
// The trace line of one frame on its own, both CRCs computed.
std::string TraceLine(const platform::Frame& frame);

// The lines of a run, frame by frame. Most frames leave page 0 or the DAC as they were: those
// keep the CRC of the frame before instead of computing it again.
class TraceLines {
 public:
  // The frame's line, "\n" included; valid until the next call.
  std::string_view Next(const platform::Frame& frame);

 private:
  bool haveCrcs = false;
  uint32_t pageCrc = 0;
  uint32_t dacCrc = 0;
  char line[kTraceLineMax] = {};
};

// Writes the lines of a run to a file.
class TraceWriter {
 public:
  explicit TraceWriter(FILE* traceFile) : file(traceFile) {}
  // False when the line could not be written (errno says why).
  bool Write(const platform::Frame& frame);

 private:
  FILE* file;
  TraceLines lines;
};
