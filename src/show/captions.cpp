// The ten verse captions: large capital lines over the picture or on an off-screen page. A scene
// draws and returns; it does not tick, wait or touch the palette. Also the words as text: which
// caption is on screen, and the chapters of the show.
#include <array>
#include <string_view>

#include "content/content.h"
#include "effects/effects.h"
#include "graphics/graphics.h"
#include "pacing/pacing.h"
#include "show/show.h"
#include "show/show_internal.h"
#include "show/words.h"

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

// The words of a scene or of the title in reading order, joined by single spaces, as one string
// of static storage.
constexpr std::span<const CaptionLine> Parts(const CaptionScene& scene) { return scene.lines; }
constexpr std::span<const show_detail::TitleWord> Parts(
    const show_detail::TitleWord (&words)[std::size(show_detail::kTitleWords)]) {
  return words;
}
template <const auto& Source>
constexpr size_t JoinedLength() {
  size_t length = 0;
  for (const auto& part : Parts(Source))
    if (!part.text.empty()) length += part.text.size() + 1;
  return length == 0 ? 0 : length - 1;
}
template <const auto& Source>
constexpr std::array<char, JoinedLength<Source>()> JoinedWords() {
  std::array<char, JoinedLength<Source>()> words{};
  size_t at = 0;
  for (const auto& part : Parts(Source)) {
    if (part.text.empty()) break;
    if (at > 0) words[at++] = ' ';
    for (char c : part.text) words[at++] = c;
  }
  return words;
}
template <const auto& Source>
constexpr std::array kWords = JoinedWords<Source>();
template <const auto& Source>
constexpr std::string_view kWordsText{kWords<Source>.data(), kWords<Source>.size()};

// Each caption in show order: its words; when it first appears, which is the wait that its scene
// follows (the scene draws without a frame, so the next frame shows it, or shows the first step of
// the effect that brings its page on screen); and the call of the timeline before which it has
// gone: the one after an effect that shrinks or closes it away, or a picture loaded over it.
struct CaptionTiming {
  std::string_view words;
  int32_t appears;
  int goneAtStep;
  int goneAtCall;
};
constexpr CaptionTiming kCaptionTimings[] = {
    {kWordsText<kInTheBeginning>, 3000, 8, 1},
    {kWordsText<kGodSawAll>, 4060, 13, 1},
    {kWordsText<kMaleAndFemale>, 5040, 14, 3},
    // Its two columns stay beside the zooms and slide away with the columns of steps 18 and 19.
    {kWordsText<kAllHaveSinned>, 6300, 20, 0},
    {kWordsText<kForGodSoLoved>, 8000, 20, 2},
    {kWordsText<kHisOnlySon>, 9000, 25, 0},
    {kWordsText<kHealing>, 11321, 29, 2},
    {kWordsText<kAGoodMan>, 12330, 31, 1},
    {kWordsText<kAfterHisSuffering>, 23786, 99, 0},
    {kWordsText<kConvincingProofs>, 24502, 102, 0},
};
constexpr int kCaptionCount = static_cast<int>(std::size(kCaptionTimings));

constexpr std::array<Chapter, kCaptionCount + 1> MakeChapters() {
  std::array<Chapter, kCaptionCount + 1> chapters{};
  chapters[0] = {0, kWordsText<show_detail::kTitleWords>};
  for (size_t i = 0; i < std::size(kCaptionTimings); ++i)
    chapters[i + 1] = {kCaptionTimings[i].appears, kCaptionTimings[i].words};
  return chapters;
}
constexpr std::array kChapters = MakeChapters();

void DrawCaption(const CaptionScene& scene, int caption) {
  show_detail::State().caption = caption;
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

void VerseInTheBeginning() { DrawCaption(kInTheBeginning, 0); }
void VerseGodSawAll() { DrawCaption(kGodSawAll, 1); }
void VerseMaleAndFemale() { DrawCaption(kMaleAndFemale, 2); }
void VerseAllHaveSinned() { DrawCaption(kAllHaveSinned, 3); }
void VerseForGodSoLoved() { DrawCaption(kForGodSoLoved, 4); }
void VerseHisOnlySon() { DrawCaption(kHisOnlySon, 5); }
void VerseHealing() { DrawCaption(kHealing, 6); }
void VerseAGoodMan() { DrawCaption(kAGoodMan, 7); }
void VerseAfterHisSuffering() { DrawCaption(kAfterHisSuffering, 8); }
void VerseConvincingProofs() { DrawCaption(kConvincingProofs, 9); }

void show_detail::BeforeTimelineCall(int step, int call) {
  const int caption = State().caption;
  if (caption < 0) return;
  const CaptionTiming& timing = kCaptionTimings[caption];
  if (step == timing.goneAtStep && call == timing.goneAtCall) State().caption = -1;
}

std::span<const Chapter> ShowChapters() { return kChapters; }

std::string_view LyricOnScreen() {
  const uint8_t line = LyricIndex();
  return line == 0 ? std::string_view() : kLyricLines[line];
}

std::string_view CaptionOnScreen() {
  const int caption = show_detail::State().caption;
  return caption < 0 ? std::string_view() : kCaptionTimings[caption].words;
}
