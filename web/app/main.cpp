// `show` in the page. The page passes the command line: the show's own switches ("/M", "/F"),
// after "--start-at N" for a run that starts at ShowTime N (a seek); or "--trace N", which runs
// the show on the headless backend's virtual clock as `capture /M /F --trace` does and hands the
// first N trace lines to the page. The content lies in /show. While a run goes on, the page asks it for the
// frame on screen, the clock and the words through the exported routines below.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show.h"
#include "show/words.h"
#include "soundsystem/soundsystem.h"
#include "trace/trace.h"

namespace {

// clang-format off
EM_JS(void, PageTraceDone, (const char* text, int length), {
  if (Module.page) Module.page.traceDone(UTF8ToString(text, length));
});
EM_JS(void, PageTakeFrame, (int32_t showTime, uint32_t pageCrc, uint32_t dacCrc,
                            const char* lyric, int length), {
  if (Module.page) Module.page.takeFrame({showTime, page0Crc: pageCrc >>> 0, dacCrc: dacCrc >>> 0,
                                          lyric: UTF8ToString(lyric, length)});
});
EM_JS(void, PageTakeWords, (const char* lyric, int lyricLength, const char* caption,
                            int captionLength), {
  if (Module.page) Module.page.takeWords(UTF8ToString(lyric, lyricLength),
                                         UTF8ToString(caption, captionLength));
});
EM_JS(void, PageTakeTraceLine, (const char* line, int length), {
  if (Module.page) Module.page.takeTraceLine(UTF8ToString(line, length));
});
// clang-format on

struct TraceState {
  std::string lines;
  TraceLines lineMaker;
  uint32_t wanted = 0;
  uint32_t frames = 0;
};
TraceState trace;

struct WordsState {
  std::string facts;  // what PictureShowFacts last made
};
WordsState words;

// Runs at exit, whether the frames were all made or the show ended first.
void HandOverTrace() { PageTraceDone(trace.lines.data(), static_cast<int>(trace.lines.size())); }

[[noreturn]] void RunTrace(uint32_t frames) {
  trace.wanted = frames;
  std::atexit(HandOverTrace);
  if (frames == 0) std::exit(0);
  platform::HeadlessOptions headless;
  headless.frameHook = [](const platform::Frame& frame) {
    trace.lines += trace.lineMaker.Next(frame);
    if (++trace.frames >= trace.wanted) std::exit(0);
  };
  platform::StartHeadlessBackend(std::move(headless));
  SetMusicEnabled(false);
  SetRetraceSync(true);
  RunShow();
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  out += '"';
}

// A run that starts at ShowTime startAt, with the show's own command line after the two words.
[[noreturn]] void RunFrom(int32_t startAt, int argc, char** argv) {
  platform::BrowserOptions options;
  options.startAt = startAt;
  options.songAt = [](int64_t showMicros) {
    SoundSetSongPosition(static_cast<double>(showMicros) / 1e6);
  };
  platform::StartBrowserBackend(std::move(options));
  ShowMain(argc, argv);
}

}  // namespace

// The frame the page shows, with the CRCs of the trace, handed to Module.page.takeFrame.
extern "C" EMSCRIPTEN_KEEPALIVE void PictureShowFrame() {
  const platform::Frame* frame = platform::ShownFrame();
  const std::string_view lyric = LyricOnScreen();
  if (frame == nullptr) {
    PageTakeFrame(0, 0, 0, lyric.data(), static_cast<int>(lyric.size()));
    return;
  }
  PageTakeFrame(frame->showTime, Crc32({frame->page0, platform::kScreenBytes}),
                Crc32({frame->dac, 768}), lyric.data(), static_cast<int>(lyric.size()));
}

// The show's clock, in seconds since ShowTime 0.
extern "C" EMSCRIPTEN_KEEPALIVE double PictureShowClock() {
  return static_cast<double>(platform::ShowClockMicros()) / 1e6;
}

// The lyric line and the verse caption on screen, handed to Module.page.takeWords.
extern "C" EMSCRIPTEN_KEEPALIVE void PictureShowWords() {
  const std::string_view lyric = LyricOnScreen();
  const std::string_view caption = CaptionOnScreen();
  PageTakeWords(lyric.data(), static_cast<int>(lyric.size()), caption.data(),
                static_cast<int>(caption.size()));
}

// The trace line of the frame just made, as capture writes it, for Module.page.takeTraceLine.
extern "C" EMSCRIPTEN_KEEPALIVE void PictureShowTraceLine(uint32_t tick, int32_t showTime) {
  const platform::Frame frame{tick, showTime, platform::ScreenMemory(), platform::DacEntries()};
  const std::string line = TraceLine(frame);
  PageTakeTraceLine(line.data(), static_cast<int>(line.size()) - 1);  // without its "\n"
}

// The show's length in seconds and its chapters, for the page's seek bar, as JSON:
// {"duration": s, "chapters": [{"t": s, "title": "..."}, ...]}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PictureShowFacts() {
  std::string& facts = words.facts;
  facts = "{\"duration\":" + std::to_string(TimelineCue(kTimelineSteps) / 100.0) + ",\"chapters\":[";
  bool first = true;
  for (const Chapter& chapter : ShowChapters()) {
    if (!first) facts += ',';
    first = false;
    facts += "{\"t\":" + std::to_string(chapter.showTime / 100.0) + ",\"title\":";
    AppendJsonString(facts, chapter.title);
    facts += '}';
  }
  facts += "]}";
  return facts.c_str();
}

int main(int argc, char** argv) {
  platform::StartProgram({});
  if (chdir("/show") != 0) std::perror("show: /show");
  if (argc >= 3 && std::strcmp(argv[1], "--trace") == 0) {
    RunTrace(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  }
  if (argc >= 3 && std::strcmp(argv[1], "--start-at") == 0) {
    const long startAt = std::strtol(argv[2], nullptr, 10);
    argv[2] = argv[0];  // the show sees its own name, then its switches
    RunFrom(static_cast<int32_t>(startAt < 0 ? 0 : startAt > 8640000 ? 8640000 : startAt),
            argc - 2, argv + 2);
  }
  RunFrom(0, argc, argv);
}
