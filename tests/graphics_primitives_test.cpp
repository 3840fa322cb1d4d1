/*
 * Checks the drawing calls pixel by pixel against pages worked out in the tests themselves. The
 * fixture brings up a headless backend with cleared pages; a test then draws through the graphics
 * calls and reads page memory back directly. Image blocks come from one builder and two fill
 * patterns, and the put and get tests share one table of edge positions. The selected page and the
 * scale size are state held by the graphics code, so a test sets them before the calls that depend
 * on them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/program_state.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

class GraphicsPrimitives : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessTest();
    InitGraphics(3);
    // InitGraphics(3) gives page 0, the screen, plus pages 1 to 3, hence the inclusive bound.
    // Clearing them lets a nonzero byte mean "drawn".
    for (uint8_t p = 0; p <= 3; ++p) std::memset(PageMemory(p), 0, platform::kPageBytes);
  }
  void TearDown() override {
    ResetProgramState();
    platform::StopBackend();
  }
  // Does no bounds check: x = 320 would silently read the first pixel of the next row. At(3, 4)
  // reads byte 4 * 320 + 3 = 1283.
  static uint8_t At(int x, int y, uint8_t page = 0) { return PageMemory(page)[y * kW + x]; }
};

// Builds the block layout the image calls take: width and height as 16-bit words, low byte first,
// a reserved word left 0, then w * h pixels row by row. A width of 320 is stored as 0x40, 0x01.
std::vector<uint8_t> MakeBlock(int w, int h, uint8_t (*pixel)(int x, int y)) {
  std::vector<uint8_t> block(6 + w * h);
  block[0] = static_cast<uint8_t>(w);
  block[1] = static_cast<uint8_t>(w >> 8);
  block[2] = static_cast<uint8_t>(h);
  block[3] = static_cast<uint8_t>(h >> 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) block[6 + y * w + x] = pixel(x, y);
  return block;
}

// Scans page 0 row by row, so expected lists must be in that order too. A pixel drawn in colour 0
// would not be seen.
std::vector<std::pair<int, int>> SetPixels() {
  std::vector<std::pair<int, int>> set;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (PageMemory(0)[y * kW + x] != 0) set.push_back({x, y});
  return set;
}

TEST_F(GraphicsPrimitives, DrawLine_EndPointsAndAccumulators) {
  struct Case {
    int16_t x1, y1, x2, y2;
    std::vector<std::pair<int, int>> expected;  // in row-major order
  };
  std::vector<std::pair<int, int>> row5;
  for (int x = 10; x < 20; ++x) row5.push_back({x, 5});
  std::vector<std::pair<int, int>> column7;
  for (int y = 0; y < 180; ++y) column7.push_back({7, y});
  // The two 1-in-2 slopes round differently: the flat line first changes row at x = 3, the steep
  // one changes column at y = 1 and again at y = 3. A line whose ends coincide draws nothing, as
  // its only point is the far end.
  const std::vector<Case> cases = {
      {10, 5, 20, 5, row5},
      {20, 5, 10, 5, row5},  // drawn from the left end, far end point left out
      {7, 0, 7, 180, column7},
      {30, 30, 30, 30, {}},
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},  // mostly horizontal: rows change late
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}}},  // mostly vertical: columns change early
      {0, 4, 4, 2, {{3, 3}, {0, 4}, {1, 4}, {2, 4}}},  // rising
      {4, 0, 0, 2, {{3, 1}, {0, 2}, {1, 2}, {2, 2}}},  // swapped: starts at (0, 2)
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},          // exact diagonal
  };
  for (const Case& c : cases) {
    std::memset(PageMemory(0), 0, platform::kPageBytes);
    DrawLine(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(SetPixels(), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  }
}

// Reference for a clipped put: each block pixel lands at (x + i, y + j) when that is on screen.
struct PutCase {
  int16_t x, y;
  int w, h;
};
// A 4-wide block at x = -4 is just off the page, at -3 shows one column, at 316 just fits and at
// 317 loses one. The 75-row block at y = 180 would end at row 255, so 55 rows are cut.
const std::vector<PutCase> kEdgeCases = {
    {-4, 5, 4, 3},     {-3, 5, 4, 3},    {-5, 5, 4, 3},    {320, 5, 4, 3},   {317, 5, 4, 3},
    {316, 5, 4, 3},    {5, -3, 4, 3},    {5, -2, 4, 3},    {5, 200, 4, 3},   {5, 198, 4, 3},
    {-2, -1, 4, 3},    {318, 199, 4, 3}, {10, 180, 6, 75}, {10, -10, 6, 75}, {0, 0, 320, 200},
    {-30000, 0, 4, 3}, {0, 30000, 4, 3},
};

// Gives 1 to 250 for coordinates on the page, never 0, so a zero in a block can only be a hole
// made by HoledPattern.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250); }
uint8_t HoledPattern(int x, int y) { return (x + y) % 3 == 0 ? 0 : Pattern(x, y); }

TEST_F(GraphicsPrimitives, PutImage_ClipsAtEveryEdge) {
  for (bool transparent : {false, true}) {
    for (const PutCase& c : kEdgeCases) {
      // A nonzero background shows up a hole that was wrongly written as 0; on a cleared page it
      // would go unnoticed.
      std::memset(PageMemory(0), 0xEE, platform::kPageBytes);
      std::vector<uint8_t> block = MakeBlock(c.w, c.h, transparent ? HoledPattern : Pattern);
      if (transparent)
        PutImageTransparent(c.x, c.y, block.data());
      else
        PutImage(c.x, c.y, block.data());
      std::vector<uint8_t> expected(platform::kPageBytes, 0xEE);
      for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i) {
          int px = c.x + i, py = c.y + j;
          uint8_t v = block[6 + j * c.w + i];
          if (px >= 0 && px < kW && py >= 0 && py < kH && (!transparent || v != 0))
            expected[py * kW + px] = v;
        }
      // Comparing the whole page also catches stray writes away from the block.
      ASSERT_EQ(0, std::memcmp(expected.data(), PageMemory(0), platform::kPageBytes))
          << (transparent ? "transparent " : "opaque ") << c.x << "," << c.y << " " << c.w << "x"
          << c.h;
    }
  }
}

TEST_F(GraphicsPrimitives, PutImage_LastColumnAtLeftEdge) {
  std::vector<uint8_t> block = MakeBlock(4, 3, Pattern);
  // Only source column 3 lands on the page, at x = 0, so the pixel there must be 1 + 3 * 7 = 22.
  PutImage(-3, 0, block.data());
  EXPECT_EQ(At(0, 0), Pattern(3, 0));
  EXPECT_EQ(At(1, 0), 0);
}

TEST_F(GraphicsPrimitives, PutImageTransparent_AllZeroBlockChangesNothing) {
  std::memset(PageMemory(0), 0x42, platform::kPageBytes);
  std::vector<uint8_t> block = MakeBlock(50, 50, [](int, int) -> uint8_t { return 0; });
  PutImageTransparent(10, 10, block.data());
  for (int i = 0; i < platform::kPageBytes; ++i) ASSERT_EQ(PageMemory(0)[i], 0x42);
}

TEST_F(GraphicsPrimitives, GetImage_FillsOnlyTheOnPagePartAndAlwaysTheHeader) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) PageMemory(0)[y * kW + x] = Pattern(x, y);
  for (const PutCase& c : kEdgeCases) {
    // 0xAA marks bytes GetImage leaves alone. For the block at x = -3, y = 5 only column 3 is
    // filled, and its first pixel is Pattern(0, 5) = 66.
    std::vector<uint8_t> block(6 + c.w * c.h, 0xAA);
    GetImage(c.x, c.y, static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h), block.data());
    ASSERT_EQ(ImageWidth(block.data()), c.w);
    ASSERT_EQ(ImageHeight(block.data()), c.h);
    EXPECT_EQ(block[4], 0xAA) << "the reserved word is not written";
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < c.w; ++i) {
        int px = c.x + i, py = c.y + j;
        bool onPage = px >= 0 && px < kW && py >= 0 && py < kH;
        ASSERT_EQ(block[6 + j * c.w + i], onPage ? Pattern(px, py) : 0xAA)
            << c.x << "," << c.y << " pixel " << i << "," << j;
      }
  }
}

TEST_F(GraphicsPrimitives, PutImageScaled_ExactSizesAndPixelPicks) {
  struct Case {
    uint16_t srcW, srcH, scaleW, scaleH;
    std::vector<int> columns;  // source column of each output column (rows pick alike)
  };
  // With a nonzero scale size, output column ox takes source column ceil((ox + 1) * srcW / scaleW)
  // - 1. For 3 to 7 and ox = 4 that is ceil(15 / 7) - 1 = 2. Shrinking therefore keeps the last
  // column of each group: 4 to 2 picks 1 and 3.
  const std::vector<Case> cases = {
      {2, 2, 3, 3, {0, 1, 1}},
      {4, 4, 2, 2, {1, 3}},
      {6, 6, 3, 3, {1, 3, 5}},
      {3, 3, 7, 7, {0, 0, 1, 1, 2, 2, 2}},
      {5, 5, 1, 1, {4}},
      {5, 5, 0, 0, {0, 1, 2, 3, 4}},  // scale size 0 x 0: the block's own size
  };
  // Distinct and nonzero for these block sizes, so a wrong row or column pick cannot match by
  // chance.
  auto pixel = [](int x, int y) -> uint8_t { return static_cast<uint8_t>(1 + x + 16 * y); };
  for (const Case& c : cases) {
    std::memset(PageMemory(0), 0, platform::kPageBytes);
    std::vector<uint8_t> block = MakeBlock(c.srcW, c.srcH, pixel);
    SetScaleSize(c.scaleW, c.scaleH);
    PutImageScaled(10, 20, block.data());
    size_t n = c.columns.size();
    for (size_t oy = 0; oy < n; ++oy)
      for (size_t ox = 0; ox < n; ++ox)
        ASSERT_EQ(At(10 + ox, 20 + oy), pixel(c.columns[ox], c.columns[oy]))
            << c.srcW << "->" << c.scaleW << " at " << ox << "," << oy;
    EXPECT_EQ(At(10 + n, 20), 0) << "row wider than the scale size";
    EXPECT_EQ(At(10, 20 + n), 0) << "more rows than the scale size";
  }
}

TEST_F(GraphicsPrimitives, PutImageScaled_ZeroScaleEqualsPutImage) {
  std::vector<uint8_t> block = MakeBlock(37, 23, HoledPattern);
  SetScaleSize(0, 0);
  PutImageScaled(100, 50, block.data());
  // The scaled result has to be copied out before the page is cleared for the plain put.
  std::vector<uint8_t> scaled(PageMemory(0), PageMemory(0) + platform::kScreenBytes);
  std::memset(PageMemory(0), 0, platform::kPageBytes);
  PutImage(100, 50, block.data());
  EXPECT_EQ(0, std::memcmp(scaled.data(), PageMemory(0), platform::kScreenBytes));
}

TEST_F(GraphicsPrimitives, FillRectAndCopyRows) {
  SelectPage(2);
  FillRect(0, 0, 320, 200, 5);
  FillRect(10, 10, 0, 5, 6);  // width 0 draws nothing
  FillRect(3, 4, 2, 2, 7);
  EXPECT_EQ(At(3, 4, 2), 7);
  EXPECT_EQ(At(4, 5, 2), 7);
  EXPECT_EQ(At(5, 4, 2), 5);
  EXPECT_EQ(At(10, 10, 2), 5);
  // Copies from the selected page, here 2, to the page named first, and leaves the selection as it
  // was. Row 179 is the last one copied.
  CopyRows(1, 0, 180);
  EXPECT_EQ(CurrentPage(), 2);
  EXPECT_EQ(At(3, 4, 1), 7);
  EXPECT_EQ(At(319, 179, 1), 5);
  EXPECT_EQ(At(0, 180, 1), 0) << "rows from 180 stay";
  CopyRows(2, 0, 200);  // onto itself
  EXPECT_EQ(At(3, 4, 2), 7);
}

TEST_F(GraphicsPrimitives, ReadColorReturnsWhatSetColorWrote) {
  SetColor(200, 1, 32, 63);
  // ReadColor has to run first: the three Dac getters hand out what it read. Three different
  // values would expose swapped channels.
  ReadColor(200);
  EXPECT_EQ(DacRed(), 1);
  EXPECT_EQ(DacGreen(), 32);
  EXPECT_EQ(DacBlue(), 63);
}

TEST_F(GraphicsPrimitives, InitAndCloseGraphics_ModeAndPages) {
  // SetUp has already started graphics, so that state is dropped to test the start from nothing.
  ResetGraphicsState();
  platform::SetVideoMode(platform::kTextMode);
  EXPECT_FALSE(GraphicsReady());
  InitGraphics(9);  // capped at the page table's five
  EXPECT_TRUE(GraphicsReady());
  EXPECT_EQ(PageCount(), 5);
  EXPECT_EQ(CurrentPage(), 0);
  EXPECT_EQ(PageMemory(0), platform::ScreenMemory());
  // The count leaves out the screen page, so with PageCount() at 5 the last valid index is 5, not
  // 4.
  EXPECT_NE(PageMemory(5), nullptr);
  EXPECT_EQ(platform::GetVideoMode(), platform::kGraphicsMode);
  CloseGraphics();
  EXPECT_EQ(platform::GetVideoMode(), platform::kTextMode);
  // GraphicsReady() stays true after closing although page 1 is gone, so it does not tell whether
  // a page has memory.
  EXPECT_TRUE(GraphicsReady());
  EXPECT_EQ(PageMemory(1), nullptr);
}

// Out-of-range input must neither crash nor write outside a page (ASan watches the buffers).
TEST_F(GraphicsPrimitives, UnclippedOperationsStayInsideThePage) {
  std::vector<uint8_t> block = MakeBlock(8, 8, Pattern);
  for (uint8_t page : {uint8_t{1}, uint8_t{0}}) {
    SelectPage(page);
    PutPixel(-1, 0, 1);
    // Offset 204 * 320 + 319 = 65599 is more than 16 bits can hold.
    PutPixel(319, 204, 1);
    PutPixel(32767, 32767, 1);
    DrawLine(-500, -500, 900, 700, 2);
    // The ends are 65535 columns apart, too far for a signed 16-bit difference.
    DrawLine(-32768, 0, 32767, 10, 2);
    DrawLine(5, -32768, 6, 32767, 2);
    FillRect(-100, -100, 1000, 1000, 3);
    FillRect(0, 190, 320, 20, 3);
    SetScaleSize(400, 300);
    PutImageScaled(-50, -50, block.data());
    PutImageScaled(200, 150, block.data());
    SetScaleSize(65535, 2);
    PutImageScaled(0, 0, block.data());
  }
  EXPECT_EQ(CurrentPage(), 0);
}

TEST_F(GraphicsPrimitives, MissingPagesAreNoOps) {
  std::vector<uint8_t> block = MakeBlock(8, 8, Pattern);
  for (int round = 0; round < 2; ++round) {
    SelectPage(round == 0 ? 4 : 200);  // beyond PageCount, beyond the table
    // Both kinds of missing page read as null, which the calls below must accept without drawing.
    EXPECT_EQ(PageMemory(CurrentPage()), nullptr);
    PutPixel(1, 1, 1);
    DrawLine(0, 0, 10, 10, 1);
    FillRect(0, 0, 10, 10, 1);
    PutImage(0, 0, block.data());
    PutImageTransparent(0, 0, block.data());
    PutImageScaled(0, 0, block.data());
    GetImage(0, 0, 8, 8, block.data());
    // Here the source page is missing; the CopyRows after SelectPage(0) has a missing destination
    // instead.
    CopyRows(0, 0, 200);
    SelectPage(0);
    CopyRows(7, 0, 200);
  }
  ResetGraphicsState();  // before InitGraphics there is no page at all
  EXPECT_EQ(PageMemory(0), nullptr);
  FillRect(0, 0, 10, 10, 1);
  PutImage(0, 0, block.data());
}

}  // namespace
