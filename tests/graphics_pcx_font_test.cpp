/*
 * Builds small PCX, raw palette and font picture files byte by byte, loads or draws them through
 * the graphics module, and compares the resulting page memory and DAC with values computed
 * independently. Pages are filled with a sentinel byte first, so a pixel that was never written
 * can be told from one that was. The image tests share a fixture that sets up the backend, pages
 * and working directory; the font tests extend it by writing and loading a font picture. State
 * left by one load stays for the next within a test, and several tests rely on that.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/files.h"
#include "support/pcx.h"
#include "support/program_state.h"

namespace {

constexpr int kW = 320;
// Literal() gives 1 to 191 and the font picture 0 to 150, so neither can produce this value by
// chance.
constexpr uint8_t kUntouched = 0xEE;

// Describes one image for MakePcx. Tests fill it by position, so the order of the fields matters;
// fields left out keep these defaults, such as an all-black palette.
struct PcxFixture {
  int16_t yMax = 0;
  uint16_t bytesPerLine = 320;
  uint8_t encoding = 1;
  std::vector<uint8_t> data;
  std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
};

// Joins header, encoded data, the marker byte 12 and the 768 palette bytes. The data is not
// checked against yMax or bytesPerLine, which lets tests build files whose header and contents
// disagree.
std::vector<uint8_t> MakePcx(const PcxFixture& fixture) {
  std::vector<uint8_t> file =
      PcxHeader(0, static_cast<uint16_t>(fixture.yMax), fixture.bytesPerLine, fixture.encoding);
  file.insert(file.end(), fixture.data.begin(), fixture.data.end());
  file.push_back(12);
  file.insert(file.end(), fixture.palette.begin(), fixture.palette.end());
  return file;
}

// The directory stream holds a descriptor of its own, which is counted too. It adds the same one
// to each call, so two results can be compared, but a single result is one too high.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

// Returns a copy, so a palette saved before a load can still be compared after it.
std::vector<uint8_t> Dac() {
  const uint8_t* dac = platform::DacEntries();
  return std::vector<uint8_t>(dac, dac + 768);
}

// Each test runs in a private directory of its own, with the headless backend and three pages.
class GraphicsFiles : public ::testing::Test {
 protected:
  // The fill comes after InitGraphics, which sets up the pages that PageMemory refers to.
  void SetUp() override {
    StartHeadlessTest();
    InitGraphics(3);
    dir_.Enter();
    std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  }
  void TearDown() override {
    ResetProgramState();
    platform::StopBackend();
  }
  // Row-major, 320 bytes to a row: At(1, 1) reads offset 321. The coordinates are not checked, so
  // callers must stay on the page.
  static uint8_t At(int x, int y, uint8_t page = 0) { return PageMemory(page)[y * kW + x]; }
  TemporaryDirectory dir_{"graphics_test"};
};

// Stays in 1..191 because a PCX byte of 192 or more starts a run. The factor 3 shifts each row, so
// data decoded into the wrong row shows up: row 0 starts with 1, row 1 with 4. Literal(191, 0)
// wraps back to 1.
uint8_t Literal(int x, int y) { return static_cast<uint8_t>(1 + (x + 3 * y) % 191); }

// Literal bytes only, every line BytesPerLine long, lines 0..rows-1.
std::vector<uint8_t> LiteralLines(int rows, int bytesPerLine) {
  std::vector<uint8_t> data;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < bytesPerLine; ++x) data.push_back(Literal(x, y));
  return data;
}

TEST_F(GraphicsFiles, LoadPcx_DecodesRowsAndColumnsWithinTheLimits) {
  struct Case {
    int16_t yMax;
    uint16_t bytesPerLine;
    int lastRow;  // expected last decoded row, -1 for none
    int width;    // expected decoded width on the page
  };
  const Case cases[] = {
      {199, 320, 178, 320},                      // rows 179..199 are never touched
      {99, 320, 99, 320},   {10, 200, 10, 200},  // x 200..319 keep their pixels
      {5, 1, 5, 1},                              // odd line length
      {5, 401, 5, 320},      // wider lines: only the row's 320 pixels are written
      {32767, 16, 178, 16},  // huge Ymax
      {-1, 320, -1, 0},      // negative Ymax: nothing
  };
  // The data has 200 lines whatever yMax says, so it is the header or the page limit that must
  // stop the decoder, not a lack of bytes. With 401 bytes per line, pixel (0, 1) comes from data
  // offset 401, so the 81 surplus bytes of each line have to be consumed even though they are not
  // drawn.
  for (const Case& c : cases) {
    std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
    WriteBytes("pic.pcx", MakePcx({c.yMax, c.bytesPerLine, 1, LiteralLines(200, c.bytesPerLine)}));
    LoadPcx("pic.pcx");
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < kW; ++x) {
        bool decoded = y <= c.lastRow && x < c.width;
        ASSERT_EQ(At(x, y), decoded ? Literal(x, y) : kUntouched)
            << "Ymax " << c.yMax << " BytesPerLine " << c.bytesPerLine << " at " << x << "," << y;
      }
  }
}

TEST_F(GraphicsFiles, LoadPcx_RunsCrossLinesAndCode192DrawsNothing) {
  const std::vector<uint8_t> data = {
      0xC4, 5,            // row 0: a run that ends exactly at the line's end
      0xC6, 7,            // row 1 and two pixels of row 2
      0xBF, 0xC0, 99, 9,  // 191 is a literal; 192 consumes its byte and draws nothing
      0xC5, 3,            // row 3, one pixel left over past the last row: not drawn
  };
  WriteBytes("runs.pcx", MakePcx({3, 4, 1, data}));
  LoadPcx("runs.pcx");
  // The image is 4 by 4. The fifth row and column check that nothing spills past it.
  const uint8_t expected[5][5] = {
      {5, 5, 5, 5, kUntouched},
      {7, 7, 7, 7, kUntouched},
      {7, 7, 0xBF, 9, kUntouched},
      {3, 3, 3, 3, kUntouched},
      {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched},
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(x, y), expected[y][x]) << x << "," << y;
}

TEST_F(GraphicsFiles, LoadPcx_DecodesAcrossReadBufferRefills) {
  // Two bytes per pixel after one literal, so a run's two bytes straddle the 65528-byte refill.
  auto value = [](int x, int y) { return static_cast<uint8_t>(x * 3 + y * 7); };
  std::vector<uint8_t> data = {static_cast<uint8_t>(value(0, 0) % 192)};
  // A run of length one can carry any value, including 192 and above, which could not stand as a
  // literal: value(64, 0) is 192.
  for (int i = 1; i < 320 * 179; ++i) {
    data.push_back(0xC1);
    data.push_back(value(i % 320, i / 320));
  }
  // The data is 1 + 2 * 57279 = 114559 bytes, enough to need a refill.
  ASSERT_GT(data.size(), 65528u);
  WriteBytes("big.PCX", MakePcx({199, 320, 1, data}));
  LoadPcx("BIG.pcx");  // found whatever the case
  EXPECT_EQ(At(0, 0), value(0, 0) % 192);
  for (int i = 1; i < 320 * 179; ++i) ASSERT_EQ(PageMemory(0)[i], value(i % 320, i / 320)) << i;
  for (int i = 320 * 179; i < platform::kPageBytes; ++i) ASSERT_EQ(PageMemory(0)[i], kUntouched);
}

TEST_F(GraphicsFiles, PcxPalette_ConvertsToSixBitsUnlessKept) {
  PcxFixture fixture{0, 4, 1, {1, 2, 3, 4}};
  // The expected results follow (63 * v + 128) / 256. The value 3 tells rounding from a plain
  // shift: (189 + 128) / 256 is 1, while 3 >> 2 is 0. Index 765 belongs to the last colour.
  fixture.palette[0] = 0;
  fixture.palette[1] = 3;
  fixture.palette[2] = 128;
  fixture.palette[3] = 255;
  fixture.palette[765] = 254;
  WriteBytes("pal.pcx", MakePcx(fixture));
  LoadPcx("pal.pcx");
  std::vector<uint8_t> dac = Dac();
  EXPECT_EQ(dac[0], 0);
  EXPECT_EQ(dac[1], 1);
  EXPECT_EQ(dac[2], 32);
  EXPECT_EQ(dac[3], 63);
  EXPECT_EQ(dac[765], 63);

  // A uniform 5 differs from the file's palette, so the next load would show if it touched the
  // DAC. The last step checks that LoadPcxPalette sets the colours even while the palette is kept.
  for (int i = 0; i < 256; ++i) SetColor(static_cast<uint8_t>(i), 5, 5, 5);
  KeepPalette();
  LoadPcx("pal.pcx");
  EXPECT_EQ(Dac(), std::vector<uint8_t>(768, 5)) << "a kept palette is left alone";
  LoadPcxPalette("pal.pcx");
  EXPECT_EQ(Dac(), dac);
}

TEST_F(GraphicsFiles, LoadPcx_OtherEncodingOrNotReadyDrawsNothing) {
  // Palette bytes of 200 would become 49 in the DAC, so a palette loaded by mistake would be
  // noticed.
  PcxFixture fixture{0, 4, 0, {1, 2, 3, 4}, std::vector<uint8_t>(768, 200)};
  WriteBytes("enc0.pcx", MakePcx(fixture));
  std::vector<uint8_t> dac = Dac();
  LoadPcx("enc0.pcx");
  EXPECT_EQ(At(0, 0), kUntouched);
  EXPECT_EQ(Dac(), dac);

  fixture.encoding = 1;
  WriteBytes("good.pcx", MakePcx(fixture));
  ResetGraphicsState();  // GraphicsReady is false again
  LoadPcx("good.pcx");
  EXPECT_EQ(Dac(), dac);
}

TEST_F(GraphicsFiles, LoadPaletteFile_ChoosesByEnding) {
  std::vector<uint8_t> raw(800);
  // Values stay in 0..63, the DAC's range, so bytes copied unchanged can be told from converted
  // ones. Only the first 768 of the 800 bytes are expected in the DAC.
  for (int i = 0; i < 800; ++i) raw[i] = static_cast<uint8_t>(i % 64);
  WriteBytes("tkv.256", raw);
  PcxFixture fixture{0, 1, 1, {1}, std::vector<uint8_t>(768, 255)};
  // All four hold the same valid image, so a difference in outcome can come only from the name.
  // The endings .PCX and .pcx are accepted, the mixed-case .Pcx is not.
  for (const char* name : {"pic.PCX", "pic.pcx", "pic.Pcx", "pic.xyz"})
    WriteBytes(name, MakePcx(fixture));
  WriteBytes("short.256", {1, 2, 3, 4, 5});

  struct Case {
    const char* name;
    std::vector<uint8_t> expected;  // empty: the DAC stays as it was
  };
  std::vector<uint8_t> shortPalette(768, 26);
  for (int i = 0; i < 5; ++i) shortPalette[i] = static_cast<uint8_t>(i + 1);
  const Case cases[] = {
      {"tkv.256", std::vector<uint8_t>(raw.begin(), raw.begin() + 768)},  // bytes as read
      {"pic.PCX", std::vector<uint8_t>(768, 63)},
      {"pic.pcx", std::vector<uint8_t>(768, 63)},
      {"short.256", shortPalette},                     // what cannot be read is 26
      {"missing.256", std::vector<uint8_t>(768, 26)},  // a missing file: all 26
      {"pic.Pcx", {}},
      {"pic.xyz", {}},
      {"56", {}},
  };
  for (const Case& c : cases) {
    // Resets all colours before each name, so a palette from the previous case cannot pass for
    // this one's result.
    for (int i = 0; i < 256; ++i) SetColor(static_cast<uint8_t>(i), 9, 9, 9);
    LoadPaletteFile(c.name);
    EXPECT_EQ(Dac(), c.expected.empty() ? std::vector<uint8_t>(768, 9) : c.expected) << c.name;
  }
}

// Damaged and hostile files: no crash, nothing outside the page, every file closed, and later
// loads unaffected.
TEST_F(GraphicsFiles, BadFiles_AreHandledSafely) {
  struct Case {
    std::string label;
    std::vector<uint8_t> bytes;
    // When false, pixel (0, 0) is simply not checked, since a damaged file may draw part of its
    // image.
    bool drawsNothing = false;
  };
  std::vector<Case> cases;
  // The uncut file is 128 + 960 + 769 = 1857 bytes, so each size truncates it. The sizes lie
  // around the edges that matter: 128 for the header, 768 for the palette and 896 for both
  // together.
  for (size_t size : {0, 1, 127, 128, 129, 500, 767, 768, 895, 896}) {
    std::vector<uint8_t> bytes = MakePcx({199, 320, 1, LiteralLines(3, 320)});
    bytes.resize(size);
    cases.push_back({"short " + std::to_string(size), bytes, true});
  }
  cases.push_back({"header and palette only", MakePcx({199, 320, 1, {}})});
  cases.push_back({"data ends early", MakePcx({178, 320, 1, {1, 2, 3, 0xC5, 4}})});
  cases.push_back({"run past the data", MakePcx({178, 320, 1, {1, 2, 0xFF}})});
  cases.push_back({"run crossing the last row", MakePcx({0, 4, 1, {0xFF, 6}})});
  cases.push_back({"BytesPerLine 0", MakePcx({178, 0, 1, LiteralLines(2, 320)}), true});
  cases.push_back({"BytesPerLine 65535", MakePcx({178, 65535, 1, {0xFF, 6, 0xFF, 7}})});
  cases.push_back({"BytesPerLine 65535, Ymax 32767", MakePcx({32767, 65535, 1, {}})});
  cases.push_back({"Ymax -32768", MakePcx({-32768, 320, 1, {0xFF, 6}}), true});
  cases.push_back({"encoding 2", MakePcx({178, 320, 2, {0xFF, 6}}), true});

  // Two pixels of colour 77, and palette bytes of 128 that become 32. Neither 77 nor 32 equals the
  // fill values, so success after a bad file is visible.
  PcxFixture goodSpec{0, 2, 1, {0xC2, 77}, std::vector<uint8_t>(768, 128)};
  WriteBytes("good.pcx", MakePcx(goodSpec));
  // The baseline is taken before the first bad load; each later count must return to it.
  int descriptors = OpenDescriptors();
  for (const auto& [label, bytes, drawsNothing] : cases) {
    std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
    for (int i = 0; i < 256; ++i) SetColor(static_cast<uint8_t>(i), 9, 9, 9);
    WriteBytes("bad.pcx", bytes);
    LoadPcx("bad.pcx");
    LoadPcxPalette("bad.pcx");
    LoadPaletteFile("bad.pcx");
    // Starts at row 179, offset 57280, the first row LoadPcx must leave alone.
    for (int i = 179 * kW; i < platform::kPageBytes; ++i)
      ASSERT_EQ(PageMemory(0)[i], kUntouched) << label << ": the lyric strip was written";
    if (drawsNothing) {
      EXPECT_EQ(At(0, 0), kUntouched) << label;
    }
    // Fewer than 896 bytes cannot hold a 128-byte header and a 768-byte palette. For longer files
    // the palette may change, so it is not checked.
    if (bytes.size() < 896) {
      EXPECT_EQ(Dac(), std::vector<uint8_t>(768, 9)) << label << ": the palette changed";
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << label << ": a file was left open";
    // Runs after every bad file, so a read position or buffer contents left behind by the failed
    // load would spoil this one.
    LoadPcx("good.pcx");
    EXPECT_EQ(At(0, 0), 77) << label << ": a later load went wrong";
    EXPECT_EQ(Dac(), std::vector<uint8_t>(768, 32)) << label;
  }
  LoadPcx("missing.pcx");
  LoadPcxPalette("missing.pcx");
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(GraphicsFiles, FreePcxBuffer_LetsTheNextLoadWork) {
  WriteBytes("good.pcx", MakePcx({0, 2, 1, {0xC2, 77}}));
  LoadPcx("good.pcx");
  // The second call finds the buffer already released and must do nothing. The page is then
  // cleared, so the 77 can come only from the new load.
  FreePcxBuffer();
  FreePcxBuffer();
  std::memset(PageMemory(0), 0, platform::kPageBytes);
  LoadPcx("good.pcx");
  EXPECT_EQ(At(1, 0), 77);
}

// Font.

struct Rect {
  // Both ends are inclusive: kFont1A, 1 to 19, is 19 pixels wide. The order is x1, x2, y1, y2,
  // with both x values first.
  int x1, x2, y1, y2;
};
// A few glyph rectangles of the font picture, enough to place the glyphs the tests draw.
constexpr Rect kFont1A = {1, 19, 1, 16};
constexpr Rect kFont1W = {191, 213, 24, 39};
constexpr Rect kFont1Stop = {281, 287, 33, 39};
constexpr Rect kFont2I = {143, 146, 49, 64};
constexpr Rect kFont2Comma = {269, 274, 88, 91};

constexpr uint8_t kBackground = 150;

// The font picture: every pixel of a glyph rectangle is colour 0 where x + y is even and a
// colour that names its position otherwise; everything else is kBackground.
uint8_t FontPixel(int x, int y) {
  // Odd positions give 1 to 140, below kBackground, so a glyph cut one pixel off is noticed. For
  // example, (1, 2) gives 1 + 27 = 28.
  return static_cast<uint8_t>((x + y) % 2 == 0 ? 0 : 1 + (x * 5 + y * 11) % 140);
}

std::vector<uint8_t> FontPicture() {
  const Rect rects[] = {kFont1A, kFont1W, kFont1Stop, kFont2I, kFont2Comma, {4, 16, 49, 64}};
  std::vector<uint8_t> data;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inGlyph = false;
      for (const Rect& r : rects) inGlyph |= x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
      // Every value is below 192, so the pixels can be stored as plain literals without runs.
      data.push_back(inGlyph ? FontPixel(x, y) : kBackground);
    }
  PcxFixture fixture{99, 320, 1, data};
  // The cast wraps at 256, so byte 300 holds 44 and should reach the DAC as 11.
  for (int i = 0; i < 768; ++i) fixture.palette[i] = static_cast<uint8_t>(i);
  return MakePcx(fixture);
}

class GraphicsFont : public GraphicsFiles {
 protected:
  void SetUp() override {
    // The base SetUp must run first, because it enters the directory that FONTS.PCX is written to.
    // LoadFont blacks out page 0, so the sentinel is filled in again afterwards.
    GraphicsFiles::SetUp();
    WriteBytes("FONTS.PCX", FontPicture());
    LoadFont();
    std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  }
  // Checks that the glyph from rect of the font picture sits on page 0 at (x, y).
  void ExpectGlyph(const Rect& rect, int x, int y, bool transparent, const char* label) {
    // Pixels past the right edge or above row 0 are skipped, but rows below the page are not, so
    // callers must keep y low enough. A failed ASSERT leaves only this helper; the calling test
    // carries on.
    for (int j = 0; j <= rect.y2 - rect.y1; ++j)
      for (int i = 0; i <= rect.x2 - rect.x1; ++i) {
        uint8_t pixel = FontPixel(rect.x1 + i, rect.y1 + j);
        uint8_t expected = transparent && pixel == 0 ? kUntouched : pixel;
        if (x + i < 320 && y + j >= 0) {
          ASSERT_EQ(At(x + i, y + j), expected) << label;
        }
      }
  }
};

TEST_F(GraphicsFont, LoadFont_LeavesBlackScreenFontPaletteAndScratchPage) {
  std::memset(PageMemory(0), 0x55, platform::kPageBytes);
  // Selecting another page first makes the return to page 0 observable.
  SelectPage(2);
  LoadFont();
  EXPECT_EQ(CurrentPage(), 0);
  for (int i = 0; i < platform::kScreenBytes; ++i) ASSERT_EQ(PageMemory(0)[i], 0) << i;
  std::vector<uint8_t> dac = Dac();
  for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], (63 * (i % 256) + 128) / 256);
  EXPECT_EQ(At(1, 1, 3), FontPixel(1, 1));
  EXPECT_EQ(At(0, 0, 3), kBackground);
  EXPECT_EQ(At(0, 100, 3), 0x55) << "rows below the picture come from page 0 as it was";
}

// Uses no fixture, because the cell lookup needs neither a backend nor a loaded font.
TEST(GraphicsGlyphCell, FallsBackToFontTwoAndHasNoCellOutsideOneTo28) {
  struct Case {
    uint8_t font, cell;
    GlyphRect expected;
  };
  constexpr Case kCases[] = {
      {1, 1, {1, 19, 1, 16}},       // font 1's A
      {1, 28, {298, 304, 33, 42}},  // font 1's comma
      {2, 1, {4, 16, 49, 64}},      // font 2's A
      {0, 1, {4, 16, 49, 64}},      // any other font number is font 2
      {7, 28, {269, 274, 88, 91}},  // ... and its comma
      {1, 0, {0, 0, 0, 0}},         // no cell 0
      {2, 29, {0, 0, 0, 0}},        // nor past the comma
  };
  for (const Case& c : kCases) {
    const GlyphRect r = GlyphCell(c.font, c.cell);
    EXPECT_EQ((std::vector<int>{r.x1, r.x2, r.y1, r.y2}),
              (std::vector<int>{c.expected.x1, c.expected.x2, c.expected.y1, c.expected.y2}))
        << "font " << int(c.font) << ", cell " << int(c.cell);
  }
}

TEST_F(GraphicsFont, TextWidth_SumsGlyphWidths) {
  struct Case {
    const char* text;
    uint8_t font;
    int16_t width;
  };
  // Widths are summed without gaps: "A." is 19 + 7 = 26 and "W," is 23 + 7 = 30. A space counts 9,
  // and characters without a glyph count 0.
  const Case cases[] = {
      {"A.", 1, 26}, {"IT'S", 2, 32}, {" ", 1, 9},   {"  ", 2, 18},
      {"", 1, 0},    {"ab1!-", 1, 0}, {"W,", 1, 30}, {"Q", 2, 14},
  };
  for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text, c.font), c.width) << c.text;
}

TEST_F(GraphicsFont, DrawText_PlacesGlyphsWithThePenRule) {
  // The pen moves by glyph width plus one: 50 + 19 + 1 = 70 for the stop, then 70 + 7 + 1 = 78.
  // The 7-row stop drops by 9 to end level with the 16-row A.
  DrawText(50, 20, "A.A", 1, 0);
  ExpectGlyph(kFont1A, 50, 20, false, "first A");
  ExpectGlyph(kFont1Stop, 70, 29, false, "full stop dropped by 9");
  ExpectGlyph(kFont1A, 78, 20, false, "pen 28 past x after A.");

  std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  DrawText(100, 120, "I'", 2, 1);
  ExpectGlyph(kFont2I, 100, 120, true, "I");
  ExpectGlyph(kFont2Comma, 105, 117, true, "apostrophe raised by 3");

  std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  // Raised by 3 from row 1, the four-row glyph starts at row -2, so only its last two rows are
  // visible.
  DrawText(10, 1, "'", 2, 0);  // cut at the top
  ExpectGlyph(kFont2Comma, 10, -2, false, "apostrophe above row 0");
}

TEST_F(GraphicsFont, DrawText_StopsOncePenPasses310) {
  // Each W is 23 wide and advances the pen by 24. The 13th starts at 288 and ends at 310; the pen
  // is then 312, past the limit, and the remaining text is dropped.
  DrawText(0, 50, std::string(40, 'W'), 1, 0);
  for (int k = 0; k < 13; ++k) ExpectGlyph(kFont1W, 24 * k, 50, false, "W");
  for (int y = 0; y < 200; ++y)
    for (int x = 312; x < 320; ++x) ASSERT_EQ(At(x, y), kUntouched) << "a 14th W at " << x;
}

TEST_F(GraphicsFont, DrawText_ModesAndSkippedCharacters) {
  // Mode 1 goes first, over the sentinel. Drawing mode 0 on the same spot then shows that it also
  // writes the colour 0 pixels left open before.
  DrawText(30, 30, "A", 1, 1);
  ExpectGlyph(kFont1A, 30, 30, true, "mode 1 keeps the page under colour 0");
  DrawText(30, 30, "A", 1, 0);
  ExpectGlyph(kFont1A, 30, 30, false, "mode 0 overwrites the whole rectangle");

  std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  DrawText(30, 30, "a1 A", 1, 7);  // any other mode draws nothing
  DrawText(30, 30, "", 1, 0);
  DrawText(30, 30, "abc-1", 1, 0);
  for (int i = 0; i < platform::kPageBytes; ++i) ASSERT_EQ(PageMemory(0)[i], kUntouched);
  DrawText(30, 30, "ab A", 1, 0);  // skipped characters keep the pen; the space moves it 9
  ExpectGlyph(kFont1A, 39, 30, false, "A after a space");
}

TEST_F(GraphicsFont, MissingFontPicture_StillCutsGlyphs) {
  // SetUp has already loaded the font, so the graphics state is reset and built again for LoadFont
  // to start without the earlier glyphs.
  std::filesystem::remove("FONTS.PCX");
  ResetGraphicsState();
  InitGraphics(3);
  std::memset(PageMemory(0), 0x44, platform::kPageBytes);
  int descriptors = OpenDescriptors();
  LoadFont();
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // The width is still right because glyph sizes do not depend on the picture.
  EXPECT_EQ(TextWidth("A.", 1), 26);
  std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  DrawText(0, 0, "A", 1, 0);
  EXPECT_EQ(At(0, 0), 0x44) << "glyphs are cut from what page 0 held";
  FreeFont();
  DrawText(0, 0, "A", 1, 0);  // no glyphs: nothing to draw, no crash
}

TEST_F(GraphicsFont, FontWithoutScratchPage_DoesNotCrash) {
  ResetGraphicsState();
  // With a single page there is no page 3 for the font picture to be kept on. The final check
  // shows that DrawText still wrote its rectangle over the sentinel.
  InitGraphics(1);
  LoadFont();
  std::memset(PageMemory(0), kUntouched, platform::kPageBytes);
  DrawText(0, 0, "A", 1, 0);
  EXPECT_EQ(At(0, 0), 0);
}

}  // namespace
