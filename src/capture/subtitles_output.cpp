// --subtitles FILE: the words on screen as WebVTT.
#include "capture/output.h"
#include "capture/output_file.h"
#include "capture/subtitles.h"

namespace {

// Collects the words during the run and writes the text in Finish, since a cue's end is known only
// when the next change or the end of the run is.
class SubtitlesOutput : public CaptureOutput {
 public:
  explicit SubtitlesOutput(const std::string& subtitlesPath) : path(subtitlesPath) {}
  bool Open(std::string* error) override { return file.Open(path, "subtitles.vtt", error); }
  bool OnFrame(const platform::Frame& frame, std::string*) override {
    words.OnFrame(frame.showTime);
    return true;
  }
  bool Finish(const RunEnd& end, std::string* error) override {
    // The added hundredth keeps words that first appear on the last frame: a change at 500 becomes
    // a cue from 500 to 501 instead of an empty stretch that Cues drops.
    const std::string text = WebVtt(words.Cues(end.lastShowTime + 1));
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) file.WriteFailed();
    return file.Commit(error);
  }
  void Abandon() override { file.Abandon(); }

 private:
  std::string path;
  OutputFile file;
  WordsTrack words;
};

}  // namespace

std::unique_ptr<CaptureOutput> MakeSubtitlesOutput(const CaptureContext& context) {
  if (context.options.subtitlesPath.empty()) return nullptr;
  return std::make_unique<SubtitlesOutput>(context.options.subtitlesPath);
}
