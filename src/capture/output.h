// The outputs of a run (trace, stills, contact sheet, subtitles, video) behind one interface, fed
// frame by frame by the recorder. A new output is a file of its own with its Make routine, and one
// line in kOutputMakers (outputs.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/options.h"
#include "platform/platform.h"

// Runs the show once from its start on the headless backend, every frame into frameHook; the
// show's exit code.
using ShowRun = std::function<int(std::function<void(const platform::Frame&)> frameHook)>;

// The picture sizes and the end of the run that the options ask for.
struct OutputSizes {
  int pngScale;
  int videoWidth;
  int videoHeight;
  int32_t end;  // --until, else the end of the show
};
OutputSizes SizesFor(const CaptureOptions& options);

struct CaptureContext {
  const CaptureOptions& options;
  OutputSizes sizes;
  ShowRun runShow;  // for outputs that run the show again (the video's segments)
};

// How the run ended, for Finish.
struct RunEnd {
  uint32_t frames;
  int32_t lastShowTime;
  bool stoppedBySignal;  // a quit signal ended the show early
};

class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  // Before the show runs: checks its names and opens what it can; false with one line.
  virtual bool Open(std::string* error) = 0;
  // Each call of the timeline, before it is made.
  virtual void OnTimelineCall(int /*step*/, const std::string& /*call*/) {}
  // Each recorded frame; false with one line stops the recording and fails the run.
  virtual bool OnFrame(const platform::Frame& frame, std::string* error) = 0;
  // After a run that went well: writes what is left and puts it in place; false with one line.
  virtual bool Finish(const RunEnd& end, std::string* error) = 0;
  // Leaves nothing new behind: the run failed.
  virtual void Abandon() = 0;
  // What of this output the run ended before, as "--option what"; empty when it reached all.
  virtual std::string NotReached(const RunEnd& /*end*/) const { return {}; }
};

// Each returns nullptr when the options do not ask for its output.
using OutputMaker = std::unique_ptr<CaptureOutput> (*)(const CaptureContext& context);
std::unique_ptr<CaptureOutput> MakeVideoOutput(const CaptureContext& context);
std::unique_ptr<CaptureOutput> MakeTraceOutput(const CaptureContext& context);
std::unique_ptr<CaptureOutput> MakeStillsOutput(const CaptureContext& context);
std::unique_ptr<CaptureOutput> MakeContactSheetOutput(const CaptureContext& context);
std::unique_ptr<CaptureOutput> MakeSubtitlesOutput(const CaptureContext& context);

// The outputs the options ask for, in the order they are opened and finished.
std::vector<std::unique_ptr<CaptureOutput>> MakeOutputs(const CaptureContext& context);
