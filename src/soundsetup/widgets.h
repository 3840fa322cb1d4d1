// The text-mode primitives and the two widgets that the setup dialog is drawn with, on the 80x25 text screen of the platform layer. Text-screen coordinates here are
// 1-based: columns 1 to 80, rows 1 to 25. Strings are zero-terminated.
#pragma once

#include <cstdint>

// Key codes: an ordinary key is its character, an extended key 256 plus its scan code.
inline constexpr uint16_t kKeyBackspace = 8;
inline constexpr uint16_t kKeyEnter = 13;
inline constexpr uint16_t kKeyEsc = 27;
inline constexpr uint16_t kKeyUp = 256 + 0x48;
inline constexpr uint16_t kKeyDown = 256 + 0x50;

void SetVideoMode(uint8_t mode);  // mode 3: blanks in 07h, cursor visible at the top left
void MoveCursor(int x, int y);    // row 26 (or any place off the screen) hides the cursor
void PutCell(int x, int y, uint8_t character, uint8_t attribute);
void FillCells(int x, int y, uint8_t character, uint8_t attribute, int count);  // rightwards
void FillBox(int x1, int y1, int x2, int y2, uint8_t attribute);  // blanks, corners included
// Exactly width cells: text cut at width, then blanks.
void WriteField(int x, int y, const char* text, uint8_t attribute, int width);
// A CodedText row: 00h ends it, FFh a sets the attribute, 7Fh n c writes c n times, any other
// byte is one character. The attribute starts at 07h.
void WriteCoded(int x, int y, const uint8_t* coded);
uint16_t ReadKeyCode();  // waits for a key; 0 then b reads as 256 + b

// The menu in the dialog window: title on row 5, 14 list rows from row 7. The selected index, or
// -1 on Esc.
int ListMenu(const char* title, const char* const* items, int count, int initial);
// A raised box on rows 10 to 15 with a one-line field; 1 on Enter, 0 on Esc. buffer receives at
// most maxLength characters and the terminator.
int InputBox(const char* prompt, int maxLength, char* buffer);
