// `capture`: runs the show on the headless backend and records it as a trace, stills, a contact
// sheet and a video.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "images.h"
#include "options.h"
#include "platform/platform.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"
#include "video.h"

namespace {

constexpr int32_t kShowEnd = 36000;

struct ContactCell {
  bool taken = false;
  RgbImage thumbnail;
};

class Progress {
 public:
  Progress(bool quiet, int32_t end) : quiet_(quiet), end_(end), terminal_(isatty(2) != 0) {
    start_ = std::chrono::steady_clock::now();
  }
  void Update(int32_t showTime) {
    if (quiet_) return;
    const int percent = static_cast<int>(std::min<int64_t>(100, int64_t{showTime} * 100 / end_));
    if (terminal_) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
      lastDraw_ = now;
      const double elapsed = std::chrono::duration<double>(now - start_).count();
      // The estimate means little until a second of the show has been made.
      const double left = showTime >= 100 ? elapsed * (end_ - showTime) / showTime : 0;
      char bar[31];
      const int filled = percent * 30 / 100;
      for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
      bar[30] = '\0';
      std::fprintf(stderr, "\rcapture [%s] %3d%%  ShowTime %5d/%d  %3.0f s left ", bar, percent,
                   showTime, end_, std::max(0.0, left));
    } else if (percent >= nextPercent_) {
      std::fprintf(stderr, "capture: %d%% (ShowTime %d of %d)\n", percent, showTime, end_);
      while (nextPercent_ <= percent) nextPercent_ += 10;
    }
  }
  void Done(uint32_t frames, int32_t showTime) {
    if (quiet_) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (terminal_) std::fprintf(stderr, "\r%78s\r", "");
    std::fprintf(stderr, "capture: %u frames to ShowTime %d in %.1f s\n", frames, showTime,
                 elapsed);
  }

 private:
  bool quiet_;
  int32_t end_;
  bool terminal_;
  int nextPercent_ = 10;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// The sound as "MIDAS.CFG" sets it up: its mixing rate and output mode, else 44100 Hz stereo.
AudioSource AudioFromConfig(bool silent) {
  AudioSource audio;
  SoundSetDefaults();
  if (SoundLoadConfig("MIDAS.CFG") == 0) {
    if (SoundSettings().mixRate >= 4000) audio.rate = SoundSettings().mixRate;
    if (SoundSettings().outputMode & kModeMono) audio.channels = 1;
    if (SoundSettings().outputMode & kModeStereo) audio.channels = 2;
    if (SoundSettings().outputMode & kMode8Bit) audio.bits = 8;
    if (SoundSettings().outputMode & kMode16Bit) audio.bits = 16;
  }
  ResetSoundSystemState();
  if (!silent) audio.modulePath = platform::ResolveWriteName("KORVANE.MOD");
  return audio;
}

std::string PngName(const std::string& dir, int32_t t) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", t);
  return (std::filesystem::path(dir) / name).string();
}

RgbImage ContactSheet(const std::vector<ContactCell>& cells) {
  constexpr int kColumns = 10, kCellW = 168, kCellH = 130;
  const int rows = (kTimelineSteps + kColumns - 1) / kColumns;
  RgbImage sheet;
  sheet.width = kColumns * kCellW + 8;
  sheet.height = rows * kCellH + 8;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 40);
  for (int step = 1; step <= kTimelineSteps; ++step) {
    const int x = 8 + ((step - 1) % kColumns) * kCellW;
    const int y = 8 + ((step - 1) / kColumns) * kCellH;
    const ContactCell& cell = cells[step];
    if (cell.taken) Paste(&sheet, cell.thumbnail, x, y);
    char line[40];
    const int32_t cue = TimelineCue(step);
    std::snprintf(line, sizeof line, "%d  %d.%02d", step, cue / 100, cue % 100);
    DrawLabel(&sheet, x, y + 104, line, 230);
    const std::string_view name = TimelineFirstCallName(step);
    DrawLabel(&sheet, x, y + 113, name.empty() ? "(WAIT)" : std::string(name), 170);
  }
  return sheet;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "capture: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(CaptureHelpText(), stdout);
    return 0;
  }

  std::unique_ptr<FILE, int (*)(FILE*)> trace(nullptr, &std::fclose);
  if (!options.tracePath.empty()) {
    trace.reset(std::fopen(options.tracePath.c_str(), "w"));
    if (!trace) return Fail("cannot write " + options.tracePath + ": " + std::strerror(errno));
  }
  std::sort(options.pngTimes.begin(), options.pngTimes.end());
  options.pngTimes.erase(std::unique(options.pngTimes.begin(), options.pngTimes.end()),
                         options.pngTimes.end());
  if (!options.outDir.empty()) {
    std::error_code code;
    std::filesystem::create_directories(options.outDir, code);
    if (code) return Fail("cannot make " + options.outDir + ": " + code.message());
  }
  const int pngScale = options.scale > 0 ? options.scale : 1;
  const bool defaultVideoSize = options.scale == 0 && !options.aspect;
  const int videoScale = defaultVideoSize ? 3 : pngScale;
  const bool videoAspect = defaultVideoSize || options.aspect;
  const int videoW = 320 * videoScale, videoH = (videoAspect ? 240 : 200) * videoScale;
  const int32_t end = options.until >= 0 ? options.until : kShowEnd;

  VideoWriter video;
  const bool wantVideo = !options.videoPath.empty();
  if (wantVideo) {
    const AudioSource audio = AudioFromConfig(options.noMusic);
    if (!video.Open(options.videoPath, videoW, videoH, options.fps, audio, end + 100, &error))
      return Fail(error);
  }

  const bool wantContact = !options.contactSheetPath.empty();
  const bool keepFrames = wantVideo || wantContact || !options.pngTimes.empty();
  auto previous = std::make_unique<FrameCopy>();  // black until the first frame
  std::memset(previous.get(), 0, sizeof(FrameCopy));
  std::vector<uint8_t> videoFrame(wantVideo ? static_cast<size_t>(videoW) * videoH * 3 / 2 : 0);
  auto converted = std::make_unique<FrameCopy>();  // the frame that videoFrame holds
  bool haveConverted = false;
  std::vector<ContactCell> cells(kTimelineSteps + 1);
  size_t nextPng = 0;
  int64_t nextVideoFrame = 0;
  int pendingStep = 0;
  uint32_t frames = 0;
  int32_t lastShowTime = 0;
  bool failed = false;
  Progress progress(options.quiet, end);

  // Frames due at video time before showTime show the previous frame (the last one that ended at
  // or before them).
  auto emitBefore = [&](int32_t showTime, bool inclusive) {
    while (nextPng < options.pngTimes.size() &&
           (options.pngTimes[nextPng] < showTime ||
            (inclusive && options.pngTimes[nextPng] <= showTime))) {
      if (!WritePng(PngName(options.outDir, options.pngTimes[nextPng]),
                    FrameToRgb(*previous, pngScale, options.aspect), &error)) {
        failed = true;
        return;
      }
      ++nextPng;
    }
    if (!wantVideo) return;
    while (nextVideoFrame * 100 < int64_t{showTime} * options.fps ||
           (inclusive && nextVideoFrame * 100 <= int64_t{showTime} * options.fps)) {
      // Unchanged frames (the waits) are not converted again.
      if (!haveConverted || std::memcmp(converted.get(), previous.get(), sizeof(FrameCopy)) != 0) {
        FrameToYuv420Into(*previous, videoW, videoH, videoFrame.data());
        std::memcpy(converted.get(), previous.get(), sizeof(FrameCopy));
        haveConverted = true;
      }
      if (!video.WriteFrame(videoFrame.data())) {
        failed = true;
        return;
      }
      ++nextVideoFrame;
    }
  };

  platform::HeadlessOptions headless;
  headless.startTimeOfDayMicros = options.startMicros;
  headless.keys = options.keys;
  headless.throwOnExit = true;
  // The run is not cut short from inside a frame, where an effect may hold memory: at --until an
  // Esc ends the show at its next wait, and frames after the stop are not recorded.
  bool stopped = false;
  if (options.until >= 0) headless.keys.push_back({options.until, 27});
  std::stable_sort(headless.keys.begin(), headless.keys.end(),
                   [](const platform::ScriptedKey& a, const platform::ScriptedKey& b) {
                     return a.showTime < b.showTime;
                   });
  headless.frameHook = [&](const platform::Frame& frame) {
    if (stopped || failed) return;
    ++frames;
    lastShowTime = frame.showTime;
    if (trace) {
      const uLong pageCrc = crc32(0L, frame.page0, platform::kScreenBytes);
      const uLong dacCrc = crc32(0L, frame.dac, 768);
      std::fprintf(trace.get(), "%u %d %08lx %08lx\n", frame.tick, frame.showTime, pageCrc, dacCrc);
    }
    if (keepFrames) {
      emitBefore(frame.showTime, false);
      std::memcpy(previous->page0, frame.page0, platform::kScreenBytes);
      std::memcpy(previous->dac, frame.dac, 768);
      if (pendingStep > 0 && frame.showTime >= TimelineCue(pendingStep)) {
        cells[pendingStep] = {true, Thumbnail(*previous)};
        pendingStep = 0;
      }
    }
    progress.Update(frame.showTime);
    if (options.until >= 0 && frame.showTime >= options.until) stopped = true;
  };
  if (wantContact) {
    SetTimelineHook([&](int step, const std::string& call) {
      if (call.starts_with("WaitUntil(")) pendingStep = step;
    });
  }

  platform::StartHeadlessBackend(headless);
  MusicEnabled = !options.noMusic;
  RetraceSync = options.retraceSync;
  int showExit = 0;
  try {
    RunShow();
  } catch (const platform::ProgramExit& exit) {
    showExit = exit.code;
  }
  if (!failed) emitBefore(lastShowTime, true);
  progress.Done(frames, lastShowTime);

  int result = 0;
  if (failed && error.empty()) {
    // The video pipe broke: ffmpeg's own message says why.
    if (!video.Finish(&error)) return Fail(error);
    return Fail("ffmpeg stopped reading");
  }
  if (failed) {
    if (wantVideo) video.Abandon();
    return Fail(error);
  }
  if (showExit != 0) {
    // The show stopped on an error of its own (its line is above): no video or sheet of it.
    if (wantVideo) video.Abandon();
    return Fail("the show ended with exit code " + std::to_string(showExit));
  }
  if (wantVideo && !video.Finish(&error)) result = Fail(error);
  if (wantContact && !WritePng(options.contactSheetPath, ContactSheet(cells), &error))
    result = Fail(error);
  if (trace && std::fflush(trace.get()) != 0)
    result = Fail("cannot write " + options.tracePath + ": " + std::strerror(errno));
  return result;
}
