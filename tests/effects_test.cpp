// The effects on the headless backend: frame counts, the page each leaves selected and its end
// state, the palette values of the fades, and pixel checks where an off-by-one would hide.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/testing.h"
#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "pacing/pacing.h"
#include "pacing/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "show/show.h"
#include "show/testing.h"
#include "support/files.h"
#include "support/pcx.h"
#include "support/program_state.h"

namespace {

constexpr int kWidth = 320;
using Dac = std::array<uint8_t, 768>;
using Screen = std::vector<uint8_t>;

// A colour 16..255 that differs between neighbouring pixels and between pages.
uint8_t PatternColour(int page, int x, int y) {
  return static_cast<uint8_t>(16 + (x * 7 + y * 13 + page * 61) % 240);
}

class EffectsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();

    platform::HeadlessOptions options;
    options.frameHook = [this](const platform::Frame& frame) {
      if (onFrame_) onFrame_(frame);
    };
    StartHeadlessTest(std::move(options));
    InitGraphics(3);
    StartClock();

    for (int page = 1; page <= 3; ++page) {
      uint8_t* memory = PageMemory(static_cast<uint8_t>(page));
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kWidth; ++x) memory[y * kWidth + x] = PatternColour(page, x, y);
    }
    // Slot s: entry i = (i + 10s, 2i + s, 63 - i) folded into 0..63, saved from the DAC.
    for (int slot = 0; slot <= 3; ++slot) {
      for (int i = 0; i < 256; ++i) {
        SetColor(static_cast<uint8_t>(i), static_cast<uint8_t>((i + 10 * slot) % 64),
                 static_cast<uint8_t>((2 * i + slot) % 64), static_cast<uint8_t>((63 - i) & 63));
      }
      SavePalette(static_cast<uint8_t>(slot));
    }
    // The screen: flat colour 5 in the picture area, DAC a mid grey with the text greys below 16.
    std::memset(PageMemory(0), 5, platform::kScreenBytes);
    for (int i = 0; i < 256; ++i) SetColor(static_cast<uint8_t>(i), 30, 31, 32);
    SetGreyRamp();
  }

  void TearDown() override {
    onFrame_ = nullptr;
    ResetProgramState();
    platform::StopBackend();
  }

  static Dac ReadDac() {
    Dac dac;
    std::memcpy(dac.data(), platform::DacEntries(), dac.size());
    return dac;
  }
  static Screen Snapshot(uint8_t page) {
    const uint8_t* memory = PageMemory(page);
    return Screen(memory, memory + platform::kScreenBytes);
  }
  static void SetSlotEntry(uint8_t slot, uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    // Slots are filled only from the DAC, so go through it and restore the rest afterwards.
    const Dac before = ReadDac();
    ApplyPalette(0, 255, slot);
    SetColor(entry, r, g, b);
    SavePalette(slot);
    for (int i = 0; i < 256; ++i)
      SetColor(static_cast<uint8_t>(i), before[i * 3], before[i * 3 + 1], before[i * 3 + 2]);
  }
  // Rows first..last of the screen equal the same rows of page, over columns x0..x1.
  static bool ScreenMatches(uint8_t page, int first, int last, int x0 = 0, int x1 = kWidth - 1) {
    const uint8_t* screen = PageMemory(0);
    const uint8_t* source = PageMemory(page);
    for (int y = first; y <= last; ++y)
      for (int x = x0; x <= x1; ++x)
        if (screen[y * kWidth + x] != source[y * kWidth + x]) return false;
    return true;
  }
  // The tile cells (c, r) in which two screens differ.
  static std::set<std::pair<int, int>> ChangedCells(const uint8_t* before, const uint8_t* after) {
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (before[y * kWidth + x] != after[y * kWidth + x]) cells.insert({x / 10, y / 10});
    return cells;
  }

  std::function<void(const platform::Frame&)> onFrame_;
  TemporaryDirectory dir_{"effects"};
};

// One table of the effects.

using Check = std::function<void(const Dac& dacBefore)>;

struct EffectCase {
  const char* name;
  std::function<void()> call;
  uint32_t frames;
  uint8_t pageAfter;  // selected afterwards; every call starts with page 2 selected
  Check endState;     // may be empty
};

bool DacPictureRangeIs(const uint8_t* expected) {
  return std::memcmp(platform::DacEntries() + 48, expected + 48, 720) == 0;
}
bool DacPictureRangeIsFlat(uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t* dac = platform::DacEntries();
  for (int i = 16; i < 256; ++i)
    if (dac[i * 3] != r || dac[i * 3 + 1] != g || dac[i * 3 + 2] != b) return false;
  return true;
}
bool ScreenRowsFlat(int first, int last, int x0, int x1, uint8_t colour) {
  const uint8_t* screen = PageMemory(0);
  for (int y = first; y <= last; ++y)
    for (int x = x0; x <= x1; ++x)
      if (screen[y * kWidth + x] != colour) return false;
  return true;
}
bool PictureAreaMatches(uint8_t page) {
  return std::memcmp(PageMemory(0), PageMemory(page), 180 * kWidth) == 0;
}

TEST_F(EffectsTest, EachEffect_TakesItsFramesLeavesItsPageAndEndsAsExpected) {
  const Check dacIsSlot1 = [](const Dac&) { EXPECT_TRUE(DacPictureRangeIs(PaletteSlot(1))); };
  const Check showsPage2 = [](const Dac&) { EXPECT_TRUE(PictureAreaMatches(2)); };
  const Check showsPage1 = [](const Dac&) { EXPECT_TRUE(PictureAreaMatches(1)); };
  const Check showsPage3 = [](const Dac&) { EXPECT_TRUE(PictureAreaMatches(3)); };
  const std::vector<EffectCase> cases = {
      {"FadeInFromBlack", [] { FadeInFromBlack(1); }, 129, 2, dacIsSlot1},
      {"FadeInFromWhite", [] { FadeInFromWhite(1); }, 129, 2, dacIsSlot1},
      {"FadeOutToBlack", [] { FadeOutToBlack(1); }, 129, 2,
       [](const Dac& before) {
         EXPECT_TRUE(DacPictureRangeIsFlat(0, 0, 0));
         EXPECT_EQ(0, std::memcmp(PaletteSlot(1), before.data(), 768)) << "slot := DAC first";
       }},
      {"FadeOutToWhite", [] { FadeOutToWhite(1); }, 129, 2,
       [](const Dac&) { EXPECT_TRUE(DacPictureRangeIsFlat(63, 63, 63)); }},
      {"MorphPalette", [] { MorphPalette(3); }, 40, 2,
       [](const Dac&) { EXPECT_TRUE(DacPictureRangeIs(PaletteSlot(3))); }},
      {"ColourPulse", [] { ColourPulse(1, 63, 0, 7); }, 40, 2,
       [](const Dac&) { EXPECT_TRUE(DacPictureRangeIsFlat(63, 0, 7)); }},
      {"WhiteFlash", [] { WhiteFlash(); }, 64, 2,
       [](const Dac&) { EXPECT_TRUE(DacPictureRangeIsFlat(0, 0, 0)); }},
      {"GrowPicture", [] { GrowPicture({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1); }, 140, 0, {}},
      {"ShrinkPicture",
       [] { ShrinkPicture({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1); },
       148,
       0,
       {}},
      {"ZoomIntoCentre", [] { ZoomIntoCentre({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1); }, 74, 0,
       [](const Dac&) { EXPECT_TRUE(ScreenRowsFlat(25, 174, 85, 234, 0)) << "box blanked"; }},
      {"ZoomFromCentre",
       [] { ZoomFromCentre({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1); },
       74,
       0,
       {}},
      {"PictureZoomScene, no file, cue passed",
       [] { PictureZoomScene({{150, 150, 160, 100, 0, 0, 150, 150}, "", 0, 0, 1, 0}); },
       140 + 1 + 74,
       0,
       {}},
      {"ZoomFromCentreThenShrink",
       [] { ZoomFromCentreThenShrink({{150, 150, 160, 100, 0, 0, 150, 150}, 1}); },
       74 + 148,
       0,
       {}},
      {"ShrinkToCorner step 1", [] { ShrinkToCorner(30, 300, 40, 150, 2, 150, 1); }, 109, 2, {}},
      {"ShrinkToCorner step 2", [] { ShrinkToCorner(25, 305, 40, 150, 3, 0, 2); }, 55, 2, {}},
      {"TileRingReveal outside in", [] { TileRingReveal(3, 0, 10); }, 16, 0, showsPage3},
      {"TileRingReveal inside out", [] { TileRingReveal(3, 1, 10); }, 17, 0, showsPage3},
      {"DiagonalTileWipe 0", [] { DiagonalTileWipe(0, 2, 10, 1); }, 49, 0, showsPage2},
      {"DiagonalTileWipe 1", [] { DiagonalTileWipe(1, 2, 10, 1); }, 49, 0, showsPage2},
      {"DiagonalTileWipe 2, delay 2", [] { DiagonalTileWipe(2, 2, 10, 2); }, 98, 0, showsPage2},
      {"DiagonalTileWipe 3, delay 0", [] { DiagonalTileWipe(3, 2, 10, 0); }, 0, 0, showsPage2},
      {"SoftEdgeTileWipe 0", [] { SoftEdgeTileWipe(0, 1, 1); }, 36, 0, showsPage1},
      {"SoftEdgeTileWipe 1", [] { SoftEdgeTileWipe(1, 1, 1); }, 22, 0, showsPage1},
      {"SoftEdgeTileWipe 2", [] { SoftEdgeTileWipe(2, 1, 1); }, 36, 0, showsPage1},
      {"SoftEdgeTileWipe 3", [] { SoftEdgeTileWipe(3, 1, 1); }, 21, 0, showsPage1},
      {"SoftEdgeTileWipe delay 0", [] { SoftEdgeTileWipe(1, 1, 0); }, 0, 0, showsPage1},
      {"BouncingCursorReveal columns", [] { BouncingCursorReveal(1, 2, 1); }, 100, 0, showsPage2},
      {"BouncingCursorReveal rows", [] { BouncingCursorReveal(0, 1, 1); }, 177, 0, showsPage1},
      {"BouncingCursorReveal delay 0", [] { BouncingCursorReveal(0, 1, 0); }, 0, 0, showsPage1},
      {"BouncingCursorReveal other orientation", [] { BouncingCursorReveal(2, 1, 1); }, 0, 2, {}},
      {"RandomTileReveal", [] { RandomTileReveal(2); }, 144, 0, showsPage2},
      {"WedgeTileReveal", [] { WedgeTileReveal(3); }, 66, 0,
       [](const Dac&) {
         EXPECT_TRUE(PictureAreaMatches(3));
         EXPECT_TRUE(DacPictureRangeIs(PaletteSlot(3)));
       }},
      {"CentreCurtainReveal", [] { CentreCurtainReveal(1); }, 176, 0,
       [](const Dac&) {
         EXPECT_TRUE(PictureAreaMatches(1));
         EXPECT_TRUE(DacPictureRangeIs(PaletteSlot(1)));
       }},
      {"QuadrantBoxReveal", [] { QuadrantBoxReveal(2); }, 45, 0, showsPage2},
      {"InterlaceReveal", [] { InterlaceReveal(2); }, 170, 0, showsPage2},
      {"PinwheelReveal", [] { PinwheelReveal({63, 63, 63, 1, 0, 0, 25, 0, 295, 179}); }, 224, 0,
       dacIsSlot1},
      {"CloseToBlack",
       [] {
         SelectPage(0);
         CloseToBlack();
       },
       179, 0, [](const Dac&) { EXPECT_TRUE(ScreenRowsFlat(0, 179, 0, 319, 0)); }},
      {"SlideColumnsAway down",
       [] {
         SelectPage(0);
         SlideColumnsAway(0, 80, 0);
       },
       88, 0,
       [](const Dac&) {
         EXPECT_TRUE(ScreenRowsFlat(0, 179, 0, 80, 0));
         EXPECT_TRUE(ScreenRowsFlat(0, 179, 81, 319, 5));
       }},
      {"SlideColumnsIn rising", [] { SlideColumnsIn(115, 178, 0, 90, 1, 1); }, 177, 0,
       [](const Dac&) {
         for (int y = 1; y <= 177; ++y)
           for (int x = 0; x <= 90; ++x)
             ASSERT_EQ(PageMemory(0)[y * kWidth + 115 + x], PageMemory(1)[(y - 1) * kWidth + x]);
       }},
      {"ScrollerWindow", [] { ScrollerWindow(1, 87, 273, 1); }, 297, 0, {}},
      {"OrbitingPanels, time passed", [] { OrbitingPanels(1, 0); }, 1, 0, {}},
      {"LoadPicture of a missing file", [] { LoadPicture("absent.pcx", 3); }, 0, 0, {}},
      {"CopyPicture", [] { CopyPicture(3, 0); }, 0, 3, showsPage3},
      {"ClearPicture", [] { ClearPicture(1); }, 0, 1, {}},
      {"OverlayBlock", [] { OverlayBlock(2, 1, 0, 0, 150, 150, 85, 20); }, 0, 1, {}},
      {"ApplyPalette", [] { ApplyPalette(16, 255, 1); }, 0, 2, dacIsSlot1},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(PageMemory(0), 5, platform::kScreenBytes);
    SelectPage(2);
    const Dac before = ReadDac();
    const uint32_t start = TickCount();
    c.call();
    EXPECT_EQ(TickCount() - start, c.frames);
    EXPECT_EQ(CurrentPage(), c.pageAfter);
    // Only LoadPicture and SetGreyRamp write the text greys; none of these changes them.
    EXPECT_EQ(0, std::memcmp(platform::DacEntries(), before.data(), 48));
    if (c.endState) c.endState(before);
  }
}

TEST_F(EffectsTest, SizesAtTheirLimits_EndAndStayInsideTheirBlocks) {
  // A final width of 255 must not wrap the byte-sized box: 130 + 62 + 1 frames.
  uint32_t start = TickCount();
  GrowPicture({255, 100, 160, 100, 0, 0, 255, 100}, 0, 1);
  EXPECT_EQ(TickCount() - start, 193u);

  // 320 x 205 overflows a 16-bit block size; the overlay must still get a block that holds it.
  OverlayBlock(2, 1, 0, 0, 320, 205, 0, 0);
  EXPECT_EQ(0, std::memcmp(PageMemory(1), PageMemory(2), platform::kScreenBytes));

  // A step larger than the rectangle draws one frame and stops.
  SelectPage(0);
  start = TickCount();
  ShrinkToCorner(100, 104, 50, 54, 1, 9, 10);
  EXPECT_EQ(TickCount() - start, 1u);
}

// Palette values frame by frame.

TEST_F(EffectsTest, Fades_ShowTheWorkedValuesAndNeverTouchTheTextGreys) {
  struct Probe {
    uint32_t frame;  // counted from 0 within the effect
    uint8_t rgb[3];
  };
  struct FadeCase {
    const char* name;
    uint8_t slotColour[3];  // entry 100 of slot 1
    uint8_t dacColour[3];   // entry 100 of the DAC when the fade starts
    std::function<void()> call;
    std::vector<Probe> probes;
  };
  const std::vector<FadeCase> cases = {
      {"FadeInFromWhite",
       {10, 20, 63},
       {30, 31, 32},
       [] { FadeInFromWhite(1); },
       {{0, {63, 63, 63}}, {64, {37, 42, 63}}, {128, {10, 20, 63}}}},
      {"FadeInFromBlack",
       {10, 21, 63},
       {30, 31, 32},
       [] { FadeInFromBlack(1); },
       {{0, {0, 0, 0}}, {64, {5, 10, 31}}, {128, {10, 21, 63}}}},
      {"FadeOutToBlack",
       {1, 2, 3},
       {63, 31, 1},
       [] { FadeOutToBlack(1); },
       {{0, {63, 31, 1}}, {64, {31, 15, 0}}, {128, {0, 0, 0}}}},
      {"FadeOutToWhite",
       {1, 2, 3},
       {0, 31, 62},
       [] { FadeOutToWhite(1); },
       {{64, {31, 47, 62}}, {128, {63, 63, 63}}}},
      // Falling below the flat colour truncates the running value, 63 - 31.5, not 63 - trunc(31.5).
      {"ColourPulse",
       {0, 63, 10},
       {30, 31, 32},
       [] { ColourPulse(1, 63, 0, 0); },
       {{0, {59, 3, 0}}, {19, {0, 63, 10}}, {29, {31, 31, 5}}, {39, {63, 0, 0}}}},
      // 7, 9 and 13 fortieths summed forty times as binary reals fall just short; these must not.
      {"MorphPalette",
       {7, 9, 13},
       {0, 0, 0},
       [] { MorphPalette(1); },
       {{0, {0, 0, 0}}, {19, {3, 4, 6}}, {39, {7, 9, 13}}}},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetSlotEntry(1, 100, c.slotColour[0], c.slotColour[1], c.slotColour[2]);
    SetColor(100, c.dacColour[0], c.dacColour[1], c.dacColour[2]);
    const Dac before = ReadDac();
    const uint32_t start = TickCount();
    std::vector<std::array<uint8_t, 3>> seen;
    bool greysKept = true;
    onFrame_ = [&](const platform::Frame& frame) {
      seen.push_back({frame.dac[300], frame.dac[301], frame.dac[302]});
      greysKept = greysKept && std::memcmp(frame.dac, before.data(), 48) == 0;
    };
    c.call();
    onFrame_ = nullptr;
    ASSERT_EQ(seen.size(), TickCount() - start);
    EXPECT_TRUE(greysKept);
    for (const Probe& p : c.probes) {
      ASSERT_LT(p.frame, seen.size());
      EXPECT_EQ(seen[p.frame], (std::array<uint8_t, 3>{p.rgb[0], p.rgb[1], p.rgb[2]}))
          << "frame " << p.frame;
    }
  }
}

TEST_F(EffectsTest, PinwheelReveal_SparesColumn295AndRows178To179AndEndsOnTheSlot) {
  SetSlotEntry(1, 200, 0, 62, 1);
  std::vector<std::array<uint8_t, 3>> seen;
  onFrame_ = [&](const platform::Frame& f) {
    seen.push_back({f.dac[600], f.dac[601], f.dac[602]});
  };
  PinwheelReveal({63, 63, 63, 1, 0, 0, 25, 0, 295, 179});
  onFrame_ = nullptr;
  ASSERT_EQ(seen.size(), 224u);
  EXPECT_EQ(seen[111], (std::array<uint8_t, 3>{31, 62, 32}));  // 112 of 224 steps: half way
  EXPECT_EQ(seen[223], (std::array<uint8_t, 3>{0, 62, 1}));
  EXPECT_TRUE(ScreenMatches(1, 0, 177, 25, 294));
  EXPECT_TRUE(ScreenRowsFlat(0, 199, 295, 319, 5));
  EXPECT_TRUE(ScreenRowsFlat(0, 199, 0, 24, 5));
  EXPECT_TRUE(ScreenRowsFlat(178, 199, 0, 319, 5));
}

// Pages and slots.

// A 4 x 3 PCX: pixel (x, y) = 200 + x + 4y, run-coded where 192 or above; palette entry i has
// 8-bit components (i, 255 - i, 128).
void WriteTinyPcx(const char* name) {
  std::vector<uint8_t> file = PcxHeader(3, 2, 4);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      file.push_back(0xC1);
      file.push_back(static_cast<uint8_t>(200 + x + 4 * y));
    }
  }
  file.push_back(12);
  for (int i = 0; i < 256; ++i) {
    file.push_back(static_cast<uint8_t>(i));
    file.push_back(static_cast<uint8_t>(255 - i));
    file.push_back(128);
  }
  WriteBytes(name, file);
}

TEST_F(EffectsTest, LoadPicture_LeavesTheScreenBlankThePictureInThePageAndTheSlotEqualToTheDac) {
  WriteTinyPcx("tiny.pcx");
  LoadPicture("tiny.pcx", 2);
  EXPECT_EQ(CurrentPage(), 0);
  EXPECT_TRUE(ScreenRowsFlat(0, 179, 0, 319, 0));
  EXPECT_TRUE(ScreenRowsFlat(180, 199, 0, 319, 5)) << "the lyric strip keeps its pixels";
  const uint8_t* page = PageMemory(2);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < kWidth; ++x)
      // Decoded over the old screen, so rows 0..179 carry what the screen showed around it.
      ASSERT_EQ(page[y * kWidth + x], (x < 4 && y < 3) ? 200 + x + 4 * y : (y < 180 ? 5 : 0))
          << x << "," << y;
  EXPECT_EQ(0, std::memcmp(PaletteSlot(2), platform::DacEntries(), 768));
  EXPECT_EQ(PaletteSlot(2)[3 * 128 + 0], 32);
  EXPECT_EQ(PaletteSlot(2)[3 * 128 + 2], 32);

  LoadPictureUnderColour("tiny.pcx", 3, 63, 0, 63);
  EXPECT_EQ(0, std::memcmp(PaletteSlot(3), PaletteSlot(2), 768));
  EXPECT_TRUE(DacPictureRangeIsFlat(63, 0, 63));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(platform::DacEntries()[i * 3], 4 * i);
}

TEST_F(EffectsTest, PaletteRanges_WriteExactlyTheirEntries) {
  struct RangeCase {
    std::function<void()> call;
    int first, last;  // entries expected to change; first > last for none
  };
  const std::vector<RangeCase> cases = {
      {[] { ApplyPalette(16, 255, 1); }, 16, 255}, {[] { ApplyPalette(0, 127, 1); }, 0, 127},
      {[] { ApplyPalette(9, 8, 1); }, 1, 0},       {[] { BlackenPalette(250, 255); }, 250, 255},
      {[] { BlackenPalette(200, 100); }, 1, 0},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    // No entry of slot 1 is (50, 50, 50): its green components are odd.
    for (int i = 0; i < 256; ++i) SetColor(static_cast<uint8_t>(i), 50, 50, 50);
    cases[n].call();
    for (int i = 0; i < 256; ++i) {
      const bool inRange = i >= cases[n].first && i <= cases[n].last;
      const uint8_t* entry = platform::DacEntries() + i * 3;
      const bool changed = entry[0] != 50 || entry[1] != 50 || entry[2] != 50;
      ASSERT_EQ(changed, inRange) << "entry " << i;
    }
  }
}

TEST_F(EffectsTest, ClearPictureSparesRow179_OverlayBlockLetsColourZeroThrough) {
  ClearPicture(3);
  const uint8_t* page3 = PageMemory(3);
  for (int x = 0; x < kWidth; ++x) {
    ASSERT_EQ(page3[178 * kWidth + x], 0);
    ASSERT_EQ(page3[179 * kWidth + x], PatternColour(3, x, 179));
  }

  uint8_t* page2 = PageMemory(2);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x)
      if ((x + y) % 3 == 0) page2[y * kWidth + x] = 0;
  const Screen before = Snapshot(1);
  OverlayBlock(2, 1, 0, 0, 150, 150, 85, 20);
  const uint8_t* page1 = PageMemory(1);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inBox = x >= 85 && x <= 234 && y >= 20 && y <= 169;
      const uint8_t source = inBox ? page2[(y - 20) * kWidth + (x - 85)] : 0;
      ASSERT_EQ(page1[y * kWidth + x], source != 0 ? source : before[y * kWidth + x])
          << x << "," << y;
    }
  }
}

// Zooms.

TEST_F(EffectsTest, ZoomFromCentre_LastCropIsExactly150) {
  std::vector<Screen> frames;
  onFrame_ = [&](const platform::Frame& f) {
    frames.emplace_back(f.page0, f.page0 + platform::kScreenBytes);
  };
  ZoomFromCentre({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1);
  onFrame_ = nullptr;
  ASSERT_EQ(frames.size(), 74u);
  // The 73rd frame puts the whole 150 x 150 source unscaled at (85, 25).
  auto showsSourceUnscaled = [](const Screen& screen) {
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 150; ++x)
        if (screen[(25 + y) * kWidth + 85 + x] != PatternColour(1, x, y)) return false;
    return true;
  };
  EXPECT_FALSE(showsSourceUnscaled(frames[71]));
  EXPECT_TRUE(showsSourceUnscaled(frames[72]));
  EXPECT_EQ(frames[72], frames[73]) << "the extra tick draws nothing";
}

TEST_F(EffectsTest, ShrinkPicture_DrawsItsLinesTwoPixelsOutsideTheBox) {
  std::memset(PageMemory(1), 7, platform::kPageBytes);
  Screen first;
  Screen last;
  onFrame_ = [&](const platform::Frame& f) {
    Screen s(f.page0, f.page0 + platform::kScreenBytes);
    if (first.empty()) first = s;
    last = s;
  };
  ShrinkPicture({150, 150, 160, 100, 0, 0, 150, 150}, 0, 1);
  onFrame_ = nullptr;
  // First frame: a 148 x 148 box at x 86..233, y 26..173; lines on x 84 and 236, y 24 and 176;
  // the ring just outside the box keeps the screen's colour 5.
  auto at = [&](int x, int y) { return first[y * kWidth + x]; };
  for (int y = 24; y <= 176; ++y) {
    EXPECT_EQ(at(84, y), 0) << y;
    EXPECT_EQ(at(236, y), 0) << y;
  }
  for (int x = 84; x <= 236; ++x) {
    EXPECT_EQ(at(x, 24), 0) << x;
    EXPECT_EQ(at(x, 176), 0) << x;
  }
  for (int y = 25; y <= 175; ++y) {
    EXPECT_EQ(at(85, y), 5) << y;
    EXPECT_EQ(at(234, y), 5) << y;
    EXPECT_EQ(at(235, y), 5) << y;
  }
  for (int x = 86; x <= 233; ++x) EXPECT_EQ(at(x, 26), 7);
  EXPECT_EQ(at(83, 100), 5);
  EXPECT_EQ(at(237, 100), 5);
  // Last frame: a single pixel at the anchor; the column between it and the line at 158 keeps
  // the previous 2 x 2 box.
  EXPECT_EQ(last[100 * kWidth + 160], 7);
  EXPECT_EQ(last[100 * kWidth + 159], 7);
  EXPECT_EQ(last[100 * kWidth + 158], 0);
}

TEST_F(EffectsTest, ShrinkToCorner_Step2EndsWithAPictureOfHeightOne) {
  CopyPicture(1, 0);
  SelectPage(0);
  Screen last;
  onFrame_ = [&](const platform::Frame& f) {
    last.assign(f.page0, f.page0 + platform::kScreenBytes);
  };
  ShrinkToCorner(25, 305, 40, 150, 3, 0, 2);
  onFrame_ = nullptr;
  // 281 - 55 * 2 = 171 wide, 1 high, bottom-left at (25, 150): row 149 is picture, row 148 the
  // frame line just above it.
  for (int x = 25; x < 25 + 171; ++x) {
    EXPECT_NE(last[149 * kWidth + x], 0) << x;
    EXPECT_EQ(last[148 * kWidth + x], 0) << x;
  }
  EXPECT_EQ(last[150 * kWidth + 25], PatternColour(1, 25, 150)) << "row 150 is not part of it";
}

// Tile reveals.

TEST_F(EffectsTest, TileReveals_DrawTheirFirstAndLastCells) {
  using Cells = std::set<std::pair<int, int>>;
  auto row = [](int r) {
    Cells cells;
    for (int c = 0; c < 32; ++c) cells.insert({c, r});
    return cells;
  };
  Cells ring = row(0);
  ring.merge(row(17));
  for (int r = 0; r < 18; ++r) ring.insert({0, r}), ring.insert({31, r});
  Cells rows0And17 = row(0);
  rows0And17.merge(row(17));
  struct TileCase {
    const char* name;
    std::function<void()> call;
    Cells first;
    Cells last;
  };
  const std::vector<TileCase> cases = {
      {"ring outside in",
       [] { TileRingReveal(1, 0, 10); },
       ring,
       {{15, 8}, {16, 8}, {15, 9}, {16, 9}}},
      {"ring inside out",
       [] { TileRingReveal(1, 1, 10); },
       {{15, 8}, {16, 8}, {15, 9}, {16, 9}},
       rows0And17},
      {"diagonal 0", [] { DiagonalTileWipe(0, 1, 10, 1); }, {{0, 0}}, {{31, 17}}},
      {"diagonal 1", [] { DiagonalTileWipe(1, 1, 10, 1); }, {{31, 0}}, {{0, 17}}},
      {"diagonal 2", [] { DiagonalTileWipe(2, 1, 10, 1); }, {{31, 17}}, {{0, 0}}},
      {"diagonal 3", [] { DiagonalTileWipe(3, 1, 10, 1); }, {{0, 17}}, {{31, 0}}},
      {"soft edge 3", [] { SoftEdgeTileWipe(3, 1, 1); },
       [&] {
         Cells c = row(16);
         c.merge(row(17));
         return c;
       }(),
       row(0)},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(PageMemory(0), 5, platform::kScreenBytes);
    std::vector<Screen> frames{Snapshot(0)};
    onFrame_ = [&](const platform::Frame& f) {
      frames.emplace_back(f.page0, f.page0 + platform::kScreenBytes);
    };
    c.call();
    onFrame_ = nullptr;
    ASSERT_GE(frames.size(), 3u);
    const size_t n = frames.size();
    EXPECT_EQ(ChangedCells(frames[0].data(), frames[1].data()), c.first);
    EXPECT_EQ(ChangedCells(frames[n - 2].data(), frames[n - 1].data()), c.last);
  }
}

TEST_F(EffectsTest, TileSizes_CopyOnlyTheTopLeftOfEachCell) {
  // Soft edge direction 3: row 16 at 2 pixels, row 17 at 4 in the first step.
  Screen first;
  onFrame_ = [&](const platform::Frame& f) {
    if (first.empty()) first.assign(f.page0, f.page0 + platform::kScreenBytes);
  };
  SoftEdgeTileWipe(3, 1, 1);
  onFrame_ = nullptr;
  for (int y = 160; y < 180; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int inCell = (y < 170) ? 2 : 4;
      const bool copied = x % 10 < inCell && (y % 10) < inCell;
      ASSERT_EQ(first[y * kWidth + x], copied ? PatternColour(1, x, y) : 5) << x << "," << y;
    }
  }
  // Ring of dots: tileSize 1 changes only the top-left pixel of each cell.
  std::memset(PageMemory(0), 5, platform::kScreenBytes);
  TileRingReveal(1, 1, 1);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(PageMemory(0)[y * kWidth + x],
                (x % 10 == 0 && y % 10 == 0) ? PatternColour(1, x, y) : 5);
}

TEST_F(EffectsTest, RandomTileReveal_DrawsEveryCellOnceInTheSameOrderEveryRun) {
  auto order = [&] {
    std::memset(PageMemory(0), 5, platform::kScreenBytes);
    std::vector<std::set<std::pair<int, int>>> perFrame;
    Screen previous = Snapshot(0);
    onFrame_ = [&](const platform::Frame& f) {
      perFrame.push_back(ChangedCells(previous.data(), f.page0));
      previous.assign(f.page0, f.page0 + platform::kScreenBytes);
    };
    RandomTileReveal(2);
    onFrame_ = nullptr;
    return perFrame;
  };
  const auto firstRun = order();
  ASSERT_EQ(firstRun.size(), 144u);
  std::set<std::pair<int, int>> all;
  for (const auto& cells : firstRun) {
    EXPECT_EQ(cells.size(), 4u);  // four new cells every frame: none drawn twice
    all.insert(cells.begin(), cells.end());
  }
  EXPECT_EQ(all.size(), 576u);
  EXPECT_EQ(firstRun[0].count({0, 0}), 1u) << "the generator's first draw from state 0 is 0";

  const auto carriedOn = order();
  EXPECT_NE(carriedOn, firstRun) << "the generator state carries over to the next call";
  ResetEffectsState();
  EXPECT_EQ(order(), firstRun);
}

// Line, strip and panel effects.

TEST_F(EffectsTest, InterlaceReveal_MatchesThePageRowsAfterEachPass) {
  std::vector<Screen> frames;
  onFrame_ = [&](const platform::Frame& f) {
    frames.emplace_back(f.page0, f.page0 + platform::kScreenBytes);
  };
  InterlaceReveal(2);
  onFrame_ = nullptr;
  ASSERT_EQ(frames.size(), 170u);
  auto rowMatches = [](const Screen& s, int y) {
    return std::memcmp(s.data() + y * kWidth, PageMemory(2) + y * kWidth, kWidth) == 0;
  };
  for (int y = 0; y < 180; ++y) {
    EXPECT_EQ(rowMatches(frames[44], y), y % 2 == 0) << "after pass 1, row " << y;
    EXPECT_EQ(rowMatches(frames[124], y), y % 2 == 0) << "after pass 2, row " << y;
    EXPECT_TRUE(rowMatches(frames[169], y)) << "after pass 3, row " << y;
  }
  // Pass 2 copies the even columns over rows 0..177.
  for (int y = 0; y < 178; ++y)
    for (int x = 0; x < kWidth; x += 2)
      ASSERT_EQ(frames[124][y * kWidth + x], PageMemory(2)[y * kWidth + x]);
}

TEST_F(EffectsTest, SlideColumnsAwayUp_SparesRows177To179UntilItsFill) {
  SelectPage(0);
  CopyPicture(1, 0);
  SelectPage(0);
  bool spared = true;
  uint32_t frames = 0;
  onFrame_ = [&](const platform::Frame& f) {
    ++frames;
    for (int y = 177; y <= 179; ++y)
      for (int x = 240; x <= 319; ++x)
        spared = spared && f.page0[y * kWidth + x] == PatternColour(1, x, y);
  };
  SlideColumnsAway(240, 319, 1);
  onFrame_ = nullptr;
  EXPECT_EQ(frames, 88u);
  EXPECT_TRUE(spared);
  EXPECT_TRUE(ScreenRowsFlat(0, 179, 240, 319, 0));
  EXPECT_TRUE(ScreenMatches(1, 0, 179, 0, 239));
}

TEST_F(EffectsTest, OrbitingPanels_RunsUntilItsCueAndCutsFromTheOrbit) {
  Screen first;
  onFrame_ = [&](const platform::Frame& f) {
    if (first.empty()) first.assign(f.page0, f.page0 + platform::kScreenBytes);
  };
  const uint32_t start = TickCount();
  OrbitingPanels(1, 50);
  onFrame_ = nullptr;
  EXPECT_GE(ShowTime(), 50);
  EXPECT_GT(TickCount() - start, 1u);
  // a = 0.017: px = 81, q1 = 117, q2 = 119. Panel 1 from (81, 117) lands at (78, 28); panel 4
  // from (159, 1) at (162, 92).
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(first[(28 + y) * kWidth + 78 + x], PatternColour(1, 81 + x, 117 + y));
      ASSERT_EQ(first[(92 + y) * kWidth + 162 + x], PatternColour(1, 159 + x, 1 + y));
    }
  }
}

}  // namespace
