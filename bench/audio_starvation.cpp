// Measures the audio callback over a run of `show` in a window: how many callbacks came late or
// found no data ready, the longest one against the buffer period, and what the callback allocated.
//   audio_starvation [--seconds N] [--dir DIR] [show arguments...]
// Runs the show in DIR (default: the generated content) and, after N seconds, ends it as SIGTERM
// does (Esc at the next wait); without --seconds the whole show runs. Needs a display and an audio
// driver, for example:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
//     xvfb-run -s "-screen 0 1280x1024x24" audio_starvation
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {
std::atomic<uint64_t> callbackAllocations{0};
std::chrono::steady_clock::time_point runStart;

void CountAllocation() {
  if (platform::InsideAudioCallback()) callbackAllocations.fetch_add(1, std::memory_order_relaxed);
}

void Report() {
  const platform::AudioStats stats = platform::AudioStatistics();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
  const double share = stats.periodMicros > 0
                           ? 100.0 * static_cast<double>(stats.longestCallbackMicros) /
                                 static_cast<double>(stats.periodMicros)
                           : 0.0;
  std::printf(
      "run %.1f s: callbacks %llu, late %llu, starved %llu, longest %lld us of a %lld us period "
      "(%.1f%%), longest gap %lld us, allocations in the callback %llu\n",
      seconds, static_cast<unsigned long long>(stats.callbacks),
      static_cast<unsigned long long>(stats.lateCallbacks),
      static_cast<unsigned long long>(stats.starvedCallbacks),
      static_cast<long long>(stats.longestCallbackMicros),
      static_cast<long long>(stats.periodMicros), share,
      static_cast<long long>(stats.longestGapMicros),
      static_cast<unsigned long long>(callbackAllocations.load()));
  std::fflush(stdout);
}
}  // namespace

// Counts what the audio thread allocates while the callback runs; everything else passes through.
extern "C" void* malloc(size_t bytes) {
  CountAllocation();
  return __libc_malloc(bytes);
}
extern "C" void* calloc(size_t count, size_t bytes) {
  CountAllocation();
  return __libc_calloc(count, bytes);
}
extern "C" void* realloc(void* block, size_t bytes) {
  CountAllocation();
  return __libc_realloc(block, bytes);
}

int main(int argc, char** argv) {
  int seconds = 0;
  std::string dir = CONTENT_DIR;
  std::vector<const char*> showArgs = {"show"};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else {
      showArgs.push_back(argv[i]);
    }
  }
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "audio_starvation: cannot enter %s\n", dir.c_str());
    return 1;
  }
  std::string error;
  if (!platform::StartWindowBackend(&error)) {
    std::fprintf(stderr, "audio_starvation: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  runStart = std::chrono::steady_clock::now();
  std::atexit(Report);  // the show ends the program through exit
  if (seconds > 0) {
    std::thread([seconds] {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      kill(getpid(), SIGTERM);
    }).detach();
  }
  ShowMain(static_cast<int>(showArgs.size()), showArgs.data());
}
