// The host audio under load and under odd rates: the callback keeps up over a run of the show in
// a window, any configured mixing rate plays and stops promptly, and a stopped process keeps the
// song and the clock together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "support/mod_writer.h"
#include "support/files.h"
#include "support/leak_suppressions.h"
#include "support/processes.h"
#include "support/audio_fixture.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"


namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Bytes = std::vector<uint8_t>;

std::atomic<uint64_t> callbackAllocations{0};

}  // namespace

// Counts what the audio thread allocates inside the callback. Sanitizer builds keep their own
// allocator and count nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_ALLOCATOR 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(SANITIZED_ALLOCATOR)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t bytes) {
  if (platform::InsideAudioCallback()) callbackAllocations.fetch_add(1);
  return __libc_malloc(bytes);
}
void* calloc(size_t count, size_t bytes) {
  if (platform::InsideAudioCallback()) callbackAllocations.fetch_add(1);
  return __libc_calloc(count, bytes);
}
void* realloc(void* block, size_t bytes) {
  if (platform::InsideAudioCallback()) callbackAllocations.fetch_add(1);
  return __libc_realloc(block, bytes);
}
}
#endif

namespace {

using LowRateTest = DiskAudioTest;

// The sound the device has asked for so far.
int64_t PlayedMicros(const platform::AudioStats& stats) {
  return stats.periodMicros * static_cast<int64_t>(stats.callbacks);
}

// A rate of 1 Hz once opened a device whose buffer lasted minutes, and closing it hung. Every
// rate renders as configured; a rate below 8000 Hz plays at a whole multiple of itself, each
// frame held, in device buffers of at most 50 ms, and stops at once.
TEST_F(LowRateTest, AnyRatePlaysInShortBuffersAndStopsPromptly) {
  struct Case {
    uint16_t rate;
    int16_t outputMode;
    size_t frameBytes;
    size_t repeat;  // device frames per rendered frame
  };
  const Case cases[] = {
      {1, 0, 4, 8000},   // 16-bit stereo
      {100, 5, 1, 80},   // 8-bit mono
      {7999, 9, 2, 2},   // 16-bit mono, just below the device floor
      {65535, 0, 4, 1},  // the highest rate the file can hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << c.outputMode);
    fs::remove(output_);
    callbackAllocations = 0;
    const auto start = std::chrono::steady_clock::now();
    SoundSettings() = {3, 5, 0x220, 5, 1, c.rate, c.outputMode};
    ASSERT_EQ(SoundInit(), 0);
    SoundModule* module = nullptr;
    ASSERT_EQ(SoundLoadModule(module_.c_str(), &module), 0);
    ASSERT_EQ(SoundPlayModule(module, 0), 0);
    // Plays until the device has taken 300 ms of sound, however long the machine needs for it.
    const auto deadline = start + 10s;
    platform::AudioStats stats = platform::AudioStatistics();
    while (PlayedMicros(stats) < 300000 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
      stats = platform::AudioStatistics();
    }
    ASSERT_EQ(SoundStopModule(module), 0);
    ASSERT_EQ(SoundFreeModule(module), 0);
    ASSERT_EQ(SoundClose(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "playing and stopping stalled";
    EXPECT_GT(stats.periodMicros, 0);
    EXPECT_LE(stats.periodMicros, 50000);
    EXPECT_GE(stats.callbacks, 3u) << "the device did not keep playing";
    EXPECT_EQ(callbackAllocations.load(), 0u) << "the callback allocated";

    const Bytes played = Played();
    const size_t deviceBytesPerSecond = c.rate * c.repeat * c.frameBytes;
    EXPECT_GE(played.size(), deviceBytesPerSecond / 5);
    const size_t block = c.repeat * c.frameBytes;
    size_t broken = 0;
    for (size_t at = 0; at + block <= played.size(); at += block) {
      for (size_t i = c.frameBytes; i < block; ++i)
        broken += played[at + i] != played[at + i % c.frameBytes];
    }
    EXPECT_EQ(broken, 0u) << "a rendered frame was not held for its whole time";
  }
}

struct WindowRunReport {
  platform::AudioStats stats;
  uint64_t allocations;
};

int reportFd = -1;

// Runs in the show's child at exit: hands the figures to the test and ends there, before the
// leak check of a sanitizer build can change the exit.
void SendReport() {
  const WindowRunReport report = {platform::AudioStatistics(), callbackAllocations.load()};
  [[maybe_unused]] const ssize_t written = write(reportFd, &report, sizeof report);
  _exit(0);
}

constexpr auto kWindowRun = 20s;
// Names the report's descriptor in the child that runs the show.
constexpr const char* kReportVariable = "AUDIO_IN_WINDOW_REPORT_FD";

// The child's part: the show in a window, ended by SIGTERM after kWindowRun; the report goes out
// at exit.
[[noreturn]] void RunShowForReport(int descriptor) {
  reportFd = descriptor;
  callbackAllocations = 0;
  std::string error;
  if (!platform::StartWindowBackend(&error)) _exit(125);
  std::atexit(SendReport);
  std::thread([] {
    std::this_thread::sleep_for(kWindowRun);
    kill(getpid(), SIGTERM);
  }).detach();
  const char* argv[] = {"show"};
  ShowMain(1, argv);
  _exit(124);
}

// The default content's show in a real window for a while, ended as SIGTERM ends it. Its music
// plays through SDL's disk driver, which paces itself like a sound card. The show runs in a fresh
// run of this test program (this process has threads, so a forked copy of it may not go on).
TEST(AudioInWindowTest, CallbackKeepsUpWhileTheShowRuns) {
  if (const char* descriptor = std::getenv(kReportVariable)) RunShowForReport(std::atoi(descriptor));
  if (!fs::exists(fs::path(CONTENT_DIR) / "KORVANE.MOD")) GTEST_SKIP() << "no content built";
  const XvfbServer server;
  if (!RequireXvfb(server)) return;
  const std::string& display = server.display();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ChildLaunch launch;
  launch.argv = {"/proc/self/exe",
               "--gtest_filter=AudioInWindowTest.CallbackKeepsUpWhileTheShowRuns"};
  launch.environment = {std::string(kReportVariable) + "=" + std::to_string(fds[1]),
                      "DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                      "SDL_DISKAUDIOFILE=/dev/null"};
  launch.directory = CONTENT_DIR;
  launch.output = "/dev/null";
  launch.newSession = true;
  const pid_t child = SpawnChild(launch);
  ASSERT_GT(child, 0);
  close(fds[1]);
  WindowRunReport report{};
  size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + kWindowRun + 40s;
  while (got < sizeof report && std::chrono::steady_clock::now() < deadline) {
    pollfd readable = {fds[0], POLLIN, 0};
    if (poll(&readable, 1, 200) <= 0) continue;
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(got, sizeof report) << "the show did not end in order";

  const platform::AudioStats& stats = report.stats;
  ASSERT_GT(stats.periodMicros, 0);
  const auto expected =
      static_cast<uint64_t>(std::chrono::microseconds(kWindowRun).count() / stats.periodMicros);
  EXPECT_GE(stats.callbacks, expected * 9 / 10) << "the device was not kept fed";
  EXPECT_EQ(stats.starvedCallbacks, 0u);
  // A loaded machine may deschedule the audio thread now and then; a pattern of late callbacks
  // or one that takes its whole period is a fault of ours.
  EXPECT_LE(stats.lateCallbacks, stats.callbacks / 100);
  EXPECT_LT(stats.longestCallbackMicros, stats.periodMicros);
  EXPECT_EQ(report.allocations, 0u) << "the callback allocated";
}

// A stretch of the show on the real clock with the song on SDL's disk driver, which paces itself
// like a sound card and writes what it plays: the song plays from the start while the clock
// waits until kStretchMicros of it have passed. With a stop, another process stops this one
// after stopAfter and continues it stopFor later, as Ctrl-Z and fg do.
class StoppedProcessTest : public DiskAudioTest {
 protected:
  static constexpr int64_t kStretchMicros = 2500000;

  struct Run {
    size_t bytesPlayed;
    double seconds;  // from the song's start to the end of the stretch, on the wall clock
  };

  Run PlayStretch(std::chrono::milliseconds stopAfter, std::chrono::milliseconds stopFor) {
    fs::remove(output_);
    platform::StartConsoleBackend();
    SoundSettings() = {3, 5, 0x220, 5, 1, 22050, 0};  // 16-bit stereo
    EXPECT_EQ(SoundInit(), 0);
    SoundModule* module = nullptr;
    EXPECT_EQ(SoundLoadModule(module_.c_str(), &module), 0);
    EXPECT_EQ(SoundPlayModule(module, 0), 0);
    const auto start = std::chrono::steady_clock::now();
    const int64_t clockStart = platform::TimeOfDayMicros();
    pid_t stopper = -1;
    if (stopFor.count() > 0) {
      const timespec after = ToTimespec(stopAfter);
      const timespec length = ToTimespec(stopFor);
      const pid_t parent = getpid();
      stopper = fork();
      if (stopper == 0) {
        // Only async-signal-safe calls in the copy of a process with threads.
        nanosleep(&after, nullptr);
        kill(parent, SIGSTOP);
        nanosleep(&length, nullptr);
        kill(parent, SIGCONT);
        _exit(0);
      }
    }
    platform::IdleUntil(clockStart + kStretchMicros);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(SoundStopModule(module), 0);
    EXPECT_EQ(SoundFreeModule(module), 0);
    EXPECT_EQ(SoundClose(), 0);
    if (stopper > 0) waitpid(stopper, nullptr, 0);
    return {Played().size(), seconds};
  }

  static timespec ToTimespec(std::chrono::milliseconds ms) {
    return {static_cast<time_t>(ms.count() / 1000), static_cast<long>(ms.count() % 1000) * 1000000};
  }
};

// The stopped time is no time for the show: it goes on with its song from where both were and
// ends that much later, having played as much of the song as a run that was never stopped.
TEST_F(StoppedProcessTest, StopAndContinue_LeaveTheSongWithItsShow) {
  constexpr double kBytesPerSecond = 22050 * 4;
  const Run plain = PlayStretch(0ms, 0ms);
  const Run stopped = PlayStretch(800ms, 1500ms);
  EXPECT_NEAR(static_cast<double>(stopped.bytesPlayed) / kBytesPerSecond,
              static_cast<double>(plain.bytesPlayed) / kBytesPerSecond, 0.3)
      << "seconds of sound written";
  EXPECT_NEAR(stopped.seconds - plain.seconds, 1.5, 0.3) << "how much later the stretch ended";
}

}  // namespace
