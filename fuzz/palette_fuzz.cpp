// Feeds arbitrary bytes to the ".256" palette reader.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "graphics/graphics.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/palette_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) abort();
  platform::StartHeadlessBackend({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen("tkv.256", "wb");
  if (file == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  LoadPaletteFile("tkv.256");
  return 0;
}
