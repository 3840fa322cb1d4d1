// The two bitmap fonts cut from "fonts.pcx".
#include "graphics/graphics.h"
#include "graphics/graphics_internal.h"

void LoadFont() {}
void FreeFont() {}
int16_t TextWidth(std::string_view, uint8_t) { return 0; }
void DrawText(int16_t, uint8_t, std::string_view, uint8_t, uint8_t) {}
void ResetFontState() {}
