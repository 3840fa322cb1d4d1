// Feeds arbitrary bytes to the frame pacing as its "fixtime.dat", on the headless backend, whose
// virtual clock jumps to each pacing value at once. Every tick must end no earlier than its value
// and no later than the later of its start and its value; ticks past the file's end (or its last
// odd byte) must not wait on anything. The clock starts shortly before midnight so that large
// values cross it.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "pacing/testing.h"
#include "platform/platform.h"
#include "fuzz_files.h"
#include "graphics/testing.h"
#include "platform/testing.h"

namespace {

constexpr size_t kMaxTicks = 2000;
constexpr int64_t kStartBeforeMidnight = 23LL * 3600 * 1000000 + 55LL * 60 * 1000000;  // 23:55
constexpr int32_t kOneRefreshAtMost = 2;  // hundredths an unpaced tick may take

void RunTicks(const uint8_t* data, size_t size) {
  StartClock();
  if (ShowTime() != 0) abort();
  const size_t values = size / 2;
  // A couple of ticks beyond the file's end as well.
  const size_t ticks = std::min(values + 2, kMaxTicks);
  for (size_t n = 0; n < ticks; ++n) {
    const int32_t before = ShowTime();
    ShowTick();
    const int32_t after = ShowTime();
    if (after < before) abort();
    if (n < values) {
      const int32_t value = data[2 * n] | (data[2 * n + 1] << 8);
      if (after < value || after > std::max(before, value)) abort();
    } else if (after - before > kOneRefreshAtMost) {
      abort();
    }
  }
  if (TickCount() != ticks) abort();
  CloseClock();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterPrivateDirectory("fixtime_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetPacingState();
  ResetGraphicsState();
  platform::ResetPlatformState();
  platform::HeadlessOptions options;
  options.startTimeOfDayMicros = kStartBeforeMidnight;
  options.throwOnExit = true;
  platform::StartHeadlessBackend(options);
  InitGraphics(0);
  WriteInput("fixtime.dat", data, size);
  try {
    RunTicks(data, size);
  } catch (const platform::ProgramExit&) {
    abort();  // pacing never ends the program
  }
  return 0;
}
