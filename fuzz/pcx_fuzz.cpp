// Feeds arbitrary bytes to the picture loader, its palette reader and the font cutter.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/graphics.h"
#include "platform/platform.h"

namespace {

void WriteInput(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pcx_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) abort();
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
