// The generated content in CONTENT_DIR: exact bytes, file formats, the colour rules the show's
// palette changes rely on, the font picture's glyph rectangles, the logo and the song's words.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "content/content.h"
#include "graphics/graphics.h"
#include "graphics/testing.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "contentgen/palette_groups.h"
#include "support/files.h"
#include "support/pinned.h"
#include "support/processes.h"
#include "support/program_state.h"

namespace {

const std::string kContent = CONTENT_DIR;

int Word(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

struct Picture {
  std::vector<uint8_t> pixels;  // 320 x 179
  uint8_t palette[768];         // as the show converts it: (63 c + 128) div 256
  uint8_t rawPalette[768];
};

// Decodes with the run-length rules the show uses; fails the test on any format fault.
void LoadPicture(const std::string& name, Picture& out) {
  std::vector<uint8_t> bytes = ReadBytes(kContent + "/" + name);
  ASSERT_GT(bytes.size(), 128u + 769u) << name;
  EXPECT_EQ(bytes[0], 10) << name;
  EXPECT_EQ(bytes[1], 5) << name;
  EXPECT_EQ(bytes[2], 1) << name << ": run-length encoded";
  EXPECT_EQ(bytes[3], 8) << name << ": 8 bits per pixel";
  EXPECT_EQ(Word(bytes, 4), 0) << name;
  EXPECT_EQ(Word(bytes, 6), 0) << name;
  EXPECT_EQ(Word(bytes, 8), 319) << name;
  EXPECT_EQ(Word(bytes, 10), 178) << name << ": Ymax";
  EXPECT_EQ(bytes[65], 1) << name << ": one plane";
  EXPECT_EQ(Word(bytes, 66), 320) << name << ": BytesPerLine";
  size_t end = bytes.size() - 769;
  EXPECT_EQ(bytes[end], 12) << name << ": palette marker";
  out.pixels.clear();
  size_t at = 128;
  while (at < end) {
    uint8_t b = bytes[at++];
    int run = 1;
    if (b >= 192) {
      run = b - 192;
      ASSERT_LT(at, end) << name << ": run without its colour";
      b = bytes[at++];
    }
    out.pixels.insert(out.pixels.end(), size_t(run), b);
  }
  ASSERT_EQ(out.pixels.size(), 320u * 179u) << name << ": the data decodes to exactly the picture";
  for (size_t i = 0; i < 768; ++i) {
    out.rawPalette[i] = bytes[end + 1 + i];
    out.palette[i] = uint8_t((63 * out.rawPalette[i] + 128) / 256);
  }
}

// Recorded from a build; a change to the generator must update these on purpose.
const std::vector<PinnedCrc> kHashes = {
    // hashes begin
    {"earths.pcx", 0x5f3d2449u},
    {"planets.pcx", 0xf6bb2cdeu},
    {"pl2nets.pcx", 0x42d2270fu},
    {"earth2s.pcx", 0xd8e62c02u},
    {"e3.pcx", 0x3a391981u},
    {"e2.pcx", 0xb7768464u},
    {"people.pcx", 0x821be45au},
    {"gly.pcx", 0xc69956e9u},
    {"jphoto.pcx", 0x19c924b2u},
    {"VkHeals.pcx", 0x6b283fbeu},
    {"Tovan7.pcx", 0x64b270cfu},
    {"greater.pcx", 0xd1eef3c2u},
    {"tovan10.pcx", 0x3daab24bu},
    {"tovan9.pcx", 0xe026e332u},
    {"hasno.pcx", 0x4e671062u},
    {"tovan12.pcx", 0x88656634u},
    {"thanthis.pcx", 0xdcfb60c3u},
    {"thathe.pcx", 0xa98e6eb1u},
    {"tovan3.pcx", 0x398dc97fu},
    {"hislife.pcx", 0xeb134eedu},
    {"tovan2.pcx", 0x4f621253u},
    {"tovan5.pcx", 0x84165906u},
    {"forhis.pcx", 0xd01e5c93u},
    {"jbig.pcx", 0xd3f23746u},
    {"c4256.pcx", 0x7a0bd05eu},
    {"3c256.pcx", 0xd25a0f28u},
    {"hands.pcx", 0x4492d368u},
    {"feet.pcx", 0x67806dc6u},
    {"tovan4.pcx", 0x81d4e13cu},
    {"tovan1.pcx", 0xdf371ef5u},
    {"c1256.pcx", 0xfc4f2ae2u},
    {"c1c256.pcx", 0x6f7ccbc8u},
    {"c1d256.pcx", 0x2ff29df2u},
    {"sky1.pcx", 0x0b1f3d79u},
    {"silou.pcx", 0x9e22ddcbu},
    {"tovan6.pcx", 0xd279b668u},
    {"sky3.pcx", 0xec864244u},
    {"sunset.pcx", 0x18f1d0beu},
    {"goddem.pcx", 0xe3704da0u},
    {"whilewe.pcx", 0xba55c8dbu},
    {"fonts.pcx", 0x673b5ec4u},
    {"tkv.256", 0x7f2807fau},
    // hashes end
};

const char* const kPictureNames[] = {
    "earths.pcx",  "planets.pcx", "pl2nets.pcx",  "earth2s.pcx", "e3.pcx",      "e2.pcx",     "people.pcx",
    "gly.pcx",     "jphoto.pcx",  "VkHeals.pcx",  "Tovan7.pcx",  "greater.pcx", "tovan10.pcx", "tovan9.pcx",
    "hasno.pcx",   "tovan12.pcx", "thanthis.pcx", "thathe.pcx",  "tovan3.pcx",  "hislife.pcx", "tovan2.pcx",
    "tovan5.pcx",  "forhis.pcx",  "jbig.pcx",     "c4256.pcx",   "3c256.pcx",   "hands.pcx",  "feet.pcx",
    "tovan4.pcx",  "tovan1.pcx",  "c1256.pcx",    "c1c256.pcx",  "c1d256.pcx",  "sky1.pcx",   "silou.pcx",
    "tovan6.pcx",  "sky3.pcx",    "sunset.pcx",   "goddem.pcx",  "whilewe.pcx",
};

const char* const kVerseSlides[] = {"greater.pcx", "hasno.pcx", "thanthis.pcx", "thathe.pcx",
                                    "hislife.pcx", "forhis.pcx", "goddem.pcx",  "whilewe.pcx"};

int CountInRange(const std::vector<uint8_t>& pixels, int first, int last) {
  int n = 0;
  for (uint8_t p : pixels) n += p >= first && p <= last;
  return n;
}

}  // namespace

TEST(ContentFiles, MatchTheRecordedHashes) {
  std::vector<PinnedCrc> actual;
  for (const PinnedCrc& h : kHashes) {
    const std::vector<uint8_t> bytes = ReadBytes(kContent + "/" + h.name);
    actual.push_back({h.name, Crc32Of(bytes.data(), bytes.size())});
  }
  EXPECT_EQ(kHashes.size(), 42u);
  EXPECT_EQ(ChangedParts(kHashes, actual), "") << "generated content differs";
}

TEST(ContentPictures, AreRunLengthPcxWithTheGreyRampAndExactPaletteBytes) {
  for (const char* name : kPictureNames) {
    Picture p;
    LoadPicture(name, p);
    if (testing::Test::HasFatalFailure()) {
      return;
    }
    for (int i = 0; i < 16; ++i)
      for (int a = 0; a < 3; ++a) ASSERT_EQ(p.palette[i * 3 + a], 4 * i) << name << " entry " << i;
    // Each stored byte is the one 8-bit value that the show's conversion turns back into the
    // intended 6-bit value.
    for (int i = 0; i < 768; ++i)
      ASSERT_EQ(p.rawPalette[i], (p.palette[i] * 255 + 31) / 63) << name << " byte " << i;
  }
}

// The show's own palette loader reads each picture's colours as decoded above, so the bytes the
// generator stores are the ones the show turns into the intended 6-bit values.
TEST(ContentPictures, TheShowsPaletteLoaderReadsTheIntendedColours) {
  StartHeadlessTest();
  InitGraphics(3);
  const WorkingDirectory content(kContent);
  for (const char* name : kPictureNames) {
    Picture p;
    LoadPicture(name, p);
    if (testing::Test::HasFatalFailure()) break;
    LoadPcxPalette(name);
    for (int i = 0; i < 256; ++i) {
      ReadColor(static_cast<uint8_t>(i));
      const uint8_t shown[3] = {DacRed(), DacGreen(), DacBlue()};
      ASSERT_EQ(0, std::memcmp(shown, &p.palette[i * 3], 3)) << name << " entry " << i;
    }
  }
  ResetProgramState();
  platform::StopBackend();
}

TEST(ContentPictures, KeepToTheColourRangesTheTimelineNeeds) {
  struct Rule {
    const char* name;
    int first, last;  // every pixel within
  };
  // c4256 and 3c256 share the screen with one palette split at 128 (the scroller over the
  // picture); plain pictures stay off the grey ramp that the lyrics and captions use.
  const Rule rules[] = {{"c4256.pcx", 16, 127}, {"3c256.pcx", 128, 255}};
  for (const Rule& r : rules) {
    Picture p;
    LoadPicture(r.name, p);
    EXPECT_EQ(CountInRange(p.pixels, r.first, r.last), 320 * 179) << r.name;
  }
  const std::set<std::string> rampUsers = {"silou.pcx", "e2.pcx", "tovan1.pcx", "greater.pcx", "hasno.pcx",
                                           "thanthis.pcx", "thathe.pcx", "hislife.pcx", "forhis.pcx",
                                           "goddem.pcx", "whilewe.pcx"};
  for (const char* name : kPictureNames) {
    if (rampUsers.count(name)) continue;
    Picture p;
    LoadPicture(name, p);
    EXPECT_EQ(CountInRange(p.pixels, 16, 255), 320 * 179) << name;
  }
}

// The pictures the show puts on screen in one another's colours carry one palette.
TEST(ContentPictures, PicturesShownInOneAnothersColoursShareOnePalette) {
  for (const std::vector<std::string>& group : kPaletteGroups) {
    Picture first;
    LoadPicture(group[0], first);
    for (size_t i = 1; i < group.size(); ++i) {
      Picture other;
      LoadPicture(group[i], other);
      EXPECT_EQ(0, std::memcmp(first.rawPalette, other.rawPalette, 768)) << group[i] << " and " << group[0];
    }
  }
}

TEST(ContentPictures, SilhouetteIsGreyRampOnSeeThroughBlack) {
  Picture p;
  LoadPicture("silou.pcx", p);
  int ink = 0, clear = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      uint8_t v = p.pixels[size_t(y) * 320 + x];
      ASSERT_LE(v, 15) << "silou at " << x << "," << y;
      (v ? ink : clear)++;
    }
  EXPECT_GT(ink, 2000);
  EXPECT_GT(clear, 8000);
  // Row 0 lies in the sky: the overlay must let it through.
  for (int x = 0; x < 150; ++x) EXPECT_EQ(p.pixels[size_t(x)], 0);
}

TEST(ContentPictures, VerseLetteringAndTheRisenRobeAreInTheGreyRamp) {
  for (const char* name : kVerseSlides) {
    Picture p;
    LoadPicture(name, p);
    EXPECT_GT(CountInRange(p.pixels, 12, 15), 400) << name << ": light letters";
    EXPECT_GT(CountInRange(p.pixels, 16, 255), 320 * 179 / 2) << name << ": a coloured ground";
    EXPECT_EQ(CountInRange(p.pixels, 0, 0), 0) << name;
  }
  // tovan1 is once revealed with entries 16..255 black: its robe alone must show.
  Picture t;
  LoadPicture("tovan1.pcx", t);
  EXPECT_GT(CountInRange(t.pixels, 5, 15), 1500);
}

TEST(ContentFontPicture, GlyphsFillTheirRectanglesAndNothingElseIsInked) {
  Picture p;
  LoadPicture("fonts.pcx", p);
  std::vector<bool> inRect(320 * 179, false);
  // Font 1 then font 2: A..Z, full stop, comma, as the show cuts them.
  for (size_t i = 0; i < 2u * kFontCells; ++i) {
    const GlyphRect r = GlyphCell(uint8_t(1 + i / kFontCells), uint8_t(1 + i % kFontCells));
    bool top = false, bottom = false, left = false, right = false;
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) {
        uint8_t v = p.pixels[size_t(y) * 320 + x];
        inRect[size_t(y) * 320 + x] = true;
        EXPECT_LE(v, 15) << "glyph " << i << " uses a colour outside 1..15";
        if (!v) continue;
        top |= y == r.y1, bottom |= y == r.y2, left |= x == r.x1, right |= x == r.x2;
      }
    EXPECT_TRUE(top && bottom && left && right) << "glyph " << i << " does not fill its rectangle";
  }
  for (size_t i = 0; i < inRect.size(); ++i)
    if (!inRect[i]) {
      ASSERT_EQ(p.pixels[i], 0) << "ink outside the glyphs at " << i % 320 << "," << i / 320;
    }
  // The title is shown through this palette first: 1..15 rise in brightness, warm (gold).
  for (int i = 1; i < 16; ++i) {
    const uint8_t* c = &p.palette[i * 3];
    EXPECT_GE(c[0], c[2]) << "entry " << i;
    EXPECT_GT(c[0] * 3 + c[1] * 6 + c[2], p.palette[(i - 1) * 3] * 3 + p.palette[(i - 1) * 3 + 1] * 6 + p.palette[(i - 1) * 3 + 2]);
  }
}

// In the lyric strip's font the comma must not read as a full stop at 1x: the full stop is a
// small dot on the baseline, the comma a larger mark whose ink reaches over more rows, its
// lowest row starting left of the row above it (a tail down and to the left).
TEST(ContentFontPicture, LyricCommaHasATailAndTheFullStopIsSmaller) {
  Picture p;
  LoadPicture("fonts.pcx", p);
  struct Ink {
    int pixels = 0, top = 1000, bottom = -1;
    int left[32];
  };
  auto inkOf = [&](uint8_t cell) {
    const GlyphRect r = GlyphCell(2, cell);
    Ink ink;
    std::fill(std::begin(ink.left), std::end(ink.left), 1000);
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) {
        if (p.pixels[size_t(y) * 320 + x] < 8) continue;  // faint edges do not read
        ++ink.pixels;
        ink.top = std::min(ink.top, y - r.y1);
        ink.bottom = std::max(ink.bottom, y - r.y1);
        ink.left[y - r.y1] = std::min(ink.left[y - r.y1], x - r.x1);
      }
    return ink;
  };
  const Ink stop = inkOf(27), comma = inkOf(28);
  EXPECT_LE(stop.pixels, 4);
  EXPECT_EQ(stop.bottom, GlyphCell(2, 27).y2 - GlyphCell(2, 27).y1) << "the full stop sits on the baseline";
  EXPECT_GE(comma.pixels, stop.pixels + 3);
  EXPECT_GE(comma.bottom - comma.top, stop.bottom - stop.top + 2);
  ASSERT_GT(comma.bottom, 0);
  EXPECT_LT(comma.left[comma.bottom], comma.left[comma.bottom - 1]) << "the tail bends down to the left";
}

TEST(ContentTitle, LogoUsesColours48To251OfTheTitlePalette) {
  EXPECT_EQ(ReadBytes(kContent + "/tkv.256").size(), 768u);
  const uint8_t header[6] = {109, 0, 75, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(kTitleLogo, header, 6));
  std::set<uint8_t> used;
  for (int i = 0; i < kLogoWidth * kLogoHeight; ++i) {
    uint8_t v = kTitleLogo[6 + i];
    ASSERT_GE(v, 48);
    ASSERT_LE(v, 251);
    used.insert(v);
  }
  EXPECT_GT(used.size(), 100u) << "the emblem is shaded, not flat";
  std::vector<uint8_t> palette = ReadBytes(kContent + "/tkv.256");
  for (uint8_t v : palette) EXPECT_LE(v, 63);
}

TEST(ContentTitle, CommittedLogoSourceMatchesTheGenerator) {
  const std::string tool = std::string(BINARY_DIR) + "/tools/contentgen/contentgen";
  const std::string out = testing::TempDir() + "/logo.cpp";
  if (!std::ifstream(tool)) GTEST_SKIP() << "contentgen not built";
  ASSERT_EQ(std::system((tool + " --write-logo-source " + out).c_str()), 0);
  EXPECT_EQ(ReadBytes(out), ReadBytes(std::string(SOURCE_DIR) + "/src/content/logo.cpp"))
      << "run the content_logo_source target and commit src/content/logo.cpp";
}

// --preview makes its directory, however deep, and writes every picture there at four times
// the size; where the directory cannot be made, or nothing can be read, it says so on one line
// and fails.
TEST(ContentPreview, MakesItsDirectoryOrFailsWithOneLine) {
  const std::string tool = std::string(BINARY_DIR) + "/tools/contentgen/contentgen";
  if (!std::ifstream(tool)) GTEST_SKIP() << "contentgen not built";
  const TemporaryDirectory scratch("preview");
  const std::filesystem::path root = scratch.path;
  std::ofstream(root / "file") << "not a directory";
  struct Case {
    std::string outDir, contentDir;
    std::string output;  // standard error and the exit code, as the shell prints them
  };
  const Case cases[] = {
      {(root / "new/deeper").string(), kContent, "rc=0\n"},
      {(root / "file/sub").string(), kContent,
       "contentgen: cannot create the preview directory " + (root / "file/sub").string() + "\nrc=1\n"},
      {(root / "empty").string(), (root / "nothing").string(),
       "contentgen: cannot read any picture in " + (root / "nothing").string() + "\nrc=1\n"},
  };
  for (const Case& c : cases) {
    std::string output = CommandOutput(tool + " --preview '" + c.outDir + "' '" + c.contentDir + "' 2>&1; echo rc=$?");
    EXPECT_EQ(output, c.output) << c.outDir;
  }
  EXPECT_TRUE(std::filesystem::is_directory(root / "empty"));
  // Every picture and the font picture, as 1280 x 716 PNGs.
  std::vector<std::string> names(std::begin(kPictureNames), std::end(kPictureNames));
  names.push_back("fonts.pcx");
  for (const std::string& name : names) {
    std::vector<uint8_t> png = ReadBytes(root / "new/deeper" / (name.substr(0, name.size() - 4) + ".png"));
    ASSERT_GE(png.size(), 24u) << name;
    auto big = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(big(16), 1280) << name;
    EXPECT_EQ(big(20), 716) << name;
  }
}

TEST(ContentPictures, ImageMagickReadsEachAs8BitPcxWith256Colours) {
  if (std::system("command -v identify >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "identify (ImageMagick) is missing";
    GTEST_SKIP() << "identify (ImageMagick) is missing";
  }
  std::vector<std::string> names(std::begin(kPictureNames), std::end(kPictureNames));
  names.push_back("fonts.pcx");
  for (const std::string& name : names) {
    const CommandResult identify = RunCommand("identify -verbose '" + kContent + "/" + name + "'");
    const std::string& text = identify.output;
    EXPECT_EQ(identify.exitCode, 0) << name << ":\n" << text.substr(0, 400);
    EXPECT_NE(text.find("Format: PCX"), std::string::npos) << name;
    EXPECT_NE(text.find("Geometry: 320x179+0+0"), std::string::npos) << name;
    EXPECT_NE(text.find("Depth: 8-bit"), std::string::npos) << name;
    EXPECT_NE(text.find("Colormap entries: 256"), std::string::npos) << name;
  }
}

TEST(ContentLyrics, EightyNineLinesOfTheFontsAlphabet) {
  EXPECT_TRUE(kLyricLines[0].empty());
  for (int k = 1; k <= kLyricLineCount; ++k) {
    std::string_view line = kLyricLines[k];
    EXPECT_GE(line.size(), 4u) << "line " << k;
    EXPECT_LE(line.size(), 28u) << "line " << k;
    for (char ch : line)
      EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || ch == ' ' || ch == '.' || ch == ',' || ch == '\'')
          << "line " << k << " has '" << ch << "'";
  }
  std::set<std::string_view> distinct(kLyricLines + 1, kLyricLines + kLyricLineCount + 1);
  EXPECT_GT(distinct.size(), 80u) << "the words are a song, not a placeholder";
  for (int k = 6; k <= 89; ++k) EXPECT_GT(kLyricCueTimes[k], kLyricCueTimes[k - 1]);
  EXPECT_EQ(kLyricCueTimes[90], 0);
}

// Every line, drawn as the lyric step draws it with the generated font, is whole and sits inside
// columns 4..315: a margin of at least 4 pixels on both sides of the 320-pixel strip.
TEST(ContentLyrics, EveryLineIsDrawnWholeInsideTheStrip) {
  const WorkingDirectory content(kContent);
  ResetProgramState();
  InitGraphics(3);
  LoadFont();
  uint8_t* page = PageMemory(0);
  for (int k = 1; k <= kLyricLineCount; ++k) {
    std::string_view line = kLyricLines[k];
    int w = TextWidth(line, 2), glyphs = 0;
    for (char ch : line) glyphs += ch != ' ';
    int x = 154 - w / 2;
    int lastColumn = x + w + glyphs - 1;  // the pen after the last glyph's gap pixel, less one
    EXPECT_GE(x, 4) << "line " << k << " \"" << line << "\"";
    EXPECT_LE(lastColumn, 315) << "line " << k << " \"" << line << "\"";
    // Each glyph has ink in its first and last columns, so the ink shows where drawing stopped.
    std::fill(page, page + platform::kPageBytes, 0);
    SelectPage(0);
    DrawText(int16_t(x), 183, line, 2, 1);
    int left = 320, right = -1;
    for (int y = 179; y < 200; ++y)
      for (int c = 0; c < 320; ++c)
        if (page[y * 320 + c]) left = std::min(left, c), right = std::max(right, c);
    EXPECT_EQ(left, x) << "line " << k;
    EXPECT_EQ(right, x + w + glyphs - 2) << "line " << k << " \"" << line << "\" is cut short";
  }
  FreeFont();
  ResetProgramState();
  platform::StopBackend();
}
