// The trace: both CRC-32 routines (the native one and the browser build's sliced one) against
// zlib's, the line format, the reuse of a CRC for what did not change, and the trace of the whole
// show from `capture` itself against the golden trace.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/files.h"
#include "support/processes.h"
#include "trace/testing.h"
#include "trace/trace.h"

namespace {

uint32_t ZlibCrc(const uint8_t* bytes, size_t count) {
  return static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(count)));
}

struct CrcRoutine {
  const char* name;
  uint32_t (*crc)(std::span<const uint8_t>);
};
constexpr CrcRoutine kCrcRoutines[] = {{"Crc32", Crc32}, {"SlicedCrc32", SlicedCrc32}};

// Every length around the 16-, 64- and 256-byte steps of the folding, and the two sizes the trace
// uses, at offsets that leave the data unaligned.
TEST(Trace, Crc32_IsZlibsForEveryLengthAndAlignment) {
  std::vector<uint8_t> bytes(platform::kPageBytes + 64);
  std::mt19937 random(16);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 1100; ++n) lengths.push_back(n);
  for (size_t n : {4095u, 4096u, 4097u, 63999u, 64000u, 64001u, 65520u}) lengths.push_back(n);
  for (const CrcRoutine& routine : kCrcRoutines) {
    for (size_t offset : {0u, 1u, 7u, 16u, 63u}) {
      for (size_t length : lengths) {
        ASSERT_EQ(routine.crc({bytes.data() + offset, length}),
                  ZlibCrc(bytes.data() + offset, length))
            << routine.name << ", length " << length << " at offset " << offset;
      }
    }
  }
}

TEST(Trace, Crc32_IsZlibsForUniformPages) {
  for (const CrcRoutine& routine : kCrcRoutines) {
    for (int value : {0x00, 0x01, 0x80, 0xff}) {
      const std::vector<uint8_t> page(platform::kScreenBytes, static_cast<uint8_t>(value));
      EXPECT_EQ(routine.crc(page), ZlibCrc(page.data(), page.size()))
          << routine.name << ", every byte " << value;
    }
  }
}

TEST(Trace, FormatTraceLine_IsDecimalsThenTwoEightDigitHexes) {
  struct Case {
    uint32_t tick;
    int32_t showTime;
    uint32_t pageCrc, dacCrc;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {25230, 36000, 0x1234abcd, 0xf},
      {UINT32_MAX, INT32_MAX, 0xffffffff, 0x80000000},
      {7, -1, 0xdeadbeef, 0x0badf00d},
      {1, INT32_MIN, 0x10, 0x01000000},
  };
  for (const Case& c : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%u %d %08x %08x\n", c.tick, c.showTime, c.pageCrc,
                  c.dacCrc);
    char line[kTraceLineMax];
    const size_t length = FormatTraceLine(c.tick, c.showTime, c.pageCrc, c.dacCrc, line);
    EXPECT_EQ(std::string(line, length), expected);
  }
}

std::string Line(uint32_t tick, const std::vector<uint8_t>& page, const std::vector<uint8_t>& dac) {
  char line[64];
  std::snprintf(line, sizeof line, "%u %u %08x %08x\n", tick, tick,
                ZlibCrc(page.data(), page.size()), ZlibCrc(dac.data(), dac.size()));
  return line;
}

// The first frame is checksummed whatever it says; after it only what a frame marks as changed.
TEST(Trace, TraceWriter_ChecksumsOnlyWhatAFrameMarksChanged) {
  TemporaryDirectory dir("capture_trace");
  FILE* file = std::fopen((dir / "t.trace").c_str(), "w");
  ASSERT_NE(file, nullptr);
  TraceWriter writer(file);
  const std::vector<uint8_t> firstPage(platform::kScreenBytes, 5), firstDac(768, 9);
  std::vector<uint8_t> page = firstPage, dac = firstDac;
  writer.Write({0, 0, page.data(), dac.data(), false, false});
  page[100] = 6;
  const std::vector<uint8_t> secondPage = page;
  writer.Write({1, 1, page.data(), dac.data(), true, false});
  dac[700] = 1;
  page[200] = 7;  // not marked: the page keeps its CRC
  writer.Write({2, 2, page.data(), dac.data(), false, true});
  std::fclose(file);
  EXPECT_EQ(
      ReadText(dir / "t.trace"),
      Line(0, firstPage, firstDac) + Line(1, secondPage, firstDac) + Line(2, secondPage, dac));
  // A frame on its own always has both CRCs computed.
  EXPECT_EQ(TraceLine({2, 2, page.data(), dac.data(), false, false}), Line(2, page, dac));
}

// The whole path: the screen's change marks, the CRCs and the lines, byte for byte.
TEST(Trace, WholeShowTraceIsTheGoldenTrace) {
  ASSERT_TRUE(std::filesystem::exists(CONTENT_DIR "/fixtime.dat")) << "build the content first";
  TemporaryDirectory dir("capture_trace");
  struct Case {
    const char* switches;
    const char* golden;
  };
  for (const Case& c :
       {Case{"/M", "golden_fixtime.trace.gz"}, Case{"/F /M", "golden_retrace.trace.gz"}}) {
    SCOPED_TRACE(c.switches);
    const std::string trace = (dir / "run.trace").string();
    const CommandResult run =
        RunCommand("cd '" CONTENT_DIR "' && '" BINARY_DIR "/capture' " + std::string(c.switches) +
                   " --quiet --trace '" + trace + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string golden = GoldenTrace(c.golden);
    ASSERT_FALSE(golden.empty());
    const std::string lines = ReadText(trace);
    if (lines != golden) {
      const size_t at = static_cast<size_t>(
          std::mismatch(lines.begin(), lines.end(), golden.begin(), golden.end()).first -
          lines.begin());
      const size_t start = lines.rfind('\n', at == 0 ? 0 : at - 1);
      const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
      ADD_FAILURE() << "the trace differs from tests/data/" << c.golden << " first in line "
                    << std::count(lines.begin(), lines.begin() + static_cast<long>(from), '\n') + 1
                    << ": \"" << lines.substr(from, lines.find('\n', from) - from) << "\", not \""
                    << golden.substr(from, golden.find('\n', from) - from) << "\"";
    }
  }
}

}  // namespace
