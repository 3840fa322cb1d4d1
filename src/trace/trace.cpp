/*
 * Turns frames into trace text: one routine formats a line, and the callers differ in where the
 * CRCs come from. TraceLine computes both afresh, while TraceLines reuses the last ones and feeds
 * TraceWriter.
 */
#include "trace/trace.h"

#include <charconv>

size_t FormatTraceLine(uint32_t tick, int32_t showTime, uint32_t pageCrc, uint32_t dacCrc,
                       char* line) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  char* end = line + kTraceLineMax;
  char* at = std::to_chars(line, end, tick).ptr;
  *at++ = ' ';
  at = std::to_chars(at, end, showTime).ptr;
  for (const uint32_t crc : {pageCrc, dacCrc}) {
    *at++ = ' ';
    // Highest digit first with leading zeros kept, so 0x1A gives "0000001a".
    for (int shift = 28; shift >= 0; shift -= 4) *at++ = kHexDigits[(crc >> shift) & 15];
  }
  *at++ = '\n';
  return static_cast<size_t>(at - line);
}

namespace {

uint32_t PageCrc(const platform::Frame& frame) {
  return Crc32({frame.page0, platform::kScreenBytes});
}
uint32_t DacCrc(const platform::Frame& frame) { return Crc32({frame.dac, 768}); }

}  // namespace

std::string TraceLine(const platform::Frame& frame) {
  char line[kTraceLineMax];
  return {line, FormatTraceLine(frame.tick, frame.showTime, PageCrc(frame), DacCrc(frame), line)};
}

std::string_view TraceLines::Next(const platform::Frame& frame) {
  // The first frame computes both CRCs whatever its flags say. Skipping a changed frame would
  // leave a stale CRC in later lines.
  if (!haveCrcs || frame.page0Changed) pageCrc = PageCrc(frame);
  if (!haveCrcs || frame.dacChanged) dacCrc = DacCrc(frame);
  haveCrcs = true;
  return {line, FormatTraceLine(frame.tick, frame.showTime, pageCrc, dacCrc, line)};
}

bool TraceWriter::Write(const platform::Frame& frame) {
  const std::string_view text = lines.Next(frame);
  // Success may only mean buffered: a full disk can surface at a later flush or close.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}
