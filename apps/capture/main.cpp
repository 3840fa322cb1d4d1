// `capture`: runs the show on the headless backend and records it as a trace, stills, a contact
// sheet and a video.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "contact_sheet.h"
#include "images.h"
#include "options.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show.h"
#include "soundsystem/soundsystem.h"
#include "trace.h"
#include "video.h"

namespace {

constexpr int32_t kShowEnd = 36000;

class Progress {
 public:
  Progress(bool quietRun, int32_t showEnd)
      : quiet(quietRun), end(showEnd), terminal(isatty(2) != 0) {
    start = std::chrono::steady_clock::now();
  }
  void Update(int32_t showTime) {
    if (quiet) return;
    const int percent = static_cast<int>(std::min<int64_t>(100, int64_t{showTime} * 100 / end));
    if (terminal) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastDraw < std::chrono::milliseconds(100)) return;
      lastDraw = now;
      const double elapsed = std::chrono::duration<double>(now - start).count();
      // The estimate means little until a second of the show has been made.
      const double left = showTime >= 100 ? elapsed * (end - showTime) / showTime : 0;
      char bar[31];
      const int filled = percent * 30 / 100;
      for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
      bar[30] = '\0';
      std::fprintf(stderr, "\rcapture [%s] %3d%%  ShowTime %5d/%d  %3.0f s left ", bar, percent,
                   showTime, end, std::max(0.0, left));
    } else if (percent >= nextPercent) {
      std::fprintf(stderr, "capture: %d%% (ShowTime %d of %d)\n", percent, showTime, end);
      while (nextPercent <= percent) nextPercent += 10;
    }
  }
  void Done(uint32_t frames, int32_t showTime) {
    if (quiet) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (terminal) std::fprintf(stderr, "\r%78s\r", "");
    std::fprintf(stderr, "capture: %u frames to ShowTime %d in %.1f s\n", frames, showTime,
                 elapsed);
  }

 private:
  bool quiet;
  int32_t end;
  bool terminal;
  int nextPercent = 10;
  std::chrono::steady_clock::time_point start, lastDraw;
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
  SoundSetDefaults();  // the show starts from the defaults, not from what was read here
  if (!silent) audio.modulePath = platform::ResolveWriteName("KORVANE.MOD");
  return audio;
}

std::string PngName(const std::string& dir, int32_t t) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", t);
  return (std::filesystem::path(dir) / name).string();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "capture: %s\n", message.c_str());
  return 1;
}

// The picture sizes and the end of the run that the options ask for.
struct OutputSizes {
  int pngScale;
  int videoWidth;
  int videoHeight;
  int32_t end;
};

OutputSizes SizesFor(const CaptureOptions& options) {
  OutputSizes sizes;
  sizes.pngScale = options.scale > 0 ? options.scale : 1;
  const bool defaultVideoSize = options.scale == 0 && !options.aspect;
  const int videoScale = defaultVideoSize ? 3 : sizes.pngScale;
  const bool videoAspect = defaultVideoSize || options.aspect;
  sizes.videoWidth = 320 * videoScale;
  sizes.videoHeight = (videoAspect ? 240 : 200) * videoScale;
  sizes.end = options.until >= 0 ? options.until : kShowEnd;
  return sizes;
}

// Turns the recorded frames into the outputs: trace lines, stills, video frames and the contact
// sheet's cells. After the first failed output it records nothing more.
class Recorder {
 public:
  Recorder(const CaptureOptions& captureOptions, const OutputSizes& outputSizes, FILE* traceFile)
      : options(captureOptions),
        sizes(outputSizes),
        trace(traceFile != nullptr ? std::optional<TraceWriter>(traceFile) : std::nullopt),
        keepFrames(!captureOptions.pngTimes.empty()),  // the sheet keeps its own
        previous(std::make_unique<FrameCopy>()),
        contactSheet(captureOptions.contactSheetPath.empty()
                         ? nullptr
                         : std::make_unique<ContactSheetBuilder>()),
        progress(captureOptions.quiet, outputSizes.end) {
    std::memset(previous.get(), 0, sizeof(FrameCopy));  // black until the first frame
  }

  void OnFrame(const platform::Frame& frame) {
    if (stopped || failed) return;
    ++frames;
    lastShowTime = frame.showTime;
    if (trace) trace->Write(frame);
    if (keepFrames) {
      EmitBefore(frame.showTime, false);
      std::memcpy(previous->page0, frame.page0, platform::kScreenBytes);
      std::memcpy(previous->dac, frame.dac, 768);
    }
    if (contactSheet) contactSheet->OnFrame(frame);
    progress.Update(frame.showTime);
    // The run is not cut short from inside a frame, where an effect may hold memory: at --until
    // an Esc ends the show at its next wait, and frames after the stop are not recorded.
    if (options.until >= 0 && frame.showTime >= options.until) stopped = true;
  }

  void OnTimelineCall(int step, const std::string& call) {
    if (contactSheet) contactSheet->OnTimelineCall(step, call);
  }

  // Emits what is due up to the last frame, once the show has ended.
  void Finish() {
    if (!failed) EmitBefore(lastShowTime, true);
    progress.Done(frames, lastShowTime);
  }

  bool Failed() const { return failed; }
  std::string& Error() { return error; }
  const ContactSheetBuilder* ContactSheet() const { return contactSheet.get(); }
  int32_t LastShowTime() const { return lastShowTime; }
  // The --png-at times that no frame reached, once the run has finished.
  std::vector<int32_t> StillsNotWritten() const {
    return {options.pngTimes.begin() + static_cast<std::ptrdiff_t>(nextPng),
            options.pngTimes.end()};
  }

 private:
  // Stills due before showTime show the previous frame (the last one that ended at or before
  // them). A still that cannot be written fails the run.
  void EmitBefore(int32_t showTime, bool inclusive) {
    const std::vector<int32_t>& times = options.pngTimes;
    while (nextPng < times.size() &&
           (times[nextPng] < showTime || (inclusive && times[nextPng] <= showTime))) {
      if (!WritePng(PngName(options.outDir, times[nextPng]),
                    FrameToRgb(*previous, sizes.pngScale, options.aspect), &error)) {
        failed = true;
        return;
      }
      ++nextPng;
    }
  }

  const CaptureOptions& options;
  const OutputSizes sizes;
  std::optional<TraceWriter> trace;
  const bool keepFrames;
  std::unique_ptr<FrameCopy> previous;
  std::unique_ptr<ContactSheetBuilder> contactSheet;
  size_t nextPng = 0;
  uint32_t frames = 0;
  int32_t lastShowTime = 0;
  bool stopped = false;
  bool failed = false;
  std::string error;
  Progress progress;
};

// The scripted keys in time order, with an Esc at --until.
platform::HeadlessOptions HeadlessOptionsFor(const CaptureOptions& options) {
  platform::HeadlessOptions headless;
  headless.startTimeOfDayMicros = options.startMicros;
  headless.keys = options.keys;
  headless.throwOnExit = true;
  if (options.until >= 0) headless.keys.push_back({options.until, 27});
  std::stable_sort(headless.keys.begin(), headless.keys.end(),
                   [](const platform::ScriptedKey& a, const platform::ScriptedKey& b) {
                     return a.showTime < b.showTime;
                   });
  return headless;
}

// Runs the show on the headless backend, every frame into frameHook; the show's exit code.
int RunShowHeadless(const CaptureOptions& options,
                    std::function<void(const platform::Frame&)> frameHook) {
  platform::HeadlessOptions headless = HeadlessOptionsFor(options);
  headless.frameHook = std::move(frameHook);
  platform::StartHeadlessBackend(std::move(headless));
  SetMusicEnabled(!options.noMusic);
  SetRetraceSync(options.retraceSync);
  int showExit = 0;
  try {
    RunShow();
  } catch (const platform::ProgramExit& exit) {
    showExit = exit.code;
  }
  return showExit;
}

// What the options asked for that the run ended before, as one line; empty when it reached all.
// The outputs keep what was reached: the stills before, the sheet's earlier steps, the trace.
std::string NotReached(const CaptureOptions& options, const Recorder& recorder) {
  std::string missed;
  auto add = [&missed](const std::string& what) { missed += (missed.empty() ? "" : "; ") + what; };
  const std::vector<int32_t> stills = recorder.StillsNotWritten();
  if (!stills.empty()) {
    std::string times;
    for (int32_t t : stills) times += (times.empty() ? "" : ",") + std::to_string(t);
    add("--png-at " + times);
  }
  if (recorder.ContactSheet() != nullptr) {
    const int first = recorder.ContactSheet()->FirstStepNotReached();
    if (first == kTimelineSteps)
      add("--contact-sheet step " + std::to_string(first));
    else if (first > 0)
      add("--contact-sheet steps " + std::to_string(first) + " to " +
          std::to_string(kTimelineSteps));
  }
  if (options.until >= 0 && recorder.LastShowTime() < options.until)
    add("--until " + std::to_string(options.until));
  if (missed.empty()) return missed;
  return "the show ended at ShowTime " + std::to_string(recorder.LastShowTime()) +
         ", before it reached " + missed;
}

// Finishes or abandons the outputs after the run; capture's exit code.
int FinishOutputs(const CaptureOptions& options, Recorder* recorder, VideoWriter* video,
                  FILE* trace, int showExit) {
  const bool wantVideo = !options.videoPath.empty();
  std::string& error = recorder->Error();
  if (recorder->Failed()) {
    if (wantVideo) video->Abandon();
    return Fail(error);
  }
  if (showExit != 0) {
    // The show stopped on an error of its own (its line is above): no video or sheet of it.
    if (wantVideo) video->Abandon();
    return Fail("the show ended with exit code " + std::to_string(showExit));
  }
  int result = 0;
  if (wantVideo && !video->Finish(VideoFrameCount(recorder->LastShowTime(), options.fps), &error))
    result = Fail(error);
  if (recorder->ContactSheet() != nullptr &&
      !WritePng(options.contactSheetPath, recorder->ContactSheet()->Sheet(), &error))
    result = Fail(error);
  if (trace != nullptr && std::fflush(trace) != 0)
    result = Fail("cannot write " + options.tracePath + ": " + std::strerror(errno));
  const std::string notReached = NotReached(options, *recorder);
  if (!notReached.empty()) result = Fail(notReached);
  return result;
}

int Capture(CaptureOptions options) {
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
  const OutputSizes sizes = SizesFor(options);
  VideoWriter video;
  if (!options.videoPath.empty()) {
    VideoSettings settings;
    settings.path = options.videoPath;
    settings.width = sizes.videoWidth;
    settings.height = sizes.videoHeight;
    settings.fps = options.fps;
    settings.audio = AudioFromConfig(options.noMusic);
    settings.jobs = options.jobs > 0
                        ? options.jobs
                        : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    settings.until = options.until;
    settings.quiet = options.quiet;
    std::string error;
    // Each segment's encoder runs the show again as this run does, into a frame hook of its own.
    const ShowRun runShow = [&options](std::function<void(const platform::Frame&)> frameHook) {
      return RunShowHeadless(options, std::move(frameHook));
    };
    if (!video.Open(settings, runShow, &error)) return Fail(error);
  }
  Recorder recorder(options, sizes, trace.get());
  if (!options.contactSheetPath.empty()) {
    SetTimelineHook(
        [&recorder](int step, const std::string& call) { recorder.OnTimelineCall(step, call); });
  }
  const int showExit = RunShowHeadless(
      options, [&recorder](const platform::Frame& frame) { recorder.OnFrame(frame); });
  recorder.Finish();
  return FinishOutputs(options, &recorder, &video, trace.get(), showExit);
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram({.programName = "capture"});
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
  return Capture(std::move(options));
}
