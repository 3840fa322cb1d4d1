// contentgen: writes the show's default visual content.
//   contentgen DIR [NAME...]            the 40 pictures, "fonts.pcx" and "tkv.256" (or only NAMEs)
//   contentgen --write-logo-source FILE the title emblem as C++ source
//   contentgen --contact-sheet FILE.png [DIR]   every picture of DIR on one labelled sheet
//   contentgen --preview OUTDIR [DIR]   each picture of DIR as a PNG at four times the size (OUTDIR is made)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "emblem.h"
#include "files.h"
#include "fontsheet.h"
#include "palette_groups.h"
#include "pictures.h"
#include "text.h"

namespace {

const PictureSpec* FindPicture(const std::string& name) {
  for (const PictureSpec& p : kPictures)
    if (name == p.name) return &p;
  return nullptr;
}

bool WritePicture(const std::string& dir, const char* name, const Canvas& canvas, const Palette6& palette,
                  int first, int last) {
  std::vector<uint8_t> pixels = MapPixels(canvas, palette, first, last);
  return WritePcx(dir + "/" + name, canvas.width, canvas.height, pixels, palette);
}

// One unit of work: a picture on its own, or a set of pictures that share one palette.
bool MakeJob(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<Canvas> canvases(names.size());
  for (size_t i = 0; i < names.size(); ++i) FindPicture(names[i])->paint(canvases[i]);
  Palette6 palette = GreyRampPalette();
  bool ok = true;
  if (names.size() == 2 && names[0] == "c4256.pcx") {
    // The scroller shows c4256 with entries 0..127 over 3c256 in 128..255: one palette for both.
    PlaceColours(palette, ChooseColours({&canvases[0]}, 112), 16);
    PlaceColours(palette, ChooseColours({&canvases[1]}, 128), 128);
    ok = WritePicture(dir, names[0].c_str(), canvases[0], palette, 16, 127) &&
         WritePicture(dir, names[1].c_str(), canvases[1], palette, 128, 255);
    return ok;
  }
  std::vector<const Canvas*> all;
  for (const Canvas& c : canvases) all.push_back(&c);
  PlaceColours(palette, ChooseColours(all, 240), 16);
  for (size_t i = 0; i < names.size(); ++i) ok = WritePicture(dir, names[i].c_str(), canvases[i], palette, 16, 255) && ok;
  return ok;
}

int Generate(const std::string& dir, const std::vector<std::string>& only) {
  auto wanted = [&](const std::string& name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  std::vector<std::vector<std::string>> jobs;
  for (const auto& g : kPaletteGroups)
    if (std::any_of(g.begin(), g.end(), wanted)) jobs.push_back(g);
  for (const PictureSpec& p : kPictures) {
    bool grouped = false;
    for (const auto& g : kPaletteGroups) grouped = grouped || std::find(g.begin(), g.end(), p.name) != g.end();
    if (!grouped && wanted(p.name)) jobs.push_back({p.name});
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto worker = [&] {
    for (size_t j; (j = next++) < jobs.size();)
      if (!MakeJob(dir, jobs[j])) ok = false;
  };
  unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();

  if (wanted("fonts.pcx")) {
    std::vector<uint8_t> pixels;
    Palette6 palette;
    PaintFontSheet(pixels, palette);
    ok = WritePcx(dir + "/fonts.pcx", kPictureWidth, kPictureHeight, pixels, palette) && ok;
  }
  if (wanted("tkv.256")) {
    std::vector<uint8_t> pixels;
    Palette6 palette;
    MakeEmblem(pixels, palette);
    ok = WritePaletteFile(dir + "/tkv.256", palette) && ok;
  }
  if (!ok) std::fprintf(stderr, "contentgen: could not write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}

// The sheet: every picture at its own size in its own palette, named beneath; the font
// picture, and the logo on the title palette, at the end.
int ContactSheet(const std::string& png, const std::string& dir) {
  struct Tile {
    std::string label;
    IndexedImage image;
  };
  std::vector<Tile> tiles;
  for (const PictureSpec& p : kPictures) tiles.push_back({p.name, {}});
  tiles.push_back({"fonts.pcx", {}});
  for (Tile& t : tiles)
    if (!ReadPcx(dir + "/" + t.label, t.image)) {
      std::fprintf(stderr, "contentgen: cannot read %s/%s\n", dir.c_str(), t.label.c_str());
      return 1;
    }
  Tile logo{"logo on tkv.256", {}};
  logo.image.width = kEmblemWidth, logo.image.height = kEmblemHeight;
  MakeEmblem(logo.image.pixels, logo.image.palette);
  tiles.push_back(logo);

  const int columns = 6, cellW = 328, cellH = 179 + 22;
  int rows = int(tiles.size() + columns - 1) / columns;
  int width = columns * cellW + 8, height = rows * cellH + 8;
  std::vector<uint8_t> rgb(size_t(width) * height * 3, 40);
  for (size_t i = 0; i < tiles.size(); ++i) {
    const Tile& t = tiles[i];
    int ox = 8 + int(i % columns) * cellW, oy = 8 + int(i / columns) * cellH;
    for (int y = 0; y < t.image.height; ++y)
      for (int x = 0; x < t.image.width; ++x) {
        uint8_t c = t.image.pixels[size_t(y) * t.image.width + x];
        uint8_t* out = &rgb[(size_t(oy + y) * width + ox + x) * 3];
        for (int a = 0; a < 3; ++a) out[a] = uint8_t(t.image.palette[size_t(c) * 3 + a] * 255 / 63);
      }
    TextMask label = RenderText(LABEL_FONT, 13, t.label);
    for (int y = 0; y < label.height; ++y)
      for (int x = 0; x < label.width && x < cellW - 8; ++x) {
        double a = label.At(x, y);
        uint8_t* out = &rgb[(size_t(oy + 181 + y) * width + ox + x) * 3];
        for (int k = 0; k < 3; ++k) out[k] = uint8_t(out[k] + (235 - out[k]) * a);
      }
  }
  if (WritePng(png, width, height, rgb)) return 0;
  std::fprintf(stderr, "contentgen: cannot write %s\n", png.c_str());
  return 1;
}

// Each picture of DIR, and the font picture, as OUTDIR/NAME.png at four times the size, for
// looking at pixels. OUTDIR is made if need be; any picture that cannot be read or written is
// named on one line and makes the run fail.
int Preview(const std::string& outDir, const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  if (error || !std::filesystem::is_directory(outDir)) {
    std::fprintf(stderr, "contentgen: cannot create the preview directory %s\n", outDir.c_str());
    return 1;
  }
  std::vector<std::string> names;
  for (const PictureSpec& p : kPictures) names.push_back(p.name);
  names.push_back("fonts.pcx");
  constexpr int kScale = 4;
  std::string unread, unwritten;
  size_t unreadCount = 0;
  for (const std::string& name : names) {
    IndexedImage image;
    if (!ReadPcx(dir + "/" + name, image)) {
      unread += " " + name;
      ++unreadCount;
      continue;
    }
    int w = image.width * kScale, h = image.height * kScale;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t c = image.pixels[size_t(y / kScale) * image.width + x / kScale];
        for (int a = 0; a < 3; ++a) rgb[(size_t(y) * w + x) * 3 + a] = uint8_t(image.palette[size_t(c) * 3 + a] * 255 / 63);
      }
    std::string png = name.substr(0, name.size() - 4) + ".png";
    if (!WritePng(outDir + "/" + png, w, h, rgb)) unwritten += " " + png;
  }
  if (unreadCount == names.size())
    std::fprintf(stderr, "contentgen: cannot read any picture in %s\n", dir.c_str());
  else if (!unread.empty())
    std::fprintf(stderr, "contentgen: cannot read from %s:%s\n", dir.c_str(), unread.c_str());
  if (!unwritten.empty()) std::fprintf(stderr, "contentgen: cannot write into %s:%s\n", outDir.c_str(), unwritten.c_str());
  return unread.empty() && unwritten.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--write-logo-source") {
    std::vector<uint8_t> pixels;
    Palette6 palette;
    MakeEmblem(pixels, palette);
    return WriteLogoSource(args[1], pixels) ? 0 : 1;
  }
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--contact-sheet")
    return ContactSheet(args[1], args.size() == 3 ? args[2] : ".");
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--preview")
    return Preview(args[1], args.size() == 3 ? args[2] : ".");
  if (!args.empty() && args[0].rfind("--", 0) != 0)
    return Generate(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  std::fprintf(stderr,
               "usage: contentgen DIR [NAME...] | --write-logo-source FILE | --contact-sheet FILE.png [DIR]"
               " | --preview OUTDIR [DIR]\n");
  return 2;
}
