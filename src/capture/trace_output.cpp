// --trace FILE: one line per frame.
#include <optional>

#include "capture/output.h"
#include "capture/output_file.h"
#include "trace/trace.h"

namespace {

// Writes each line as its frame arrives, so a failed write ends in OnFrame; otherwise the file
// stays uncommitted until Finish.
class TraceOutput : public CaptureOutput {
 public:
  explicit TraceOutput(const std::string& tracePath) : path(tracePath) {}
  bool Open(std::string* error) override {
    if (!file.Open(path, "trace", error)) return false;
    // The writer needs a stream, which exists once the file is open; hence the optional. OnFrame
    // uses it without a check, so Open must have succeeded before the first frame.
    writer.emplace(file.Stream());
    return true;
  }
  bool OnFrame(const platform::Frame& frame, std::string* error) override {
    if (writer->Write(frame)) return true;
    file.WriteFailed();
    return file.Commit(error);  // fails, with the reason, and removes the partial file
  }
  bool Finish(const RunEnd&, std::string* error) override { return file.Commit(error); }
  void Abandon() override { file.Abandon(); }

 private:
  std::string path;
  OutputFile file;
  std::optional<TraceWriter> writer;
};

}  // namespace

std::unique_ptr<CaptureOutput> MakeTraceOutput(const CaptureContext& context) {
  // Without a path there is no output object at all, and the caller gets null.
  if (context.options.tracePath.empty()) return nullptr;
  return std::make_unique<TraceOutput>(context.options.tracePath);
}
