// The timeline against its table, and its timing rules, from whole headless runs of the show
// without content files (the effects run all the same, on black pages).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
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
#include "support/pcx.h"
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


// The forty pictures in the order the show first loads them.
constexpr const char* kPictureNames[] = {
    "earths.pcx",  "planets.pcx", "pl2nets.pcx",  "earth2s.pcx", "e3.pcx",      "e2.pcx",     "people.pcx",
    "gly.pcx",     "jphoto.pcx",  "VkHeals.pcx",  "Tovan7.pcx",  "greater.pcx", "tovan10.pcx", "tovan9.pcx",
    "hasno.pcx",   "tovan12.pcx", "thanthis.pcx", "thathe.pcx",  "tovan3.pcx",  "hislife.pcx", "tovan2.pcx",
    "tovan5.pcx",  "forhis.pcx",  "jbig.pcx",     "c4256.pcx",   "3c256.pcx",   "hands.pcx",  "feet.pcx",
    "tovan4.pcx",  "tovan1.pcx",  "c1256.pcx",    "c1c256.pcx",  "c1d256.pcx",  "sky1.pcx",   "silou.pcx",
    "tovan6.pcx",  "sky3.pcx",    "sunset.pcx",   "goddem.pcx",  "whilewe.pcx",
};
constexpr int kPictures = int(std::size(kPictureNames));

// Picture k is painted all in one colour of its own; "3c256.pcx" in the upper half of the
// palette, where the scroller keeps it.
int TagColour(int k) { return std::string(kPictureNames[k]) == "3c256.pcx" ? 128 + k : 16 + k; }
// Every entry 16..255 of picture k's palette holds one colour that no other picture has, so the
// DAC entry behind a pixel tells whose palette it shows in. The colours lie on a curve, not a
// line and off the greys, so that a morph between two of them, or a fade through white, does
// not pass through a third.
uint8_t TagRed(int k) { return uint8_t(20 + k); }
uint8_t TagGreen(int k) { return uint8_t(20 + (k * k + 7) % 41); }
uint8_t TagBlue(int k) { return uint8_t(20 + (k * k * k + 19) % 43); }

void WriteTaggedPicture(int k) {
  std::vector<uint8_t> bytes = PcxHeader(319, 178, 320);
  for (int y = 0; y < 179; ++y)
    for (int x = 0; x < 320; x += 64) {
      bytes.push_back(uint8_t(0xC0 | std::min(63, 320 - x)));
      bytes.push_back(uint8_t(TagColour(k)));
      if (320 - x > 63) {
        bytes.push_back(0xC1);
        bytes.push_back(uint8_t(TagColour(k)));
      }
    }
  bytes.push_back(12);
  auto byte = [](int value6) { return uint8_t((value6 * 255 + 31) / 63); };
  for (int i = 0; i < 256; ++i) {
    const int rgb[3] = {i < 16 ? 4 * i : TagRed(k), i < 16 ? 4 * i : TagGreen(k),
                         i < 16 ? 4 * i : TagBlue(k)};
    for (int v : rgb) bytes.push_back(byte(v));
  }
  WriteBytes(kPictureNames[k], bytes);
}

// One moment at which a picture is on screen in another picture's colours.
struct ForeignPalette {
  std::string picture, palette;
  int firstStep, lastStep;
  bool operator==(const ForeignPalette&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ForeignPalette& f) {
  return out << "{\"" << f.picture << "\", \"" << f.palette << "\", " << f.firstStep << ", "
             << f.lastStep << "}";
}

// A whole show on tagged pictures: every run of steps in which a picture's pixels are on screen
// (rows 0..178) while the DAC behind them holds another picture's palette. Frames in the middle
// of a fade, pulse or morph, whose DAC changes from frame to frame, are left out.
std::vector<ForeignPalette> PicturesInForeignPalettes() {
  TemporaryDirectory dir("show_palettes");
  dir.Enter();
  for (int k = 0; k < kPictures; ++k) WriteTaggedPicture(k);
  int step = 0;
  std::vector<ForeignPalette> found;
  platform::HeadlessOptions options;
  options.frameHook = [&](const platform::Frame& frame) {
    if (frame.dacChanged) return;
    bool onScreen[256] = {};
    for (int i = 0; i < 320 * 179; ++i) onScreen[frame.page0[i]] = true;
    for (int k = 0; k < kPictures; ++k) {
      const int c = TagColour(k);
      if (!onScreen[c]) continue;
      const int owner = frame.dac[c * 3] - 20;
      if (owner == k || owner < 0 || owner >= kPictures ||
          frame.dac[c * 3 + 1] != TagGreen(owner) || frame.dac[c * 3 + 2] != TagBlue(owner))
        continue;
      ForeignPalette f{kPictureNames[k], kPictureNames[owner], step, step};
      auto same = std::find_if(found.begin(), found.end(), [&](const ForeignPalette& g) {
        return g.picture == f.picture && g.palette == f.palette && g.lastStep >= step - 1;
      });
      if (same == found.end())
        found.push_back(f);
      else
        same->lastStep = step;
    }
  };
  StartHeadlessTest(std::move(options));
  SetTimelineHook([&step](int s, const std::string&) { step = s; });
  SetMusicEnabled(false);
  SetRetraceSync(true);
  RunShowUntilItEnds();
  SetTimelineHook(nullptr);
  ResetProgramState();
  platform::StopBackend();
  return found;
}

// Each picture seen in another's colours shares that picture's palette (the generator's palette
// groups, checked in content_test) or, as "silou.pcx", is drawn in the grey ramp; the README
// lists these moments. A timeline change that adds one must add it to a group.
TEST(ShowTimelineTest, PicturesShownInAnotherPicturesColoursAreTheListedOnes) {
  const std::vector<ForeignPalette> expected = {
      {"tovan9.pcx", "hasno.pcx", 34, 34},      {"tovan12.pcx", "thanthis.pcx", 42, 43},
      {"thathe.pcx", "tovan3.pcx", 48, 49},     {"hislife.pcx", "tovan2.pcx", 53, 54},
      {"tovan3.pcx", "hasno.pcx", 65, 65},      {"greater.pcx", "tovan3.pcx", 66, 66},
      {"hasno.pcx", "tovan3.pcx", 68, 69},      {"feet.pcx", "hands.pcx", 77, 78},
      {"c1c256.pcx", "c1256.pcx", 86, 86},      {"c1d256.pcx", "c1256.pcx", 87, 87},
      {"silou.pcx", "sky1.pcx", 95, 99},        {"gly.pcx", "sunset.pcx", 110, 119},
      {"silou.pcx", "sunset.pcx", 110, 120},    {"jphoto.pcx", "people.pcx", 127, 128},
      {"tovan1.pcx", "tovan5.pcx", 147, 157},
  };
  const std::vector<ForeignPalette> found = PicturesInForeignPalettes();
  std::ostringstream list;
  for (const ForeignPalette& f : found) list << "    " << f << ",\n";
  EXPECT_EQ(found, expected) << "found:\n" << list.str();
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
