// The text screen's cells, its code page 437 table and its dump, on the headless backend.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/textscreen.h"

namespace {

TEST(TextScreenCp437, KnownCharacters) {
  struct Case {
    uint8_t character;
    char32_t unicode;
  };
  constexpr Case kCases[] = {
      {0x00, U' '},      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
      {0x01, U'\u263A'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'},
      {0xC4, U'\u2500'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(platform::Cp437ToUnicode(c.character), c.unicode) << int{c.character};
  // Beyond ASCII one character becomes several bytes: three for the line, two for the accented
  // letter.
  EXPECT_EQ(platform::Cp437ToUtf8(0xC4), "\u2500");
  EXPECT_EQ(platform::Cp437ToUtf8(0x82), "\u00E9");
}

TEST(TextScreenCp437, EveryCharacterButTheNullIsDistinct) {
  // Typed characters are mapped back through the same table, so it must not repeat itself.
  std::set<char32_t> seen;
  // Starts at 1 because 0x00 and 0x20 both map to a space, so the null would collide.
  for (int c = 1; c < 256; ++c)
    EXPECT_TRUE(seen.insert(platform::Cp437ToUnicode(static_cast<uint8_t>(c))).second) << c;
}

TEST(TextScreenCells, WritesStayInsideTextMemoryAndDumpShowsThem) {
  platform::StartHeadlessTextScreen({});
  platform::WriteTextCell(79, 24, {0xDB, 0x1F});
  platform::WriteTextCell(80, 24, {'x', 0x4F});  // one past the last cell
  platform::WriteTextCell(-1, 0, {'x', 0x4F});
  platform::WriteTextCell(85, 0, {'y', 0x70});  // column 85 of row 1 is column 6 of row 2
  EXPECT_EQ(platform::ReadTextCell(5, 1).character, 'y');

  std::istringstream dump(platform::DumpTextScreen());
  std::vector<std::string> lines;
  for (std::string line; std::getline(dump, line);) lines.push_back(line);
  // 25 rows of characters, then 25 rows of the same cells' attributes.
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[1].substr(5, 1), "y");
  // The cells before it are one-byte blanks, so byte 79 is column 79. Taking the rest of the line
  // also shows that nothing follows the block.
  EXPECT_EQ(lines[24].substr(79), "\u2588");
  std::string blankRow;
  for (int i = 0; i < 80; ++i) blankRow += "07";
  // Two hex digits a cell, 07 where nothing was written. The top row is still blank, so the writes
  // at columns -1 and 85 did not land in it.
  EXPECT_EQ(lines[25], blankRow);
  // Column 5 starts at digit 10: the 70 written with 'y', then an untouched 07.
  EXPECT_EQ(lines[26].substr(10, 4), "7007");
  // Digit 156 is column 78, untouched, followed by the last cell's 1F.
  EXPECT_EQ(lines[49].substr(156), "071F");
  platform::ResetTextScreenState();
}

TEST(TextScreenCells, PlatformResetForgetsTheTextScreen) {
  // Two keys are scripted and only one is read below, so the reset has an unread 'b' to drop.
  platform::StartHeadlessTextScreen({{'a', 'b'}, {}});
  platform::WriteTextCell(3, 2, {'z', 0x1E});
  platform::TextConsoleLine("line");
  EXPECT_EQ(platform::ReadTextKey(), 'a');
  platform::ResetPlatformState();
  EXPECT_EQ(platform::ReadTextCell(3, 2).character, ' ');
  EXPECT_TRUE(platform::TextConsoleLines().empty());
  EXPECT_EQ(platform::UnreadScriptedKeys(), 0);
  EXPECT_EQ(platform::ReadTextKey(), 27);  // no screen started: every read is Esc
}

}  // namespace
