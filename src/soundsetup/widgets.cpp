// The text-mode primitives, the list menu, the entry box and the two number parsers.
#include "soundsetup/widgets.h"

#include <cstring>

#include "platform/textscreen.h"

namespace {

constexpr uint8_t kBlank = 0x20;
// The list takes rows 7 to 20, the same rows that the dialog's window leaves open inside its
// frame, so this and kListRows must change together with the window.
constexpr int kListTop = 7;
constexpr int kListRows = 14;

// The entry box's frame pieces, left and right, rows 11 to 14.
constexpr uint8_t kBoxLeft11[] = {0xFF, 0x3B, 0xDB, 0x20, 0x00};
constexpr uint8_t kBoxRight11[] = {0xFF, 0x38, 0x20, 0xDB, 0x00};
constexpr uint8_t kBoxLeft12[] = {0xFF, 0x3B, 0xDB, 0x20, 0xFF, 0x38, 0xDA, 0x00};
constexpr uint8_t kBoxRight12[] = {0xFF, 0x3B, 0xBF, 0x20, 0xFF, 0x38, 0xDB, 0x00};
constexpr uint8_t kBoxLeft13[] = {0xFF, 0x3B, 0xDB, 0x20, 0xFF, 0x38, 0xB3, 0x00};
constexpr uint8_t kBoxRight13[] = {0xFF, 0x3B, 0xB3, 0x20, 0xFF, 0x38, 0xDB, 0x00};
constexpr uint8_t kBoxLeft14[] = {0xFF, 0x3B, 0xDB, 0x20, 0xFF, 0x38, 0xC0, 0x00};
constexpr uint8_t kBoxRight14[] = {0xFF, 0x3B, 0xD9, 0x20, 0xFF, 0x38, 0xDB, 0x00};

// Repaints all fourteen rows, with entry top in the first. Rows past the end of the list are
// blanked, which also clears what a longer menu or an entry box left there.
void DrawListRows(const char* const* items, int count, int sel, int top) {
  for (int i = 0; i < kListRows; ++i) {
    const int y = kListTop + i;
    const int k = top + i;
    if (k < count) {
      const uint8_t attribute = k == sel ? 0x07 : 0x70;
      PutCell(10, y, kBlank, attribute);
      WriteField(11, y, items[k], attribute, 61);
    } else {
      WriteField(10, y, "", 0x70, 62);
    }
  }
}

// The box covers columns x0 to x0 + w + 1 and rows 10 to 15. For a prompt of 10 characters w is 12
// and x0 is 34, so it spans columns 34 to 47 and the entry row has w - 4 = 8 free cells from
// column 37.
void DrawInputBox(const char* prompt, int x0, int w) {
  PutCell(x0, 10, 0xDB, 0x3B);
  FillCells(x0 + 1, 10, 0xDF, 0x3B, w);
  PutCell(x0 + w + 1, 10, 0xDB, 0x38);

  WriteCoded(x0, 11, kBoxLeft11);
  WriteField(x0 + 2, 11, prompt, 0x30, w - 2);
  WriteCoded(x0 + w, 11, kBoxRight11);

  WriteCoded(x0, 12, kBoxLeft12);
  FillCells(x0 + 3, 12, 0xC4, 0x38, w - 4);
  WriteCoded(x0 + w - 1, 12, kBoxRight12);

  WriteCoded(x0, 13, kBoxLeft13);
  FillCells(x0 + 3, 13, kBlank, 0x30, w - 4);
  WriteCoded(x0 + w - 1, 13, kBoxRight13);

  WriteCoded(x0, 14, kBoxLeft14);
  FillCells(x0 + 3, 14, 0xC4, 0x3B, w - 4);
  WriteCoded(x0 + w - 1, 14, kBoxRight14);

  PutCell(x0, 15, 0xDB, 0x3B);
  FillCells(x0 + 1, 15, 0xDC, 0x38, w);
  PutCell(x0 + w + 1, 15, 0xDB, 0x38);
}

}  // namespace

// Only text mode 3 exists here; any mode number resets the text screen.
void SetVideoMode(uint8_t /*mode*/) { platform::ResetTextMode(); }

// Columns and rows count from 1 in this file and from 0 in the platform calls.
void MoveCursor(int x, int y) { platform::SetTextCursor(x - 1, y - 1); }

void PutCell(int x, int y, uint8_t character, uint8_t attribute) {
  platform::WriteTextCell(x - 1, y - 1, {character, attribute});
}

// Like text memory, a run past column 80 goes on in the next row.
void FillCells(int x, int y, uint8_t character, uint8_t attribute, int count) {
  for (int i = 0; i < count; ++i) PutCell(x + i, y, character, attribute);
}

void FillBox(int x1, int y1, int x2, int y2, uint8_t attribute) {
  for (int y = y1; y <= y2; ++y) FillCells(x1, y, kBlank, attribute, x2 - x1 + 1);
}

// Fills exactly width cells: longer text is cut, shorter text is padded with blanks, and "" clears
// the field.
void WriteField(int x, int y, const char* text, uint8_t attribute, int width) {
  int i = 0;
  for (; i < width && text[i] != '\0'; ++i)
    PutCell(x + i, y, static_cast<uint8_t>(text[i]), attribute);
  FillCells(x + i, y, kBlank, attribute, width - i);
}

void WriteCoded(int x, int y, const uint8_t* coded) {
  uint8_t attribute = 0x07;
  for (const uint8_t* p = coded; *p != 0x00; ++p) {
    if (*p == 0xFF) {
      // Steps over the attribute byte at once, so a value of 0x7F or 0xFF there is not taken for
      // another code.
      attribute = *++p;
    } else if (*p == 0x7F) {
      const uint8_t count = p[1];
      const uint8_t character = p[2];
      p += 2;
      FillCells(x, y, character, attribute, count);
      x += count;
    } else {
      PutCell(x++, y, *p, attribute);
    }
  }
}

// A first byte of 0 announces a second one. Adding 256 keeps those keys apart from characters,
// which end at 255; InputBox relies on that to refuse them as text.
uint16_t ReadKeyCode() {
  const uint8_t first = platform::ReadTextKey();
  if (first != 0) return first;
  return static_cast<uint16_t>(256 + platform::ReadTextKey());
}

int ListMenu(const char* title, const char* const* items, int count, int initial) {
  const int length = static_cast<int>(std::strlen(title));
  // Wipes the whole title row first, since the title of the previous menu may have been longer.
  WriteField(8, 5, "", 0x70, 66);
  if (length > 0) WriteField(40 - length / 2, 5, title, 0x70, length);

  int sel = initial;
  int top = 0;
  for (;;) {
    DrawListRows(items, count, sel, top);
    switch (ReadKeyCode()) {
      case kKeyEnter:
        return sel;
      case kKeyEsc:
        return -1;
      case kKeyUp:
        if (sel > 0) --sel;
        if (sel < top) top = sel;
        break;
      case kKeyDown:
        if (sel < count - 1) ++sel;
        // Scrolls just far enough to show the selection in the last row: with top 0, moving to
        // entry 14 makes top 1.
        if (sel > top + kListRows - 1) top = sel - (kListRows - 1);
        break;
      default:
        break;
    }
  }
}

// buffer needs room for maxLength + 1 characters and is emptied at the start. Returns 1 on Enter,
// even with nothing typed, and 0 on Esc, so the caller must check the text.
int InputBox(const char* prompt, int maxLength, char* buffer) {
  const int w = static_cast<int>(std::strlen(prompt)) + 2;
  const int x0 = 40 - (w + 1) / 2;
  DrawInputBox(prompt, x0, w);

  int n = 0;
  buffer[0] = '\0';
  int result = 0;
  for (bool done = false; !done;) {
    // Drawn at full width on each pass, so a character removed with Backspace vanishes from the
    // screen too.
    WriteField(x0 + 3, 13, buffer, 0x30, maxLength);
    MoveCursor(x0 + 3 + n, 13);
    const uint16_t key = ReadKeyCode();
    if (key == kKeyBackspace) {
      if (n > 0) buffer[--n] = '\0';
    } else if (key == kKeyEnter) {
      result = 1;
      done = true;
    } else if (key == kKeyEsc) {
      result = 0;
      done = true;
    } else if (key >= 32 && key <= 255 && n < maxLength) {
      buffer[n++] = static_cast<char>(key);
      buffer[n] = '\0';
    }
  }
  // Parks the cursor below the 25 rows of the dialog.
  MoveCursor(1, 26);
  return result;
}
