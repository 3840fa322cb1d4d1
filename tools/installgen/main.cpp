// installgen DIR CONTENT_DIR: writes into DIR the desktop icons picture-show-SIZE.png, the title
// logo's medallion in the colours of CONTENT_DIR/tkv.256 as a monitor shows it (pixels 1.2 times
// as tall as wide), and "MIDAS.CFG" with the sound system's defaults.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/content.h"
#include "soundsystem/soundsystem.h"

namespace {

constexpr int kIconSizes[] = {32, 48, 64, 128, 256};
constexpr double kPixelAspect = 1.2;  // a mode 13h pixel's height over its width on a 4:3 screen
// Pixels reached from the logo's border without crossing the medallion's bright rim are
// background: the black field and the dim horizon glow beside the medallion.
constexpr int kBackgroundLevel = 64;   // of 255, the brightest component
constexpr double kMarginShare = 0.03;  // of the icon's side, on each side of the medallion
constexpr int kSamples = 4;            // per axis, for each icon pixel

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0 to 1
};

struct Bounds {
  int left, top, right, bottom;  // inclusive
};

// The title palette as 8-bit components; a short or missing file leaves the rest grey, as the
// show does.
std::array<uint8_t, 768> ReadPalette(const std::string& path) {
  std::array<uint8_t, 768> palette;
  palette.fill(26);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(palette.data()), palette.size());
  for (uint8_t& component : palette) component = static_cast<uint8_t>((component & 63) * 255 / 63);
  return palette;
}

// The logo in premultiplied colour, the background transparent. A background pixel that touches
// the medallion is its soft edge: taken as its colour laid over black at partial cover.
std::vector<Rgba> LogoColours(const std::array<uint8_t, 768>& palette, Bounds* medallion) {
  const uint8_t* pixels = kTitleLogo + 6;
  const int count = kLogoWidth * kLogoHeight;
  auto brightest = [&](int i) {
    const uint8_t* rgb = &palette[pixels[i] * 3];
    return std::max({rgb[0], rgb[1], rgb[2]});
  };
  std::vector<bool> outside(count, false);
  std::vector<int> pending;
  for (int x = 0; x < kLogoWidth; ++x) {
    pending.push_back(x);
    pending.push_back((kLogoHeight - 1) * kLogoWidth + x);
  }
  for (int y = 0; y < kLogoHeight; ++y) {
    pending.push_back(y * kLogoWidth);
    pending.push_back(y * kLogoWidth + kLogoWidth - 1);
  }
  while (!pending.empty()) {
    const int i = pending.back();
    pending.pop_back();
    if (outside[i] || brightest(i) > kBackgroundLevel) continue;
    outside[i] = true;
    const int x = i % kLogoWidth, y = i / kLogoWidth;
    if (x > 0) pending.push_back(i - 1);
    if (x + 1 < kLogoWidth) pending.push_back(i + 1);
    if (y > 0) pending.push_back(i - kLogoWidth);
    if (y + 1 < kLogoHeight) pending.push_back(i + kLogoWidth);
  }
  *medallion = {kLogoWidth, kLogoHeight, -1, -1};
  std::vector<Rgba> colours(count);
  for (int i = 0; i < count; ++i) {
    const uint8_t* rgb = &palette[pixels[i] * 3];
    const int x = i % kLogoWidth, y = i / kLogoWidth;
    if (outside[i]) {
      const bool edge = (x > 0 && !outside[i - 1]) || (x + 1 < kLogoWidth && !outside[i + 1]) ||
                        (y > 0 && !outside[i - kLogoWidth]) ||
                        (y + 1 < kLogoHeight && !outside[i + kLogoWidth]);
      // What shows over black is already the premultiplied colour.
      const double cover = edge ? brightest(i) / double(kBackgroundLevel) : 0.0;
      colours[i] = edge ? Rgba{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, cover} : Rgba{};
      continue;
    }
    colours[i] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1.0};
    medallion->left = std::min(medallion->left, x);
    medallion->right = std::max(medallion->right, x);
    medallion->top = std::min(medallion->top, y);
    medallion->bottom = std::max(medallion->bottom, y);
  }
  return colours;
}

Rgba Sample(const std::vector<Rgba>& colours, double x, double y) {
  // Bilinear between pixel centres; outside the logo is transparent.
  const double fx = x - 0.5, fy = y - 0.5;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  Rgba sum;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int px = x0 + dx, py = y0 + dy;
      if (px < 0 || py < 0 || px >= kLogoWidth || py >= kLogoHeight) continue;
      const double weight = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty);
      const Rgba& c = colours[py * kLogoWidth + px];
      sum.r += c.r * weight;
      sum.g += c.g * weight;
      sum.b += c.b * weight;
      sum.a += c.a * weight;
    }
  }
  return sum;
}

// A square icon with the medallion centred in it at the monitor's proportions.
std::vector<uint8_t> DrawIcon(const std::vector<Rgba>& colours, const Bounds& medallion, int size) {
  const double width = medallion.right - medallion.left + 1;
  const double height = (medallion.bottom - medallion.top + 1) * kPixelAspect;
  const double scale = size * (1 - 2 * kMarginShare) / std::max(width, height);  // icon px per logo px
  const double centreX = (medallion.left + medallion.right + 1) / 2.0;
  const double centreY = (medallion.top + medallion.bottom + 1) / 2.0;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double ix = x + (sx + 0.5) / kSamples - size / 2.0;
          const double iy = y + (sy + 0.5) / kSamples - size / 2.0;
          const Rgba c = Sample(colours, centreX + ix / scale, centreY + iy / scale / kPixelAspect);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          sum.a += c.a;
        }
      }
      const double n = kSamples * kSamples;
      uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      const double alpha = sum.a / n;
      auto channel = [&](double premultiplied) {
        const double value = alpha > 0 ? premultiplied / sum.a : 0;  // back to straight colour
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
      };
      out[0] = channel(sum.r);
      out[1] = channel(sum.g);
      out[2] = channel(sum.b);
      out[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    }
  }
  return rgba;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: installgen DIR CONTENT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Bounds medallion{};
  const std::vector<Rgba> colours =
      LogoColours(ReadPalette(std::string(argv[2]) + "/tkv.256"), &medallion);
  for (int size : kIconSizes) {
    const std::string path = dir + "/picture-show-" + std::to_string(size) + ".png";
    if (!WritePng(path, DrawIcon(colours, medallion, size), size)) {
      std::fprintf(stderr, "installgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  SoundSetDefaults();
  const std::string config = dir + "/MIDAS.CFG";
  if (SoundSaveConfig(config.c_str()) != 0) {
    std::fprintf(stderr, "installgen: cannot write %s\n", config.c_str());
    return 1;
  }
  return 0;
}
