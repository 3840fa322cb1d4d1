// The lyric step, the title screen and the verse captions, drawn with a font picture whose glyphs
// are solid blocks of colour 7, so that every drawn line shows where it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "content/content.h"
#include "effects/effects.h"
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

// The glyph colour, the backdrop and the cleared colour 0 all differ, so one pixel tells whether
// it was drawn on, cleared or left alone.
constexpr uint8_t kGlyphColour = 7;
constexpr uint8_t kBackdrop = 3;

// A 320 x 100 PCX of one colour, each pixel coded as a run of one.
void WriteSolidPcx(const char* name, uint8_t colour) {
  // PcxHeader takes the last column, the last row and the bytes per line, hence 319 and 99 for a
  // 320 x 100 picture.
  std::vector<uint8_t> file = PcxHeader(319, 99, 320);
  for (int i = 0; i < 320 * 100; ++i) {
    // In PCX coding a byte with its top two bits set is a run whose length is in the low six bits:
    // 0xc1 is a run of one. This form holds for colours from 0xc0 up too, which could not stand as
    // plain bytes.
    file.push_back(0xc1);
    file.push_back(colour);
  }
  // The byte 12 announces the 256-colour palette at the end of the file. Its values wrap every 256
  // bytes: the blue of entry 200 is byte 602 and so 90.
  file.push_back(12);
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i));
  WriteBytes(name, file);
}

class ShowTextTest : public testing::Test {
 protected:
  void SetUp() override {
    // Entering the directory comes first, so that the font picture is written there and InitShow
    // can find it.
    dir_.Enter();
    WriteSolidPcx("fonts.pcx", kGlyphColour);
  }
  void TearDown() override {
    ResetProgramState();
    platform::StopBackend();
  }

  // The headless backend, three pages, the fonts and the clock, as InitShow leaves them.
  void Start(std::vector<platform::ScriptedKey> keys = {}) {
    platform::HeadlessOptions options;
    options.keys = std::move(keys);
    StartHeadlessTest(std::move(options));
    // Must come before InitShow: the directory has no "MIDAS.CFG", and a show with music would
    // stop at its start.
    SetMusicEnabled(false);
    InitShow();
  }

  // Writes the page's memory directly, without selecting it, and past the visible rows, so that
  // tests can also check row 200.
  static void Fill(uint8_t page, uint8_t colour) {
    uint8_t* memory = PageMemory(page);
    std::fill(memory, memory + platform::kPageBytes, colour);
  }

  // The leftmost glyph pixel in rows top..top+12 between columns from and to, or -1.
  static int LeftmostGlyph(uint8_t page, int top, int from = 0, int to = 320) {
    const uint8_t* memory = PageMemory(page);
    // Columns are the outer loop, so the first hit is the smallest x in any of the twelve rows
    // from top. Column to itself is not searched.
    for (int x = from; x < to; ++x)
      for (int y = top; y < top + 12; ++y)
        if (memory[y * 320 + x] == kGlyphColour) return x;
    return -1;
  }

  // Both rows are included; a firstRow just past lastRow gives 0.
  static int CountOf(uint8_t page, uint8_t colour, int firstRow, int lastRow) {
    const uint8_t* memory = PageMemory(page);
    int count = 0;
    for (int i = firstRow * 320; i < (lastRow + 1) * 320; ++i) count += memory[i] == colour;
    return count;
  }

  TemporaryDirectory dir_{"show_text"};
};

TEST_F(ShowTextTest, UpdateLyric_DueStrictlyAfterItsCue) {
  Start();
  SetLyricIndex(4);
  SetLyricLowerBound(4);
  platform::Pause(29830);
  ASSERT_EQ(ShowTime(), 2983);
  UpdateLyric();
  EXPECT_EQ(LyricIndex(), 4);
  platform::Pause(10);
  UpdateLyric();
  EXPECT_EQ(LyricIndex(), 5);
}

TEST_F(ShowTextTest, UpdateLyric_CatchesUpOneLinePerTick) {
  Start();
  SetLyricIndex(4);
  SetLyricLowerBound(4);
  platform::Pause(40000);  // 4000: lines 5 (2983), 6 (3488) and 7 (3994) are due, 8 (4543) not
  const uint8_t expected[] = {5, 6, 7, 7};
  for (uint8_t line : expected) {
    // Refilled before each call, so the count after the loop judges the fourth call alone.
    Fill(0, kBackdrop);
    UpdateLyric();
    EXPECT_EQ(LyricIndex(), line);
  }
  // The fourth step drew nothing.
  EXPECT_EQ(CountOf(0, kBackdrop, 0, 200), 320 * 201);
}

TEST_F(ShowTextTest, UpdateLyric_JumpsToTheLowerBoundAndIdlesAfterTheLastLine) {
  Start();
  SetLyricLowerBound(3);
  UpdateLyric();  // at ShowTime 0 only the bound makes a line due
  EXPECT_EQ(LyricIndex(), 3);
  UpdateLyric();
  EXPECT_EQ(LyricIndex(), 3);

  // With the last line already shown and the clock at 36000, past its cue, the index must not run
  // beyond the table and the strip must stay as it is.
  SetLyricIndex(kLyricLineCount);
  platform::Pause(360000);
  Fill(0, kBackdrop);
  UpdateLyric();
  EXPECT_EQ(LyricIndex(), kLyricLineCount);
  EXPECT_EQ(CountOf(0, kBackdrop, 179, 199), 320 * 21);
}

TEST_F(ShowTextTest, UpdateLyric_DrawsOnTheScreenWhateverPageIsSelected) {
  Start();
  Fill(0, kBackdrop);
  Fill(2, kBackdrop);
  SetLyricIndex(4);
  SetLyricLowerBound(4);
  platform::Pause(29900);
  SelectPage(2);
  UpdateLyric();
  ASSERT_EQ(LyricIndex(), 5);
  EXPECT_EQ(CurrentPage(), 2);
  EXPECT_EQ(CountOf(2, kBackdrop, 0, 200), 320 * 201);
  // The strip, row 200 included, is cleared; the picture above it is not.
  EXPECT_EQ(CountOf(0, kBackdrop, 0, 178), 320 * 179);
  EXPECT_EQ(CountOf(0, kBackdrop, 179, 200), 0);
  const int width = TextWidth(kLyricLines[5], 2);
  EXPECT_EQ(LeftmostGlyph(0, 183), 154 - width / 2);
}

TEST_F(ShowTextTest, TitleScreen_PlacesTheWordsAndTheLogo) {
  Start();
  TitleScreen();
  EXPECT_GE(ShowTime(), 1000);
  struct Word {
    std::string_view text;
    int top;
  };
  for (const Word& word : {Word{"TOLVERANE", 20}, Word{"KESTRIN", 50}, Word{"VOLDAN", 80}}) {
    SCOPED_TRACE(word.text);
    EXPECT_EQ(LeftmostGlyph(0, word.top), 155 - TextWidth(word.text, 1) / 2);
  }
  const uint8_t* screen = platform::ScreenMemory();
  // The logo's top left corner is at column 105, row 110. Its pixels start at byte 6 of
  // kTitleLogo, row after row.
  for (int y = 0; y < kLogoHeight; ++y)
    for (int x = 0; x < kLogoWidth; ++x)
      ASSERT_EQ(screen[(110 + y) * 320 + 105 + x], kTitleLogo[6 + y * kLogoWidth + x])
          << "logo pixel " << x << "," << y;
  // A missing "tkv.256" reads as 26 everywhere, then the grey ramp covers entries 0 to 15.
  const uint8_t* dac = platform::DacEntries();
  // Entry 15 is the last of the ramp and entry 16 the first beyond it, so the two together fix
  // where the ramp ends.
  EXPECT_EQ(dac[15 * 3], 60);
  EXPECT_EQ(dac[16 * 3], 26);
}

TEST_F(ShowTextTest, TitleScreen_EscapeInTheFirstFiveSecondsEndsBeforeThePalette) {
  Start({{300, 27}});
  // Entry 200 lies outside the grey ramp, so only loading the title's palette would change it. The
  // value is copied before the run to compare with afterwards.
  const uint8_t fontBlue = platform::DacEntries()[200 * 3 + 2];
  EXPECT_THROW(TitleScreen(), platform::ProgramExit);
  EXPECT_LT(ShowTime(), 500);
  EXPECT_EQ(platform::DacEntries()[200 * 3 + 2], fontBlue);
}

// One verse scene and what it must leave behind. The page drawn on and the page selected
// afterwards can differ: VerseForGodSoLoved draws on page 1 and leaves page 0 selected.
struct CaptionCase {
  const char* name;
  void (*scene)();
  uint8_t page;
  uint8_t selectedAfter;
  int clearedTo;  // last row set to colour 0 first, -1 when drawn over the picture
  uint8_t font;
  struct Line {
    int centre;
    int top;
    std::string_view text;
  } lines[2];
};

class CaptionTest : public ShowTextTest, public testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, DrawsItsLinesCentredOnItsPage) {
  const CaptionCase& c = GetParam();
  Start();
  for (uint8_t page = 0; page < 4; ++page) Fill(page, kBackdrop);
  // No case draws on page 2 or ends with it selected, so a scene that relied on the caller's
  // selection would fail.
  SelectPage(2);
  c.scene();
  EXPECT_EQ(CurrentPage(), c.selectedAfter);
  for (const auto& line : c.lines) {
    SCOPED_TRACE(line.text);
    // Two lines can share a row, as "SINNED" at 40 and "GLORY" at 280 do. Searching only the half
    // that holds the centre keeps the left word from being found for the right one.
    const int from = line.centre < 160 ? 0 : 160;
    EXPECT_EQ(LeftmostGlyph(c.page, line.top, from, from + 160),
              line.centre - TextWidth(line.text, c.font) / 2);
  }
  if (c.clearedTo >= 0) {
    EXPECT_EQ(CountOf(c.page, kBackdrop, 0, c.clearedTo), 0);
    // Below the cleared rows the backdrop must be whole: with clearedTo 178 that is 21 rows, with
    // 199 none, and both counts are 0.
    EXPECT_EQ(CountOf(c.page, kBackdrop, c.clearedTo + 1, 199), 320 * (199 - c.clearedTo));
  } else {
    EXPECT_EQ(PageMemory(c.page)[0], kBackdrop);  // drawn over the picture
  }
  for (uint8_t page = 0; page < 4; ++page) {
    if (page == c.page) continue;
    EXPECT_EQ(CountOf(page, kBackdrop, 0, 199), 320 * 200) << page;
  }
}

// The cases cover one and two columns over the picture, a fully cleared page and a cleared picture
// area. The last argument names each test after its case; googletest needs these names unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Scenes, CaptionTest,
    testing::Values(CaptionCase{"OverThePicture",
                                VerseInTheBeginning,
                                0,
                                0,
                                -1,
                                1,
                                {{155, 40, "IN THE BEGINNING,"}, {155, 130, "AND THE EARTH."}}},
                    CaptionCase{"TwoColumns",
                                VerseAllHaveSinned,
                                0,
                                0,
                                -1,
                                2,
                                {{40, 85, "SINNED"}, {280, 85, "GLORY"}}},
                    CaptionCase{"WholePageOne",
                                VerseForGodSoLoved,
                                1,
                                0,
                                199,
                                2,
                                {{72, 25, "FOR GOD"}, {72, 125, "THE WORLD"}}},
                    CaptionCase{"PictureAreaOfPageThree",
                                VerseConvincingProofs,
                                3,
                                3,
                                178,
                                2,
                                {{155, 50, "CONVINCING PROOFS"}, {155, 100, "ALIVE"}}}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

}  // namespace
