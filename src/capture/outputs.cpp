/*
 * Turns the options into picture sizes and an end time, and builds the requested outputs by
 * calling each maker in table order and dropping null results.
 */
#include <iterator>

#include "capture/output.h"

namespace {

constexpr int32_t kShowEnd = 36000;

// The video comes first: it forks its encoding process before anything else is open.
constexpr OutputMaker kOutputMakers[] = {
    MakeVideoOutput, MakeTraceOutput, MakeStillsOutput, MakeContactSheetOutput, MakeSubtitlesOutput,
};

}  // namespace

OutputSizes SizesFor(const CaptureOptions& options) {
  OutputSizes sizes;
  // With neither scale nor aspect given, video is 960x720 while stills stay at scale 1. Scale 2
  // alone gives 640x400 video; aspect alone gives 320x240.
  sizes.pngScale = options.scale > 0 ? options.scale : 1;
  const bool defaultVideoSize = options.scale == 0 && !options.aspect;
  const int videoScale = defaultVideoSize ? 3 : sizes.pngScale;
  const bool videoAspect = defaultVideoSize || options.aspect;
  sizes.videoWidth = 320 * videoScale;
  sizes.videoHeight = (videoAspect ? 240 : 200) * videoScale;
  // Zero counts as a given end; only negative values select kShowEnd.
  sizes.end = options.until >= 0 ? options.until : kShowEnd;
  return sizes;
}

std::vector<std::unique_ptr<CaptureOutput>> MakeOutputs(const CaptureContext& context) {
  std::vector<std::unique_ptr<CaptureOutput>> outputs;
  for (OutputMaker make : kOutputMakers)
    if (std::unique_ptr<CaptureOutput> output = make(context)) outputs.push_back(std::move(output));
  return outputs;
}
