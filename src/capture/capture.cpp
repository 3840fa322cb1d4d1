#include "capture/capture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/messages.h"
#include "capture/output.h"
#include "pacing/pacing.h"
#include "platform/platform.h"
#include "show/show.h"

namespace {

class Progress {
 public:
  Progress(bool quietRun, int32_t showEnd)
      : quiet(quietRun), end(showEnd), terminal(StandardErrorIsTerminal()) {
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
      Say("\rcapture [%s] %3d%%  ShowTime %5d/%d  %3.0f s left ", bar, percent, showTime, end,
          std::max(0.0, left));
    } else if (percent >= nextPercent) {
      Say("capture: %d%% (ShowTime %d of %d)\n", percent, showTime, end);
      while (nextPercent <= percent) nextPercent += 10;
    }
  }
  void Done(uint32_t frames, int32_t showTime) {
    if (quiet) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (terminal) Say("\r%78s\r", "");
    Say("capture: %u frames to ShowTime %d in %.1f s\n", frames, showTime, elapsed);
  }

 private:
  bool quiet;
  int32_t end;
  bool terminal;
  int nextPercent = 10;
  std::chrono::steady_clock::time_point start, lastDraw;
};

// Feeds the recorded frames to the outputs. After the first failed output it records nothing
// more.
class Recorder {
 public:
  Recorder(const CaptureContext& context, std::vector<std::unique_ptr<CaptureOutput>>* runOutputs)
      : until(context.options.until),
        outputs(*runOutputs),
        progress(context.options.quiet, context.sizes.end) {}

  void OnFrame(const platform::Frame& frame) {
    if (stopped || !error.empty()) return;
    ++frames;
    lastShowTime = frame.showTime;
    for (const std::unique_ptr<CaptureOutput>& output : outputs)
      if (!output->OnFrame(frame, &error)) return;
    progress.Update(frame.showTime);
    // The run is not cut short from inside a frame, where an effect may hold memory: at --until
    // an Esc ends the show at its next wait, and frames after the stop are not recorded.
    if (until >= 0 && frame.showTime >= until) stopped = true;
  }
  void OnTimelineCall(int step, const std::string& call) {
    for (const std::unique_ptr<CaptureOutput>& output : outputs) output->OnTimelineCall(step, call);
  }
  void Done() { progress.Done(frames, lastShowTime); }

  RunEnd End() const { return {frames, lastShowTime, platform::QuitRequested()}; }
  const std::string& Error() const { return error; }

 private:
  const int32_t until;
  std::vector<std::unique_ptr<CaptureOutput>>& outputs;
  Progress progress;
  uint32_t frames = 0;
  int32_t lastShowTime = 0;
  bool stopped = false;
  std::string error;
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
std::string NotReached(const CaptureOptions& options,
                       const std::vector<std::unique_ptr<CaptureOutput>>& outputs,
                       const RunEnd& end) {
  std::string missed;
  auto add = [&missed](const std::string& what) {
    if (!what.empty()) missed += (missed.empty() ? "" : "; ") + what;
  };
  for (const std::unique_ptr<CaptureOutput>& output : outputs) add(output->NotReached(end));
  if (options.until >= 0 && end.lastShowTime < options.until)
    add("--until " + std::to_string(options.until));
  if (missed.empty()) return missed;
  return "the show ended at ShowTime " + std::to_string(end.lastShowTime) + ", before it reached " +
         missed;
}

void AbandonAll(const std::vector<std::unique_ptr<CaptureOutput>>& outputs) {
  for (const std::unique_ptr<CaptureOutput>& output : outputs) output->Abandon();
}

}  // namespace

int Capture(CaptureOptions options) {
  std::sort(options.pngTimes.begin(), options.pngTimes.end());
  options.pngTimes.erase(std::unique(options.pngTimes.begin(), options.pngTimes.end()),
                         options.pngTimes.end());
  // Each of the video's segments runs the show again as this run does, into a hook of its own.
  const CaptureContext context{options, SizesFor(options),
                               [&options](std::function<void(const platform::Frame&)> hook) {
                                 return RunShowHeadless(options, std::move(hook));
                               }};
  std::vector<std::unique_ptr<CaptureOutput>> outputs = MakeOutputs(context);
  std::string error;
  for (const std::unique_ptr<CaptureOutput>& output : outputs) {
    if (!output->Open(&error)) {
      AbandonAll(outputs);
      return Fail(error);
    }
  }
  Recorder recorder(context, &outputs);
  SetTimelineHook(
      [&recorder](int step, const std::string& call) { recorder.OnTimelineCall(step, call); });
  const int showExit = RunShowHeadless(
      options, [&recorder](const platform::Frame& frame) { recorder.OnFrame(frame); });
  SetTimelineHook(nullptr);
  recorder.Done();
  if (!recorder.Error().empty()) {
    AbandonAll(outputs);
    return Fail(recorder.Error());
  }
  if (showExit != 0) {
    // The show stopped on an error of its own (its line is above): no output of it.
    AbandonAll(outputs);
    return Fail("the show ended with exit code " + std::to_string(showExit));
  }
  const RunEnd end = recorder.End();
  int result = 0;
  for (const std::unique_ptr<CaptureOutput>& output : outputs)
    if (!output->Finish(end, &error)) result = Fail(error);
  const std::string notReached = NotReached(options, outputs, end);
  if (!notReached.empty()) result = Fail(notReached);
  return result;
}

int CaptureMain(int argc, const char* const* argv) {
  // A closed pipe or terminal must only cost the messages, and a vanished ffmpeg must show as a
  // failed write (where a write to one raises a signal at all).
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(argc, argv, &options, &error)) {
    Say("%s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(CaptureHelpText(), stdout);
    return 0;
  }
  if (options.pathOptions) {
    std::fputs(CapturePathOptionsText().c_str(), stdout);
    return 0;
  }
  return Capture(std::move(options));
}
