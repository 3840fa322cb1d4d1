#include "capture/contact_sheet.h"

#include <cstdio>
#include <cstring>

#include "show/show.h"

namespace {

// Rows 0..178 hold the pictures; the lyric strip below keeps its grey text through every fade,
// so it does not count when a frame is judged. The judgement looks at every other pixel of every
// other row, as the thumbnail halves the picture anyway.
constexpr size_t kPictureRows = 179;
constexpr uint32_t kSampledPixels = (kPictureRows + 1) / 2 * 160;
// A colour with no component above this (of 63) counts as black: fades end within a step of 0.
constexpr uint8_t kBlackLevel = 2;
// A picture area with no more lit pixels than this is black to the eye: a zoom ends in a speck.
constexpr uint32_t kMostLitPixelsOfBlack = kSampledPixels / 256;
// A picture held this long (hundredths) had settled; the frames of a fade stand for one or two.
constexpr int64_t kSettledHundredths = 50;

constexpr int kColumns = 10, kCellWidth = 168, kCellHeight = 130, kMargin = 8;

std::string CueText(int32_t time) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", time / 100, time % 100);
  return text;
}

}  // namespace

ContactSheetBuilder::ContactSheetBuilder() : cells(kTimelineSteps + 1) {}

void ContactSheetBuilder::OnTimelineCall(int callStep, const std::string& call) {
  if (callStep != step) {
    step = callStep;
    waiting = false;
    stepHasFrame = false;
    held.found = bright.found = false;
    held.score = bright.score = -1;
  }
  if (call.starts_with("WaitUntil(")) waiting = true;
}

void ContactSheetBuilder::OnFrame(const platform::Frame& frame) {
  const bool pageChanged =
      !haveFrame || std::memcmp(current->page0, frame.page0, platform::kScreenBytes) != 0;
  const bool dacChanged = !haveFrame || std::memcmp(current->dac, frame.dac, 768) != 0;
  const bool open = step > 0 && !cells[static_cast<size_t>(step)].taken;
  // The frame on screen until now has ended: how long it stood is known.
  if (open && stepHasFrame && (pageChanged || dacChanged) && !currentIsBlack)
    Consider(&held, frame.showTime - currentSince);
  if (pageChanged) {
    std::memcpy(current->page0, frame.page0, platform::kScreenBytes);
    std::memset(colourCounts, 0, sizeof colourCounts);
    for (size_t y = 0; y < kPictureRows; y += 2)
      for (size_t x = 0; x < 320; x += 2) ++colourCounts[current->page0[y * 320 + x]];
  }
  if (dacChanged) std::memcpy(current->dac, frame.dac, 768);
  if (pageChanged || dacChanged) Measure();
  if (pageChanged || dacChanged || !stepHasFrame) currentSince = frame.showTime;
  haveFrame = true;
  if (!open) return;
  stepHasFrame = true;
  if (!currentIsBlack) Consider(&bright, currentBrightness);
  if (waiting && frame.showTime >= TimelineCue(step)) CloseStep(frame.showTime);
}

// The brightness of the picture area (the sum of its pixels' luma) and whether it looks black.
void ContactSheetBuilder::Measure() {
  currentBrightness = 0;
  uint32_t litPixels = 0;
  for (size_t c = 0; c < 256; ++c) {
    if (colourCounts[c] == 0) continue;
    const uint8_t* rgb = &current->dac[c * 3];
    const uint8_t r = rgb[0] & 63, g = rgb[1] & 63, b = rgb[2] & 63;
    currentBrightness += int64_t{colourCounts[c]} * (2126 * r + 7152 * g + 722 * b);
    if (r > kBlackLevel || g > kBlackLevel || b > kBlackLevel) litPixels += colourCounts[c];
  }
  currentIsBlack = litPixels <= kMostLitPixelsOfBlack;
}

// Keeps the last frame as the candidate when it scores higher; the first of equals stays.
void ContactSheetBuilder::Consider(Candidate* candidate, int64_t score) {
  if (score <= candidate->score) return;
  std::memcpy(candidate->frame.get(), current.get(), sizeof(FrameCopy));
  candidate->found = true;
  candidate->score = score;
  candidate->time = currentSince;
}

void ContactSheetBuilder::CloseStep(int32_t showTime) {
  Cell& cell = cells[static_cast<size_t>(step)];
  cell.taken = true;
  const Candidate* instead = nullptr;
  if (currentIsBlack) {
    if (held.found && held.score >= kSettledHundredths)
      instead = &held;
    else if (bright.found)
      instead = &bright;
  }
  cell.endsBlack = instead != nullptr;
  cell.allBlack = currentIsBlack && instead == nullptr;
  cell.shownTime = instead != nullptr ? instead->time : showTime;
  cell.thumbnail = Thumbnail(instead != nullptr ? *instead->frame : *current);
}

int ContactSheetBuilder::FirstStepNotReached() const {
  for (int s = 1; s <= kTimelineSteps; ++s)
    if (!cells[static_cast<size_t>(s)].taken) return s;
  return 0;
}

RgbImage ContactSheetBuilder::Sheet() const {
  const int rows = (kTimelineSteps + kColumns - 1) / kColumns;
  RgbImage sheet;
  sheet.width = kColumns * kCellWidth + kMargin;
  sheet.height = rows * kCellHeight + kMargin;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 3, 40);
  for (int s = 1; s <= kTimelineSteps; ++s) {
    const int x = kMargin + ((s - 1) % kColumns) * kCellWidth;
    const int y = kMargin + ((s - 1) / kColumns) * kCellHeight;
    const Cell& cell = cells[static_cast<size_t>(s)];
    if (cell.taken)
      Paste(&sheet, cell.thumbnail, x, y);
    else
      DrawLabel(&sheet, x + 47, y + 46, "NOT REACHED", 120);
    DrawLabel(&sheet, x, y + 104, std::to_string(s) + "  CUE " + CueText(TimelineCue(s)), 230);
    const std::string_view name = TimelineFirstCallName(s);
    DrawLabel(&sheet, x, y + 113, name.empty() ? "(WAIT)" : std::string(name), 170);
    if (cell.endsBlack)
      DrawLabel(&sheet, x, y + 122, "ENDS BLACK: SHOWS " + CueText(cell.shownTime), 140);
    else if (cell.allBlack)
      DrawLabel(&sheet, x, y + 122, "BLACK THROUGHOUT", 140);
  }
  return sheet;
}
