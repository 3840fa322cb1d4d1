// The 80x25 colour text screen: cells of a code page 437 character and an attribute byte, laid out
// as text video memory holds them, a hardware-style cursor and a DOS-style key reader. Two
// backends: a terminal (ncursesw) and a headless one over memory with scripted keys, for tests.
// Columns and rows here count from 0; cell (column, row) is cell row * 80 + column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCellCount = kTextColumns * kTextRows;
inline constexpr uint8_t kTextBlankAttribute = 0x07;

struct TextCell {
  uint8_t character;  // code page 437
  uint8_t attribute;  // background in the high four bits, foreground in the low four
};

struct HeadlessTextOptions {
  // Key bytes as the console delivers them: an ordinary key is its character, an extended key
  // two bytes, 0 and then its scan code. Once they run out every read gets Esc.
  std::vector<uint8_t> keys;
  // Called before each key is read (not again before an extended key's scan code); may be empty.
  std::function<void()> beforeKeyRead;
};

// Starts the terminal backend on the controlling terminal: false with a reason when standard
// input or output is not a terminal. Registers the terminal's shutdown as the text-mode hook.
bool StartTerminalTextScreen(std::string* error);
// Starts the headless backend; its screen starts as after mode 3.
void StartHeadlessTextScreen(HeadlessTextOptions options);
bool TextScreenIsHeadless();
// Gives the terminal back (endwin, stderr restored); headless: the screen is cleared as by mode 3.
// Safe to call more than once; later key reads get Esc.
void EndTextScreen();
// Ends either backend and forgets all state, the hook too (tests start clean with it).
void ResetTextScreenState();

// Mode 3: every cell a blank with attribute 07h, the cursor visible at the top left.
void ResetTextMode();
// Writes one cell; an offset past the last cell is ignored (text memory has nothing there).
void WriteTextCell(int column, int row, TextCell cell);
TextCell ReadTextCell(int column, int row);
const TextCell* TextCells();  // all 2000 cells, row by row
// Places the cursor; a position off the 80x25 screen hides it.
void SetTextCursor(int column, int row);
bool TextCursorVisible();
int TextCursorColumn();
int TextCursorRow();
// Waits for one key byte, without echo (an extended key yields 0, then its scan code on the next
// call). The screen is brought up to date first. After SIGINT, SIGTERM or SIGHUP, or once the
// screen has ended, every read gets Esc.
uint8_t ReadTextKey();
bool TextScreenInterrupted();  // one of those signals arrived
void RefreshTextScreen();

// A line of console output after the text screen: the terminal backend writes it to the restored
// terminal; the headless one keeps it and writes it into the cells at the cursor row.
void TextConsoleLine(const std::string& line);
const std::vector<std::string>& TextConsoleLines();  // headless: the lines written so far
int UnreadScriptedKeys();                          // headless: scripted bytes not read yet

// The Unicode character shown for a code page 437 byte (00h and 20h are blanks).
char32_t Cp437ToUnicode(uint8_t character);
std::string Cp437ToUtf8(uint8_t character);
// 25 lines of the characters (UTF-8), then 25 lines of 80 attributes as two hex digits each.
std::string DumpTextScreen();

}  // namespace platform
