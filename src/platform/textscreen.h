// The 80x25 colour text screen: cells of a code page 437 character and an attribute byte, laid out
// as text video memory holds them, a hardware-style cursor and a DOS-style key reader. Two
// backends: a terminal (ncursesw) and a headless one over memory with scripted keys, for tests.
// Columns and rows here count from 0; cell (column, row) is cell row * 80 + column.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCellCount = kTextColumns * kTextRows;
inline constexpr uint8_t kTextBlankAttribute = 0x07;

struct TextCell {
  uint8_t character;  // code page 437
  uint8_t attribute;  // background in the high four bits, foreground in the low four
};

// Starts the terminal backend on the controlling terminal: false with a reason when standard
// input or output is not a terminal. Registers the terminal's shutdown as the text-mode hook.
bool StartTerminalTextScreen(std::string* error);
// Gives the terminal back (endwin, stderr restored); headless: the screen is cleared as by mode 3.
// Safe to call more than once; later key reads get Esc.
void EndTextScreen();

// Mode 3: every cell a blank with attribute 07h, the cursor visible at the top left.
void ResetTextMode();
// Writes one cell; an offset past the last cell is ignored (text memory has nothing there).
void WriteTextCell(int column, int row, TextCell cell);
// Places the cursor; a position off the 80x25 screen hides it.
void SetTextCursor(int column, int row);
// Waits for one key byte, without echo (an extended key yields 0, then its scan code on the next
// call). The screen is brought up to date first. After SIGINT, SIGTERM or SIGHUP, or once the
// screen has ended, every read gets Esc.
uint8_t ReadTextKey();
bool TextScreenInterrupted();  // one of those signals arrived

// A line of console output after the text screen: the terminal backend writes it to the restored
// terminal; the headless one keeps it and writes it into the cells at the cursor row.
void TextConsoleLine(const std::string& line);

}  // namespace platform
