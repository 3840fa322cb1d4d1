// --png-at T,... --out DIR: the screen at each time, as DIR/frame-TTTTT.png.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "capture/images.h"
#include "capture/output.h"

namespace {

// Pads the time to five digits, so 250 gives frame-00250.png and the names sort by time; a longer
// number is written in full, and the buffer has room for the widest int32_t.
std::string PngName(const std::string& dir, int32_t t) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", t);
  return (std::filesystem::path(dir) / name).string();
}

// A still due before a frame's time shows the frame before it (the last one that ended at or
// before the still's time).
class StillsOutput : public CaptureOutput {
 public:
  explicit StillsOutput(const CaptureContext& context)
      : times(context.options.pngTimes),
        outDir(context.options.outDir),
        scale(context.sizes.pngScale),
        aspect(context.options.aspect),
        previous(std::make_unique<FrameCopy>()) {
    std::memset(previous.get(), 0, sizeof(FrameCopy));  // black until the first frame
  }
  bool Open(std::string* error) override {
    std::error_code code;
    std::filesystem::create_directories(outDir, code);
    // The second test covers a path that exists but is no directory. If code is still clear then,
    // ENOTDIR supplies the reason.
    if (code || !std::filesystem::is_directory(outDir, code)) {
      *error = "cannot make " + outDir + ": " +
               (code ? code.message() : std::string(std::strerror(ENOTDIR)));
      return false;
    }
    return true;
  }
  bool OnFrame(const platform::Frame& frame, std::string* error) override {
    // Must come before the copy, because the stills due by now show the frame held so far. With
    // frames at 100 and 107, a still at 103 is written when 107 arrives, from frame 100. A still
    // at 107 waits for the following frame or for Finish, and shows frame 107.
    if (!EmitBefore(frame.showTime, false, error)) return false;
    std::memcpy(previous->page0, frame.page0, platform::kScreenBytes);
    std::memcpy(previous->dac, frame.dac, 768);
    lastShowTime = frame.showTime;
    return true;
  }
  bool Finish(const RunEnd&, std::string* error) override {
    // Inclusive, so a still at exactly the last frame's time is written too. Later times stay in
    // the list for NotReached, which gives for example "--png-at 500,600".
    return EmitBefore(lastShowTime, true, error);
  }
  void Abandon() override {}
  std::string NotReached(const RunEnd&) const override {
    std::string missed;
    for (size_t i = next; i < times.size(); ++i)
      missed += (missed.empty() ? "--png-at " : ",") + std::to_string(times[i]);
    return missed;
  }

 private:
  bool EmitBefore(int32_t showTime, bool inclusive, std::string* error) {
    while (next < times.size() &&
           (times[next] < showTime || (inclusive && times[next] <= showTime))) {
      const std::string name = PngName(outDir, times[next]);
      if (!WritePngFile(name, "still.png", FrameToRgb(*previous, scale, aspect), error))
        return false;
      // Advances after a successful write, so next is the index of the first still not yet
      // written.
      ++next;
    }
    return true;
  }

  // A reference into the context's options, which must outlive this object. The order lets one
  // index track what is left.
  const std::vector<int32_t>& times;  // sorted, without repeats
  const std::string outDir;
  const int scale;
  const bool aspect;
  std::unique_ptr<FrameCopy> previous;
  size_t next = 0;
  int32_t lastShowTime = 0;
};

}  // namespace

std::unique_ptr<CaptureOutput> MakeStillsOutput(const CaptureContext& context) {
  if (context.options.pngTimes.empty()) return nullptr;
  return std::make_unique<StillsOutput>(context);
}
