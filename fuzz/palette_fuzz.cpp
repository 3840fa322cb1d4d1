// Feeds arbitrary bytes to the ".256" palette reader.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "graphics/graphics.h"
#include "platform/platform.h"
#include "fuzz_files.h"

// Folder and backend are set up once per process; nothing here resets them between inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterPrivateDirectory("palette_fuzz");
  platform::StartHeadlessBackend({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput("tkv.256", data, size);
  // No result is checked, so an input, even an empty one, fails only by crashing the reader.
  LoadPaletteFile("tkv.256");
  return 0;
}
