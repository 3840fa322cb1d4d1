// `show` in the page. The page passes the command line: the show's own switches ("/M", "/F");
// or "--warm-up", which loads and renders a little of the song once, so that the browser has
// compiled that code well before a run needs it; or "--trace N", which runs the show on the
// headless backend's virtual clock as `capture /M /F --trace` does and hands the first N trace
// lines to the page. The content lies in /show.
#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"

namespace {

// clang-format off
EM_JS(void, PageTraceDone, (const char* text, int length), {
  if (Module.page) Module.page.traceDone(UTF8ToString(text, length));
});
// clang-format on

// The CRC-32 of zlib's crc32(): reflected polynomial EDB88320h, all ones in and out.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

struct TraceState {
  std::string lines;
  uint32_t wanted = 0;
  uint32_t frames = 0;
};
TraceState trace;

// Runs at exit, whether the frames were all made or the show ended first.
void HandOverTrace() { PageTraceDone(trace.lines.data(), static_cast<int>(trace.lines.size())); }

[[noreturn]] void RunTrace(uint32_t frames) {
  trace.wanted = frames;
  std::atexit(HandOverTrace);
  if (frames == 0) std::exit(0);
  platform::HeadlessOptions headless;
  headless.frameHook = [](const platform::Frame& frame) {
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%u %d %08x %08x\n", frame.tick, frame.showTime,
                      Crc32(frame.page0, platform::kScreenBytes), Crc32(frame.dac, 768));
    trace.lines.append(line, static_cast<size_t>(length));
    if (++trace.frames >= trace.wanted) std::exit(0);
  };
  platform::StartHeadlessBackend(std::move(headless));
  SetMusicEnabled(false);
  SetRetraceSync(true);
  RunShow();
}

// A second of the song through the player, thrown away.
int WarmUp() {
  std::string error;
  OfflineRender* render = OpenOfflineRender("KORVANE.MOD", 44100, 2, 16, &error);
  if (render == nullptr) return 0;
  std::vector<uint8_t> samples(44100 * 4);
  RenderOffline(render, samples.data(), samples.size());
  CloseOfflineRender(render);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (chdir("/show") != 0) std::perror("show: /show");
  if (argc >= 2 && std::strcmp(argv[1], "--warm-up") == 0) return WarmUp();
  if (argc >= 3 && std::strcmp(argv[1], "--trace") == 0) {
    RunTrace(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  }
  std::string error;
  if (!platform::StartWindowBackend(&error)) {
    std::fprintf(stderr, "show: %s\n", error.c_str());
    return 1;
  }
  ShowMain(argc, argv);
}
