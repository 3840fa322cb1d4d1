// The platform layer on the headless backend: clock, retrace, waits, keys, files, memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "support/files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through the macro tested below. A
// compiler that offers both may define this twice, which is allowed because the definitions are
// identical.
#define PLATFORM_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_TEST_ASAN 1
#endif
#ifdef PLATFORM_TEST_ASAN
// A failed allocation must come back as nullptr for the 203 test, not abort in the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using namespace platform;

// Microseconds since midnight, by way of hundredths: 23:59:59 is 8639900 hundredths, so
// 86399000000. 60LL keeps the sum in 64 bits, which that value needs. An hour of 24 stands for the
// time after midnight.
constexpr int64_t Hms(int h, int m, int s, int hundredths = 0) {
  return (((h * 60LL + m) * 60 + s) * 100 + hundredths) * 10000;
}

TEST(PlatformClock, TimeOfDayWrapsAtMidnight) {
  HeadlessOptions options;
  options.startTimeOfDayMicros = Hms(23, 59, 59);
  StartHeadlessBackend(options);
  EXPECT_EQ(TimeOfDayHundredths(), 8639900);
  // The last microsecond before midnight: 86399999999 / 10000 is cut to 8639999, neither rounded
  // up nor wrapped yet.
  IdleUntil(Hms(23, 59, 59, 99) + 9999);
  EXPECT_EQ(TimeOfDayHundredths(), 8639999);
  // The microseconds count on past midnight so that they can be compared and subtracted, while the
  // hundredths wrap: 8640050 - 8640000 = 50.
  IdleUntil(Hms(24, 0, 0, 50));
  EXPECT_EQ(TimeOfDayMicros(), Hms(24, 0, 0, 50));  // not wrapped
  EXPECT_EQ(TimeOfDayHundredths(), 50);
}

TEST(PlatformClock, IdleUntilNeverGoesBackAndPauseAddsItsLength) {
  StartHeadlessBackend({});
  const int64_t start = TimeOfDayMicros();
  EXPECT_EQ(start, Hms(12, 0, 0));
  IdleUntil(start + 5000);
  EXPECT_EQ(TimeOfDayMicros(), start + 5000);
  IdleUntil(start + 10);  // in the past: stays
  EXPECT_EQ(TimeOfDayMicros(), start + 5000);
  IdleUntil(start + 5000);  // equal: stays
  EXPECT_EQ(TimeOfDayMicros(), start + 5000);
  // Pause takes milliseconds: 3 of them add 3000 to the 5000 already passed.
  Pause(3);
  EXPECT_EQ(TimeOfDayMicros(), start + 8000);
}

// Retrace n starts floor(n * 1e9 / 70086) microseconds after the backend's start. Each is computed
// from the start and not from the one before, so rounding does not add up.
TEST(PlatformClock, RetraceWaitsFollowTheModel) {
  StartHeadlessBackend({});
  const int64_t start = TimeOfDayMicros();
  WaitRetrace();
  EXPECT_EQ(TimeOfDayMicros() - start, 14268);  // retrace 1
  WaitRetrace();  // at exactly a start: the next one
  EXPECT_EQ(TimeOfDayMicros() - start, 28536);  // floor(2e6 / 70.086)
  // One microsecond after retrace 2 began, so the next is retrace 3, at floor(3e9 / 70086) =
  // 42804.
  IdleUntil(start + 28537);
  UnpacedFrame();
  EXPECT_EQ(TimeOfDayMicros() - start, 42804);
  // Retrace 70086 starts at exactly this time, so the wait has to go on to the one after it.
  IdleUntil(start + 1000000000LL);
  WaitRetrace();  // retrace 70087 is the first after 1000 s: floor(70087e9 / 70086) > 1e9
  EXPECT_EQ(TimeOfDayMicros() - start, 70087LL * 1000000000 / 70086);
}

TEST(PlatformKeys, ScriptedKeysArriveWhenShowTimeReachesThem) {
  HeadlessOptions options;
  options.startTimeOfDayMicros = Hms(23, 59, 58);
  // Each key has its show time in hundredths of a second and its code. The list is out of order on
  // purpose: 'a' must come first although 'b' is listed before it.
  options.keys = {{150, 'b'}, {100, 'a'}, {150, 0}, {150, 72}};
  StartHeadlessBackend(options);
  IdleUntil(Hms(23, 59, 59));
  EXPECT_FALSE(KeyPending());  // no clock yet
  // The clock start is given in hundredths, here 8639900. Show time counts from it, so the key at
  // 100 is due at 24:00:00 and those at 150 half a second later.
  MarkClockStart(TimeOfDayMicros() / 10000);
  // Show time 99, one hundredth short of the first key.
  IdleUntil(Hms(23, 59, 59, 99));
  EXPECT_FALSE(KeyPending());
  IdleUntil(Hms(24, 0, 0, 0));  // ShowTime 100, across midnight
  ASSERT_TRUE(KeyPending());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPending());
  // With no key waiting, ReadKey returns 0 at once. A scripted 0 looks the same, so the loop below
  // asks KeyPending and does not stop at a 0.
  EXPECT_EQ(ReadKey(), 0);
  IdleUntil(Hms(24, 0, 0, 50));
  std::vector<uint8_t> read;
  while (KeyPending()) read.push_back(ReadKey());
  EXPECT_EQ(read, (std::vector<uint8_t>{'b', 0, 72}));  // same time: as listed
}

TEST(PlatformKeys, QuitSignalMakesEveryReadAnEsc) {
  HeadlessOptions options;
  // Due as soon as the clock is marked, yet the reads below must give 27: a quit request goes
  // before a waiting key.
  options.keys = {{0, 'x'}};
  StartHeadlessBackend(options);
  MarkClockStart(TimeOfDayMicros() / 10000);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    // Clears the quit request of the round before; without it the first check below would fail
    // from the second signal on.
    ResetPlatformState();
    StartHeadlessBackend(options);
    MarkClockStart(TimeOfDayMicros() / 10000);
    EXPECT_FALSE(QuitRequested());
    std::raise(signalNumber);
    EXPECT_TRUE(QuitRequested());
    EXPECT_TRUE(KeyPending());
    EXPECT_EQ(ReadKey(), 27);
    // The second read shows that the request is not used up by the first.
    EXPECT_EQ(ReadKey(), 27);
  }
  // A signal before the window or the dialog exists still ends the program.
  StartHeadlessBackend(options);
  // No reset came after the last SIGHUP, so its request has outlived the start of another backend.
  EXPECT_TRUE(QuitRequested());
  ResetPlatformState();
  EXPECT_FALSE(QuitRequested());
}

// Under nohup the program starts with SIGHUP ignored: it must stay so, while the other quit
// signals are still caught, also when a later backend catches them again.
TEST(PlatformKeys, ASignalIgnoredAtStartStaysIgnored) {
  // Signal dispositions belong to the whole process, so they have to be put back at the end for
  // the tests that follow.
  std::signal(SIGHUP, SIG_IGN);
  StartProgram({});
  StartHeadlessBackend({});
  std::raise(SIGHUP);
  EXPECT_FALSE(QuitRequested());
  struct sigaction current {};
  // With a null new action this only asks for the current one, which shows that the signal is
  // really ignored and not caught by a handler that does nothing.
  sigaction(SIGHUP, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  std::raise(SIGTERM);
  EXPECT_TRUE(QuitRequested());
  std::signal(SIGPIPE, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  // No backend starts between this reset and the raise, so the reset itself must lead to SIGHUP
  // being caught. Under the default disposition the raise would end the test program.
  ResetPlatformState();
  std::raise(SIGHUP);  // caught again once the program starts without it ignored
  EXPECT_TRUE(QuitRequested());
  ResetPlatformState();
}

TEST(PlatformDisplay, FramesCarryPageZeroAndTheDac) {
  std::vector<Frame> frames;
  std::vector<uint8_t> firstPixels;
  HeadlessOptions options;
  options.frameHook = [&](const Frame& frame) {
    frames.push_back(frame);
    // Read while the hook runs, so that the check below does not depend on what page0 refers to
    // after the hook has returned.
    firstPixels.push_back(frame.page0[0]);
  };
  StartHeadlessBackend(options);
  EXPECT_EQ(GetVideoMode(), kTextMode);
  SetVideoMode(kGraphicsMode);
  EXPECT_EQ(GetVideoMode(), kGraphicsMode);
  uint8_t r, g, b;
  // A DAC component goes up to 63, so white adds up to 189.
  GetDacEntry(15, &r, &g, &b);  // the default palette's white
  EXPECT_EQ(r + g + b, 3 * 63);
  ScreenMemory()[0] = 7;
  SetDacEntry(7, 1, 2, 3);
  FrameDone(4, 250);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].tick, 4u);
  EXPECT_EQ(frames[0].showTime, 250);
  EXPECT_EQ(firstPixels[0], 7);
  EXPECT_EQ(frames[0].dac, DacEntries());
  // The DAC holds three bytes per entry, red first: entry 7 starts at 7 * 3 = 21, and its blue is
  // at 23.
  EXPECT_EQ(DacEntries()[21], 1);
  EXPECT_EQ(DacEntries()[23], 3);
  SetVideoMode(kTextMode);
  EXPECT_EQ(GetVideoMode(), kTextMode);
}

// Kept outside the test so that the hook's lambda needs no capture.
int hookCalls = 0;

TEST(PlatformDisplay, TextModeHookRunsAtModeThreeAndExit) {
  HeadlessOptions options;
  // Makes Exit throw ProgramExit, so that the test can go on and look at the exit code.
  options.throwOnExit = true;
  StartHeadlessBackend(options);
  hookCalls = 0;
  detail::SetTextModeHook([] { ++hookCalls; });
  SetVideoMode(kGraphicsMode);
  EXPECT_EQ(hookCalls, 0);
  SetVideoMode(kTextMode);
  EXPECT_EQ(hookCalls, 1);
  try {
    Exit(3);
    FAIL() << "Exit returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 3);
  }
  // Exit runs the hook again although the display is already in text mode.
  EXPECT_EQ(hookCalls, 2);
}

// Works inside a temporary directory with two files and a directory whose names have known case,
// so that the tests can use relative names as the program does.
class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(directory_ / "sub");
    directory_.Enter();
    Write("EARTHS.PCX", "upper");
    Write("sub/Font.Pcx", "mixed");
    std::filesystem::create_directories(directory_ / "ADIR");
  }
  static void Write(const std::string& name, const std::string& text) { WriteText(name, text); }
  static std::string Read(const std::string& name) {
    FILE* file = OpenForRead(name);
    // Tells a file that could not be opened from an empty one, which would give an empty string.
    if (!file) return "<none>";
    char buffer[64] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    return std::string(buffer, got);
  }
  TemporaryDirectory directory_{"platform_files"};
};

TEST_F(PlatformFiles, ReadingFindsTheNameIgnoringCase) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // Case is ignored in the last part of the path only: "SUB/font.pcx" does not find "sub". A
  // directory such as ADIR does not count as a file, and an empty name finds nothing.
  const Case cases[] = {
      {"EARTHS.PCX", "upper"},  {"earths.pcx", "upper"}, {"Earths.Pcx", "upper"},
      {"sub/font.pcx", "mixed"}, {"sub/FONT.PCX", "mixed"}, {"SUB/font.pcx", "<none>"},
      {"earth.pcx", "<none>"},  {"adir", "<none>"},      {"", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.name), c.expected) << c.name;
}

// Returns the spelling already on disk, so that a save does not leave a second file differing only
// in case. With no such file the name comes back as given.
TEST_F(PlatformFiles, WritingReplacesAFileOfAnyCase) {
  EXPECT_EQ(ResolveWriteName("earths.pcx"), "EARTHS.PCX");
  EXPECT_EQ(ResolveWriteName("sub/FONT.pcx"), "sub/Font.Pcx");
  EXPECT_EQ(ResolveWriteName("midas.cfg"), "midas.cfg");
  Write("MIDAS.CFG", "x");
  EXPECT_EQ(ResolveWriteName("midas.cfg"), "MIDAS.CFG");
  EXPECT_EQ(ResolveWriteName("MIDAS.CFG"), "MIDAS.CFG");
}

TEST(PlatformConsole, LinesGoToTheHookWhenGiven) {
  std::vector<std::string> lines;
  HeadlessOptions options;
  options.consoleHook = [&](const std::string& line) { lines.push_back(line); };
  StartHeadlessBackend(options);
  ConsoleLine("MIDAS Error: x");
  EXPECT_EQ(lines, std::vector<std::string>{"MIDAS Error: x"});
}

TEST(PlatformMemoryDeathTest, FailedAllocationsExitWith203) {
  // The threadsafe style starts the test program afresh for each child instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ResetPlatformState();
        Allocate(SIZE_MAX / 2);
      },
      ::testing::ExitedWithCode(203), "");
#ifndef PLATFORM_TEST_ASAN  // the sanitizer's operator new reports and aborts by itself
  // The same through plain new. The volatile size and the write to the block keep the compiler
  // from dropping the allocation.
  EXPECT_EXIT(
      {
        ResetPlatformState();
        volatile size_t huge = SIZE_MAX / 4;
        auto* block = new char[huge];
        block[0] = 1;
      },
      ::testing::ExitedWithCode(203), "");
#endif
}

// Opening succeeds with no device behind it, and the callback is not run even while the clock
// moves on by 100 ms.
TEST(PlatformAudio, HeadlessOpensNothing) {
  ResetPlatformState();
  bool called = false;
  std::string error;
  EXPECT_TRUE(OpenAudio({44100, 2, 16}, [&](uint8_t*, int) { called = true; }, &error));
  EXPECT_TRUE(AudioAvailable());
  Pause(100);
  CloseAudio();
  EXPECT_FALSE(called);
}

}  // namespace

#include "platform/convert.h"

namespace {

TEST(PlatformPresent, ColoursWidenAndPixelsScaleToTheNearest) {
  uint8_t dac[768] = {};
  dac[3] = 63;   // entry 1 red
  dac[7] = 32;   // entry 2 green
  dac[11] = 1;   // entry 3 blue
  uint32_t table[256];
  // Red goes to bit 16, green to 8, blue to 0, and the last value is set in every entry. Levels of
  // 0 to 63 widen to the full 0 to 255: 63 gives 255, where times 4 would stop at 252.
  platform::detail::BuildColourTable(dac, {16, 8, 0, 0xff000000u}, table);
  EXPECT_EQ(table[0], 0xff000000u);
  EXPECT_EQ(table[1], 0xffff0000u);
  EXPECT_EQ(table[2], 0xff008200u);  // 32 -> 130
  EXPECT_EQ(table[3], 0xff000004u);

  // Column x = 1, row y = 2 (and nothing else) has colour 1.
  std::vector<uint8_t> page(platform::kPageBytes, 0);
  page[2 * 320 + 1] = 1;
  const int width = 1280, height = 960;  // 4 columns, 4.8 rows per source pixel
  std::vector<uint32_t> out(width * height, 0x12345678u);
  platform::detail::ConvertPageScaled(page.data(), table, reinterpret_cast<uint8_t*>(out.data()),
                                      width * 4, width, height);
  auto at = [&](int x, int y) { return out[y * width + x]; };
  // Source row 2 covers output rows 10 to 14 (r * 200 / 960 == 2), column 1 covers 4 to 7.
  for (int y = 8; y < 17; ++y) {
    // The scan goes two pixels beyond the lit block on each side, so a block too large or shifted
    // shows up as well.
    for (int x = 2; x < 10; ++x) {
      const bool lit = y >= 10 && y <= 14 && x >= 4 && x <= 7;
      EXPECT_EQ(at(x, y), lit ? table[1] : table[0]) << x << "," << y;
    }
  }
  EXPECT_EQ(at(width - 1, height - 1), table[0]);  // every output pixel written

  // Drawing only rows 0 and 1 leaves the rest as it was.
  std::fill(out.begin(), out.end(), 0x12345678u);
  // The last two arguments are the first and last source row, both drawn. Row 1 ends at output row
  // 9 (9 * 200 / 960 = 1), so the lit pixel at row 10 must keep the fill value.
  platform::detail::ConvertPageScaled(page.data(), table, reinterpret_cast<uint8_t*>(out.data()),
                                      width * 4, width, height, 0, 1);
  EXPECT_EQ(at(0, 9), table[0]);
  EXPECT_EQ(at(5, 10), 0x12345678u);
}

// Every output pixel, for window sizes a whole number of times the screen and others, drawn whole
// and for one rectangle of source pixels only (the rest of the picture left as it was).
TEST(PlatformPresent, EveryOutputPixelShowsItsNearestSourcePixel) {
  std::vector<uint8_t> page(platform::kPageBytes);
  // Neighbours in a row differ by 37 and those in a column by 75 (modulo 256), so reading one
  // pixel too far either way gives another colour.
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 37 + i / 320 * 11);
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) table[i] = 0xff000000u | i * 0x010203u;
  // Its top byte is not 0xff as in every table entry, so it cannot be mistaken for a drawn pixel.
  constexpr uint32_t kUntouched = 0x12345678u;
  struct Case {
    int width, height;
    int firstRow, lastRow, firstColumn, lastColumn;
  };
  // Window size, then the rows and columns to draw, ends included. The 640x480 case draws a single
  // source pixel at the right edge; 200x150 is smaller than the screen, so some source pixels are
  // skipped.
  const Case cases[] = {
      {320, 200, 0, 199, 0, 319},    {1280, 960, 0, 199, 0, 319},  {960, 720, 0, 199, 0, 319},
      {1000, 750, 0, 199, 0, 319},   {1440, 1080, 0, 199, 0, 319}, {1280, 960, 17, 42, 9, 200},
      {1000, 750, 150, 199, 0, 5},   {640, 480, 0, 0, 319, 319},   {200, 150, 3, 120, 100, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " rows " << c.firstRow
                                    << ".." << c.lastRow << " columns " << c.firstColumn << ".."
                                    << c.lastColumn);
    std::vector<uint32_t> out(static_cast<size_t>(c.width) * c.height, kUntouched);
    platform::detail::ConvertPageScaled(page.data(), table, reinterpret_cast<uint8_t*>(out.data()),
                                        c.width * 4, c.width, c.height, c.firstRow, c.lastRow,
                                        c.firstColumn, c.lastColumn);
    // Stops a case after five wrong pixels, so that a general fault does not flood the log.
    int wrong = 0;
    for (int y = 0; y < c.height && wrong < 5; ++y) {
      for (int x = 0; x < c.width && wrong < 5; ++x) {
        // The reference is a plain division cut to a whole number: at width 1000, x = 3 gives
        // column 0 (960 / 1000) and x = 4 gives column 1 (1280 / 1000).
        const int sourceX = x * 320 / c.width, sourceY = y * 200 / c.height;
        const bool drawn = sourceX >= c.firstColumn && sourceX <= c.lastColumn &&
                           sourceY >= c.firstRow && sourceY <= c.lastRow;
        const uint32_t expected = drawn ? table[page[sourceY * 320 + sourceX]] : kUntouched;
        if (out[static_cast<size_t>(y) * c.width + x] != expected) {
          ADD_FAILURE() << "pixel " << x << "," << y;
          ++wrong;
        }
      }
    }
  }
}

}  // namespace
