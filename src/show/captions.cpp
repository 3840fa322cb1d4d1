// The ten verse captions: large capital lines over the picture or on an off-screen page. A scene
// draws and returns; it does not tick, wait or touch the palette.
#include <string_view>

#include "effects/effects.h"
#include "graphics/graphics.h"
#include "show/show_internal.h"

namespace {

enum class Preparation : uint8_t {
  OverPicture,       // page 0 as it is
  ClearWholePage,    // all 200 rows to colour 0, page 0 selected afterwards
  ClearPictureArea,  // rows 0..178 to colour 0, the page stays selected
};

struct CaptionLine {
  int16_t centre;
  uint8_t top;
  std::string_view text;
};

inline constexpr int kMaxCaptionLines = 12;

struct CaptionScene {
  uint8_t page;
  Preparation preparation;
  uint8_t font;
  CaptionLine lines[kMaxCaptionLines];
};

using enum Preparation;

// Two-column scenes list the left column top to bottom, then the right one.
// clang-format off
constexpr CaptionScene kInTheBeginning = {0, OverPicture, 1, {
    {155, 40, "IN THE BEGINNING,"},
    {155, 70, "GOD CREATED,"},
    {155, 100, "THE HEAVENS"},
    {155, 130, "AND THE EARTH."},
}};
constexpr CaptionScene kGodSawAll = {0, OverPicture, 1, {
    {155, 40, "GOD SAW ALL THAT,"},
    {155, 70, "HE HAD MADE,"},
    {155, 100, "AND IT WAS"},
    {155, 130, "VERY GOOD."},
}};
constexpr CaptionScene kMaleAndFemale = {0, OverPicture, 1, {
    {155, 5, "MALE AND FEMALE"},
    {155, 157, "HE CREATED THEM"},
}};
constexpr CaptionScene kAllHaveSinned = {0, OverPicture, 2, {
    {40, 25, "FOR"},
    {40, 45, "ALL"},
    {40, 65, "HAVE"},
    {40, 85, "SINNED"},
    {40, 105, "AND"},
    {40, 125, "FALLEN"},
    {280, 25, "SHORT"},
    {280, 45, "OF"},
    {280, 65, "THE"},
    {280, 85, "GLORY"},
    {280, 105, "OF"},
    {280, 125, "GOD"},
}};
constexpr CaptionScene kForGodSoLoved = {1, ClearWholePage, 2, {
    {72, 25, "FOR GOD"},
    {72, 75, "SO LOVED"},
    {72, 125, "THE WORLD"},
}};
constexpr CaptionScene kHisOnlySon = {0, OverPicture, 1, {
    {155, 25, "THAT HE GAVE"},
    {155, 75, "HIS ONLY"},
    {155, 125, "SON"},
}};
constexpr CaptionScene kHealing = {0, OverPicture, 2, {
    {60, 55, "HE"},
    {60, 75, "WENT"},
    {60, 95, "HEALING"},
    {60, 115, "EVERY"},
    {60, 135, "DISEASE"},
    {260, 55, "AND"},
    {260, 75, "SICKNESS"},
    {260, 95, "AMONG"},
    {260, 115, "THE"},
    {260, 135, "PEOPLE"},
}};
constexpr CaptionScene kAGoodMan = {0, OverPicture, 1, {
    {155, 25, "A GOOD MAN"},
    {155, 55, "ON BEHALF OF"},
    {155, 85, "SINNERS"},
    {155, 115, "TO LEAD YOU"},
    {155, 145, "TO GOD"},
}};
constexpr CaptionScene kAfterHisSuffering = {3, ClearPictureArea, 2, {
    {155, 75, "AFTER HIS SUFFERING"},
    {155, 100, "HE SHOWED HIMSELF"},
}};
constexpr CaptionScene kConvincingProofs = {3, ClearPictureArea, 2, {
    {155, 25, "AND GAVE MANY"},
    {155, 50, "CONVINCING PROOFS"},
    {155, 75, "THAT HE WAS"},
    {155, 100, "ALIVE"},
}};
// clang-format on

void DrawCaption(const CaptionScene& scene) {
  SelectPage(scene.page);
  if (scene.preparation == ClearWholePage) FillRect(0, 0, 320, 200, 0);
  if (scene.preparation == ClearPictureArea) ClearPicture(scene.page);
  for (const CaptionLine& line : scene.lines) {
    if (line.text.empty()) break;
    const int16_t width = TextWidth(line.text, scene.font);
    DrawText(static_cast<int16_t>(line.centre - width / 2), line.top, line.text, scene.font, 1);
  }
  if (scene.preparation == ClearWholePage) SelectPage(0);
}

}  // namespace

void VerseInTheBeginning() { DrawCaption(kInTheBeginning); }
void VerseGodSawAll() { DrawCaption(kGodSawAll); }
void VerseMaleAndFemale() { DrawCaption(kMaleAndFemale); }
void VerseAllHaveSinned() { DrawCaption(kAllHaveSinned); }
void VerseForGodSoLoved() { DrawCaption(kForGodSoLoved); }
void VerseHisOnlySon() { DrawCaption(kHisOnlySon); }
void VerseHealing() { DrawCaption(kHealing); }
void VerseAGoodMan() { DrawCaption(kAGoodMan); }
void VerseAfterHisSuffering() { DrawCaption(kAfterHisSuffering); }
void VerseConvincingProofs() { DrawCaption(kConvincingProofs); }
