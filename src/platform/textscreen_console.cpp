// The text screen on a Windows console: code page 437 cells written as Unicode into a screen
// buffer of its own (the user's buffer comes back untouched at the end), the console's attribute
// bytes, which are laid out as the text mode's, DOS key codes, and resizing.

// windows.h first: the other Windows headers take their types from it.
// clang-format off
#include <windows.h>
// clang-format on
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/backend.h"
#include "platform/textscreen.h"

namespace platform::detail {
namespace {

constexpr DWORD kReadTimeoutMs = 100;  // how often a waiting key read looks for a quit request

struct ExtendedKey {
  WORD virtualKey;
  uint8_t scanCode;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {VK_UP, 0x48},  {VK_DOWN, 0x50},  {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D},  {VK_HOME, 0x47},
    {VK_END, 0x4F}, {VK_PRIOR, 0x49}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    {VK_F1, 0x3B},  {VK_F2, 0x3C},    {VK_F3, 0x3D},   {VK_F4, 0x3E},     {VK_F5, 0x3F},
    {VK_F6, 0x40},  {VK_F7, 0x41},    {VK_F8, 0x42},   {VK_F9, 0x43},     {VK_F10, 0x44},
    {VK_F11, 0x85}, {VK_F12, 0x86},
};

// Everything the console screen keeps between calls.
struct ConsoleState {
  bool active = false;
  bool endRegistered = false;  // the atexit routine that gives the console back
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE userScreen = INVALID_HANDLE_VALUE;  // the buffer that was showing before
  HANDLE screen = INVALID_HANDLE_VALUE;      // the dialog's own buffer
  DWORD savedInputMode = 0;
  std::deque<uint8_t> pendingBytes;  // the scan code that follows a 0
};

ConsoleState state;

void EndAtExit() { TerminalEnd(); }

SMALL_RECT VisibleWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(state.screen, &info))
    return {0, 0, kTextColumns - 1, kTextRows - 1};
  return info.srWindow;
}

int WidthOf(const SMALL_RECT& window) { return window.Right - window.Left + 1; }
int HeightOf(const SMALL_RECT& window) { return window.Bottom - window.Top + 1; }

bool ConsoleLargeEnough() {
  const SMALL_RECT window = VisibleWindow();
  return WidthOf(window) >= kTextColumns && HeightOf(window) >= kTextRows;
}

// A buffer exactly as large as the window has no scroll bars and nothing off screen.
void FitBufferToWindow() {
  const SMALL_RECT window = VisibleWindow();
  const COORD size{static_cast<SHORT>(WidthOf(window)), static_cast<SHORT>(HeightOf(window))};
  SetConsoleScreenBufferSize(state.screen, size);
}

void ClearScreen() {
  const SMALL_RECT window = VisibleWindow();
  const DWORD cells = static_cast<DWORD>(WidthOf(window) * HeightOf(window));
  const COORD origin{window.Left, window.Top};
  DWORD written = 0;
  FillConsoleOutputCharacterW(state.screen, L' ', cells, origin, &written);
  FillConsoleOutputAttribute(state.screen, kTextBlankAttribute, cells, origin, &written);
}

void ShowCursor(bool visible) {
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleCursorInfo(state.screen, &cursor)) cursor.dwSize = 25;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(state.screen, &cursor);
}

void DrawTooSmall() {
  ClearScreen();
  ShowCursor(false);
  const SMALL_RECT window = VisibleWindow();
  const char* text = Messages().terminalTooSmall;
  DWORD written = 0;
  WriteConsoleOutputCharacterA(state.screen, text, static_cast<DWORD>(std::strlen(text)),
                               COORD{window.Left, window.Top}, &written);
}

// The key bytes of one key press, or nothing for a key that has no DOS code.
void QueueKey(const KEY_EVENT_RECORD& key) {
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.virtualKey == key.wVirtualKeyCode) {
      state.pendingBytes.push_back(0);
      state.pendingBytes.push_back(extended.scanCode);
      return;
    }
  }
  // A console on a terminal can give Esc without its character.
  const wchar_t character = key.uChar.UnicodeChar;
  if (key.wVirtualKeyCode == VK_RETURN || character == L'\r' || character == L'\n') {
    state.pendingBytes.push_back(13);
  } else if (key.wVirtualKeyCode == VK_BACK || character == 127) {
    state.pendingBytes.push_back(8);
  } else if (key.wVirtualKeyCode == VK_ESCAPE) {
    state.pendingBytes.push_back(27);
  } else if (character > 0 && character < 0x80) {
    state.pendingBytes.push_back(static_cast<uint8_t>(character));
  } else if (character >= 0x80) {
    for (int c = 0x80; c < 0x100; ++c) {
      if (Cp437ToUnicode(static_cast<uint8_t>(c)) == static_cast<char32_t>(character)) {
        state.pendingBytes.push_back(static_cast<uint8_t>(c));
        break;
      }
    }
  }
}

}  // namespace

bool TerminalStart(std::string* error) {
  state.input = GetStdHandle(STD_INPUT_HANDLE);
  state.userScreen = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD outputMode = 0;
  if (!GetConsoleMode(state.input, &state.savedInputMode) ||
      !GetConsoleMode(state.userScreen, &outputMode)) {
    if (error) *error = Messages().needsTerminal;
    return false;
  }
  state.screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (state.screen == INVALID_HANDLE_VALUE || !SetConsoleActiveScreenBuffer(state.screen)) {
    if (state.screen != INVALID_HANDLE_VALUE) CloseHandle(state.screen);
    state.screen = INVALID_HANDLE_VALUE;
    if (error) *error = Messages().needsAddressableTerminal;
    return false;
  }
  state.active = true;
  if (!state.endRegistered) std::atexit(EndAtExit);
  state.endRegistered = true;
  // Keys one at a time without echo; Ctrl+C stays the console's quit event; resizes come as
  // input records.
  SetConsoleMode(state.input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
  FitBufferToWindow();
  state.pendingBytes.clear();
  CatchQuitSignals();
  return true;
}

void TerminalEnd() {
  if (!state.active) return;
  state.active = false;
  SetConsoleMode(state.input, state.savedInputMode);
  SetConsoleActiveScreenBuffer(state.userScreen);
  CloseHandle(state.screen);
  state.screen = INVALID_HANDLE_VALUE;
}

// A quit event or signal: setup ends as on Esc.
bool TerminalInterrupted() { return platform::QuitRequested(); }

// Shows the 80x25 cells, centred in a larger console window.
void TerminalDraw() {
  if (!state.active || TerminalInterrupted()) return;
  FitBufferToWindow();
  if (!ConsoleLargeEnough()) {
    DrawTooSmall();
    return;
  }
  const SMALL_RECT window = VisibleWindow();
  const SHORT left = static_cast<SHORT>(window.Left + (WidthOf(window) - kTextColumns) / 2);
  const SHORT top = static_cast<SHORT>(window.Top + (HeightOf(window) - kTextRows) / 2);
  std::vector<CHAR_INFO> cells(kTextCellCount);
  const TextCell* text = TextCells();
  for (int i = 0; i < kTextCellCount; ++i) {
    cells[static_cast<size_t>(i)].Char.UnicodeChar =
        static_cast<WCHAR>(Cp437ToUnicode(text[i].character));
    cells[static_cast<size_t>(i)].Attributes = text[i].attribute;
  }
  if (WidthOf(window) > kTextColumns || HeightOf(window) > kTextRows) ClearScreen();
  SMALL_RECT area{left, top, static_cast<SHORT>(left + kTextColumns - 1),
                  static_cast<SHORT>(top + kTextRows - 1)};
  WriteConsoleOutputW(state.screen, cells.data(), COORD{kTextColumns, kTextRows}, COORD{0, 0},
                      &area);
  if (TextCursorVisible()) {
    SetConsoleCursorPosition(state.screen, COORD{static_cast<SHORT>(left + TextCursorColumn()),
                                                 static_cast<SHORT>(top + TextCursorRow())});
    ShowCursor(true);
  } else {
    ShowCursor(false);
  }
}

int TerminalReadByte() {
  while (state.pendingBytes.empty()) {
    if (TerminalInterrupted() || !state.active) return -1;
    if (WaitForSingleObject(state.input, kReadTimeoutMs) != WAIT_OBJECT_0) continue;
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!ReadConsoleInputW(state.input, records, 16, &count)) return -1;
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        TerminalDraw();
      } else if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
                 ConsoleLargeEnough()) {
        for (WORD repeat = 0; repeat < record.Event.KeyEvent.wRepeatCount; ++repeat) {
          QueueKey(record.Event.KeyEvent);
        }
      }
    }
  }
  if (TerminalInterrupted()) return -1;
  const uint8_t byte = state.pendingBytes.front();
  state.pendingBytes.pop_front();
  return byte;
}

}  // namespace platform::detail
