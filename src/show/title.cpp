// The title screen: three words in font 1, then the title palette and the logo.
#include <string_view>

#include "content/content.h"
#include "effects/effects.h"
#include "graphics/graphics.h"
#include "show/show_internal.h"

namespace {

struct TitleWord {
  std::string_view text;
  uint8_t top;
};

constexpr TitleWord kTitleWords[] = {
    {"TOLVERANE", 20},
    {"KESTRIN", 50},
    {"VOLDAN", 80},
};

}  // namespace

void TitleScreen() {
  for (const TitleWord& word : kTitleWords) {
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
