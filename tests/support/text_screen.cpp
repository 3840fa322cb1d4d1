/*
 * Reads the headless text screen back for the tests, shifting the widgets' 1-based columns and
 * rows to the platform's 0-based ones.
 */
#include "support/text_screen.h"
#include "platform/testing.h"

platform::TextCell Cell(int x, int y) { return platform::ReadTextCell(x - 1, y - 1); }

std::string RowText(int y, int x1, int x2) {
  std::string text;
  for (int x = x1; x <= x2; ++x) text += static_cast<char>(Cell(x, y).character);
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // Nothing but spaces, or no text at all.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
