// The golden traces: the whole show from the default content, without music, paced by retrace and
// by the content's own "fixtime.dat", frame by frame against the traces stored in tests/data.
// When the show's behaviour changes on purpose, remake them (tests/data/README says how).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "pacing/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/program_state.h"

namespace {

struct Trace {
  std::vector<std::string> lines;
  std::vector<uint32_t> stepStarts;  // the first tick of each step, index 0 for step 1
  // Frames that said page 0 or the DAC was unchanged although it was not.
  std::vector<std::string> falseUnchanged;
  uint32_t page0Marked = 0, page0Differs = 0, dacMarked = 0, dacDiffers = 0;
  // The screen as a still at kStillTime shows it: the last frame that ended by then.
  std::vector<uint8_t> stillPage0, stillDac;
};

// Step 42, settled: tovan12 on screen in the colours of the verse slide revealed after it.
constexpr int32_t kStillTime = 15320;

// Checks a frame's change marks against the frame before, kept in previous.
void CheckChangeMarks(const platform::Frame& frame, std::vector<uint8_t>* previous, Trace* trace) {
  const bool first = previous->empty();
  const bool pageDiffers =
      first || std::memcmp(previous->data(), frame.page0, platform::kScreenBytes) != 0;
  const bool dacDiffers =
      first || std::memcmp(previous->data() + platform::kScreenBytes, frame.dac, 768) != 0;
  if (pageDiffers && !frame.page0Changed)
    trace->falseUnchanged.push_back("frame " + std::to_string(frame.tick) + ": page 0");
  if (dacDiffers && !frame.dacChanged)
    trace->falseUnchanged.push_back("frame " + std::to_string(frame.tick) + ": the DAC");
  trace->page0Marked += frame.page0Changed;
  trace->page0Differs += pageDiffers;
  trace->dacMarked += frame.dacChanged;
  trace->dacDiffers += dacDiffers;
  previous->assign(frame.page0, frame.page0 + platform::kScreenBytes);
  previous->insert(previous->end(), frame.dac, frame.dac + 768);
}

Trace RunInContent(bool retrace) {
  const WorkingDirectory content(CONTENT_DIR);
  ResetProgramState();
  Trace trace;
  platform::HeadlessOptions options;
  options.throwOnExit = true;
  std::vector<uint8_t> previous;
  options.frameHook = [&trace, &previous](const platform::Frame& frame) {
    CheckChangeMarks(frame, &previous, &trace);
    if (frame.showTime <= kStillTime) {
      trace.stillPage0.assign(frame.page0, frame.page0 + platform::kScreenBytes);
      trace.stillDac.assign(frame.dac, frame.dac + 768);
    }
    char line[64];
    std::snprintf(line, sizeof line, "%u %d %08lx %08lx", frame.tick, frame.showTime,
                  crc32(0L, frame.page0, platform::kScreenBytes), crc32(0L, frame.dac, 768));
    trace.lines.push_back(line);
  };
  platform::StartHeadlessBackend(options);
  SetTimelineHook([&trace](int step, const std::string&) {
    if (static_cast<size_t>(step) > trace.stepStarts.size())
      trace.stepStarts.push_back(TickCount());
  });
  SetMusicEnabled(false);
  SetRetraceSync(retrace);
  RunShowUntilItEnds();
  SetTimelineHook(nullptr);
  ResetProgramState();
  platform::StopBackend();
  return trace;
}

std::vector<std::string> ReadGolden(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream text(GoldenTrace(name));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::string StepOf(const Trace& trace, size_t tick) {
  int step = 0;
  for (size_t s = 0; s < trace.stepStarts.size(); ++s)
    if (trace.stepStarts[s] <= tick) step = static_cast<int>(s) + 1;
  return step == 0 ? std::string("the title screen") : "timeline step " + std::to_string(step);
}

void ExpectSameAsGolden(const Trace& trace, const std::string& goldenName) {
  const std::vector<std::string> golden = ReadGolden(goldenName);
  ASSERT_FALSE(golden.empty()) << "cannot read tests/data/" << goldenName;
  const size_t common = std::min(golden.size(), trace.lines.size());
  for (size_t n = 0; n < common; ++n) {
    ASSERT_EQ(trace.lines[n], golden[n])
        << "frame " << n << " differs first, in " << StepOf(trace, n)
        << " (the run's line, then the golden one)";
  }
  ASSERT_EQ(trace.lines.size(), golden.size())
      << "the run has " << trace.lines.size() << " frames, the golden trace " << golden.size()
      << "; the first extra or missing one is in " << StepOf(trace, common);
}

// A frame may say "changed" for bytes that came out the same, but never "unchanged" for bytes that
// differ: the trace and the window skip the frames that say so. And the marks must be worth
// having: a frame that changed nothing seldom says it did.
void ExpectChangeMarksHold(const Trace& trace) {
  EXPECT_TRUE(trace.falseUnchanged.empty())
      << trace.falseUnchanged.size()
      << " frames said unchanged wrongly, the first: " << trace.falseUnchanged.front();
  EXPECT_LE(trace.page0Marked, trace.page0Differs + trace.page0Differs / 10);
  EXPECT_LE(trace.dacMarked, trace.dacDiffers + trace.dacDiffers / 10);
}

class ShowGoldenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(CONTENT_DIR "/fonts.pcx") &&
                std::filesystem::exists(CONTENT_DIR "/fixtime.dat"))
        << "the default content is missing: build the content_pictures and content_fixtime targets";
  }
};

TEST_F(ShowGoldenTest, RetracePacedRunMatchesItsGoldenTrace) {
  const Trace trace = RunInContent(true);
  ExpectSameAsGolden(trace, "golden_retrace.trace.gz");
  ExpectChangeMarksHold(trace);
}

// "fixtime.dat" is recorded from the retrace-paced run, so the two traces are the same.
TEST_F(ShowGoldenTest, ContentPacedRunMatchesItsGoldenTrace) {
  const Trace paced = RunInContent(false);
  ExpectSameAsGolden(paced, "golden_fixtime.trace.gz");
  ExpectChangeMarksHold(paced);
  const Trace retrace = RunInContent(true);
  EXPECT_EQ(paced.lines, retrace.lines);
}

// A picture the show puts on screen in another picture's palette is drawn for it: tovan12 at step
// 42 stands in the colours of "thanthis.pcx" and must look as in its own.
TEST_F(ShowGoldenTest, Tovan12InTheVerseSlidesPaletteLooksAsInItsOwn) {
  const Trace trace = RunInContent(false);
  ASSERT_EQ(trace.stillPage0.size(), platform::kScreenBytes);
  const std::vector<uint8_t> file = ReadBytes(CONTENT_DIR "/tovan12.pcx");
  ASSERT_GT(file.size(), 768u);
  const uint8_t* ownPalette = file.data() + file.size() - 768;
  constexpr int kRows = 179;
  std::set<uint8_t> colours;
  double difference = 0;
  for (size_t i = 0; i < 320 * kRows; ++i) {
    const uint8_t c = trace.stillPage0[i];
    colours.insert(c);
    for (size_t a = 0; a < 3; ++a) {
      const int shown = trace.stillDac[c * 3 + a] * 255 / 63;
      const int own = (63 * ownPalette[c * 3 + a] + 128) / 256 * 255 / 63;
      difference += std::abs(shown - own);
    }
  }
  EXPECT_GT(colours.size(), 100u) << "a picture is on screen";
  EXPECT_LT(difference / (320.0 * kRows * 3), 12.0);
}

}  // namespace
