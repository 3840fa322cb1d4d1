// setup: chooses the sound card and its settings in a text-mode dialog and writes "MIDAS.CFG".
// Command-line arguments are ignored.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/textscreen.h"
#include "soundsetup/soundsetup.h"

int main() {
  // The real clock and the host's audio (which the card detection probes), without a window.
  platform::StartConsoleBackend();
  std::string error;
  if (!platform::StartTerminalTextScreen(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return RunSetup();
}
