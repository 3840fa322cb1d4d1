// effect_frames: writes frames of each effect family with two of the default pictures as PNG
// files, for looking at them. Run in a directory that holds the default content:
//   effect_frames OUT_DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/images.h"
#include "effects/effects.h"
#include "effects/testing.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "platform/platform.h"

namespace {

// The frame as capture's stills show it.
bool WritePng(const std::string& path, const platform::Frame& frame, std::string* error) {
  // The sizes copied below are those of FrameCopy's arrays, so the frame's page and palette must
  // hold at least as many bytes.
  auto copy = std::make_unique<FrameCopy>();
  std::memcpy(copy->page0, frame.page0, sizeof copy->page0);
  std::memcpy(copy->dac, frame.dac, sizeof copy->dac);
  return WritePngFile(path, "frame", FrameToRgb(*copy, 1, false), error);
}

// One effect run and the moments of it to keep. The name starts each output file's name, and the
// frame set must not be empty because main reads its last element.
struct Scene {
  const char* name;
  std::function<void()> call;
  std::set<uint32_t> frames;  // frame numbers within the effect to write
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: effect_frames OUT_DIR (run where the default content is)\n", stderr);
    return 2;
  }
  const std::string out = argv[1];
  if (!std::filesystem::exists("earths.pcx") || !std::filesystem::exists("people.pcx")) {
    std::fputs("effect_frames: no default pictures in this directory\n", stderr);
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(out, error);

  std::string prefix;
  // Empty until the first scene starts, so frames shown during setup are counted but not written.
  std::set<uint32_t> wanted;
  uint32_t frame = 0;
  int failures = 0;
  platform::HeadlessOptions options;
  // The hook holds prefix, wanted and frame by reference, so the scene loop steers it just by
  // changing them. A failed write is counted and the run goes on, which lets one run report all
  // the failures.
  options.frameHook = [&](const platform::Frame& f) {
    if (wanted.count(frame) != 0) {
      const std::string path = out + "/" + prefix + "_" + std::to_string(frame) + ".png";
      std::string message;
      if (!WritePng(path, f, &message)) {
        std::fprintf(stderr, "effect_frames: %s\n", message.c_str());
        ++failures;
      }
    }
    // Frames that are not wanted count too, so the numbers in the file names are positions within
    // the scene, starting at 0.
    ++frame;
  };
  platform::StartHeadlessBackend(std::move(options));
  InitGraphics(3);
  StartClock();
  LoadPicture("people.pcx", 2);
  LoadPicture("earths.pcx", 1);

  // Every scene starts from page 2's picture on the screen in its own colours.
  const std::vector<Scene> scenes = {
      {"fade_in_black",
       [] {
         // The colours go black before page 1 is copied to the screen, so the new picture does not
         // show until the fade brings it up.
         BlackenPalette(16, 255);
         CopyPicture(1, 0);
         FadeInFromBlack(1);
       },
       {32, 96}},
      {"colour_pulse", [] { ColourPulse(1, 63, 0, 0); }, {5, 19, 30}},
      {"morph", [] { MorphPalette(1); }, {20}},
      {"grow",
       [] {
         ClearPicture(0);
         GrowPicture({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1);
       },
       {60, 139}},
      {"zoom_into",
       [] {
         // The loop left page 2's colours in place; entries 16 to 255 must change to page 1's
         // before its picture arrives, or it would be drawn in the wrong colours. Entries 0 to 15
         // stay as they were. Other scenes below do the same.
         ApplyPalette(16, 255, 1);
         ZoomIntoCentre({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1);
       },
       {40}},
      {"shrink",
       [] {
         ApplyPalette(16, 255, 1);
         ShrinkPicture({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1);
       },
       {80}},
      {"shrink_corner",
       [] {
         SelectPage(0);
         ShrinkToCorner(30, 300, 40, 150, 2, 150, 1);
       },
       {50}},
      {"ring",
       [] {
         ApplyPalette(16, 255, 1);
         TileRingReveal(1, 0, 10);
       },
       {5}},
      {"ring_dots",
       [] {
         ApplyPalette(16, 255, 1);
         TileRingReveal(1, 1, 3);
       },
       {16}},
      {"diagonal",
       [] {
         ApplyPalette(16, 255, 1);
         DiagonalTileWipe(0, 1, 10, 1);
       },
       {20}},
      {"soft_edge",
       [] {
         ApplyPalette(16, 255, 1);
         SoftEdgeTileWipe(1, 1, 1);
       },
       {10}},
      {"bouncing",
       [] {
         ApplyPalette(16, 255, 1);
         BouncingCursorReveal(1, 1, 1);
       },
       {30}},
      {"random",
       [] {
         ApplyPalette(16, 255, 1);
         RandomTileReveal(1);
       },
       {60}},
      {"wedge", [] { WedgeTileReveal(1); }, {15, 50}},
      {"curtain", [] { CentreCurtainReveal(1); }, {80, 170}},
      {"quadrant",
       [] {
         ApplyPalette(16, 255, 1);
         QuadrantBoxReveal(1);
       },
       {20}},
      {"interlace",
       [] {
         ApplyPalette(16, 255, 1);
         InterlaceReveal(1);
       },
       {30, 100}},
      {"pinwheel", [] { PinwheelReveal({63, 63, 63, 1, 0, 0, 25, 0, 295, 179}); }, {100, 180}},
      {"close_black",
       [] {
         SelectPage(0);
         CloseToBlack();
       },
       {60}},
      {"slide_away",
       [] {
         SelectPage(0);
         // Both calls belong to one scene and the frame count runs on across them, so frame 130 is
         // counted from the start of the first call.
         SlideColumnsAway(0, 80, 0);
         SlideColumnsAway(240, 319, 1);
       },
       {40, 130}},
      {"slide_in",
       [] {
         ApplyPalette(16, 255, 1);
         ClearPicture(0);
         SlideColumnsIn(115, 178, 0, 90, 1, 1);
       },
       {100}},
      {"scroller",
       [] {
         ApplyPalette(0, 127, 1);
         ScrollerWindow(1, 87, 273, 1);
       },
       {200}},
      {"orbit",
       [] {
         ApplyPalette(16, 255, 1);
         ClearPicture(0);
         // The end time is worked out when the scene runs, not when the table is built, so it does
         // not depend on how long the earlier scenes took.
         OrbitingPanels(1, ShowTime() + 200);
       },
       {60}},
  };
  for (const Scene& scene : scenes) {
    // Undoes what the previous scene did to page 0 and the palette. Pages 1 and 2 are not
    // reloaded, so scenes must leave them intact for the ones that follow.
    CopyPicture(2, 0);
    ApplyPalette(0, 255, 2);
    prefix = scene.name;
    wanted = scene.frames;
    // Reset after the screen is restored, so that a frame shown by the restoring calls is not
    // numbered as part of the new scene.
    frame = 0;
    scene.call();
    // The counter now holds the number of frames shown, one more than the last frame's number. A
    // scene that wants frame 96 therefore needs at least 97 frames; at 96 it is reported as too
    // short, and the later scenes still run.
    if (frame <= *scene.frames.rbegin()) {
      std::fprintf(stderr, "effect_frames: %s ended after %u frames\n", scene.name, frame);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
