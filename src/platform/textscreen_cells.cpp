// The text screen's cells and cursor, the headless backend, and the calls that reach the
// terminal backend.
#include <cstdio>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/textscreen.h"

namespace platform {
namespace {

using detail::TerminalDraw;
using detail::TerminalEnd;
using detail::TerminalInterrupted;
using detail::TerminalReadByte;
using detail::TerminalStart;

enum class TextBackend { kNone, kHeadless, kTerminal };

struct TextScreenState {
  TextBackend backend = TextBackend::kNone;
  // Once set, ReadTextKey answers Esc without touching a backend until ResetTextScreenState clears
  // it; backend itself keeps its value, so that reset still knows to remove the hook.
  bool ended = false;
  TextCell cells[kTextCellCount];
  int cursorColumn = 0;
  int cursorRow = 0;
  HeadlessTextOptions headless;
  // Index of the next unread byte in headless.keys; it stops at the size, so the count in
  // UnreadScriptedKeys cannot go negative.
  size_t nextKey = 0;
  bool scanCodeNext = false;  // the last byte read was the 0 of an extended key
  std::vector<std::string> consoleLines;
};

TextScreenState state;

void ClearCells() {
  for (TextCell& cell : state.cells) cell = {0x20, kTextBlankAttribute};
  state.cursorColumn = 0;
  state.cursorRow = 0;
}

void TextModeHook() { EndTextScreen(); }

}  // namespace

bool StartTerminalTextScreen(std::string* error) {
  // Ends a terminal screen that is still running before a new one starts. If the start then fails,
  // the backend stays kNone and no hook is set.
  ResetTextScreenState();
  if (!TerminalStart(error)) return false;
  state.backend = TextBackend::kTerminal;
  detail::SetTextModeHook(&TextModeHook);
  return true;
}

void StartHeadlessTextScreen(HeadlessTextOptions options) {
  ResetTextScreenState();
  state.backend = TextBackend::kHeadless;
  state.headless = std::move(options);
  detail::SetTextModeHook(&TextModeHook);
}

// May be called again: TerminalEnd returns at once when its screen is no longer active. Headless
// cells go blank, but the console lines and unread keys stay readable.
void EndTextScreen() {
  if (state.backend == TextBackend::kTerminal) TerminalEnd();
  if (state.backend == TextBackend::kHeadless) ClearCells();
  state.ended = true;
}

void ResetTextScreenState() {
  if (state.backend == TextBackend::kTerminal) TerminalEnd();
  if (state.backend != TextBackend::kNone) detail::SetTextModeHook(nullptr);
  state.backend = TextBackend::kNone;
  state.ended = false;
  state.headless = {};
  state.nextKey = 0;
  state.scanCodeNext = false;
  state.consoleLines.clear();
  ClearCells();
}

void ResetTextMode() { ClearCells(); }

void WriteTextCell(int column, int row, TextCell cell) {
  const int offset = row * kTextColumns + column;
  // Only the combined offset is checked, so with 80 columns, column 80 of row 0 lands on column 0
  // of row 1 instead of being dropped.
  if (offset < 0 || offset >= kTextCellCount) return;
  state.cells[offset] = cell;
}

TextCell ReadTextCell(int column, int row) {
  const int offset = row * kTextColumns + column;
  if (offset < 0 || offset >= kTextCellCount) return {0, 0};
  return state.cells[offset];
}

const TextCell* TextCells() { return state.cells; }

void SetTextCursor(int column, int row) {
  state.cursorColumn = column;
  state.cursorRow = row;
}

// A position outside the grid is how the cursor is hidden; SetTextCursor stores it unchecked.
bool TextCursorVisible() {
  return state.cursorColumn >= 0 && state.cursorColumn < kTextColumns && state.cursorRow >= 0 &&
         state.cursorRow < kTextRows;
}

int TextCursorColumn() { return state.cursorColumn; }
int TextCursorRow() { return state.cursorRow; }

uint8_t ReadTextKey() {
  constexpr uint8_t kEsc = 27;
  if (state.ended) return kEsc;
  if (state.backend == TextBackend::kTerminal) {
    // Cell writes only change memory, so the picture is brought up to date here, before waiting
    // for the key.
    TerminalDraw();
    const int key = TerminalReadByte();
    return key < 0 ? kEsc : static_cast<uint8_t>(key);
  }
  if (state.backend == TextBackend::kHeadless) {
    // Skipped between the 0 and the scan code, so the callback runs once per key, not once per
    // byte.
    if (state.headless.beforeKeyRead && !state.scanCodeNext) state.headless.beforeKeyRead();
    if (state.nextKey < state.headless.keys.size()) {
      const uint8_t key = state.headless.keys[state.nextKey++];
      // For the keys 0, 0x48 this turns true, then false. A 0 that follows a 0 counts as the scan
      // code and does not start another pair.
      state.scanCodeNext = key == 0 && !state.scanCodeNext;
      return key;
    }
  }
  return kEsc;
}

bool TextScreenInterrupted() {
  return state.backend == TextBackend::kTerminal && TerminalInterrupted();
}

void TextConsoleLine(const std::string& line) {
  if (state.backend != TextBackend::kHeadless) {
    ConsoleLine(line);
    return;
  }
  // As the console writes to text memory: from the cursor's row, then on to the next row.
  state.consoleLines.push_back(line);
  const int row = TextCursorVisible() ? state.cursorRow : 0;
  // Text past the last column is cut here but kept whole in consoleLines; a shorter line leaves
  // the rest of the row as it was.
  for (size_t i = 0; i < line.size() && i < kTextColumns; ++i)
    WriteTextCell(static_cast<int>(i), row, {static_cast<uint8_t>(line[i]), kTextBlankAttribute});
  // Nothing scrolls: on the last row the cursor stays there, and the next line overwrites it.
  SetTextCursor(0, row + 1 < kTextRows ? row + 1 : row);
}

const std::vector<std::string>& TextConsoleLines() { return state.consoleLines; }

int UnreadScriptedKeys() {
  return static_cast<int>(state.headless.keys.size() - state.nextKey);
}

// One line of UTF-8 text per row, then one line per row with each attribute as two hex digits.
std::string DumpTextScreen() {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column)
      out += Cp437ToUtf8(state.cells[row * kTextColumns + column].character);
    out += '\n';
  }
  for (int row = 0; row < kTextRows; ++row) {
    char hex[3];
    for (int column = 0; column < kTextColumns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", state.cells[row * kTextColumns + column].attribute);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
