// `show`: the picture show in a window, with the host's audio.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "show/show.h"

// Leak-checking builds: the system's D-Bus library, which SDL's video start-up uses, keeps a
// read buffer to the end that SDL cannot free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  std::string error;
  if (!platform::StartWindowBackend(&error)) {
    std::fprintf(stderr, "%s%s\n",
                 platform::PlatformMessageText(platform::PlatformMessage::kCannotOpenWindow),
                 error.c_str());
    return 1;
  }
  ShowMain(argc, argv);
}
