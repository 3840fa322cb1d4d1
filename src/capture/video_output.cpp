// --video FILE: the video through ffmpeg, with the words as subtitles and the chapters.
#include <algorithm>
#include <thread>

#include "capture/output.h"
#include "capture/subtitles.h"
#include "capture/video.h"
#include "show/words.h"
#include "soundsystem/soundsystem.h"

namespace {

// The sound as "MIDAS.CFG" sets it up: its mixing rate and output mode, else 44100 Hz stereo.
AudioSource AudioFromConfig(bool silent) {
  // Fields that the configuration does not set keep the values AudioSource starts with. Defaults
  // go in before the load, and the file's values are read back only when SoundLoadConfig returns
  // 0.
  AudioSource audio;
  SoundSetDefaults();
  if (SoundLoadConfig("MIDAS.CFG") == 0) {
    // A rate under 4000 is passed over, so 3999 in the file still gives 44100.
    if (SoundSettings().mixRate >= 4000) audio.rate = SoundSettings().mixRate;
    // The mode bits are tested one by one and the later test wins: mono and stereo both set give 2
    // channels, 8 and 16 bit both set give 16, and a pair with neither bit set keeps its default.
    if (SoundSettings().outputMode & kModeMono) audio.channels = 1;
    if (SoundSettings().outputMode & kModeStereo) audio.channels = 2;
    if (SoundSettings().outputMode & kMode8Bit) audio.bits = 8;
    if (SoundSettings().outputMode & kMode16Bit) audio.bits = 16;
  }
  // The settings were read through the sound system's shared state, so that state is reset here,
  // loaded file or not, before Open lets the writer fork and any run of the show begins.
  ResetSoundSystemState();
  if (!silent) audio.modulePath = platform::ResolveWriteName("KORVANE.MOD");
  return audio;
}

// Gathers the settings and forks the encoder in Open, follows the show's clock in OnFrame, and
// hands the frame count and texts to the writer in Finish. No pixels pass through here, because
// the encoders get theirs from their own runs of the show.
class VideoOutput : public CaptureOutput {
 public:
  explicit VideoOutput(const CaptureContext& captureContext) : context(captureContext) {}
  bool Open(std::string* error) override {
    const CaptureOptions& options = context.options;
    VideoSettings settings;
    settings.path = options.videoPath;
    settings.width = context.sizes.videoWidth;
    settings.height = context.sizes.videoHeight;
    settings.fps = options.fps;
    settings.audio = AudioFromConfig(options.noMusic);
    // hardware_concurrency may return 0 when the count is unknown, so the maximum with 1 keeps at
    // least one encoder.
    settings.jobs = options.jobs > 0
                        ? options.jobs
                        : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    settings.until = options.until;
    settings.quiet = options.quiet;
    return writer.Open(settings, context.runShow, error);
  }
  bool OnFrame(const platform::Frame& frame, std::string*) override {
    words.OnFrame(frame.showTime);
    return true;
  }
  bool Finish(const RunEnd& end, std::string* error) override {
    if (end.stoppedBySignal) {
      // An interrupted run has no true last frame to encode up to, so the waiting encoder is ended
      // here and the caller gets false with the reason.
      writer.Abandon();
      *error = "stopped by a signal before the video was encoded; no video was written";
      return false;
    }
    // The end time below is in hundredths of a second, rounded up so that the texts reach the end
    // of the last frame: 100 frames at 60 fps give (10000 + 59) / 60 = 167.
    const int64_t frameCount = VideoFrameCount(end.lastShowTime, context.options.fps);
    // The video lasts until its last frame has been shown for 1/fps second.
    const int32_t videoEnd =
        static_cast<int32_t>((frameCount * 100 + context.options.fps - 1) / context.options.fps);
    return writer.Finish(frameCount, WebVtt(words.Cues(videoEnd)),
                         ChapterMetadata(ShowChapters(), videoEnd), error);
  }
  void Abandon() override { writer.Abandon(); }

 private:
  // Held by reference, so the context must outlive this object; Finish still reads the frame rate
  // from it.
  const CaptureContext& context;
  VideoWriter writer;
  WordsTrack words;
};

}  // namespace

std::unique_ptr<CaptureOutput> MakeVideoOutput(const CaptureContext& context) {
  // Null means that no video was asked for, so the caller must test the result before using it.
  if (context.options.videoPath.empty()) return nullptr;
  return std::make_unique<VideoOutput>(context);
}
