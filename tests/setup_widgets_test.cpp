// The text-mode primitives, the list menu, the entry box and the number parsers, on the headless
// text screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/textscreen.h"
#include "platform/testing.h"
#include "soundsetup/soundsetup.h"
#include "support/text_screen.h"
#include "setuprules/setuprules.h"
#include "soundsetup/widgets.h"

namespace {

using platform::ReadTextCell;
using platform::TextCell;

class WidgetTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::ResetTextScreenState(); }

  // Starts the screen with the keys; observe runs before every key read.
  void Start(const KeyScript& keys, std::function<void()> observe = {}) {
    platform::StartHeadlessTextScreen({keys.bytes, std::move(observe)});
  }
};

TEST_F(WidgetTest, WriteCoded_AttributeRunsAndPlainBytes) {
  Start({});
  // Starts at 07h; 7F 00 writes nothing; FFh and 7Fh as characters only through the run form.
  const uint8_t coded[] = {'a', 0xFF, 0x1E, 'b', 0x7F, 0x03, 0xC4, 0x7F, 0x00, 'z',
                           0x7F, 0x01, 0xFF, 0x7F, 0x01, 0x00, 'c', 0x00, 'X'};
  WriteCoded(5, 3, coded);
  const std::vector<TextCell> expected = {{'a', 0x07}, {'b', 0x1E},  {0xC4, 0x1E},
                                          {0xC4, 0x1E}, {0xC4, 0x1E}, {0xFF, 0x1E},
                                          {0x00, 0x1E}, {'c', 0x1E},  {0x20, 0x07}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Cell(5 + static_cast<int>(i), 3).character, expected[i].character) << i;
    EXPECT_EQ(Cell(5 + static_cast<int>(i), 3).attribute, expected[i].attribute) << i;
  }
}

TEST_F(WidgetTest, WriteField_CutsAndPadsToWidth) {
  Start({});
  FillCells(1, 2, '#', 0x07, 20);
  WriteField(3, 2, "abcdef", 0x70, 4);
  WriteField(8, 2, "ab", 0x13, 5);
  EXPECT_EQ(RowText(2, 1, 14), "##abcd#ab   ##");
  EXPECT_EQ(Cell(6, 2).attribute, 0x70);
  EXPECT_EQ(Cell(7, 2).attribute, 0x07);
  EXPECT_EQ(Cell(12, 2).attribute, 0x13);
}

TEST_F(WidgetTest, Cells_RunOnLikeTextMemoryAndStopAtItsEnd) {
  Start({});
  FillCells(79, 1, 'x', 0x1F, 4);  // columns 79, 80, then 1 and 2 of row 2
  EXPECT_EQ(RowText(1, 79, 80), "xx");
  EXPECT_EQ(RowText(2, 1, 3), "xx ");
  FillCells(79, 25, 'y', 0x1F, 10);  // past the last cell: nothing, and no harm
  EXPECT_EQ(RowText(25, 79, 80), "yy");
  FillBox(2, 3, 4, 5, 0x10);
  EXPECT_EQ(Cell(2, 3).attribute, 0x10);
  EXPECT_EQ(Cell(4, 5).attribute, 0x10);
  EXPECT_EQ(Cell(5, 5).attribute, 0x07);
  EXPECT_EQ(Cell(4, 6).attribute, 0x07);
}

TEST_F(WidgetTest, SetVideoModeAndMoveCursor) {
  Start({});
  PutCell(10, 10, 'q', 0x4E);
  MoveCursor(1, 26);
  EXPECT_FALSE(platform::TextCursorVisible());
  SetVideoMode(3);
  EXPECT_EQ(Cell(10, 10).character, 0x20);
  EXPECT_EQ(Cell(10, 10).attribute, 0x07);
  EXPECT_TRUE(platform::TextCursorVisible());
  EXPECT_EQ(platform::TextCursorColumn(), 0);
  EXPECT_EQ(platform::TextCursorRow(), 0);
  MoveCursor(0, 26);  // the dialog's own call, column 0 included
  EXPECT_FALSE(platform::TextCursorVisible());
}

TEST_F(WidgetTest, ReadKeyCode_ExtendedKeysAndEscOnceKeysRunOut) {
  Start(KeyScript().Key('a').Up().Down().Extended(0x3B).Enter());
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(ReadKeyCode(), kKeyUp);
  EXPECT_EQ(ReadKeyCode(), 336);
  EXPECT_EQ(ReadKeyCode(), 256 + 0x3B);
  EXPECT_EQ(ReadKeyCode(), kKeyEnter);
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
}

struct ParseCase {
  const char* text;
  int32_t hex;
  int32_t decimal;
};

TEST(SetupParsers, HexAndDecimal) {
  constexpr ParseCase kCases[] = {
      {"", 0, 0},
      {"2A0", 0x2A0, -1},
      {"2a0", 0x2A0, -1},
      {"2G0", -1, -1},
      {"44100", 0x44100, 44100},
      {"44.1", -1, -1},
      {"fFfF", 0xFFFF, -1},
      {"123456789", 0x23456789, 123456789},       // hex: the ninth digit pushes the first out
      {"FFFFFFFF", -1, -1},                        // all bits set reads as -1 too
      {"4294967296", static_cast<int32_t>(0x94967296u), 0},  // decimal wraps at 32 bits
      {"4294967295", static_cast<int32_t>(0x94967295u), -1},
      {"3000000000", 0, static_cast<int32_t>(3000000000u)},
      {" 1", -1, -1},
      {"-1", -1, -1},
  };
  for (const ParseCase& c : kCases) {
    EXPECT_EQ(ParseHex(c.text), c.hex) << c.text;
    EXPECT_EQ(ParseDecimal(c.text), c.decimal) << c.text;
  }
}

// What a list menu shows: the title, and the item rows with the one in the bar.
struct MenuView {
  std::string title;
  std::vector<std::string> rows;  // trimmed texts of the 14 list rows
  int barRow = -1;                // 0..13, -1 when no row has the bar
};

MenuView ViewMenu() {
  MenuView view;
  view.title = Trimmed(RowText(5, 8, 73));
  for (int i = 0; i < 14; ++i) {
    view.rows.push_back(Trimmed(RowText(7 + i, 11, 71)));
    if (Cell(10, 7 + i).attribute == 0x07) view.barRow = i;
  }
  return view;
}

std::vector<std::string> Items(int count) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back("item " + std::to_string(i));
  return items;
}

int RunMenu(const std::vector<std::string>& items, int initial, const KeyScript& keys,
            std::vector<MenuView>* views) {
  std::vector<const char*> texts;
  for (const std::string& s : items) texts.push_back(s.c_str());
  platform::StartHeadlessTextScreen({keys.bytes, [views] { views->push_back(ViewMenu()); }});
  const int sel = ListMenu("Seventeen letters", texts.data(), static_cast<int>(texts.size()),
                           initial);
  EXPECT_EQ(platform::UnreadScriptedKeys(), 0);
  return sel;
}

TEST_F(WidgetTest, ListMenu_DrawsTitleBarAndRows) {
  std::vector<MenuView> views;
  const int sel = RunMenu(Items(3), 1, KeyScript().Enter(), &views);
  EXPECT_EQ(sel, 1);
  ASSERT_EQ(views.size(), 1u);
  // Length 17: the middle letter falls on column 40.
  EXPECT_EQ(RowText(5, 32, 48), "Seventeen letters");
  EXPECT_EQ(Cell(31, 5).character, ' ');
  EXPECT_EQ(Cell(8, 5).attribute, 0x70);
  EXPECT_EQ(Cell(73, 5).attribute, 0x70);
  EXPECT_EQ(views[0].barRow, 1);
  EXPECT_EQ(views[0].rows[0], "item 0");
  EXPECT_EQ(views[0].rows[3], "");
  // The bar covers columns 10 to 71; unused rows are blank in 70h.
  EXPECT_EQ(Cell(10, 8).attribute, 0x07);
  EXPECT_EQ(Cell(71, 8).attribute, 0x07);
  EXPECT_EQ(Cell(11, 8).character, 'i');
  EXPECT_EQ(Cell(10, 7).attribute, 0x70);
  EXPECT_EQ(Cell(10, 20).attribute, 0x70);
  EXPECT_EQ(Cell(71, 20).attribute, 0x70);
}

TEST_F(WidgetTest, ListMenu_EvenTitleCentredAndLongItemsCut) {
  Start(KeyScript().Enter());
  const std::string longItem(70, 'w');
  const char* items[] = {longItem.c_str()};
  EXPECT_EQ(ListMenu("Eighteen letters!!", items, 1, 0), 0);
  EXPECT_EQ(RowText(5, 31, 48), "Eighteen letters!!");
  EXPECT_EQ(RowText(7, 11, 71), std::string(61, 'w'));
  EXPECT_EQ(Cell(72, 7).character, 0x20);  // the window frame's column is not touched
}

TEST_F(WidgetTest, ListMenu_FourteenItemsNeverScroll) {
  std::vector<MenuView> views;
  EXPECT_EQ(RunMenu(Items(14), 0, KeyScript().Down(20).Enter(), &views), 13);
  for (const MenuView& view : views) EXPECT_EQ(view.rows[0], "item 0");
  EXPECT_EQ(views.back().barRow, 13);
  EXPECT_EQ(views.back().rows[13], "item 13");
}

TEST_F(WidgetTest, ListMenu_ScrollsOneItemAtATimeAndStopsAtTheEnds) {
  std::vector<MenuView> views;
  // 16 items: down 13 reaches row 20, one more scrolls by one, then to the end and past it;
  // then up back to the top row of the window and one further scrolls back by one.
  const KeyScript keys = KeyScript().Down(13).Down().Down(4).Up(13).Up().Up(3).Esc();
  EXPECT_EQ(RunMenu(Items(16), 0, keys, &views), -1);
  ASSERT_EQ(views.size(), 13u + 1 + 4 + 13 + 1 + 3 + 1);
  EXPECT_EQ(views[13].rows[0], "item 0");
  EXPECT_EQ(views[13].barRow, 13);
  EXPECT_EQ(views[14].rows[0], "item 1");
  EXPECT_EQ(views[14].barRow, 13);
  EXPECT_EQ(views[15].rows[0], "item 2");
  EXPECT_EQ(views[18].rows[0], "item 2");  // down on the last item changes nothing
  EXPECT_EQ(views[18].rows[13], "item 15");
  EXPECT_EQ(views[18].barRow, 13);
  EXPECT_EQ(views[31].rows[0], "item 2");  // the bar has reached the top row
  EXPECT_EQ(views[31].barRow, 0);
  EXPECT_EQ(views[32].rows[0], "item 1");
  EXPECT_EQ(views[32].barRow, 0);
  EXPECT_EQ(views[33].rows[0], "item 0");
  EXPECT_EQ(views.back().rows[0], "item 0");  // up on the first item changes nothing
  EXPECT_EQ(views.back().barRow, 0);
}

TEST_F(WidgetTest, ListMenu_InitialBeyondTheWindowStillShowsFromTheTop) {
  // The list starts at the top; the bar shows once it is moved into the window.
  std::vector<MenuView> views;
  EXPECT_EQ(RunMenu(Items(20), 16, KeyScript().Up().Enter(), &views), 15);
  EXPECT_EQ(views[0].rows[0], "item 0");
  EXPECT_EQ(views[0].barRow, -1);
  EXPECT_EQ(views[1].rows[0], "item 0");  // 15 is still below the window: top stays
  EXPECT_EQ(views[1].barRow, -1);
}

TEST_F(WidgetTest, ListMenu_IgnoresOtherKeys) {
  std::vector<MenuView> views;
  const KeyScript keys = KeyScript().Extended(0x47).Extended(0x4F).Extended(0x51).Key(' ')
                             .Key('9').Key(8).Down().Enter();
  EXPECT_EQ(RunMenu(Items(20), 0, keys, &views), 1);
}

constexpr const char* kPrompt = "Enter Mixing Rate (in DECIMAL)";  // 30 letters

TEST_F(WidgetTest, InputBox_DrawsTheRaisedBoxAndSunkenField) {
  Start(KeyScript().Enter());
  char buffer[6];
  EXPECT_EQ(InputBox(kPrompt, 5, buffer), 1);
  // W = 32, x0 = 40 - 16 = 24, the box covers columns 24 to 57.
  struct Expect {
    int x, y;
    uint8_t character, attribute;
  };
  constexpr Expect kCells[] = {
      {24, 10, 0xDB, 0x3B}, {25, 10, 0xDF, 0x3B}, {56, 10, 0xDF, 0x3B}, {57, 10, 0xDB, 0x38},
      {24, 11, 0xDB, 0x3B}, {25, 11, 0x20, 0x3B}, {26, 11, 'E', 0x30},  {55, 11, ')', 0x30},
      {56, 11, 0x20, 0x38}, {57, 11, 0xDB, 0x38}, {26, 12, 0xDA, 0x38}, {27, 12, 0xC4, 0x38},
      {54, 12, 0xC4, 0x38}, {55, 12, 0xBF, 0x3B}, {56, 12, 0x20, 0x3B}, {57, 12, 0xDB, 0x38},
      {26, 13, 0xB3, 0x38}, {27, 13, 0x20, 0x30}, {54, 13, 0x20, 0x30}, {55, 13, 0xB3, 0x3B},
      {26, 14, 0xC0, 0x38}, {27, 14, 0xC4, 0x3B}, {55, 14, 0xD9, 0x3B}, {57, 14, 0xDB, 0x38},
      {24, 15, 0xDB, 0x3B}, {25, 15, 0xDC, 0x38}, {56, 15, 0xDC, 0x38}, {57, 15, 0xDB, 0x38},
      {23, 12, 0x20, 0x07}, {58, 12, 0x20, 0x07},
  };
  for (const Expect& e : kCells) {
    EXPECT_EQ(Cell(e.x, e.y).character, e.character) << e.x << "," << e.y;
    EXPECT_EQ(Cell(e.x, e.y).attribute, e.attribute) << e.x << "," << e.y;
  }
  EXPECT_EQ(RowText(11, 26, 55), kPrompt);
  EXPECT_FALSE(platform::TextCursorVisible());
}

struct FieldView {
  std::string field;
  int cursorColumn;
};

TEST_F(WidgetTest, InputBox_EditingLimits) {
  std::vector<FieldView> views;
  // Backspace on an empty field, four letters into three, arrows and a function key, a control
  // character, then Backspace and one more letter.
  const KeyScript keys = KeyScript().Key(8).Text("2a0F").Up().Extended(0x3B).Key(1).Key(8)
                             .Text("z").Enter();
  Start(keys, [&views] {
    views.push_back({RowText(13, 27, 29), platform::TextCursorColumn() + 1});
  });
  char buffer[4] = "xxx";
  EXPECT_EQ(InputBox("Enter Sound Card I/O Port Address (in HEXADECIMAL)", 3, buffer), 1);
  EXPECT_STREQ(buffer, "2az");
  // Prompt of 50 letters: W = 52, x0 = 40 - 26 = 14, the field from column 17.
  EXPECT_EQ(RowText(13, 17, 19), "2az");
  ASSERT_EQ(views.size(), 11u);
  EXPECT_EQ(views[0].cursorColumn, 17);
  EXPECT_EQ(views[4].cursorColumn, 20);  // after "2a0": right after the text
  EXPECT_EQ(platform::TextCursorRow() + 1, 26);
}

TEST_F(WidgetTest, InputBox_EnterOnEmptyAndEsc) {
  Start(KeyScript().Enter().Text("12").Esc());
  char buffer[6];
  EXPECT_EQ(InputBox(kPrompt, 5, buffer), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ParseHex(buffer), 0);
  EXPECT_EQ(ParseDecimal(buffer), 0);
  EXPECT_EQ(InputBox(kPrompt, 5, buffer), 0);
  EXPECT_STREQ(buffer, "12");
}

}  // namespace
