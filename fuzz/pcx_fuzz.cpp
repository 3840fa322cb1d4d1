// Feeds arbitrary bytes to the picture loader, its palette reader and the font cutter.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/graphics.h"
#include "platform/platform.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterPrivateDirectory("pcx_fuzz");
  platform::StartHeadlessBackend({});
  InitGraphics(3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput("fonts.pcx", data, size);
  LoadPcx("fonts.pcx");
  LoadPcxPalette("fonts.pcx");
  LoadFont();
  FreeFont();
  // Decode onto an off-screen page too, with the palette kept.
  SelectPage(2);
  LoadPcx("fonts.pcx");
  SelectPage(0);
  return 0;
}
