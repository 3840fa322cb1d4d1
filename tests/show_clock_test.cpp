// The show clock, frame pacing by "fixtime.dat" or by retrace, and the waits' keyboard handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "pacing/pacing.h"
#include "pacing/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"
#include "support/files.h"
#include "support/program_state.h"
#include "show/testing.h"
#include "soundsystem/testing.h"

namespace {

constexpr int64_t kNoon = 12LL * 3600 * 1000000;

struct Tick {
  uint32_t n;
  int32_t showTime;
};

class ShowClockTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
  }
  void TearDown() override {
    ResetProgramState();
    platform::StopBackend();
  }

  void WriteFixTime(const std::vector<uint8_t>& bytes) {
    WriteBytes("fixtime.dat", bytes);
  }
  static std::vector<uint8_t> Values(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) {
      bytes.push_back(v & 0xff);
      bytes.push_back(v >> 8);
    }
    return bytes;
  }

  // Starts the headless backend, the pages and the clock, recording every frame tick.
  void StartShowClock(int64_t startMicros = kNoon, std::vector<platform::ScriptedKey> keys = {}) {
    platform::HeadlessOptions options;
    options.startTimeOfDayMicros = startMicros;
    options.keys = std::move(keys);
    options.frameHook = [this](const platform::Frame& frame) {
      ticks_.push_back({frame.tick, frame.showTime});
    };
    StartHeadlessTest(std::move(options));
    SetMusicEnabled(false);
    InitGraphics(3);
    StartClock();
  }

  TemporaryDirectory dir_{"show_clock"};
  std::vector<Tick> ticks_;
};

TEST_F(ShowClockTest, ShowTime_HandlesOneMidnightCrossing) {
  StartShowClock(((23LL * 3600) + (59 * 60) + 59) * 1000000);  // 23:59:59.00
  EXPECT_EQ(ShowTime(), 0);
  platform::Pause(1500);  // 00:00:00.50 of the next day
  EXPECT_EQ(platform::TimeOfDayHundredths(), 50);
  EXPECT_EQ(ShowTime(), 150);
}

TEST_F(ShowClockTest, Pacing_WaitsOnlyForValuesAhead) {
  WriteFixTime(Values({5, 10, 25, 25}));
  StartShowClock();
  platform::Pause(100);  // ShowTime 10
  for (int i = 0; i < 4; ++i) ShowTick();
  // 5 lies behind, 10 is now: neither waits; 25 lies ahead; the second 25 is met already.
  ASSERT_EQ(ticks_.size(), 4u);
  EXPECT_EQ(ticks_[0].showTime, 10);
  EXPECT_EQ(ticks_[1].showTime, 10);
  EXPECT_EQ(ticks_[2].showTime, 25);
  EXPECT_EQ(ticks_[3].showTime, 25);
  for (uint32_t i = 0; i < ticks_.size(); ++i) EXPECT_EQ(ticks_[i].n, i);
  EXPECT_EQ(TickCount(), 4u);
}

// Without a value a tick takes one refresh (the headless model) and never waits for garbage.
TEST_F(ShowClockTest, Pacing_WithoutAValueTakesOneRefresh) {
  struct Case {
    const char* name;
    bool writeFile;
    std::vector<uint8_t> bytes;
    size_t pacedTicks;
  };
  const Case cases[] = {
      {"missing file", false, {}, 0},
      {"empty file", true, {}, 0},
      {"last odd byte", true, {0x64, 0x00, 0xff}, 1},
      {"ended", true, {0x64, 0x00, 0x6e, 0x00}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("fixtime.dat");
    if (c.writeFile) WriteFixTime(c.bytes);
    ticks_.clear();
    StartShowClock();
    for (int i = 0; i < 72; ++i) ShowTick();
    const int32_t pacedEnd = c.pacedTicks == 0 ? 0 : 100 + 10 * int32_t(c.pacedTicks - 1);
    if (c.pacedTicks > 0) {
      EXPECT_EQ(ticks_[c.pacedTicks - 1].showTime, pacedEnd);
    }
    // 70 unpaced ticks at 70.086 Hz are a second and a little.
    const int32_t unpaced = ticks_.back().showTime - pacedEnd;
    EXPECT_GE(unpaced, 99);
    EXPECT_LE(unpaced, 104);
    ResetShowState();
    ResetPacingState();
    platform::StopBackend();
  }
}

TEST_F(ShowClockTest, RetraceSync_NeverReadsTheFile) {
  WriteFixTime(Values({6000, 20}));
  StartShowClock();
  SetRetraceSync(true);
  for (int i = 0; i < 70; ++i) ShowTick();
  EXPECT_GE(ShowTime(), 99);
  EXPECT_LE(ShowTime(), 101);
  // The first value is still unread: it paces the next tick without retrace.
  SetRetraceSync(false);
  ShowTick();
  EXPECT_EQ(ShowTime(), 6000);
}

TEST_F(ShowClockTest, WaitUntil_MakesAtLeastOnePassAndMarksRow178) {
  StartShowClock();
  SelectPage(2);
  FillRect(0, 178, 1, 1, 9);
  WaitUntil(0);
  EXPECT_EQ(TickCount(), 1u);
  EXPECT_EQ(PageMemory(2)[178 * 320], 0);
  EXPECT_EQ(CurrentPage(), 2);

  SelectPage(0);
  FillRect(0, 178, 1, 1, 9);
  platform::Pause(500);
  WaitUntil(20);  // already passed: one pass all the same
  EXPECT_EQ(TickCount(), 2u);
  EXPECT_EQ(platform::ScreenMemory()[178 * 320], 0);

  WaitUntil(100);  // unpaced, one refresh per pass: ends on the first pass at or past 100
  EXPECT_GE(ShowTime(), 100);
  EXPECT_LT(ticks_[ticks_.size() - 2].showTime, 100);
}

// Each pass reads one character: Esc (27) ends the show, anything else is dropped; an extended
// key is two characters, read on two passes, and a scan code of 27 ends the show too.
TEST_F(ShowClockTest, WaitUntil_ReadsOneKeyPerPassAndEndsOnEscape) {
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
    uint32_t passesToEnd;
  };
  const Case cases[] = {
      {"Esc", {27}, 1},
      {"three keys then Esc", {'a', 'b', ' ', 27}, 4},
      {"extended key then Esc", {0, 72, 27}, 3},
      {"extended key with scan code 27", {0, 27}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<platform::ScriptedKey> keys;
    for (uint8_t code : c.codes) keys.push_back({0, code});
    StartShowClock(kNoon, keys);
    try {
      WaitUntil(30000);
      ADD_FAILURE() << "the wait ran to its cue";
    } catch (const platform::ProgramExit& exit) {
      EXPECT_EQ(exit.code, 0);
    }
    EXPECT_EQ(TickCount(), c.passesToEnd);
    ResetProgramState();
    platform::StopBackend();
  }
}

TEST_F(ShowClockTest, WaitUntil_EscapeLaterEndsAtThatTime) {
  StartShowClock(kNoon, {{0, 'x'}, {250, 27}});
  try {
    WaitUntil(30000);
    ADD_FAILURE() << "the wait ran to its cue";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  // The Esc enters the buffer on the first tick at or past 250 and is read on that pass.
  EXPECT_GE(ShowTime(), 250);
  EXPECT_LE(ShowTime(), 252);
}

// Only the first argument counts, exactly. In a directory without "MIDAS.CFG" a show with music
// stops at its start with the sound system's error (exit code 1); without music an Esc ends it at
// the title's first wait (exit code 0).
TEST_F(ShowClockTest, ShowMain_TakesOnlyTheFirstArgumentExactly) {
  struct Case {
    std::vector<const char*> argv;
    int exitCode;
    bool retraceSync;
  };
  const Case cases[] = {
      {{"show"}, 1, false},
      {{"show", "/M"}, 0, false},
      {{"show", "/m"}, 1, false},
      {{"show", "/M", "/F"}, 0, false},
      {{"show", "/F", "/M"}, 1, true},
      {{"show", "/f"}, 1, false},
      {{"show", "/MF"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(none)");
    platform::HeadlessOptions options;
    options.keys = {{0, 27}};
    StartHeadlessTest(options);
    int code = -1;
    try {
      ShowMain(static_cast<int>(c.argv.size()), c.argv.data());
    } catch (const platform::ProgramExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(RetraceSync(), c.retraceSync);
    EXPECT_EQ(MusicEnabled(), c.exitCode == 1);
    if (c.exitCode == 0) {
      EXPECT_EQ(TickCount(), 1u);
    }
    ResetSoundSystemState();
    platform::StopBackend();
  }
}

}  // namespace
