// Measures the real backend's waits in a window: CPU use and how late pacing ticks end.
//   platform_pacing [seconds]            a synthetic show: a changing picture every tick, each
//                                        tick paced to the next hundredth-based value
//   platform_pacing --show DIR PROGRAM [seconds]
//                                        runs `PROGRAM /M` in DIR and reports its CPU use
// Needs a display, for example: xvfb-run -s "-screen 0 1280x1024x24" platform_pacing 60
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage) { return Seconds(usage.ru_utime) + Seconds(usage.ru_stime); }

int32_t ShowTime(int32_t clockStart) {
  int32_t now = platform::TimeOfDayHundredths();
  if (now < clockStart) now += 8640000;
  return now - clockStart;
}

int Synthetic(int seconds) {
  using namespace platform;
  std::string error;
  if (!StartWindowBackend(&error)) {
    std::fprintf(stderr, "platform_pacing: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  SetVideoMode(kGraphicsMode);
  const auto wallStart = std::chrono::steady_clock::now();
  const int64_t clockStartMicros = TimeOfDayMicros() / 10000 * 10000;
  const int32_t clockStart = TimeOfDayHundredths();
  MarkClockStart(clockStartMicros / 10000);
  std::vector<int64_t> lateness;
  uint8_t* page = ScreenMemory();
  // About 70 ticks a second, as a recorded frame-time file paces them.
  for (uint32_t tick = 0;; ++tick) {
    const int32_t value = static_cast<int32_t>(tick * 100 / 70);
    if (value >= seconds * 100) break;
    // A moving bar and a turning palette: every tick changes what is shown.
    std::memset(page + (tick % 200) * kScreenWidth, tick & 0xff, kScreenWidth);
    SetDacEntry(tick & 0xff, tick & 63, (tick >> 2) & 63, (tick >> 4) & 63);
    const int64_t moment = clockStartMicros + int64_t{value} * 10000;
    while (ShowTime(clockStart) < value) IdleUntil(moment);
    lateness.push_back(std::max<int64_t>(0, TimeOfDayMicros() - moment));
    FrameDone(tick, ShowTime(clockStart));
    if (KeyPending() && ReadKey() == 27) break;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  SetVideoMode(kTextMode);
  if (std::getenv("PACING_LIST_LATE")) {
    for (size_t i = 0; i < lateness.size(); ++i) {
      if (lateness[i] > 1000) std::printf("late tick %zu: %lld us\n", i, static_cast<long long>(lateness[i]));
    }
  }
  std::sort(lateness.begin(), lateness.end());
  auto at = [&](double q) {
    return lateness[static_cast<size_t>(q * static_cast<double>(lateness.size() - 1))];
  };
  std::printf("ticks %zu over %.1f s\n", lateness.size(), wall);
  std::printf("cpu %.2f%% of one core\n", 100.0 * CpuSeconds(usage) / wall);
  std::printf("lateness p50 %lld us, p99 %lld us, max %lld us\n", static_cast<long long>(at(0.5)),
              static_cast<long long>(at(0.99)), static_cast<long long>(lateness.back()));
  return 0;
}

int RunShow(const char* directory, const char* program, int seconds) {
  const auto wallStart = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory) != 0) _exit(127);
    execl(program, program, "/M", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  for (int waited = 0; waited < seconds * 10; ++waited) {
    if (wait4(child, &status, WNOHANG, &usage) == child) break;
    usleep(100000);
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGTERM);  // ends the show in order, as Esc does
    wait4(child, &status, 0, &usage);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("show ran %.1f s, exit %d\n", wall, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::printf("cpu %.2f%% of one core\n", 100.0 * CpuSeconds(usage) / wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--show") == 0) {
    return RunShow(argv[2], argv[3], argc >= 5 ? std::atoi(argv[4]) : 60);
  }
  return Synthetic(argc >= 2 ? std::atoi(argv[1]) : 60);
}
