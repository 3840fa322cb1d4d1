// The headless text screen as the setup tests read it and the keys they type into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/textscreen.h"

// The cell at column x and row y, both 1-based as the widgets count.
platform::TextCell Cell(int x, int y);
// The characters of row y from column x1 to x2.
std::string RowText(int y, int x1, int x2);
// text without its leading and trailing spaces.
std::string Trimmed(const std::string& text);

// Key codes as the keyboard buffer gives them: an extended key is 0 and its scan code.
struct KeyScript {
  std::vector<uint8_t> bytes;
  KeyScript& Up(int n = 1) { return Extended(0x48, n); }
  KeyScript& Down(int n = 1) { return Extended(0x50, n); }
  KeyScript& Extended(uint8_t scan, int n = 1) {
    for (int i = 0; i < n; ++i) bytes.insert(bytes.end(), {0, scan});
    return *this;
  }
  KeyScript& Key(uint8_t key) {
    bytes.push_back(key);
    return *this;
  }
  KeyScript& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  KeyScript& Enter(int n = 1) {
    bytes.insert(bytes.end(), static_cast<size_t>(n), 13);
    return *this;
  }
  KeyScript& Esc() { return Key(27); }
};
