// --contact-sheet FILE: a thumbnail of each step of the timeline.
#include "capture/contact_sheet.h"
#include "capture/output.h"
#include "capture/output_file.h"
#include "show/show.h"

namespace {

class ContactSheetOutput : public CaptureOutput {
 public:
  explicit ContactSheetOutput(const std::string& sheetPath) : path(sheetPath) {}
  // The sheet is written at the end; its name is checked now, so that a run is not spent on it.
  bool Open(std::string* error) override { return CheckOutputPath(path, error); }
  void OnTimelineCall(int step, const std::string& call) override {
    builder.OnTimelineCall(step, call);
  }
  bool OnFrame(const platform::Frame& frame, std::string*) override {
    builder.OnFrame(frame);
    return true;
  }
  bool Finish(const RunEnd&, std::string* error) override {
    return WritePngFile(path, "sheet.png", builder.Sheet(), error);
  }
  void Abandon() override {}
  std::string NotReached(const RunEnd&) const override {
    const int first = builder.FirstStepNotReached();
    if (first == 0) return {};
    if (first == kTimelineSteps) return "--contact-sheet step " + std::to_string(first);
    return "--contact-sheet steps " + std::to_string(first) + " to " +
           std::to_string(kTimelineSteps);
  }

 private:
  std::string path;
  ContactSheetBuilder builder;
};

}  // namespace

std::unique_ptr<CaptureOutput> MakeContactSheetOutput(const CaptureContext& context) {
  if (context.options.contactSheetPath.empty()) return nullptr;
  return std::make_unique<ContactSheetOutput>(context.options.contactSheetPath);
}
