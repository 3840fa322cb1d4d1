// The contact sheet: one labelled thumbnail for each step of the timeline, showing the step as it
// looks once it has settled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/images.h"
#include "platform/platform.h"

class ContactSheetBuilder {
 public:
  ContactSheetBuilder();

  // Sees each call of the timeline before it is made; a new step number starts that step.
  void OnTimelineCall(int step, const std::string& call);
  // Sees every recorded frame. The frame that ends a step's wait closes the step: its thumbnail is
  // that last frame or, when the step ends in black, the picture it held longest (half a second
  // or more), else its brightest frame.
  void OnFrame(const platform::Frame& frame);

  RgbImage Sheet() const;
  // The first step the run did not close, or 0 when it closed them all.
  int FirstStepNotReached() const;

 private:
  struct Cell {
    bool taken = false;
    bool endsBlack = false;  // the thumbnail is an earlier frame than the step's black end
    bool allBlack = false;   // no frame of the step was anything but black
    int32_t shownTime = 0;   // when the frame in the thumbnail came on screen
    RgbImage thumbnail;
  };
  // A frame the step may show instead of its black end.
  struct Candidate {
    std::unique_ptr<FrameCopy> frame = std::make_unique<FrameCopy>();
    bool found = false;
    int64_t score = -1;  // how long it was held, or how bright it is
    int32_t time = 0;
  };

  void Measure();
  void Consider(Candidate* candidate, int64_t score);
  void CloseStep(int32_t showTime);

  std::vector<Cell> cells;
  int step = 0;          // the step whose frames come in now
  bool waiting = false;  // that step's closing wait has begun
  bool stepHasFrame = false;
  std::unique_ptr<FrameCopy> current = std::make_unique<FrameCopy>();  // the last frame
  bool haveFrame = false;
  int32_t currentSince = 0;         // when the last frame came on screen, within the step
  uint32_t colourCounts[256] = {};  // sampled pixels of each colour in the last picture area
  int64_t currentBrightness = 0;
  bool currentIsBlack = true;
  Candidate held, bright;
};
