// The SDL window of the real backend, run by a thread of its own: all SDL video calls happen
// there, so presenting (a pass over the whole window) never delays the show's waits. The show's thread only hands over a copy of page 0 and the DAC.
#include "platform/window.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/convert.h"

namespace platform::detail {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the thread looks at the window's events while nothing else wakes it.
constexpr auto kEventInterval = std::chrono::milliseconds(8);

struct ExtendedKey {
  SDL_Scancode scancode;
  uint8_t pcScanCode;
};

// Keys that a PC keyboard buffer gives as 0 and then their scan code.
constexpr ExtendedKey kExtendedKeys[] = {
    {SDL_SCANCODE_F1, 59},      {SDL_SCANCODE_F2, 60},       {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},      {SDL_SCANCODE_F5, 63},       {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},      {SDL_SCANCODE_F8, 66},       {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},     {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_UP, 72},
    {SDL_SCANCODE_PAGEUP, 73},  {SDL_SCANCODE_LEFT, 75},     {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_END, 79},     {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_INSERT, 82},  {SDL_SCANCODE_DELETE, 83},   {SDL_SCANCODE_F11, 133},
    {SDL_SCANCODE_F12, 134},
};

struct OrdinaryKey {
  SDL_Keycode keycode;
  uint8_t character;
};

// Keys without text of their own; printable characters come as text input.
constexpr OrdinaryKey kOrdinaryKeys[] = {
    {SDLK_ESCAPE, 27},
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
};

int ShiftOf(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

class SdlWindow final : public Window {
 public:
  ~SdlWindow() override {
    {
      std::lock_guard lock(mutex_);
      quitRequested_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  bool Start(std::string* error) {
    std::promise<std::string> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] { Run(started); });
    std::string failure = result.get();
    if (failure.empty()) return true;
    thread_.join();
    *error = failure;
    return false;
  }

  bool Open(std::string* error) override {
    std::unique_lock lock(mutex_);
    if (open_) return true;
    openRequested_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return !openRequested_; });
    if (!open_) *error = openError_;
    return open_;
  }

  void Close() override {
    std::unique_lock lock(mutex_);
    if (!open_) return;
    closeRequested_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return !closeRequested_; });
  }

  void Submit(const uint8_t* page0, const uint8_t* dac) override {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    // Most ticks of a wait change nothing; those cost one comparison and no present.
    if (std::memcmp(pixels_, page0, kScreenBytes) == 0 && std::memcmp(dac_, dac, 768) == 0) return;
    std::memcpy(pixels_, page0, kScreenBytes);
    std::memcpy(dac_, dac, 768);
    fresh_ = true;
    wake_.notify_all();
  }

 private:
  void Run(std::promise<std::string>& started) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform layer handles them
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // plain window surface, no GL
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // With no display named, probing SDL's drivers only adds the Wayland library's own complaint
    // to the one line the program prints.
    if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
      started.set_value("no display to open (DISPLAY or WAYLAND_DISPLAY)");
      return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      started.set_value(SDL_GetError());
      return;
    }
    // Without a display SDL falls back to drivers that show nothing; those count only when
    // asked for by name (SDL_VIDEODRIVER=dummy in tests).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      started.set_value("no display to open (DISPLAY or WAYLAND_DISPLAY)");
      return;
    }
    started.set_value({});
    std::unique_lock lock(mutex_);
    while (!quitRequested_) {
      if (openRequested_) {
        open_ = CreateWindow(&openError_);
        if (open_) std::memset(pixels_, 0, sizeof pixels_);
        openRequested_ = false;
        done_.notify_all();
      }
      if (closeRequested_) {
        DestroyWindow();
        open_ = false;
        closeRequested_ = false;
        done_.notify_all();
      }
      if (!open_) {
        wake_.wait(lock);
        continue;
      }
      const auto now = SteadyClock::now();
      if ((fresh_ || exposed_) && now >= nextPresent_) {
        // With the same DAC only the rows that changed need drawing.
        firstDirty_ = 0;
        lastDirty_ = kScreenHeight - 1;
        if (!exposed_ && std::memcmp(shownDac_, dac_, sizeof shownDac_) == 0) {
          while (firstDirty_ <= lastDirty_ && RowSame(firstDirty_)) ++firstDirty_;
          while (lastDirty_ >= firstDirty_ && RowSame(lastDirty_)) --lastDirty_;
        }
        std::memcpy(shownPixels_, pixels_, sizeof shownPixels_);
        std::memcpy(shownDac_, dac_, sizeof shownDac_);
        fresh_ = false;
        exposed_ = false;
        nextPresent_ = now + presentInterval_;
        lock.unlock();
        Present();
        lock.lock();
        continue;
      }
      lock.unlock();
      PumpEvents();
      lock.lock();
      // A picture already waiting for its turn does not wake the thread again.
      const bool waiting = fresh_ || exposed_;
      auto until = SteadyClock::now() + kEventInterval;
      if (waiting && nextPresent_ < until) until = nextPresent_;
      wake_.wait_until(lock, until, [this, waiting] {
        return quitRequested_ || openRequested_ || closeRequested_ || (fresh_ && !waiting);
      });
    }
    DestroyWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // frees what SDL keeps for all
  }

  bool RowSame(int y) const {
    return std::memcmp(shownPixels_ + y * kScreenWidth, pixels_ + y * kScreenWidth, kScreenWidth) == 0;
  }

  bool CreateWindow(std::string* error) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    int multiple = std::min(usable.w / 320, usable.h / 240);
    if (multiple < 1) multiple = 1;
    window_ = SDL_CreateWindow("show", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               320 * multiple, 240 * multiple, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      *error = SDL_GetError();
      return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisplayMode mode{};
    int refresh = 60;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
    presentInterval_ = std::chrono::microseconds(1000000 / refresh);
    nextPresent_ = SteadyClock::now();
    exposed_ = true;
    return true;
  }

  void DestroyWindow() {
    if (staging_) SDL_FreeSurface(staging_);
    if (window_) SDL_DestroyWindow(window_);
    staging_ = nullptr;
    window_ = nullptr;
    lastSurface_ = nullptr;
  }

  // The largest 4:3 rectangle in a surface, centred; the rest stays black.
  static SDL_Rect PictureRect(int width, int height) {
    SDL_Rect rect{0, 0, width, height};
    if (width * 3 > height * 4) {
      rect.w = height * 4 / 3;
    } else {
      rect.h = width * 3 / 4;
    }
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
  }

  // Draws into the window's own surface with nearest pixels, which keeps them crisp and costs
  // one pass over the window per present, also where there is no graphics hardware (the
  // window system copies the surface).
  void Present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const SDL_Rect rect = PictureRect(surface->w, surface->h);
    if (rect.w <= 0 || rect.h <= 0) return;
    // A surface of another depth gets the picture through a 32-bit one that SDL converts.
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
      if (!staging_ || staging_->w != rect.w || staging_->h != rect.h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!staging_) return;
      }
      target = staging_;
    }
    const SDL_PixelFormat* format = target->format;
    const PixelLayout layout{ShiftOf(format->Rmask), ShiftOf(format->Gmask), ShiftOf(format->Bmask),
                             format->Amask};
    uint32_t table[256];
    BuildColourTable(shownDac_, layout, table);

    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    if (target == surface) pixels += rect.y * target->pitch + rect.x * 4;
    if (surface != lastSurface_ || surface->w != lastWidth_ || surface->h != lastHeight_) {
      firstDirty_ = 0;  // a new surface holds nothing yet
      lastDirty_ = kScreenHeight - 1;
      lastSurface_ = surface;
      lastWidth_ = surface->w;
      lastHeight_ = surface->h;
    }
    if (firstDirty_ > lastDirty_) {
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
      return;
    }
    ConvertPageScaled(shownPixels_, table, pixels, target->pitch, rect.w, rect.h, firstDirty_,
                      lastDirty_);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    const bool whole = firstDirty_ == 0 && lastDirty_ == kScreenHeight - 1;
    const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[] = {
        {0, 0, surface->w, rect.y},
        {0, rect.y + rect.h, surface->w, surface->h - rect.y - rect.h},
        {0, rect.y, rect.x, rect.h},
        {rect.x + rect.w, rect.y, surface->w - rect.x - rect.w, rect.h},
    };
    for (const SDL_Rect& bar : bars) {
      if (whole && bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }
    if (target != surface) {
      SDL_Rect place = rect;
      SDL_BlitSurface(staging_, nullptr, surface, &place);
    }
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else {
      const int top = ScaledRowStart(firstDirty_, rect.h);
      const SDL_Rect band{rect.x, rect.y + top, rect.w, ScaledRowStart(lastDirty_ + 1, rect.h) - top};
      SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }
  }

  void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          RequestQuit();
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) RequestQuit();
          if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            std::lock_guard lock(mutex_);
            exposed_ = true;
          }
          break;
        case SDL_KEYDOWN:
          KeyDown(event.key.keysym);
          break;
        case SDL_TEXTINPUT:
          for (const char* c = event.text.text; *c; ++c) {
            const auto code = static_cast<uint8_t>(*c);
            if (code >= 32 && code < 127) PushKey(code);  // DOS code pages differ above ASCII
          }
          break;
        default:
          break;
      }
    }
  }

  void KeyDown(const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    if (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
      const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    for (const OrdinaryKey& ordinary : kOrdinaryKeys) {
      if (ordinary.keycode == key.sym) {
        PushKey(ordinary.character);
        return;
      }
    }
    for (const ExtendedKey& extended : kExtendedKeys) {
      if (extended.scancode == key.scancode) {
        PushKey(0);
        PushKey(extended.pcScanCode);
        return;
      }
    }
    // Ctrl with a letter gives its control character, which no text input carries.
    if ((key.mod & KMOD_CTRL) != 0 && key.sym >= SDLK_a && key.sym <= SDLK_z) {
      PushKey(static_cast<uint8_t>(key.sym - SDLK_a + 1));
    }
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;  // the window thread waits here
  std::condition_variable done_;  // the show's thread waits here for open and close
  bool quitRequested_ = false;
  bool openRequested_ = false;
  bool closeRequested_ = false;
  bool open_ = false;
  std::string openError_;
  bool fresh_ = false;    // a submitted picture not yet presented
  bool exposed_ = false;  // the window needs drawing again
  uint8_t pixels_[kScreenBytes] = {};
  uint8_t dac_[768] = {};

  // Owned by the window thread.
  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;
  SDL_Surface* lastSurface_ = nullptr;
  int lastWidth_ = 0, lastHeight_ = 0;
  int firstDirty_ = 0, lastDirty_ = kScreenHeight - 1;  // source rows the next present draws
  SteadyClock::duration presentInterval_ = std::chrono::microseconds(16667);
  SteadyClock::time_point nextPresent_;
  uint8_t shownPixels_[kScreenBytes] = {};
  uint8_t shownDac_[768] = {};
};

}  // namespace

std::unique_ptr<Window> StartWindow(std::string* error) {
  auto window = std::make_unique<SdlWindow>();
  if (!window->Start(error)) return nullptr;
  return window;
}

}  // namespace platform::detail
