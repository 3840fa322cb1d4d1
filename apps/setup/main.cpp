// setup: chooses the sound card and its settings in a text-mode dialog and writes "MIDAS.CFG".
// Arguments other than a request for help are ignored.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/textscreen.h"
#include "soundsetup/soundsetup.h"

namespace {

constexpr const char* kUsage =
    "Usage: setup\n"
    "Chooses the sound card and its settings in a full-screen dialog on this terminal (80x25 or\n"
    "larger) and writes them to \"MIDAS.CFG\" in the current directory, where show reads them.\n"
    "Arrows select, Enter confirms, Esc leaves without saving.\n";

constexpr platform::ProgramMessages kMessages{
    .needsTerminal = "setup: needs a terminal",
    .needsAddressableTerminal = "setup: needs a terminal that can place the cursor (check TERM)",
    .terminalTooSmall = "Please make the terminal at least 80x25.",
};

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(kMessages);
  if (platform::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The real clock and the host's audio (which the card detection probes), without a window.
  platform::StartConsoleBackend();
  std::string error;
  if (!platform::StartTerminalTextScreen(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return RunSetup();
}
