// The text screen on a terminal, through ncursesw: code page 437 cells as Unicode, the 16 text
// colours, DOS key codes, resizing, and a terminal given back on every way out.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>

#include <curses.h>

#include "platform/backend.h"
#include "platform/textscreen.h"

namespace platform::detail {
namespace {

constexpr int kReadTimeoutMs = 100;  // how often a waiting key read looks for a signal

// Text colour numbers (blue is 1, red is 4) to the terminal's (red is 1, blue is 4).
constexpr short kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct ExtendedKey {
  int curses;
  uint8_t scanCode;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_UP, 0x48},     {KEY_DOWN, 0x50},   {KEY_LEFT, 0x4B},   {KEY_RIGHT, 0x4D},
    {KEY_HOME, 0x47},   {KEY_END, 0x4F},    {KEY_PPAGE, 0x49},  {KEY_NPAGE, 0x51},
    {KEY_IC, 0x52},     {KEY_DC, 0x53},     {KEY_F(1), 0x3B},   {KEY_F(2), 0x3C},
    {KEY_F(3), 0x3D},   {KEY_F(4), 0x3E},   {KEY_F(5), 0x3F},   {KEY_F(6), 0x40},
    {KEY_F(7), 0x41},   {KEY_F(8), 0x42},   {KEY_F(9), 0x43},   {KEY_F(10), 0x44},
    {KEY_F(11), 0x85},  {KEY_F(12), 0x86},
};

// Everything the terminal keeps between calls.
struct TerminalState {
  bool active = false;
  bool endRegistered = false;  // the atexit routine that gives the terminal back
  int savedStderr = -1;
  short colourPairs[256] = {};  // attribute -> allocated pair, 0 when not yet made
  short nextPair = 1;
  std::deque<uint8_t> pendingBytes;  // the scan code that follows a 0
};

TerminalState state;

void EndAtExit() { TerminalEnd(); }

bool TerminalLargeEnough() { return LINES >= kTextRows && COLS >= kTextColumns; }

struct CursesLook {
  attr_t attributes;
  short pair;
};

// How a text attribute byte shows on this terminal. Bit 7 is taken as a bright background.
CursesLook LookOf(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4;
  if (!has_colors()) {
    attr_t result = A_NORMAL;
    if ((background & 7) == 7) result |= A_REVERSE;
    if (foreground & 8) result |= A_BOLD;
    return {result, 0};
  }
  attr_t extra = A_NORMAL;
  short fg = kTerminalColour[foreground & 7];
  short bg = kTerminalColour[background & 7];
  if (COLORS >= 16) {
    if (foreground & 8) fg = static_cast<short>(fg + 8);
    if (background & 8) bg = static_cast<short>(bg + 8);
  } else if (foreground & 8) {
    extra |= A_BOLD;  // eight colours: bold stands in for the bright half
  }
  if (state.colourPairs[attribute] == 0) {
    if (state.nextPair >= COLOR_PAIRS) return {extra, 0};  // out of pairs: the default colours
    init_pair(state.nextPair, fg, bg);
    state.colourPairs[attribute] = state.nextPair++;
  }
  return {extra, static_cast<short>(state.colourPairs[attribute])};
}

void DrawTooSmall() {
  erase();
  curs_set(0);
  mvaddnstr(0, 0, Messages().terminalTooSmall, COLS > 0 ? COLS : 0);
  refresh();
}

// The key bytes of one curses key, or nothing for a key that has no DOS code.
void QueueKey(int status, wint_t key) {
  if (status == KEY_CODE_YES) {
    if (key == KEY_ENTER) state.pendingBytes.push_back(13);
    if (key == KEY_BACKSPACE) state.pendingBytes.push_back(8);
    for (const ExtendedKey& extended : kExtendedKeys) {
      if (static_cast<wint_t>(extended.curses) == key) {
        state.pendingBytes.push_back(0);
        state.pendingBytes.push_back(extended.scanCode);
      }
    }
    return;
  }
  if (key == L'\n' || key == L'\r') {
    state.pendingBytes.push_back(13);
  } else if (key == 127 || key == 8) {
    state.pendingBytes.push_back(8);  // ^H and DEL both are Backspace
  } else if (key > 0 && key < 0x80) {
    state.pendingBytes.push_back(static_cast<uint8_t>(key));
  } else {
    for (int c = 0x80; c < 0x100; ++c) {
      if (Cp437ToUnicode(static_cast<uint8_t>(c)) == static_cast<char32_t>(key)) {
        state.pendingBytes.push_back(static_cast<uint8_t>(c));
        break;
      }
    }
  }
}

}  // namespace

bool TerminalStart(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = Messages().needsTerminal;
    return false;
  }
  std::setlocale(LC_ALL, "");
  // The cells are shown as Unicode; a terminal left in the C locale still gets UTF-8.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // An unknown terminal, or one that cannot place the cursor (TERM=dumb), would show a blank
  // dialog that still takes keys and saves what the user never saw.
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  const char* placeCursor = screen ? tigetstr("cup") : nullptr;
  if (placeCursor == nullptr || placeCursor == reinterpret_cast<const char*>(-1)) {
    if (screen) {
      endwin();
      delscreen(screen);
    }
    if (error) *error = Messages().needsAddressableTerminal;
    return false;
  }
  state.active = true;
  if (!state.endRegistered) std::atexit(EndAtExit);
  state.endRegistered = true;
  // Whatever a library prints to stderr would land in the middle of the screen.
  state.savedStderr = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  set_escdelay(0);
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  timeout(kReadTimeoutMs);
  if (has_colors()) start_color();
  for (short& pair : state.colourPairs) pair = 0;
  state.nextPair = 1;
  state.pendingBytes.clear();
  CatchQuitSignals();
  return true;
}

void TerminalEnd() {
  if (!state.active) return;
  state.active = false;
  curs_set(1);
  endwin();
  if (state.savedStderr >= 0) {
    dup2(state.savedStderr, STDERR_FILENO);
    close(state.savedStderr);
    state.savedStderr = -1;
  }
}

// A quit signal: setup ends as on Esc.
bool TerminalInterrupted() { return platform::QuitRequested(); }

// Shows the 80x25 cells, centred in a larger terminal.
void TerminalDraw() {
  if (!state.active || TerminalInterrupted()) return;
  if (!TerminalLargeEnough()) {
    DrawTooSmall();
    return;
  }
  const int top = (LINES - kTextRows) / 2;
  const int left = (COLS - kTextColumns) / 2;
  const TextCell* cells = TextCells();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = cells[row * kTextColumns + column];
      wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), 0};
      cchar_t shown;
      const CursesLook look = LookOf(cell.attribute);
      setcchar(&shown, text, look.attributes, look.pair, nullptr);
      mvadd_wch(top + row, left + column, &shown);
    }
  }
  if (TextCursorVisible()) {
    move(top + TextCursorRow(), left + TextCursorColumn());
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

int TerminalReadByte() {
  while (state.pendingBytes.empty()) {
    if (TerminalInterrupted() || !state.active) return -1;
    wint_t key = 0;
    const int status = get_wch(&key);
    if (status == ERR) continue;  // the timeout, or a signal
    if (status == KEY_CODE_YES && key == KEY_RESIZE) {
      // A resized terminal may have dropped, rewrapped or kept any of its cells and moved its
      // cursor, so curses's picture of it no longer holds. Leaving and entering curses mode
      // again makes the next refresh start from an unknown cursor and send every cell.
      endwin();
      clear();
      TerminalDraw();
      continue;
    }
    if (!TerminalLargeEnough()) continue;  // nothing on screen to act on
    QueueKey(status, key);
  }
  if (TerminalInterrupted()) return -1;
  const uint8_t byte = state.pendingBytes.front();
  state.pendingBytes.pop_front();
  return byte;
}

}  // namespace platform::detail
