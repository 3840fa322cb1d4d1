// The timeline against its table, and its timing rules, from whole headless runs of the show
// without content files (the effects run all the same, on black pages).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "effects/effects.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "pacing/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "show/words.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/program_state.h"

namespace {

struct FrameRecord {
  uint32_t tick;
  int32_t showTime;
  bool dacBlack;
  std::string_view lyric;    // LyricOnScreen at the frame
  std::string_view caption;  // CaptionOnScreen at the frame
};

struct CallRecord {
  int step;
  std::string call;
  uint32_t tick;  // ticks made before the call
  int32_t showTime;
};

struct ShowRun {
  std::vector<FrameRecord> frames;
  std::vector<CallRecord> calls;
  bool exited = false;
  int exitCode = -1;
};

// A whole show in an empty directory, "/M", paced by retrace or by the given "fixtime.dat".
ShowRun RunShowOnce(bool retrace, std::vector<platform::ScriptedKey> keys = {},
                    const std::vector<uint8_t>* fixTime = nullptr) {
  TemporaryDirectory dir("show_timeline");
  dir.Enter();
  if (fixTime != nullptr) WriteBytes("fixtime.dat", *fixTime);
  ShowRun run;
  platform::HeadlessOptions options;
  options.keys = std::move(keys);
  options.frameHook = [&run](const platform::Frame& frame) {
    bool black = true;
    for (int i = 0; i < 768; ++i) black = black && frame.dac[i] == 0;
    run.frames.push_back({frame.tick, frame.showTime, black, LyricOnScreen(), CaptionOnScreen()});
  };
  StartHeadlessTest(std::move(options));
  SetTimelineHook([&run](int step, const std::string& call) {
    run.calls.push_back({step, call, TickCount(), ShowTime()});
  });
  SetMusicEnabled(false);
  SetRetraceSync(retrace);
  run.exitCode = RunShowUntilItEnds();
  run.exited = true;
  SetTimelineHook(nullptr);
  ResetProgramState();
  platform::StopBackend();
  return run;
}

const ShowRun& RetraceRun() {
  static const ShowRun run = RunShowOnce(true);
  return run;
}

// tests/data/timeline.txt: "step | call; call; ... | cue", one line per step.
std::map<int, std::vector<std::string>> ExpectedCalls() {
  std::map<int, std::vector<std::string>> steps;
  std::ifstream file(TEST_DATA_DIR "/timeline.txt");
  std::string line;
  while (std::getline(file, line)) {
    const size_t bar1 = line.find(" | "), bar2 = line.rfind(" | ");
    const int step = std::stoi(line.substr(0, bar1));
    const std::string calls = line.substr(bar1 + 3, bar2 - bar1 - 3);
    std::vector<std::string>& list = steps[step];
    size_t start = 0;
    while (!calls.empty()) {
      const size_t end = calls.find("; ", start);
      list.push_back(calls.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    list.push_back("WaitUntil(" + line.substr(bar2 + 3) + ")");
  }
  return steps;
}

TEST(ShowTimelineTest, MakesExactlyTheCallsOfTheTable) {
  const ShowRun& run = RetraceRun();
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  std::map<int, std::vector<std::string>> made;
  for (const CallRecord& record : run.calls) made[record.step].push_back(record.call);
  const std::map<int, std::vector<std::string>> expected = ExpectedCalls();
  ASSERT_EQ(expected.size(), 163u);
  ASSERT_EQ(made.size(), 163u);
  for (const auto& [step, calls] : expected) {
    EXPECT_EQ(made[step], calls) << "step " << step;
  }
  // The calls come step by step, in order.
  for (size_t i = 1; i < run.calls.size(); ++i) ASSERT_GE(run.calls[i].step, run.calls[i - 1].step);
}

TEST(ShowTimelineTest, RunsFromTheTitleToTheLastCue) {
  const ShowRun& run = RetraceRun();
  ASSERT_FALSE(run.calls.empty());
  EXPECT_GE(run.calls.front().showTime, 1000);  // the title's last wait
  EXPECT_LT(run.calls.front().showTime, 1002);
  EXPECT_GE(run.frames.back().showTime, 36000);
  EXPECT_LT(run.frames.back().showTime, 36002);
  for (size_t i = 0; i < run.frames.size(); ++i) ASSERT_EQ(run.frames[i].tick, i);
}

// Steps 80 and 161 have no calls: the show only ticks from the previous cue to theirs.
TEST(ShowTimelineTest, EmptyStepsOnlyTickUntilTheirCue) {
  const ShowRun& run = RetraceRun();
  for (int step : {80, 161}) {
    SCOPED_TRACE(step);
    const auto wait = std::find_if(run.calls.begin(), run.calls.end(),
                                   [step](const CallRecord& r) { return r.step == step; });
    ASSERT_NE(wait, run.calls.end());
    ASSERT_EQ(wait->call, "WaitUntil(" + std::to_string(TimelineCue(step)) + ")");
    const CallRecord& next = *(wait + 1);
    EXPECT_EQ(next.step, step + 1);
    EXPECT_GE(next.showTime, TimelineCue(step));
    EXPECT_LT(next.showTime, TimelineCue(step) + 2);
  }
}

TEST(ShowTimelineTest, PaletteStaysBlackAfterTheLastStepUntilTheEnd) {
  const ShowRun& run = RetraceRun();
  const CallRecord& last = run.calls.back();
  ASSERT_EQ(last.call, "WaitUntil(36000)");
  ASSERT_LT(last.tick, run.frames.size());
  for (size_t i = last.tick; i < run.frames.size(); ++i) ASSERT_TRUE(run.frames[i].dacBlack) << i;
  EXPECT_FALSE(run.frames[last.tick - 300].dacBlack);  // the fade out before it
}

// With slow pacing (tick n ends at 3n hundredths) effects overrun their cues; such a step's wait
// makes one pass, and the lateness is absorbed at a later cue.
TEST(ShowTimelineTest, ACueReachedDuringTheCallsCostsOnePass) {
  std::vector<uint8_t> slow;
  for (uint32_t n = 0; n < 21000; ++n) {
    slow.push_back(static_cast<uint8_t>((3 * n) & 0xff));
    slow.push_back(static_cast<uint8_t>((3 * n) >> 8));
  }
  const ShowRun run = RunShowOnce(false, {}, &slow);
  ASSERT_TRUE(run.exited);
  int late = 0;
  for (size_t i = 0; i + 1 < run.calls.size(); ++i) {
    const CallRecord& wait = run.calls[i];
    if (!wait.call.starts_with("WaitUntil(") || wait.showTime < TimelineCue(wait.step)) continue;
    ++late;
    EXPECT_EQ(run.calls[i + 1].tick - wait.tick, 1u) << "step " << wait.step;
  }
  EXPECT_GT(late, 0);
  EXPECT_GE(run.frames.back().showTime, 36000);
}

TEST(ShowTimelineTest, EscapeInStepOneEndsAtTheWaitAfterTheZoomIn) {
  // Pressed when the first step has begun; the zoom-in does not read keys.
  const ShowRun run = RunShowOnce(true, {{1001, 27}});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.calls[0].call.rfind("PictureZoomScene(", 0), 0u);
  const int32_t end = run.frames.back().showTime;
  EXPECT_LT(end, 1272);
  // The zoom-in ran all its frames, then the first pass of the hold read the Esc.
  const ShowRun& full = RetraceRun();
  const uint32_t stepStart = run.calls[0].tick;
  EXPECT_GT(run.frames.size() - stepStart, 10u);
  EXPECT_EQ(run.frames.back().showTime, full.frames[run.frames.size() - 1].showTime);
}

}  // namespace

namespace {

// The runs of frames that show one value, in order: value, first and last ShowTime.
struct Shown {
  std::string_view text;
  int32_t from, to;
};
std::vector<Shown> RunsOf(const ShowRun& run, std::string_view FrameRecord::*field) {
  std::vector<Shown> runs;
  for (const FrameRecord& frame : run.frames) {
    const std::string_view text = frame.*field;
    if (!runs.empty() && runs.back().text == text)
      runs.back().to = frame.showTime;
    else
      runs.push_back({text, frame.showTime, frame.showTime});
  }
  return runs;
}

// Each caption comes on screen once, at its chapter's moment, and stays a while; the chapters
// are the title and then the captions in the order the show draws them.
TEST(ShowTimelineTest, CaptionsOnScreenMatchTheChapters) {
  const std::span<const Chapter> chapters = ShowChapters();
  ASSERT_EQ(chapters.size(), 11u);
  EXPECT_EQ(chapters[0].showTime, 0);
  EXPECT_EQ(chapters[0].title, "TOLVERANE KESTRIN VOLDAN");
  EXPECT_EQ(chapters[4].title, "FOR ALL HAVE SINNED AND FALLEN SHORT OF THE GLORY OF GOD");
  std::vector<Shown> captions;
  for (const Shown& shown : RunsOf(RetraceRun(), &FrameRecord::caption))
    if (!shown.text.empty()) captions.push_back(shown);
  ASSERT_EQ(captions.size(), chapters.size() - 1);
  for (size_t i = 0; i < captions.size(); ++i) {
    SCOPED_TRACE(captions[i].text);
    EXPECT_EQ(captions[i].text, chapters[i + 1].title);
    EXPECT_GE(captions[i].from, chapters[i + 1].showTime);
    EXPECT_LE(captions[i].from, chapters[i + 1].showTime + 10);
    EXPECT_GE(captions[i].to - captions[i].from, 150) << "on screen to " << captions[i].to;
  }
}

// The lyric on screen goes through lines 1 to 89 in order, each once, the last to the end.
TEST(ShowTimelineTest, LyricOnScreenFollowsTheLyricStep) {
  const std::vector<Shown> lyrics = RunsOf(RetraceRun(), &FrameRecord::lyric);
  ASSERT_EQ(lyrics.size(), size_t{kLyricLineCount} + 1);
  EXPECT_EQ(lyrics[0].text, "");
  for (int line = 1; line <= kLyricLineCount; ++line)
    EXPECT_EQ(lyrics[static_cast<size_t>(line)].text, kLyricLines[line]) << "line " << line;
  // A line cued by the clock comes after its cue, never at it.
  for (int line = 5; line <= kLyricLineCount; ++line)
    EXPECT_GT(lyrics[static_cast<size_t>(line)].from, kLyricCueTimes[line]) << "line " << line;
}

}  // namespace
