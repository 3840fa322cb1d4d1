// `show`: the picture show in a window, with the host's audio.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "show/show.h"

// Leak-checking builds: the system's D-Bus library, which SDL's video start-up uses, keeps a
// read buffer to the end that SDL cannot free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr const char* kUsage =
    "Usage: show [/M | /F]\n"
    "Plays the picture show and its song in a window; Esc ends it, Alt+Enter toggles fullscreen.\n"
    "  /M  without music\n"
    "  /F  pace the frames by the display's retrace instead of \"fixtime.dat\"\n"
    "Only the first argument counts. The pictures, fonts, song, \"fixtime.dat\" and \"MIDAS.CFG\"\n"
    "(written by setup) are read from the current directory: run it there, e.g. in build/content\n"
    "of a build, where the build puts them.\n";

constexpr platform::ProgramMessages kMessages{
    .programName = "show",
    .cannotOpenWindow = "show: cannot open a window: ",
    .displayLost = "show: the display was lost",
};

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(kMessages);
  if (platform::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string error;
  if (!platform::StartWindowBackend(&error)) {
    std::fprintf(stderr, "%s%s\n", kMessages.cannotOpenWindow, error.c_str());
    return 1;
  }
  ShowMain(argc, argv);
}
