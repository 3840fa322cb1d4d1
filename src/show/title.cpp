// The title screen: three words in font 1, then the title palette and the logo.
#include <string_view>

#include "content/content.h"
#include "effects/effects.h"
#include "graphics/graphics.h"
#include "show/show.h"
#include "show/show_internal.h"

void TitleScreen() {
  for (const show_detail::TitleWord& word : show_detail::kTitleWords) {
    const int16_t width = TextWidth(word.text, 1);
    DrawText(static_cast<int16_t>(155 - width / 2), word.top, word.text, 1, 0);
  }
  WaitUntil(500);
  // The words are not redrawn: they take the colours the title palette gives their pixels.
  LoadPaletteFile("tkv.256");
  SetGreyRamp();
  PutImage(105, 110, kTitleLogo);
  WaitUntil(1000);
}
