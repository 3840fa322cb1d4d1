// The timeline: the fixed list of steps from the first picture to the last cue. Each step makes
// its calls in order, then waits for its cue; a step whose calls run past the cue still makes one
// pass of its wait, and the lateness is absorbed at the next cue that lies ahead.
#include <string>

#include "effects/effects.h"
#include "show/show.h"

namespace {

enum class Routine : uint8_t {
  None,
  CopyPicture,
  ClearPicture,
  OverlayBlock,
  LoadPicture,
  ApplyPalette,
  LoadPictureUnderColour,
  BlackenPalette,
  SetGreyRamp,
  MorphPalette,
  FadeInFromBlack,
  FadeInFromWhite,
  FadeOutToBlack,
  FadeOutToWhite,
  WhiteFlash,
  ColourPulse,
  ShrinkToCorner,
  PictureZoomScene,
  ZoomFromCentreThenShrink,
  RandomTileReveal,
  WedgeTileReveal,
  CentreCurtainReveal,
  DiagonalTileWipe,
  BouncingCursorReveal,
  SoftEdgeTileWipe,
  TileRingReveal,
  ScrollerWindow,
  OrbitingPanels,
  CloseToBlack,
  SlideColumnsAway,
  SlideColumnsIn,
  PinwheelReveal,
  QuadrantBoxReveal,
  InterlaceReveal,
  VerseInTheBeginning,
  VerseGodSawAll,
  VerseMaleAndFemale,
  VerseAllHaveSinned,
  VerseForGodSoLoved,
  VerseHisOnlySon,
  VerseHealing,
  VerseAGoodMan,
  VerseAfterHisSuffering,
  VerseConvincingProofs,
  Count,
};

// Each routine's name, its number of arguments and which of them is a file name (-1: none).
struct RoutineInfo {
  Routine routine;
  std::string_view name;
  int argCount;
  int fileArg;
};

constexpr RoutineInfo kRoutines[] = {
    {Routine::None, "", 0, -1},
    {Routine::CopyPicture, "CopyPicture", 2, -1},
    {Routine::ClearPicture, "ClearPicture", 1, -1},
    {Routine::OverlayBlock, "OverlayBlock", 8, -1},
    {Routine::LoadPicture, "LoadPicture", 2, 0},
    {Routine::ApplyPalette, "ApplyPalette", 3, -1},
    {Routine::LoadPictureUnderColour, "LoadPictureUnderColour", 5, 0},
    {Routine::BlackenPalette, "BlackenPalette", 2, -1},
    {Routine::SetGreyRamp, "SetGreyRamp", 0, -1},
    {Routine::MorphPalette, "MorphPalette", 1, -1},
    {Routine::FadeInFromBlack, "FadeInFromBlack", 1, -1},
    {Routine::FadeInFromWhite, "FadeInFromWhite", 1, -1},
    {Routine::FadeOutToBlack, "FadeOutToBlack", 1, -1},
    {Routine::FadeOutToWhite, "FadeOutToWhite", 1, -1},
    {Routine::WhiteFlash, "WhiteFlash", 0, -1},
    {Routine::ColourPulse, "ColourPulse", 4, -1},
    {Routine::ShrinkToCorner, "ShrinkToCorner", 7, -1},
    {Routine::PictureZoomScene, "PictureZoomScene", 13, 8},
    {Routine::ZoomFromCentreThenShrink, "ZoomFromCentreThenShrink", 9, -1},
    {Routine::RandomTileReveal, "RandomTileReveal", 1, -1},
    {Routine::WedgeTileReveal, "WedgeTileReveal", 1, -1},
    {Routine::CentreCurtainReveal, "CentreCurtainReveal", 1, -1},
    {Routine::DiagonalTileWipe, "DiagonalTileWipe", 4, -1},
    {Routine::BouncingCursorReveal, "BouncingCursorReveal", 3, -1},
    {Routine::SoftEdgeTileWipe, "SoftEdgeTileWipe", 3, -1},
    {Routine::TileRingReveal, "TileRingReveal", 3, -1},
    {Routine::ScrollerWindow, "ScrollerWindow", 4, -1},
    {Routine::OrbitingPanels, "OrbitingPanels", 2, -1},
    {Routine::CloseToBlack, "CloseToBlack", 0, -1},
    {Routine::SlideColumnsAway, "SlideColumnsAway", 3, -1},
    {Routine::SlideColumnsIn, "SlideColumnsIn", 6, -1},
    {Routine::PinwheelReveal, "PinwheelReveal", 10, -1},
    {Routine::QuadrantBoxReveal, "QuadrantBoxReveal", 1, -1},
    {Routine::InterlaceReveal, "InterlaceReveal", 1, -1},
    {Routine::VerseInTheBeginning, "VerseInTheBeginning", 0, -1},
    {Routine::VerseGodSawAll, "VerseGodSawAll", 0, -1},
    {Routine::VerseMaleAndFemale, "VerseMaleAndFemale", 0, -1},
    {Routine::VerseAllHaveSinned, "VerseAllHaveSinned", 0, -1},
    {Routine::VerseForGodSoLoved, "VerseForGodSoLoved", 0, -1},
    {Routine::VerseHisOnlySon, "VerseHisOnlySon", 0, -1},
    {Routine::VerseHealing, "VerseHealing", 0, -1},
    {Routine::VerseAGoodMan, "VerseAGoodMan", 0, -1},
    {Routine::VerseAfterHisSuffering, "VerseAfterHisSuffering", 0, -1},
    {Routine::VerseConvincingProofs, "VerseConvincingProofs", 0, -1},
};
static_assert(std::size(kRoutines) == static_cast<size_t>(Routine::Count));

// One argument as the table writes it: a number, or a file name in double quotes.
struct Arg {
  enum class Kind : uint8_t { Absent, Number, Text };
  Kind kind = Kind::Absent;
  int32_t number = 0;
  const char* text = nullptr;
  constexpr Arg() = default;
  constexpr Arg(int32_t value) : kind(Kind::Number), number(value) {}
  constexpr Arg(const char* value) : kind(Kind::Text), text(value) {}
};

inline constexpr int kMaxArgs = 13;
inline constexpr int kMaxCalls = 8;

struct Call {
  Routine routine = Routine::None;
  Arg args[kMaxArgs] = {};
};

struct Step {
  int number;
  Call calls[kMaxCalls];
  int32_t cue;
};

using enum Routine;

// clang-format off
constexpr Step kTimeline[] = {
    {  1, {{PictureZoomScene, {150, 150, 160, 100, 0, 0, 150, 150, "earths.pcx", 1, 0, 1, 1272}}}, 1472},
    {  2, {{PictureZoomScene, {150, 150, 160, 100, 0, 0, 150, 150, "planets.pcx", 1, 0, 1, 1780}}}, 1980},
    {  3, {{PictureZoomScene, {150, 150, 160, 100, 0, 0, 150, 150, "pl2nets.pcx", 1, 0, 1, 2288}}}, 2488},
    {  4, {{PictureZoomScene, {150, 150, 160, 100, 0, 0, 150, 150, "earth2s.pcx", 1, 0, 1, 2770}}, {LoadPictureUnderColour, {"e3.pcx", 2, 63, 63, 63}}, {LoadPictureUnderColour, {"e2.pcx", 1, 0, 0, 0}}}, 3000},
    {  5, {{CopyPicture, {1, 0}}, {VerseInTheBeginning}}, 3300},
    {  6, {{FadeInFromBlack, {1}}}, 3552},
    {  7, {{FadeOutToWhite, {1}}}, 3802},
    {  8, {{ShrinkToCorner, {30, 300, 40, 150, 2, 150, 1}}}, 3994},
    {  9, {{CopyPicture, {2, 0}}}, 4060},
    { 10, {{VerseGodSawAll}}, 4316},
    { 11, {{FadeInFromWhite, {2}}}, 4444},
    { 12, {{FadeOutToBlack, {2}}}, 4700},
    { 13, {{ShrinkToCorner, {25, 305, 40, 150, 3, 0, 2}}, {LoadPicture, {"people.pcx", 1}}}, 5040},
    { 14, {{VerseMaleAndFemale}, {OrbitingPanels, {1, 6050}}, {CloseToBlack}}, 6300},
    { 15, {{VerseAllHaveSinned}}, 6450},
    { 16, {{ZoomFromCentreThenShrink, {150, 150, 160, 100, 0, 0, 150, 150, 1}}, {CopyPicture, {0, 1}}}, 6980},
    { 17, {{ZoomFromCentreThenShrink, {150, 150, 160, 100, 0, 0, 150, 150, 1}}}, 7483},
    { 18, {{SlideColumnsAway, {0, 80, 0}}}, 7725},
    { 19, {{SlideColumnsAway, {240, 319, 1}}}, 8000},
    { 20, {{VerseForGodSoLoved}, {ZoomFromCentreThenShrink, {150, 150, 160, 100, 0, 0, 150, 150, 1}}, {LoadPictureUnderColour, {"gly.pcx", 1, 63, 63, 63}}}, 8500},
    { 21, {{PinwheelReveal, {63, 63, 63, 1, 0, 0, 25, 0, 295, 179}}}, 9000},
    { 22, {{VerseHisOnlySon}}, 9500},
    { 23, {{FadeOutToWhite, {1}}}, 9900},
    { 24, {{FadeOutToBlack, {1}}}, 10300},
    { 25, {{LoadPicture, {"earths.pcx", 1}}}, 10400},
    { 26, {{ZoomFromCentreThenShrink, {150, 150, 160, 100, 0, 0, 150, 150, 1}}}, 10900},
    { 27, {{PictureZoomScene, {150, 150, 160, 100, 0, 0, 150, 150, "jphoto.pcx", 0, 0, 1, 11121}}}, 11321},
    { 28, {{LoadPicture, {"VkHeals.pcx", 1}}, {VerseHealing}, {SlideColumnsIn, {115, 178, 0, 90, 1, 1}}}, 11896},
    { 29, {{WhiteFlash}, {CloseToBlack}, {LoadPictureUnderColour, {"Tovan7.pcx", 1, 0, 0, 0}}, {CopyPicture, {1, 0}}}, 12330},
    { 30, {{VerseAGoodMan}, {FadeInFromWhite, {1}}}, 12720},
    { 31, {{WhiteFlash}, {LoadPicture, {"greater.pcx", 1}}, {LoadPicture, {"tovan10.pcx", 2}}, {QuadrantBoxReveal, {2}}}, 13120},
    { 32, {{BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}, {ColourPulse, {1, 0, 0, 0}}, {CopyPicture, {2, 0}}, {ApplyPalette, {16, 255, 2}}, {ClearPicture, {2}}}, 13320},
    { 33, {{QuadrantBoxReveal, {2}}}, 13396},
    { 34, {{LoadPicture, {"tovan9.pcx", 2}}, {LoadPicture, {"hasno.pcx", 1}}, {InterlaceReveal, {2}}}, 13742},
    { 35, {{MorphPalette, {2}}}, 13820},
    { 36, {{BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}, {ColourPulse, {1, 0, 0, 0}}}, 14000},
    { 37, {{CopyPicture, {2, 0}}, {ApplyPalette, {16, 255, 2}}}, 14100},
    { 38, {{ClearPicture, {2}}, {InterlaceReveal, {2}}}, 14270},
    { 39, {{LoadPicture, {"tovan12.pcx", 2}}, {LoadPicture, {"thanthis.pcx", 1}}, {ClearPicture, {0}}, {ApplyPalette, {16, 255, 2}}, {RandomTileReveal, {2}}}, 14620},
    { 40, {{FadeOutToWhite, {2}}}, 14820},
    { 41, {{CopyPicture, {1, 0}}, {ColourPulse, {1, 63, 63, 63}}, {CopyPicture, {2, 0}}}, 15121},
    { 42, {{FadeInFromWhite, {1}}}, 15335},
    { 43, {{FadeOutToBlack, {1}}}, 15653},
    { 44, {{LoadPicture, {"thathe.pcx", 1}}, {LoadPicture, {"tovan3.pcx", 2}}, {DiagonalTileWipe, {0, 2, 4, 1}}}, 15796},
    { 45, {{DiagonalTileWipe, {2, 2, 6, 1}}}, 15878},
    { 46, {{DiagonalTileWipe, {3, 2, 8, 1}}}, 15961},
    { 47, {{DiagonalTileWipe, {1, 2, 10, 1}}}, 16054},
    { 48, {{DiagonalTileWipe, {2, 1, 10, 1}}}, 16153},
    { 49, {{DiagonalTileWipe, {0, 2, 10, 1}}}, 16246},
    { 50, {{ClearPicture, {2}}, {RandomTileReveal, {2}}}, 16447},
    { 51, {{LoadPicture, {"hislife.pcx", 1}}, {LoadPicture, {"tovan2.pcx", 2}}, {ApplyPalette, {16, 255, 2}}, {BouncingCursorReveal, {1, 2, 1}}}, 16779},
    { 52, {{BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}, {ColourPulse, {1, 63, 0, 0}}}, 16911},
    { 53, {{MorphPalette, {2}}}, 17026},
    { 54, {{SoftEdgeTileWipe, {3, 2, 1}}}, 17092},
    { 55, {{ClearPicture, {2}}, {SoftEdgeTileWipe, {2, 2, 1}}}, 17197},
    { 56, {{LoadPicture, {"tovan5.pcx", 2}}, {LoadPicture, {"forhis.pcx", 1}}, {BlackenPalette, {16, 255}}, {CopyPicture, {2, 0}}}, 17263},
    { 57, {{FadeInFromBlack, {2}}}, 17515},
    { 58, {{CentreCurtainReveal, {1}}}, 17795},
    { 59, {{ClearPicture, {1}}}, 18000},
    { 60, {{SoftEdgeTileWipe, {1, 1, 1}}}, 18200},
    { 61, {{LoadPicture, {"greater.pcx", 1}}, {LoadPicture, {"tovan3.pcx", 3}}, {LoadPicture, {"hasno.pcx", 2}}, {BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}}, 18279},
    { 62, {{ColourPulse, {3, 0, 0, 0}}}, 18400},
    { 63, {{ClearPicture, {0}}, {ApplyPalette, {16, 255, 2}}, {DiagonalTileWipe, {2, 2, 10, 1}}}, 18504},
    { 64, {{DiagonalTileWipe, {3, 2, 10, 1}}}, 18603},
    { 65, {{SoftEdgeTileWipe, {2, 3, 1}}}, 18707},
    { 66, {{ClearPicture, {0}}, {ApplyPalette, {16, 255, 3}}, {SoftEdgeTileWipe, {1, 1, 2}}}, 18817},
    { 67, {{BlackenPalette, {16, 255}}, {CopyPicture, {3, 0}}, {WedgeTileReveal, {3}}}, 18927},
    { 68, {{QuadrantBoxReveal, {2}}}, 18998},
    { 69, {{ClearPicture, {3}}, {SoftEdgeTileWipe, {0, 3, 1}}}, 19103},
    { 70, {{LoadPicture, {"jbig.pcx", 3}}, {BlackenPalette, {16, 255}}, {CopyPicture, {3, 0}}, {FadeInFromWhite, {3}}}, 19350},
    { 71, {{ClearPicture, {2}}, {WedgeTileReveal, {2}}}, 19454},
    { 72, {{LoadPictureUnderColour, {"c4256.pcx", 1, 0, 0, 0}}, {LoadPictureUnderColour, {"3c256.pcx", 2, 0, 0, 0}}, {CopyPicture, {2, 0}}}, 19526},
    { 73, {{FadeInFromBlack, {2}}}, 19806},
    { 74, {{ApplyPalette, {0, 127, 1}}, {ScrollerWindow, {1, 87, 273, 1}}}, 20734},
    { 75, {{ClearPicture, {3}}, {SoftEdgeTileWipe, {1, 3, 3}}}, 20877},
    { 76, {{BlackenPalette, {16, 255}}, {LoadPicture, {"hands.pcx", 1}}, {LoadPicture, {"feet.pcx", 2}}, {LoadPicture, {"tovan4.pcx", 3}}, {ApplyPalette, {16, 255, 1}}, {SoftEdgeTileWipe, {1, 1, 1}}}, 21047},
    { 77, {{SoftEdgeTileWipe, {2, 2, 1}}}, 21157},
    { 78, {{ClearPicture, {2}}, {DiagonalTileWipe, {0, 2, 10, 1}}}, 21261},
    { 79, {{WedgeTileReveal, {3}}}, 21360},
    { 80, {}, 21600},
    { 81, {{ClearPicture, {3}}, {QuadrantBoxReveal, {3}}}, 21673},
    { 82, {{BlackenPalette, {16, 255}}, {LoadPictureUnderColour, {"tovan1.pcx", 1, 0, 0, 0}}, {ClearPicture, {0}}, {ApplyPalette, {16, 255, 1}}, {BouncingCursorReveal, {0, 1, 1}}}, 22200},
    { 83, {{ClearPicture, {2}}, {RandomTileReveal, {2}}}, 22435},
    { 84, {{LoadPictureUnderColour, {"c1256.pcx", 1, 0, 0, 0}}, {LoadPictureUnderColour, {"c1c256.pcx", 2, 0, 0, 0}}, {LoadPictureUnderColour, {"c1d256.pcx", 3, 0, 0, 0}}, {ApplyPalette, {16, 255, 0}}}, 22550},
    { 85, {{BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}, {ApplyPalette, {16, 255, 1}}}, 22650},
    { 86, {{CopyPicture, {2, 0}}}, 22750},
    { 87, {{CopyPicture, {3, 0}}}, 22850},
    { 88, {{LoadPictureUnderColour, {"tovan4.pcx", 2, 0, 0, 0}}, {LoadPictureUnderColour, {"tovan1.pcx", 3, 0, 0, 0}}, {ClearPicture, {0}}, {ClearPicture, {1}}, {ApplyPalette, {16, 255, 2}}, {SoftEdgeTileWipe, {1, 2, 2}}}, 23023},
    { 89, {{SoftEdgeTileWipe, {1, 1, 1}}}, 23095},
    { 90, {{LoadPictureUnderColour, {"hislife.pcx", 1, 0, 0, 0}}, {CopyPicture, {1, 0}}, {ColourPulse, {1, 0, 0, 0}}}, 23243},
    { 91, {{ClearPicture, {0}}, {ApplyPalette, {16, 255, 3}}, {DiagonalTileWipe, {3, 3, 10, 1}}}, 23342},
    { 92, {{ClearPicture, {3}}, {QuadrantBoxReveal, {3}}}, 23413},
    { 93, {{LoadPictureUnderColour, {"sky1.pcx", 1, 0, 0, 0}}, {BlackenPalette, {0, 255}}, {LoadPictureUnderColour, {"silou.pcx", 2, 0, 0, 0}}, {SetGreyRamp}}, 23474},
    { 94, {{OverlayBlock, {2, 1, 0, 0, 150, 150, 85, 20}}, {BlackenPalette, {0, 255}}, {CopyPicture, {1, 0}}}, 23536},
    { 95, {{SetGreyRamp}, {FadeInFromBlack, {1}}}, 23786},
    { 96, {{VerseAfterHisSuffering}, {TileRingReveal, {3, 0, 4}}}, 23920},
    { 97, {{TileRingReveal, {3, 1, 6}}}, 23953},
    { 98, {{TileRingReveal, {3, 0, 10}}, {OverlayBlock, {2, 1, 0, 0, 150, 150, 85, 20}}}, 24186},
    { 99, {{CopyPicture, {1, 0}}, {FadeOutToWhite, {1}}}, 24502},
    {100, {{VerseConvincingProofs}, {TileRingReveal, {3, 1, 4}}}, 24535},
    {101, {{TileRingReveal, {3, 0, 10}}}, 24786},
    {102, {{BlackenPalette, {16, 255}}, {LoadPicture, {"tovan1.pcx", 1}}, {LoadPicture, {"tovan6.pcx", 2}}, {BlackenPalette, {0, 255}}, {LoadPicture, {"sky3.pcx", 3}}, {ClearPicture, {0}}, {SetGreyRamp}}, 24914},
    {103, {{ClearPicture, {0}}, {ApplyPalette, {16, 255, 1}}, {BouncingCursorReveal, {0, 1, 1}}}, 25293},
    {104, {{FadeOutToBlack, {1}}}, 25617},
    {105, {{ClearPicture, {0}}, {ApplyPalette, {16, 255, 2}}, {WedgeTileReveal, {2}}}, 25964},
    {106, {{CentreCurtainReveal, {0}}}, 26254},
    {107, {{ApplyPalette, {16, 255, 3}}, {SoftEdgeTileWipe, {3, 3, 1}}}, 26564},
    {108, {{BlackenPalette, {0, 255}}, {LoadPicture, {"silou.pcx", 2}}, {ClearPicture, {0}}, {SetGreyRamp}, {LoadPicture, {"sunset.pcx", 3}}, {OverlayBlock, {2, 3, 0, 0, 150, 150, 85, 20}}, {LoadPictureUnderColour, {"gly.pcx", 1, 63, 63, 63}}, {ClearPicture, {0}}}, 26700},
    {109, {{PinwheelReveal, {63, 63, 63, 1, 0, 0, 25, 0, 295, 179}}, {ClearPicture, {1}}}, 27413},
    {110, {{MorphPalette, {3}}, {TileRingReveal, {3, 1, 1}}}, 27578},
    {111, {{TileRingReveal, {3, 1, 2}}}, 27605},
    {112, {{TileRingReveal, {3, 1, 3}}}, 27627},
    {113, {{TileRingReveal, {3, 1, 4}}}, 27655},
    {114, {{TileRingReveal, {3, 1, 5}}}, 27687},
    {115, {{TileRingReveal, {3, 1, 6}}}, 27715},
    {116, {{TileRingReveal, {3, 1, 7}}}, 27742},
    {117, {{TileRingReveal, {3, 1, 8}}}, 27770},
    {118, {{TileRingReveal, {3, 1, 9}}}, 27797},
    {119, {{TileRingReveal, {3, 1, 10}}}, 27900},
    {120, {{ClearPicture, {3}}, {SoftEdgeTileWipe, {2, 3, 2}}}, 28066},
    {121, {{LoadPicture, {"goddem.pcx", 1}}, {QuadrantBoxReveal, {1}}}, 28400},
    {122, {{ClearPicture, {2}}, {RandomTileReveal, {2}}}, 28638},
    {123, {{LoadPicture, {"whilewe.pcx", 1}}, {WedgeTileReveal, {1}}}, 29000},
    {124, {{FadeOutToWhite, {2}}}, 29236},
    {125, {{ClearPicture, {2}}, {InterlaceReveal, {2}}, {LoadPicture, {"jphoto.pcx", 1}}, {LoadPicture, {"people.pcx", 2}}, {LoadPicture, {"tovan6.pcx", 3}}, {BlackenPalette, {16, 255}}}, 29500},
    {126, {{OverlayBlock, {1, 0, 0, 0, 150, 150, 85, 20}}, {FadeInFromBlack, {1}}}, 30000},
    {127, {{MorphPalette, {2}}}, 30121},
    {128, {{SoftEdgeTileWipe, {2, 2, 1}}}, 30400},
    {129, {{ClearPicture, {1}}, {InterlaceReveal, {1}}}, 30670},
    {130, {{BlackenPalette, {16, 255}}, {LoadPicture, {"greater.pcx", 1}}, {ClearPicture, {0}}, {ApplyPalette, {16, 255, 3}}, {TileRingReveal, {3, 1, 1}}}, 30719},
    {131, {{TileRingReveal, {3, 1, 2}}}, 30747},
    {132, {{TileRingReveal, {3, 1, 3}}}, 30774},
    {133, {{TileRingReveal, {3, 1, 4}}}, 30802},
    {134, {{TileRingReveal, {3, 1, 5}}}, 30829},
    {135, {{TileRingReveal, {3, 1, 6}}}, 30851},
    {136, {{TileRingReveal, {3, 1, 7}}}, 30879},
    {137, {{TileRingReveal, {3, 1, 8}}}, 30906},
    {138, {{TileRingReveal, {3, 1, 9}}}, 30934},
    {139, {{TileRingReveal, {3, 1, 10}}}, 31200},
    {140, {{FadeOutToBlack, {3}}}, 31516},
    {141, {{ClearPicture, {0}}, {BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}, {FadeInFromBlack, {1}}}, 31730},
    {142, {{ClearPicture, {1}}, {QuadrantBoxReveal, {1}}}, 31801},
    {143, {{BlackenPalette, {0, 255}}, {LoadPicture, {"hands.pcx", 1}}, {LoadPicture, {"c1c256.pcx", 3}}, {LoadPicture, {"feet.pcx", 2}}, {SetGreyRamp}}, 32100},
    {144, {{CopyPicture, {1, 0}}, {ApplyPalette, {16, 255, 1}}}, 32200},
    {145, {{CopyPicture, {2, 0}}, {ApplyPalette, {16, 255, 2}}}, 32300},
    {146, {{CopyPicture, {3, 0}}, {ApplyPalette, {16, 255, 3}}}, 32400},
    {147, {{ClearPicture, {0}}, {BlackenPalette, {16, 255}}, {LoadPicture, {"tovan1.pcx", 1}}, {LoadPicture, {"tovan5.pcx", 2}}, {TileRingReveal, {1, 1, 1}}}, 32488},
    {148, {{TileRingReveal, {1, 0, 2}}}, 32515},
    {149, {{TileRingReveal, {1, 1, 3}}}, 32543},
    {150, {{TileRingReveal, {1, 0, 4}}}, 32570},
    {151, {{TileRingReveal, {1, 1, 5}}}, 32598},
    {152, {{TileRingReveal, {1, 0, 6}}}, 32620},
    {153, {{TileRingReveal, {1, 1, 7}}}, 32647},
    {154, {{TileRingReveal, {1, 0, 8}}}, 32669},
    {155, {{TileRingReveal, {1, 1, 9}}}, 32702},
    {156, {{TileRingReveal, {1, 0, 10}}}, 32760},
    {157, {{ClearPicture, {1}}, {QuadrantBoxReveal, {1}}}, 32834},
    {158, {{ClearPicture, {0}}, {ApplyPalette, {16, 255, 2}}, {SoftEdgeTileWipe, {3, 2, 2}}}, 32927},
    {159, {{FadeOutToWhite, {2}}}, 33246},
    {160, {{InterlaceReveal, {1}}}, 33515},
    {161, {}, 33700},
    {162, {{LoadPicture, {"gly.pcx", 1}}, {BlackenPalette, {16, 255}}, {CopyPicture, {1, 0}}, {FadeInFromBlack, {1}}}, 34700},
    {163, {{FadeOutToBlack, {1}}, {BlackenPalette, {0, 255}}}, 36000},
};
// clang-format on

static_assert(std::size(kTimeline) == kTimelineSteps);

// Every call names a routine with exactly its arguments, the file name in its place; steps are
// numbered 1, 2, ... and their cues rise strictly.
consteval bool TimelineIsWellFormed() {
  int32_t lastCue = 0;
  for (int s = 0; s < kTimelineSteps; ++s) {
    const Step& step = kTimeline[s];
    if (step.number != s + 1 || step.cue <= lastCue) return false;
    lastCue = step.cue;
    for (const Call& call : step.calls) {
      const RoutineInfo& info = kRoutines[static_cast<int>(call.routine)];
      if (info.routine != call.routine) return false;
      for (int a = 0; a < kMaxArgs; ++a) {
        const Arg::Kind expected = a >= info.argCount  ? Arg::Kind::Absent
                                   : a == info.fileArg ? Arg::Kind::Text
                                                       : Arg::Kind::Number;
        if (call.args[a].kind != expected) return false;
      }
    }
  }
  return true;
}
static_assert(TimelineIsWellFormed());

TimelineHook Hook;

std::string CallText(const Call& call) {
  const RoutineInfo& info = kRoutines[static_cast<int>(call.routine)];
  std::string text(info.name);
  text += '(';
  for (int a = 0; a < info.argCount; ++a) {
    if (a > 0) text += ", ";
    if (a == info.fileArg) {
      text += '"';
      text += call.args[a].text;
      text += '"';
    } else {
      text += std::to_string(call.args[a].number);
    }
  }
  text += ')';
  return text;
}

int32_t N(const Call& call, int a) { return call.args[a].number; }
const char* F(const Call& call, int a) { return call.args[a].text; }

// One line per routine, in the order of the routine table.
// clang-format off
void MakeCall(const Call& c) {
  switch (c.routine) {
    case None: break;
    case CopyPicture: ::CopyPicture(N(c, 0), N(c, 1)); break;
    case ClearPicture: ::ClearPicture(N(c, 0)); break;
    case OverlayBlock:
      ::OverlayBlock(N(c, 0), N(c, 1), N(c, 2), N(c, 3), N(c, 4), N(c, 5), N(c, 6), N(c, 7));
      break;
    case LoadPicture: ::LoadPicture(F(c, 0), N(c, 1)); break;
    case ApplyPalette: ::ApplyPalette(N(c, 0), N(c, 1), N(c, 2)); break;
    case LoadPictureUnderColour:
      ::LoadPictureUnderColour(F(c, 0), N(c, 1), N(c, 2), N(c, 3), N(c, 4));
      break;
    case BlackenPalette: ::BlackenPalette(N(c, 0), N(c, 1)); break;
    case SetGreyRamp: ::SetGreyRamp(); break;
    case MorphPalette: ::MorphPalette(N(c, 0)); break;
    case FadeInFromBlack: ::FadeInFromBlack(N(c, 0)); break;
    case FadeInFromWhite: ::FadeInFromWhite(N(c, 0)); break;
    case FadeOutToBlack: ::FadeOutToBlack(N(c, 0)); break;
    case FadeOutToWhite: ::FadeOutToWhite(N(c, 0)); break;
    case WhiteFlash: ::WhiteFlash(); break;
    case ColourPulse: ::ColourPulse(N(c, 0), N(c, 1), N(c, 2), N(c, 3)); break;
    case ShrinkToCorner:
      ::ShrinkToCorner(N(c, 0), N(c, 1), N(c, 2), N(c, 3), N(c, 4), N(c, 5), N(c, 6));
      break;
    case PictureZoomScene:
      ::PictureZoomScene({int16_t(N(c, 0)), int16_t(N(c, 1)), int16_t(N(c, 2)), int16_t(N(c, 3)), int16_t(N(c, 4)), int16_t(N(c, 5)), int16_t(N(c, 6)), int16_t(N(c, 7)),
                         F(c, 8), uint8_t(N(c, 9)), uint8_t(N(c, 10)), uint8_t(N(c, 11)), N(c, 12)});
      break;
    case ZoomFromCentreThenShrink:
      ::ZoomFromCentreThenShrink({int16_t(N(c, 0)), int16_t(N(c, 1)), int16_t(N(c, 2)), int16_t(N(c, 3)), int16_t(N(c, 4)), int16_t(N(c, 5)), int16_t(N(c, 6)),
                                 int16_t(N(c, 7)), uint8_t(N(c, 8))});
      break;
    case RandomTileReveal: ::RandomTileReveal(N(c, 0)); break;
    case WedgeTileReveal: ::WedgeTileReveal(N(c, 0)); break;
    case CentreCurtainReveal: ::CentreCurtainReveal(N(c, 0)); break;
    case DiagonalTileWipe: ::DiagonalTileWipe(N(c, 0), N(c, 1), N(c, 2), N(c, 3)); break;
    case BouncingCursorReveal: ::BouncingCursorReveal(N(c, 0), N(c, 1), N(c, 2)); break;
    case SoftEdgeTileWipe: ::SoftEdgeTileWipe(N(c, 0), N(c, 1), N(c, 2)); break;
    case TileRingReveal: ::TileRingReveal(N(c, 0), N(c, 1), N(c, 2)); break;
    case ScrollerWindow: ::ScrollerWindow(N(c, 0), N(c, 1), N(c, 2), N(c, 3)); break;
    case OrbitingPanels: ::OrbitingPanels(N(c, 0), N(c, 1)); break;
    case CloseToBlack: ::CloseToBlack(); break;
    case SlideColumnsAway: ::SlideColumnsAway(N(c, 0), N(c, 1), N(c, 2)); break;
    case SlideColumnsIn:
      ::SlideColumnsIn(N(c, 0), N(c, 1), N(c, 2), N(c, 3), N(c, 4), N(c, 5));
      break;
    case PinwheelReveal:
      ::PinwheelReveal(N(c, 0), N(c, 1), N(c, 2), N(c, 3), N(c, 4), N(c, 5), N(c, 6), N(c, 7),
                       N(c, 8), N(c, 9));
      break;
    case QuadrantBoxReveal: ::QuadrantBoxReveal(N(c, 0)); break;
    case InterlaceReveal: ::InterlaceReveal(N(c, 0)); break;
    case VerseInTheBeginning: ::VerseInTheBeginning(); break;
    case VerseGodSawAll: ::VerseGodSawAll(); break;
    case VerseMaleAndFemale: ::VerseMaleAndFemale(); break;
    case VerseAllHaveSinned: ::VerseAllHaveSinned(); break;
    case VerseForGodSoLoved: ::VerseForGodSoLoved(); break;
    case VerseHisOnlySon: ::VerseHisOnlySon(); break;
    case VerseHealing: ::VerseHealing(); break;
    case VerseAGoodMan: ::VerseAGoodMan(); break;
    case VerseAfterHisSuffering: ::VerseAfterHisSuffering(); break;
    case VerseConvincingProofs: ::VerseConvincingProofs(); break;
    case Count: break;
  }
}
// clang-format on

}  // namespace

void RunTimeline() {
  for (const Step& step : kTimeline) {
    for (const Call& call : step.calls) {
      if (call.routine == None) break;
      if (Hook) Hook(step.number, CallText(call));
      MakeCall(call);
    }
    if (Hook) Hook(step.number, "WaitUntil(" + std::to_string(step.cue) + ")");
    WaitUntil(step.cue);
  }
}

int32_t TimelineCue(int step) { return kTimeline[step - 1].cue; }

std::string_view TimelineFirstCallName(int step) {
  return kRoutines[static_cast<int>(kTimeline[step - 1].calls[0].routine)].name;
}

void SetTimelineHook(TimelineHook hook) { Hook = std::move(hook); }
