// The song's rendering cost against real time, and how soon the host's audio starts after
// StartMusic. Run: build/bench/sound_bench (SDL_AUDIODRIVER picks the host output, default dummy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mod_writer.h"
#include "music/music.h"
#include "platform/platform.h"
#include "soundsystem/soundsystem.h"
#include "support/mod_writer.h"
#include "soundsystem/testing.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

// A new private directory under the system's temporary folder.
fs::path MakePrivateDirectory(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Eight patterns at speed 6: 61 s of four channels, in a private directory that goes at exit.
class SixtySecondModule {
 public:
  SixtySecondModule() : dir_(MakePrivateDirectory("sound_bench_")) {
    if (dir_.empty()) return;
    path_ = (dir_ / "60s.mod").string();
    SaveModule(path_, ToneSong(8, 6));
  }
  ~SixtySecondModule() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  const std::string& path() const { return path_; }

 private:
  fs::path dir_;
  std::string path_;
};

void RenderSixtySeconds(benchmark::State& state, const std::string& path) {
  const int rate = 44100;
  std::vector<uint8_t> buffer(4096 * 4);
  double seconds = 0;
  for (auto _ : state) {
    std::string error;
    OfflineRender* render = OpenOfflineRender(path.c_str(), rate, 2, 16, &error);
    if (render == nullptr) {
      state.SkipWithError(error.c_str());
      return;
    }
    size_t total = 0;
    const size_t wanted = size_t{60} * rate * 4;
    while (total < wanted) {
      const size_t got = RenderOffline(render, buffer.data(), buffer.size());
      if (got == 0) break;
      total += got;
    }
    CloseOfflineRender(render);
    seconds += static_cast<double>(total) / (rate * 4);
  }
  // Seconds of song per second of work: the render runs that many times faster than real time.
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_RenderSixtySecondsStereo16(benchmark::State& state) {
  static const SixtySecondModule module;
  RenderSixtySeconds(state, module.path());
}
BENCHMARK(BM_RenderSixtySecondsStereo16)->Unit(benchmark::kMillisecond);

// The show's own song when the content has been generated.
void BM_RenderSixtySecondsOfTheSong(benchmark::State& state) {
  const std::string path = std::string(CONTENT_DIR) + "/KORVANE.MOD";
  if (!fs::exists(path)) {
    state.SkipWithError("no generated KORVANE.MOD");
    return;
  }
  RenderSixtySeconds(state, path);
}
BENCHMARK(BM_RenderSixtySecondsOfTheSong)->Unit(benchmark::kMillisecond);

// From the call of StartMusic to the first audio callback that renders the song.
void BM_StartMusicToFirstSongCallback(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path dir = MakePrivateDirectory("sound_bench_start_");
  if (dir.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const uint8_t config[14] = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05, 0x00,
                              0x01, 0x00, 0x44, 0xAC, 0x00, 0x00};  // Sound Blaster 16, 44100 Hz
  std::ofstream(dir / "MIDAS.CFG", std::ios::binary)
      .write(reinterpret_cast<const char*>(config), 14);
  SaveModule((dir / "KORVANE.MOD").string(), ToneSong(1, 6));
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  platform::HeadlessOptions options;
  options.hostAudio = true;
  platform::StartHeadlessBackend(options);
  double startReturnedMicros = 0;
  for (auto _ : state) {
    ResetSoundSystemState();
    const auto start = std::chrono::steady_clock::now();
    StartMusic("KORVANE.MOD");
    const auto returned = std::chrono::steady_clock::now();
    const uint64_t before = SoundCallbackCount();
    while (SoundCallbackCount() == before) {
    }
    const auto first = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    startReturnedMicros += std::chrono::duration<double, std::micro>(returned - start).count();
    StopMusic();
  }
  state.counters["startmusic_us"] =
      benchmark::Counter(startReturnedMicros / static_cast<double>(state.iterations()));
  fs::current_path(previous);
  platform::ResetPlatformState();
  fs::remove_all(dir);
}
BENCHMARK(BM_StartMusicToFirstSongCallback)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
