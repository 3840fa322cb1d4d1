// PCX pictures and ".256" palette files.
#include "graphics/graphics.h"
#include "graphics/graphics_internal.h"

void LoadPcx(std::string_view) {}
void LoadPcxPalette(std::string_view) {}
void LoadPaletteFile(std::string_view) {}
void KeepPalette() {}
void FreePcxBuffer() {}
void ResetPcxState() {}
