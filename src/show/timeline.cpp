// The timeline: the fixed list of steps from the first picture to the last cue. Each step makes
// its calls in order, then waits for its cue; a step whose calls run past the cue still makes one
// pass of its wait, and the lateness is absorbed at the next cue that lies ahead.
#include <concepts>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>

#include "effects/effects.h"
#include "show/show.h"
#include "show/show_internal.h"

namespace {

// One call of a routine with its arguments, e.g. Call<CopyPicture>{1, 0}. The constructor takes
// exactly the routine's parameter types, so from a braced list a value that does not fit is a
// narrowing error at compile time, and a wrong number of arguments does not compile.
template <auto Routine, typename = decltype(Routine)>
struct Call;
// Splits the routine's pointer type into its parameter types. A routine that returns anything but
// void matches only the primary template, which is declared and not defined, so a Call for it does
// not compile.
template <auto Routine, typename... P>
struct Call<Routine, void (*)(P...)> {
  // remove_cvref_t turns a parameter such as const PictureZoom& into a plain PictureZoom, so the
  // inner braces of a table row build the record in place. In step 1 the first eight numbers fill
  // its ZoomBox; then come fileName "earths.pcx", raiseLyric 1, anchor 0, page 1 and untilTime
  // 1272.
  constexpr Call(std::remove_cvref_t<P>... values) : args(values...) {}
  // The arguments are held by value, so no entry refers to a temporary. A string_view among them,
  // such as PictureZoom::fileName, still points at characters kept elsewhere; in the table these
  // are string literals, which live as long as the program.
  std::tuple<std::remove_cvref_t<P>...> args;
};

// The routine is part of the type, so NameOf can pick an entry with std::get by type. That needs a
// routine to stand exactly once in kRoutines: a second entry for it would make the lookup
// ambiguous and stop the build.
template <auto Routine>
struct Named {
  std::string_view name;
};

// Every routine the timeline calls, with the name the hook shows it by.
constexpr std::tuple kRoutines{
    Named<CopyPicture>{"CopyPicture"},
    Named<ClearPicture>{"ClearPicture"},
    Named<OverlayBlock>{"OverlayBlock"},
    Named<LoadPicture>{"LoadPicture"},
    Named<ApplyPalette>{"ApplyPalette"},
    Named<LoadPictureUnderColour>{"LoadPictureUnderColour"},
    Named<BlackenPalette>{"BlackenPalette"},
    Named<SetGreyRamp>{"SetGreyRamp"},
    Named<MorphPalette>{"MorphPalette"},
    Named<FadeInFromBlack>{"FadeInFromBlack"},
    Named<FadeInFromWhite>{"FadeInFromWhite"},
    Named<FadeOutToBlack>{"FadeOutToBlack"},
    Named<FadeOutToWhite>{"FadeOutToWhite"},
    Named<WhiteFlash>{"WhiteFlash"},
    Named<ColourPulse>{"ColourPulse"},
    Named<ShrinkToCorner>{"ShrinkToCorner"},
    Named<PictureZoomScene>{"PictureZoomScene"},
    Named<ZoomFromCentreThenShrink>{"ZoomFromCentreThenShrink"},
    Named<RandomTileReveal>{"RandomTileReveal"},
    Named<WedgeTileReveal>{"WedgeTileReveal"},
    Named<CentreCurtainReveal>{"CentreCurtainReveal"},
    Named<DiagonalTileWipe>{"DiagonalTileWipe"},
    Named<BouncingCursorReveal>{"BouncingCursorReveal"},
    Named<SoftEdgeTileWipe>{"SoftEdgeTileWipe"},
    Named<TileRingReveal>{"TileRingReveal"},
    Named<ScrollerWindow>{"ScrollerWindow"},
    Named<OrbitingPanels>{"OrbitingPanels"},
    Named<CloseToBlack>{"CloseToBlack"},
    Named<SlideColumnsAway>{"SlideColumnsAway"},
    Named<SlideColumnsIn>{"SlideColumnsIn"},
    Named<PinwheelReveal>{"PinwheelReveal"},
    Named<QuadrantBoxReveal>{"QuadrantBoxReveal"},
    Named<InterlaceReveal>{"InterlaceReveal"},
    Named<VerseInTheBeginning>{"VerseInTheBeginning"},
    Named<VerseGodSawAll>{"VerseGodSawAll"},
    Named<VerseMaleAndFemale>{"VerseMaleAndFemale"},
    Named<VerseAllHaveSinned>{"VerseAllHaveSinned"},
    Named<VerseForGodSoLoved>{"VerseForGodSoLoved"},
    Named<VerseHisOnlySon>{"VerseHisOnlySon"},
    Named<VerseHealing>{"VerseHealing"},
    Named<VerseAGoodMan>{"VerseAGoodMan"},
    Named<VerseAfterHisSuffering>{"VerseAfterHisSuffering"},
    Named<VerseConvincingProofs>{"VerseConvincingProofs"},
};

// A call of any of those routines, or none (the rest of a step's list).
template <typename Routines>
struct AnyCallOf;
// Takes the routines out of the tuple's type and makes a Call alternative for each, so an entry in
// kRoutines is what lets a routine be used in the table. monostate has to come first: a
// default-constructed AnyCall then holds it, and its index is the 0 that TimelineIsWellFormed
// tests for.
template <auto... Routine>
struct AnyCallOf<std::tuple<Named<Routine>...>> {
  using type = std::variant<std::monostate, Call<Routine>...>;
};
using AnyCall = AnyCallOf<std::remove_const_t<decltype(kRoutines)>>::type;

// Room for the longest list, that of step 108, which fills all eight slots. A ninth call in a row
// is one initializer too many and does not compile, so this has to grow first.
inline constexpr int kMaxCalls = 8;

// An aggregate, so the slots a row leaves out are value-initialized to monostate. A row may also
// have no calls at all: steps 80 and 161 give {} and just wait for their cue.
struct Step {
  // Counts from 1 while the table is indexed from 0: entry n - 1 carries number n, and the lookups
  // at the end of the file rely on that.
  int number;
  // The order is the order of running, from slot 0 up: step 5 does its CopyPicture before
  // VerseInTheBeginning starts.
  AnyCall calls[kMaxCalls];
  // A point on the ShowTime clock, not a duration. Step 1 holds its picture until 1272 and has the
  // cue 1472, which leaves 200 for the closing zoom into the centre.
  int32_t cue;
};

// clang-format off
constexpr Step kTimeline[] = {
    {  1, {Call<PictureZoomScene>{{150, 150, 160, 100, 0, 0, 150, 150, "earths.pcx", 1, 0, 1, 1272}}}, 1472},
    {  2, {Call<PictureZoomScene>{{150, 150, 160, 100, 0, 0, 150, 150, "planets.pcx", 1, 0, 1, 1780}}}, 1980},
    {  3, {Call<PictureZoomScene>{{150, 150, 160, 100, 0, 0, 150, 150, "pl2nets.pcx", 1, 0, 1, 2288}}}, 2488},
    {  4, {Call<PictureZoomScene>{{150, 150, 160, 100, 0, 0, 150, 150, "earth2s.pcx", 1, 0, 1, 2770}}, Call<LoadPictureUnderColour>{"e3.pcx", 2, 63, 63, 63}, Call<LoadPictureUnderColour>{"e2.pcx", 1, 0, 0, 0}}, 3000},
    {  5, {Call<CopyPicture>{1, 0}, Call<VerseInTheBeginning>{}}, 3300},
    {  6, {Call<FadeInFromBlack>{1}}, 3552},
    {  7, {Call<FadeOutToWhite>{1}}, 3802},
    {  8, {Call<ShrinkToCorner>{30, 300, 40, 150, 2, 150, 1}}, 3994},
    {  9, {Call<CopyPicture>{2, 0}}, 4060},
    { 10, {Call<VerseGodSawAll>{}}, 4316},
    { 11, {Call<FadeInFromWhite>{2}}, 4444},
    { 12, {Call<FadeOutToBlack>{2}}, 4700},
    { 13, {Call<ShrinkToCorner>{25, 305, 40, 150, 3, 0, 2}, Call<LoadPicture>{"people.pcx", 1}}, 5040},
    { 14, {Call<VerseMaleAndFemale>{}, Call<OrbitingPanels>{1, 6050}, Call<CloseToBlack>{}}, 6300},
    { 15, {Call<VerseAllHaveSinned>{}}, 6450},
    { 16, {Call<ZoomFromCentreThenShrink>{{150, 150, 160, 100, 0, 0, 150, 150, 1}}, Call<CopyPicture>{0, 1}}, 6980},
    { 17, {Call<ZoomFromCentreThenShrink>{{150, 150, 160, 100, 0, 0, 150, 150, 1}}}, 7483},
    { 18, {Call<SlideColumnsAway>{0, 80, 0}}, 7725},
    { 19, {Call<SlideColumnsAway>{240, 319, 1}}, 8000},
    { 20, {Call<VerseForGodSoLoved>{}, Call<ZoomFromCentreThenShrink>{{150, 150, 160, 100, 0, 0, 150, 150, 1}}, Call<LoadPictureUnderColour>{"gly.pcx", 1, 63, 63, 63}}, 8500},
    { 21, {Call<PinwheelReveal>{63, 63, 63, 1, 0, 0, 25, 0, 295, 179}}, 9000},
    { 22, {Call<VerseHisOnlySon>{}}, 9500},
    { 23, {Call<FadeOutToWhite>{1}}, 9900},
    { 24, {Call<FadeOutToBlack>{1}}, 10300},
    { 25, {Call<LoadPicture>{"earths.pcx", 1}}, 10400},
    { 26, {Call<ZoomFromCentreThenShrink>{{150, 150, 160, 100, 0, 0, 150, 150, 1}}}, 10900},
    { 27, {Call<PictureZoomScene>{{150, 150, 160, 100, 0, 0, 150, 150, "jphoto.pcx", 0, 0, 1, 11121}}}, 11321},
    { 28, {Call<LoadPicture>{"VkHeals.pcx", 1}, Call<VerseHealing>{}, Call<SlideColumnsIn>{115, 178, 0, 90, 1, 1}}, 11896},
    { 29, {Call<WhiteFlash>{}, Call<CloseToBlack>{}, Call<LoadPictureUnderColour>{"Tovan7.pcx", 1, 0, 0, 0}, Call<CopyPicture>{1, 0}}, 12330},
    { 30, {Call<VerseAGoodMan>{}, Call<FadeInFromWhite>{1}}, 12720},
    { 31, {Call<WhiteFlash>{}, Call<LoadPicture>{"greater.pcx", 1}, Call<LoadPicture>{"tovan10.pcx", 2}, Call<QuadrantBoxReveal>{2}}, 13120},
    { 32, {Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}, Call<ColourPulse>{1, 0, 0, 0}, Call<CopyPicture>{2, 0}, Call<ApplyPalette>{16, 255, 2}, Call<ClearPicture>{2}}, 13320},
    { 33, {Call<QuadrantBoxReveal>{2}}, 13396},
    { 34, {Call<LoadPicture>{"tovan9.pcx", 2}, Call<LoadPicture>{"hasno.pcx", 1}, Call<InterlaceReveal>{2}}, 13742},
    { 35, {Call<MorphPalette>{2}}, 13820},
    { 36, {Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}, Call<ColourPulse>{1, 0, 0, 0}}, 14000},
    { 37, {Call<CopyPicture>{2, 0}, Call<ApplyPalette>{16, 255, 2}}, 14100},
    { 38, {Call<ClearPicture>{2}, Call<InterlaceReveal>{2}}, 14270},
    { 39, {Call<LoadPicture>{"tovan12.pcx", 2}, Call<LoadPicture>{"thanthis.pcx", 1}, Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 2}, Call<RandomTileReveal>{2}}, 14620},
    { 40, {Call<FadeOutToWhite>{2}}, 14820},
    { 41, {Call<CopyPicture>{1, 0}, Call<ColourPulse>{1, 63, 63, 63}, Call<CopyPicture>{2, 0}}, 15121},
    { 42, {Call<FadeInFromWhite>{1}}, 15335},
    { 43, {Call<FadeOutToBlack>{1}}, 15653},
    { 44, {Call<LoadPicture>{"thathe.pcx", 1}, Call<LoadPicture>{"tovan3.pcx", 2}, Call<DiagonalTileWipe>{0, 2, 4, 1}}, 15796},
    { 45, {Call<DiagonalTileWipe>{2, 2, 6, 1}}, 15878},
    { 46, {Call<DiagonalTileWipe>{3, 2, 8, 1}}, 15961},
    { 47, {Call<DiagonalTileWipe>{1, 2, 10, 1}}, 16054},
    { 48, {Call<DiagonalTileWipe>{2, 1, 10, 1}}, 16153},
    { 49, {Call<DiagonalTileWipe>{0, 2, 10, 1}}, 16246},
    { 50, {Call<ClearPicture>{2}, Call<RandomTileReveal>{2}}, 16447},
    { 51, {Call<LoadPicture>{"hislife.pcx", 1}, Call<LoadPicture>{"tovan2.pcx", 2}, Call<ApplyPalette>{16, 255, 2}, Call<BouncingCursorReveal>{1, 2, 1}}, 16779},
    { 52, {Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}, Call<ColourPulse>{1, 63, 0, 0}}, 16911},
    { 53, {Call<MorphPalette>{2}}, 17026},
    { 54, {Call<SoftEdgeTileWipe>{3, 2, 1}}, 17092},
    { 55, {Call<ClearPicture>{2}, Call<SoftEdgeTileWipe>{2, 2, 1}}, 17197},
    { 56, {Call<LoadPicture>{"tovan5.pcx", 2}, Call<LoadPicture>{"forhis.pcx", 1}, Call<BlackenPalette>{16, 255}, Call<CopyPicture>{2, 0}}, 17263},
    { 57, {Call<FadeInFromBlack>{2}}, 17515},
    { 58, {Call<CentreCurtainReveal>{1}}, 17795},
    { 59, {Call<ClearPicture>{1}}, 18000},
    { 60, {Call<SoftEdgeTileWipe>{1, 1, 1}}, 18200},
    { 61, {Call<LoadPicture>{"greater.pcx", 1}, Call<LoadPicture>{"tovan3.pcx", 3}, Call<LoadPicture>{"hasno.pcx", 2}, Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}}, 18279},
    { 62, {Call<ColourPulse>{3, 0, 0, 0}}, 18400},
    { 63, {Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 2}, Call<DiagonalTileWipe>{2, 2, 10, 1}}, 18504},
    { 64, {Call<DiagonalTileWipe>{3, 2, 10, 1}}, 18603},
    { 65, {Call<SoftEdgeTileWipe>{2, 3, 1}}, 18707},
    { 66, {Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 3}, Call<SoftEdgeTileWipe>{1, 1, 2}}, 18817},
    { 67, {Call<BlackenPalette>{16, 255}, Call<CopyPicture>{3, 0}, Call<WedgeTileReveal>{3}}, 18927},
    { 68, {Call<QuadrantBoxReveal>{2}}, 18998},
    { 69, {Call<ClearPicture>{3}, Call<SoftEdgeTileWipe>{0, 3, 1}}, 19103},
    { 70, {Call<LoadPicture>{"jbig.pcx", 3}, Call<BlackenPalette>{16, 255}, Call<CopyPicture>{3, 0}, Call<FadeInFromWhite>{3}}, 19350},
    { 71, {Call<ClearPicture>{2}, Call<WedgeTileReveal>{2}}, 19454},
    { 72, {Call<LoadPictureUnderColour>{"c4256.pcx", 1, 0, 0, 0}, Call<LoadPictureUnderColour>{"3c256.pcx", 2, 0, 0, 0}, Call<CopyPicture>{2, 0}}, 19526},
    { 73, {Call<FadeInFromBlack>{2}}, 19806},
    { 74, {Call<ApplyPalette>{0, 127, 1}, Call<ScrollerWindow>{1, 87, 273, 1}}, 20734},
    { 75, {Call<ClearPicture>{3}, Call<SoftEdgeTileWipe>{1, 3, 3}}, 20877},
    { 76, {Call<BlackenPalette>{16, 255}, Call<LoadPicture>{"hands.pcx", 1}, Call<LoadPicture>{"feet.pcx", 2}, Call<LoadPicture>{"tovan4.pcx", 3}, Call<ApplyPalette>{16, 255, 1}, Call<SoftEdgeTileWipe>{1, 1, 1}}, 21047},
    { 77, {Call<SoftEdgeTileWipe>{2, 2, 1}}, 21157},
    { 78, {Call<ClearPicture>{2}, Call<DiagonalTileWipe>{0, 2, 10, 1}}, 21261},
    { 79, {Call<WedgeTileReveal>{3}}, 21360},
    { 80, {}, 21600},
    { 81, {Call<ClearPicture>{3}, Call<QuadrantBoxReveal>{3}}, 21673},
    { 82, {Call<BlackenPalette>{16, 255}, Call<LoadPictureUnderColour>{"tovan1.pcx", 1, 0, 0, 0}, Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 1}, Call<BouncingCursorReveal>{0, 1, 1}}, 22200},
    { 83, {Call<ClearPicture>{2}, Call<RandomTileReveal>{2}}, 22435},
    { 84, {Call<LoadPictureUnderColour>{"c1256.pcx", 1, 0, 0, 0}, Call<LoadPictureUnderColour>{"c1c256.pcx", 2, 0, 0, 0}, Call<LoadPictureUnderColour>{"c1d256.pcx", 3, 0, 0, 0}, Call<ApplyPalette>{16, 255, 0}}, 22550},
    { 85, {Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}, Call<ApplyPalette>{16, 255, 1}}, 22650},
    { 86, {Call<CopyPicture>{2, 0}}, 22750},
    { 87, {Call<CopyPicture>{3, 0}}, 22850},
    { 88, {Call<LoadPictureUnderColour>{"tovan4.pcx", 2, 0, 0, 0}, Call<LoadPictureUnderColour>{"tovan1.pcx", 3, 0, 0, 0}, Call<ClearPicture>{0}, Call<ClearPicture>{1}, Call<ApplyPalette>{16, 255, 2}, Call<SoftEdgeTileWipe>{1, 2, 2}}, 23023},
    { 89, {Call<SoftEdgeTileWipe>{1, 1, 1}}, 23095},
    { 90, {Call<LoadPictureUnderColour>{"hislife.pcx", 1, 0, 0, 0}, Call<CopyPicture>{1, 0}, Call<ColourPulse>{1, 0, 0, 0}}, 23243},
    { 91, {Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 3}, Call<DiagonalTileWipe>{3, 3, 10, 1}}, 23342},
    { 92, {Call<ClearPicture>{3}, Call<QuadrantBoxReveal>{3}}, 23413},
    { 93, {Call<LoadPictureUnderColour>{"sky1.pcx", 1, 0, 0, 0}, Call<BlackenPalette>{0, 255}, Call<LoadPictureUnderColour>{"silou.pcx", 2, 0, 0, 0}, Call<SetGreyRamp>{}}, 23474},
    { 94, {Call<OverlayBlock>{2, 1, 0, 0, 150, 150, 85, 20}, Call<BlackenPalette>{0, 255}, Call<CopyPicture>{1, 0}}, 23536},
    { 95, {Call<SetGreyRamp>{}, Call<FadeInFromBlack>{1}}, 23786},
    { 96, {Call<VerseAfterHisSuffering>{}, Call<TileRingReveal>{3, 0, 4}}, 23920},
    { 97, {Call<TileRingReveal>{3, 1, 6}}, 23953},
    { 98, {Call<TileRingReveal>{3, 0, 10}, Call<OverlayBlock>{2, 1, 0, 0, 150, 150, 85, 20}}, 24186},
    { 99, {Call<CopyPicture>{1, 0}, Call<FadeOutToWhite>{1}}, 24502},
    {100, {Call<VerseConvincingProofs>{}, Call<TileRingReveal>{3, 1, 4}}, 24535},
    {101, {Call<TileRingReveal>{3, 0, 10}}, 24786},
    {102, {Call<BlackenPalette>{16, 255}, Call<LoadPicture>{"tovan1.pcx", 1}, Call<LoadPicture>{"tovan6.pcx", 2}, Call<BlackenPalette>{0, 255}, Call<LoadPicture>{"sky3.pcx", 3}, Call<ClearPicture>{0}, Call<SetGreyRamp>{}}, 24914},
    {103, {Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 1}, Call<BouncingCursorReveal>{0, 1, 1}}, 25293},
    {104, {Call<FadeOutToBlack>{1}}, 25617},
    {105, {Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 2}, Call<WedgeTileReveal>{2}}, 25964},
    {106, {Call<CentreCurtainReveal>{0}}, 26254},
    {107, {Call<ApplyPalette>{16, 255, 3}, Call<SoftEdgeTileWipe>{3, 3, 1}}, 26564},
    {108, {Call<BlackenPalette>{0, 255}, Call<LoadPicture>{"silou.pcx", 2}, Call<ClearPicture>{0}, Call<SetGreyRamp>{}, Call<LoadPicture>{"sunset.pcx", 3}, Call<OverlayBlock>{2, 3, 0, 0, 150, 150, 85, 20}, Call<LoadPictureUnderColour>{"gly.pcx", 1, 63, 63, 63}, Call<ClearPicture>{0}}, 26700},
    {109, {Call<PinwheelReveal>{63, 63, 63, 1, 0, 0, 25, 0, 295, 179}, Call<ClearPicture>{1}}, 27413},
    {110, {Call<MorphPalette>{3}, Call<TileRingReveal>{3, 1, 1}}, 27578},
    {111, {Call<TileRingReveal>{3, 1, 2}}, 27605},
    {112, {Call<TileRingReveal>{3, 1, 3}}, 27627},
    {113, {Call<TileRingReveal>{3, 1, 4}}, 27655},
    {114, {Call<TileRingReveal>{3, 1, 5}}, 27687},
    {115, {Call<TileRingReveal>{3, 1, 6}}, 27715},
    {116, {Call<TileRingReveal>{3, 1, 7}}, 27742},
    {117, {Call<TileRingReveal>{3, 1, 8}}, 27770},
    {118, {Call<TileRingReveal>{3, 1, 9}}, 27797},
    {119, {Call<TileRingReveal>{3, 1, 10}}, 27900},
    {120, {Call<ClearPicture>{3}, Call<SoftEdgeTileWipe>{2, 3, 2}}, 28066},
    {121, {Call<LoadPicture>{"goddem.pcx", 1}, Call<QuadrantBoxReveal>{1}}, 28400},
    {122, {Call<ClearPicture>{2}, Call<RandomTileReveal>{2}}, 28638},
    {123, {Call<LoadPicture>{"whilewe.pcx", 1}, Call<WedgeTileReveal>{1}}, 29000},
    {124, {Call<FadeOutToWhite>{2}}, 29236},
    {125, {Call<ClearPicture>{2}, Call<InterlaceReveal>{2}, Call<LoadPicture>{"jphoto.pcx", 1}, Call<LoadPicture>{"people.pcx", 2}, Call<LoadPicture>{"tovan6.pcx", 3}, Call<BlackenPalette>{16, 255}}, 29500},
    {126, {Call<OverlayBlock>{1, 0, 0, 0, 150, 150, 85, 20}, Call<FadeInFromBlack>{1}}, 30000},
    {127, {Call<MorphPalette>{2}}, 30121},
    {128, {Call<SoftEdgeTileWipe>{2, 2, 1}}, 30400},
    {129, {Call<ClearPicture>{1}, Call<InterlaceReveal>{1}}, 30670},
    {130, {Call<BlackenPalette>{16, 255}, Call<LoadPicture>{"greater.pcx", 1}, Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 3}, Call<TileRingReveal>{3, 1, 1}}, 30719},
    {131, {Call<TileRingReveal>{3, 1, 2}}, 30747},
    {132, {Call<TileRingReveal>{3, 1, 3}}, 30774},
    {133, {Call<TileRingReveal>{3, 1, 4}}, 30802},
    {134, {Call<TileRingReveal>{3, 1, 5}}, 30829},
    {135, {Call<TileRingReveal>{3, 1, 6}}, 30851},
    {136, {Call<TileRingReveal>{3, 1, 7}}, 30879},
    {137, {Call<TileRingReveal>{3, 1, 8}}, 30906},
    {138, {Call<TileRingReveal>{3, 1, 9}}, 30934},
    {139, {Call<TileRingReveal>{3, 1, 10}}, 31200},
    {140, {Call<FadeOutToBlack>{3}}, 31516},
    {141, {Call<ClearPicture>{0}, Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}, Call<FadeInFromBlack>{1}}, 31730},
    {142, {Call<ClearPicture>{1}, Call<QuadrantBoxReveal>{1}}, 31801},
    {143, {Call<BlackenPalette>{0, 255}, Call<LoadPicture>{"hands.pcx", 1}, Call<LoadPicture>{"c1c256.pcx", 3}, Call<LoadPicture>{"feet.pcx", 2}, Call<SetGreyRamp>{}}, 32100},
    {144, {Call<CopyPicture>{1, 0}, Call<ApplyPalette>{16, 255, 1}}, 32200},
    {145, {Call<CopyPicture>{2, 0}, Call<ApplyPalette>{16, 255, 2}}, 32300},
    {146, {Call<CopyPicture>{3, 0}, Call<ApplyPalette>{16, 255, 3}}, 32400},
    {147, {Call<ClearPicture>{0}, Call<BlackenPalette>{16, 255}, Call<LoadPicture>{"tovan1.pcx", 1}, Call<LoadPicture>{"tovan5.pcx", 2}, Call<TileRingReveal>{1, 1, 1}}, 32488},
    {148, {Call<TileRingReveal>{1, 0, 2}}, 32515},
    {149, {Call<TileRingReveal>{1, 1, 3}}, 32543},
    {150, {Call<TileRingReveal>{1, 0, 4}}, 32570},
    {151, {Call<TileRingReveal>{1, 1, 5}}, 32598},
    {152, {Call<TileRingReveal>{1, 0, 6}}, 32620},
    {153, {Call<TileRingReveal>{1, 1, 7}}, 32647},
    {154, {Call<TileRingReveal>{1, 0, 8}}, 32669},
    {155, {Call<TileRingReveal>{1, 1, 9}}, 32702},
    {156, {Call<TileRingReveal>{1, 0, 10}}, 32760},
    {157, {Call<ClearPicture>{1}, Call<QuadrantBoxReveal>{1}}, 32834},
    {158, {Call<ClearPicture>{0}, Call<ApplyPalette>{16, 255, 2}, Call<SoftEdgeTileWipe>{3, 2, 2}}, 32927},
    {159, {Call<FadeOutToWhite>{2}}, 33246},
    {160, {Call<InterlaceReveal>{1}}, 33515},
    {161, {}, 33700},
    {162, {Call<LoadPicture>{"gly.pcx", 1}, Call<BlackenPalette>{16, 255}, Call<CopyPicture>{1, 0}, Call<FadeInFromBlack>{1}}, 34700},
    {163, {Call<FadeOutToBlack>{1}, Call<BlackenPalette>{0, 255}}, 36000},
};
// clang-format on

static_assert(std::size(kTimeline) == kTimelineSteps);

// Steps are numbered 1, 2, ... and their cues rise strictly; a step's calls come first in its list,
// and the times the scenes hold or run until lie before the step's cue.
consteval bool TimelineIsWellFormed() {
  // Starting from 0 demands that the first cue is positive too. Later cues are compared with the
  // one before, so two equal cues fail just as a falling one does.
  int32_t lastCue = 0;
  for (int s = 0; s < kTimelineSteps; ++s) {
    const Step& step = kTimeline[s];
    if (step.number != s + 1 || step.cue <= lastCue) return false;
    lastCue = step.cue;
    for (int c = 1; c < kMaxCalls; ++c) {
      // Compares neighbouring slots, so a gap shows where an empty slot is followed by a filled
      // one: call, none, call fails at c = 2. TimelineFirstCallName depends on this, because it
      // looks at slot 0 alone.
      if (step.calls[c - 1].index() == 0 && step.calls[c].index() != 0) return false;
    }
    for (const AnyCall& call : step.calls) {
      // get_if gives null for the other alternatives, which are passed over. With untilTime at or
      // after the cue, the closing zoom that follows the hold would start when the step should
      // already be over. Step 2 passes with 1780 against 1980.
      if (const auto* zoom = std::get_if<Call<PictureZoomScene>>(&call);
          zoom != nullptr && std::get<0>(zoom->args).untilTime >= step.cue) {
        return false;
      }
      // Here the time is the routine's second argument. Step 14 gives 6050 against a cue of 6300,
      // which leaves 250 for the CloseToBlack that comes after the panels.
      if (const auto* panels = std::get_if<Call<OrbitingPanels>>(&call);
          panels != nullptr && std::get<1>(panels->args) >= step.cue) {
        return false;
      }
    }
  }
  return true;
}
// The check runs while compiling, so a mistyped cue, number or hold time stops the build instead
// of showing up in the middle of a run.
static_assert(TimelineIsWellFormed());

// A call as the hook sees it: Name(1, "file.pcx", ...).
class CallText {
 public:
  // Opens the bracket at once; the Add calls then fill it in argument order and Done closes it. A
  // routine without arguments comes out as CloseToBlack().
  explicit CallText(std::string_view name) : line(name) { line += '('; }

  // to_string promotes a uint8_t to int, so a colour value of 63 appears as the digits 63 and not
  // as the character with that code.
  void Add(std::integral auto value) { Separate() += std::to_string(value); }
  // The name goes between the quotes as it stands; nothing in it is escaped.
  void Add(std::string_view fileName) {
    std::string& text = Separate();
    text += '"';
    text += fileName;
    text += '"';
  }
  void Add(const CentreZoom& z) {
    AddBoxAndSource(z);
    Add(z.page);
  }
  void Add(const PictureZoom& z) {
    AddBoxAndSource(z);
    // From here the fields follow in the order PictureZoom declares them, so the text of step 1
    // ends in "earths.pcx", 1, 0, 1, 1272).
    Add(z.fileName);
    Add(z.raiseLyric);
    Add(z.anchor);
    Add(z.page);
    Add(z.untilTime);
  }

  // Can be called on an rvalue only, because it moves the line out and leaves the object spent.
  // That is why MakeCall writes std::move(text).Done().
  std::string Done() && { return std::move(line) + ')'; }

 private:
  // The final box, its place and the source rectangle, which both zoom records begin with.
  void AddBoxAndSource(const auto& z) {
    for (int16_t value : {z.finalW, z.finalH, z.anchorX, z.anchorY, z.srcX, z.srcY, z.srcW, z.srcH})
      Add(value);
  }

  // Hands back the line itself, ready for the next value, with a comma put in before all but the
  // first. CopyPicture with 1 and 0 grows from "CopyPicture(" to "CopyPicture(1" and then
  // "CopyPicture(1, 0".
  std::string& Separate() {
    if (!first) line += ", ";
    first = false;
    return line;
  }

  std::string line;
  bool first = true;
};

// The type of the argument alone carries the routine; its values are not looked at. The result
// views a string literal in kRoutines, so it stays valid after the call object is gone.
template <auto Routine>
constexpr std::string_view NameOf(const Call<Routine>&) {
  return std::get<Named<Routine>>(kRoutines).name;
}
// std::visit must be able to take whatever alternative the variant can hold, so the empty slot
// needs an overload of its own.
constexpr std::string_view NameOf(const std::monostate&) { return ""; }

// Reports the call to the hook, if one is set, and then makes it. RunTimeline reaches this through
// std::visit, which picks the instance for the routine held in the slot.
template <auto Routine>
void MakeCall(int step, const Call<Routine>& call) {
  // The text is put together only when a hook is set, so a run without one does no string work
  // here.
  if (const TimelineHook& hook = show_detail::State().timelineHook) {
    CallText text(NameOf(call));
    // Spreads the tuple into one Add per argument. The comma fold runs from left to right, which
    // keeps the text in the order of the routine's parameters.
    std::apply([&text](const auto&... arg) { (text.Add(arg), ...); }, call.args);
    // The hook hears of the call before the routine runs. A routine that waits inside, as
    // PictureZoomScene does, can end the show on Esc and not come back, and its call has been
    // reported by then.
    hook(step, std::move(text).Done());
  }
  // The stored tuple has the routine's own parameter types, so nothing is converted on the way.
  // PictureZoomScene receives a reference to the record inside the table, which const keeps from
  // being changed.
  std::apply(Routine, call.args);
}
// An empty slot makes no call and is not reported to the hook.
void MakeCall(int, const std::monostate&) {}

}  // namespace

// Plays the whole table and returns once the last cue, 36000, is reached. Esc during a wait does
// not come back here: WaitUntil goes to EndShow, which does not return, so the remaining steps are
// dropped.
void RunTimeline() {
  for (const Step& step : kTimeline) {
    // Goes through all eight slots and does not stop at the first empty one, because the line
    // below is to run for the empty slots as well.
    for (int call = 0; call < kMaxCalls; ++call) {
      // Step 1 has a single call, yet this runs for the pairs (1, 0) to (1, 7). The step counts
      // from 1 and the slot from 0.
      show_detail::BeforeTimelineCall(step.number, call);
      std::visit([&step](const auto& c) { MakeCall(step.number, c); }, step.calls[call]);
    }
    // The wait is not in the step's list, so it is reported by hand in the form of a call, such as
    // WaitUntil(1472) for step 1. The hook is looked up again here, so one set or removed during
    // the step's calls already counts.
    if (const TimelineHook& hook = show_detail::State().timelineHook) {
      hook(step.number, "WaitUntil(" + std::to_string(step.cue) + ")");
    }
    // Comes after the calls, so the time they take is part of the step and the wait covers just
    // the rest. If the calls of step 1 end at 1400, this ticks through the remaining 72.
    WaitUntil(step.cue);
  }
}

// step must lie between 1 and kTimelineSteps; the index is not checked. TimelineCue(1) reads entry
// 0 and gives 1472, and TimelineCue(163) gives 36000.
int32_t TimelineCue(int step) { return kTimeline[step - 1].cue; }

// Takes the same range of steps as TimelineCue. Step 1 gives PictureZoomScene, while step 80,
// which has no calls, gives an empty name.
std::string_view TimelineFirstCallName(int step) {
  return std::visit([](const auto& c) { return NameOf(c); }, kTimeline[step - 1].calls[0]);
}

// Replaces the hook set before; there is one at a time, kept in the shared show state. An empty
// hook turns the reporting off, since both places that use it test it first.
void SetTimelineHook(TimelineHook hook) { show_detail::State().timelineHook = std::move(hook); }
