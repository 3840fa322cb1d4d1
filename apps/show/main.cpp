// `show`: the picture show in a window, with the host's audio.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "show/show.h"

int main(int argc, char** argv) {
  std::string error;
  if (!platform::StartWindowBackend(&error)) {
    std::fprintf(stderr, "show: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  ShowMain(argc, argv);
}
