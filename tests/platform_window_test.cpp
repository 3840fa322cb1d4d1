// The real backend in a window under Xvfb: what it shows, the keys it reads, and `show /M`
// ending in order on Esc and on SIGTERM. Skipped only where Xvfb cannot start, never under CI.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "show/show.h"
#include "support/files.h"
#include "support/leak_suppressions.h"
#include "support/processes.h"
#include "support/program_state.h"


namespace {

using namespace std::chrono_literals;

// One server for the suite; display stays empty when it cannot start.
std::optional<XvfbServer> xvfb;
std::string display;

class PlatformWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb.emplace();
    display = xvfb->display();
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  }
  static void TearDownTestSuite() { xvfb.reset(); }
  void SetUp() override { RequireXvfb(*xvfb); }
  void TearDown() override { platform::ResetPlatformState(); }

  static int Run(const std::string& command) {
    return std::system(("DISPLAY=" + display + " " + command).c_str());
  }
  // The screen as 1280x1024 RGB bytes.
  static std::vector<uint8_t> Screenshot() {
    const std::string path = std::string(BINARY_DIR) + "/platform_window_shot.rgb";
    if (Run("import -window root -depth 8 rgb:" + path) != 0) return {};
    return ReadBytes(path);
  }
  // Waits until a window named "show" exists, and focuses it.
  static bool WaitForShowWindow() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (Run("xdotool search --name '^show$' windowfocus --sync >/dev/null 2>&1") == 0) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  static pid_t StartShow() {
    std::filesystem::create_directories(CONTENT_DIR);
    ChildLaunch launch;
    launch.argv = {std::string(BINARY_DIR) + "/show", "/M"};
    launch.directory = CONTENT_DIR;
    const pid_t pid = SpawnChild(launch);
    return pid;
  }
};

TEST_F(PlatformWindow, ShowsPageZeroAtFourByThreeThroughTheDac) {
  std::string error;
  ASSERT_TRUE(platform::StartWindowBackend(&error)) << error;
  platform::SetVideoMode(platform::kGraphicsMode);
  uint8_t* page = platform::ScreenMemory();
  for (int i = 0; i < platform::kScreenBytes; ++i) page[i] = i < platform::kScreenBytes / 2 ? 1 : 2;
  platform::SetDacEntry(1, 63, 0, 0);
  platform::SetDacEntry(2, 0, 21, 63);
  platform::FrameDone(0, 0);
  std::this_thread::sleep_for(300ms);
  const std::vector<uint8_t> shot = Screenshot();
  ASSERT_EQ(shot.size(), 1280u * 1024 * 3);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &shot[(y * 1280 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // A 1280x960 window in the middle of the screen: rows 32 to 991.
  EXPECT_EQ(pixel(640, 32 + 10), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(0, 32 + 479), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(1279, 32 + 480), (std::vector<int>{0, 85, 255}));  // 21 widens to 85
  EXPECT_EQ(pixel(640, 991), (std::vector<int>{0, 85, 255}));
  EXPECT_EQ(pixel(640, 10), (std::vector<int>{0, 0, 0}));  // outside the window
  platform::SetVideoMode(platform::kTextMode);
}

// The headless show's frames at the first tick at or after each ShowTime, page 0 and the DAC.
struct ShownFrame {
  int32_t showTime;
  std::vector<uint8_t> page0, dac;
};
std::vector<ShownFrame> HeadlessFrames(const std::vector<int32_t>& times) {
  const WorkingDirectory content(CONTENT_DIR);
  std::vector<ShownFrame> frames;
  platform::HeadlessOptions options;
  options.keys.push_back({times.back() + 10, 27});
  options.frameHook = [&](const platform::Frame& frame) {
    if (frames.size() < times.size() && frame.showTime >= times[frames.size()]) {
      frames.push_back({frame.showTime,
                        {frame.page0, frame.page0 + platform::kScreenBytes},
                        {frame.dac, frame.dac + 768}});
    }
  };
  StartHeadlessTest(options);
  SetMusicEnabled(false);
  RunShowUntilItEnds();
  ResetProgramState();
  return frames;
}

// Pixels of the 1280x960 window's picture in a screenshot that differ from the frame drawn at
// four columns and 4.8 rows per pixel, its colours widened from 6 to 8 bits.
int PixelsUnlike(const std::vector<uint8_t>& shot, const ShownFrame& frame) {
  if (shot.size() != 1280u * 1024 * 3) return -1;
  int unlike = 0;
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const uint8_t* dac = &frame.dac[frame.page0[(y * 200 / 960) * 320 + x / 4] * 3];
      const uint8_t* pixel = &shot[((32 + y) * 1280 + x) * 3];
      for (int c = 0; c < 3; ++c) {
        if (pixel[c] != ((dac[c] << 2) | (dac[c] >> 4))) {
          ++unlike;
          break;
        }
      }
    }
  }
  return unlike;
}

// What the window shows is the newest frame handed to it, whether the frame changed a part of
// page 0 (a zoom), only the DAC (a fade) or nothing at all.
TEST_F(PlatformWindow, ShowsTheNewestFrameAfterEveryKindOfChange) {
  // A zoom growing, then a fade in from black over a page that stays as it is.
  const std::vector<int32_t> times = {1098, 1107, 1150, 3314, 3357, 3400};
  const std::vector<ShownFrame> frames = HeadlessFrames(times);
  ASSERT_EQ(frames.size(), times.size());
  ASSERT_NE(frames[0].page0, frames[1].page0);
  ASSERT_EQ(frames[3].page0, frames[5].page0);
  ASSERT_NE(frames[3].dac, frames[4].dac);

  std::string error;
  ASSERT_TRUE(platform::StartWindowBackend(&error)) << error;
  platform::SetVideoMode(platform::kGraphicsMode);
  ASSERT_TRUE(WaitForShowWindow());
  uint32_t tick = 0;
  auto hand = [&tick](const ShownFrame& frame) {
    uint8_t* page = platform::ScreenMemory();
    if (std::memcmp(page, frame.page0.data(), platform::kScreenBytes) != 0) {
      std::memcpy(page, frame.page0.data(), platform::kScreenBytes);
      platform::MarkScreenChanged();
    }
    for (int i = 0; i < 256; ++i) {
      platform::SetDacEntry(static_cast<uint8_t>(i), frame.dac[i * 3], frame.dac[i * 3 + 1],
                            frame.dac[i * 3 + 2]);
    }
    platform::FrameDone(tick++, frame.showTime);
  };
  for (const ShownFrame& frame : frames) {
    SCOPED_TRACE(testing::Message() << "ShowTime " << frame.showTime);
    hand(frame);
    // Unchanged frames after it change nothing on the screen.
    for (int i = 0; i < 3; ++i) platform::FrameDone(tick++, frame.showTime);
    // The window thread presents on its own time: look until it shows the frame, or give up.
    int unlike = -1;
    for (int attempt = 0; attempt < 20 && unlike != 0; ++attempt) {
      std::this_thread::sleep_for(100ms);
      unlike = PixelsUnlike(Screenshot(), frame);
    }
    EXPECT_EQ(unlike, 0);
  }
  platform::SetVideoMode(platform::kTextMode);
}

TEST_F(PlatformWindow, KeysArriveAsTheDosBufferGivesThem) {
  std::string error;
  ASSERT_TRUE(platform::StartWindowBackend(&error)) << error;
  platform::SetVideoMode(platform::kGraphicsMode);
  ASSERT_TRUE(WaitForShowWindow());
  ASSERT_EQ(Run("xdotool key a Up F10 Return Escape shift+b Delete"), 0);
  const std::vector<uint8_t> expected = {'a', 0, 72, 0, 68, 13, 27, 'B', 0, 83};
  std::vector<uint8_t> read;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (read.size() < expected.size() && std::chrono::steady_clock::now() < end) {
    if (platform::KeyPending()) {
      read.push_back(platform::ReadKey());
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
  EXPECT_EQ(read, expected);
  platform::SetVideoMode(platform::kTextMode);
}

TEST_F(PlatformWindow, ShowEndsOnEscWithExitCodeZero) {
  const pid_t show = StartShow();
  ASSERT_TRUE(WaitForShowWindow());
  std::this_thread::sleep_for(1500ms);
  int status = 0;
  ASSERT_FALSE(WaitForExit(show, &status, 0ms)) << "show ended by itself";
  Screenshot();  // kept in the build directory for a look
  Run("xdotool key Escape");
  ASSERT_TRUE(WaitForExit(show, &status, 10s)) << "show did not end on Esc";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PlatformWindow, ShowEndsInOrderOnSigterm) {
  const pid_t show = StartShow();
  ASSERT_TRUE(WaitForShowWindow());
  std::this_thread::sleep_for(500ms);
  kill(show, SIGTERM);
  int status = 0;
  ASSERT_TRUE(WaitForExit(show, &status, 10s)) << "show did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PlatformNoDisplay, StartingTheWindowFailsWithAReason) {
  const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  EXPECT_FALSE(platform::StartWindowBackend(&error));
  EXPECT_FALSE(error.empty());
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  platform::ResetPlatformState();
}

// Time left out of the real clock: none passes while it is held, and after the release it goes on
// from where it stood.
TEST(PlatformRealClock, HeldAndLeftOutTimeIsNoTimeForTheShow) {
  platform::StartConsoleBackend();
  const int64_t start = platform::TimeOfDayMicros();
  platform::HoldClock();
  std::this_thread::sleep_for(300ms);
  platform::HoldClock();  // a second hold changes nothing
  EXPECT_EQ(platform::TimeOfDayMicros(), platform::TimeOfDayMicros());
  platform::ReleaseClock();
  const int64_t released = platform::TimeOfDayMicros();
  EXPECT_LT(released - start, 150000);
  platform::Pause(50);
  EXPECT_GE(platform::TimeOfDayMicros() - released, 50000);
  platform::LeaveOutTime(1000000);
  EXPECT_LT(platform::TimeOfDayMicros() - released, 0);
  platform::ResetPlatformState();
}

}  // namespace
