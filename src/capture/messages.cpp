/*
 * Each message is formatted into a fixed buffer and written straight to descriptor 2, resuming
 * after short writes and signals.
 */
#include "capture/messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

void Say(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length <= 0) return;
  // vsnprintf returns the full length even when it cuts the text, so 2000 becomes 1023, the bytes
  // really in line.
  size_t left = std::min(static_cast<size_t>(length), sizeof line - 1);
  const char* next = line;
  while (left > 0) {
    const ssize_t written = write(2, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // dropped: nobody reads it any more
    next += written;
    left -= static_cast<size_t>(written);
  }
}

int Fail(const std::string& message) {
  Say("capture: %s\n", message.c_str());
  return 1;
}

bool StandardErrorIsTerminal() { return isatty(2) != 0; }
