// `show`: the picture show in a window, with the host's audio.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "show/show.h"

namespace {

constexpr const char* kUsage =
    "Usage: show [/M | /F]\n"
    "Plays the picture show and its song in a window; Esc ends it.\n"
    "  /M  without music\n"
    "  /F  pace the frames by the display's retrace instead of \"fixtime.dat\"\n"
    "Only the first argument counts. The pictures, fonts, song, \"fixtime.dat\" and \"MIDAS.CFG\"\n"
    "(written by setup) are read from the current directory.\n";

}  // namespace

int main(int argc, char** argv) {
  if (platform::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string error;
  if (!platform::StartWindowBackend(&error)) {
    std::fprintf(stderr, "%s%s\n",
                 platform::PlatformMessageText(platform::PlatformMessage::kCannotOpenWindow),
                 error.c_str());
    return 1;
  }
  ShowMain(argc, argv);
}
