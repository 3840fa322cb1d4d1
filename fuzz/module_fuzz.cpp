// Feeds arbitrary bytes to the module check and load path as "KORVANE.MOD": the signature test,
// the load into the player, a start and stop of playback and the release, then a short offline
// render in one of the two extreme output formats (the player's set-up dominates the time of a
// run, so each input gets one). Whatever loads must also open for rendering.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_sound.h"

namespace {

constexpr const char* kModuleName = "KORVANE.MOD";
constexpr size_t kRenderBytes = 4096;

void RenderSome(int channels, int bits) {
  std::string reason;
  OfflineRender* render = OpenOfflineRender(kModuleName, 22050, channels, bits, &reason);
  if (render == nullptr) abort();
  static uint8_t out[kRenderBytes];
  const size_t made = RenderOffline(render, out, sizeof out);
  if (made > sizeof out || made % static_cast<size_t>(channels * bits / 8) != 0) abort();
  CloseOfflineRender(render);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSoundFuzzing("module_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartSoundInput(kModuleName, data, size);
  SoundSettings().deviceNumber = 3;  // a card device, so playback goes through the player
  if (SoundInit() != 0) abort();

  SoundModule* module = nullptr;
  const int16_t loaded = SoundLoadModule(kModuleName, &module);
  if (size >= 1084 && !SoundKnownModuleSignature(data + 1080) && loaded == 0) abort();
  if (loaded == 0) {
    if (module == nullptr) abort();
    if (SoundPlayModule(module, 0) != 0) abort();
    if (SoundStopModule(module) != 0) abort();
    if (SoundFreeModule(module) != 0) abort();
    if (size % 2 == 1) {
      RenderSome(1, 8);
    } else {
      RenderSome(2, 16);
    }
  } else if (module != nullptr) {
    abort();
  }
  if (SoundClose() != 0) abort();
  return 0;
}
