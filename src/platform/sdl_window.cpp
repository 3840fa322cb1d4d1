// The SDL backend's window, run by a thread of its own: all SDL video calls happen there, so
// presenting (a pass over the whole window) never delays the show's waits. The show's thread only
// hands over a copy of page 0 and the DAC.
#include "platform/sdl_window.h"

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

// How often the thread looks at the window's events. Each look costs a wake-up and a few calls
// into the window system; a key or an expose seen up to 40 ms late is not noticed in a show.
constexpr auto kEventInterval = std::chrono::milliseconds(40);
constexpr const char* kNoDisplay = "no display to open (DISPLAY or WAYLAND_DISPLAY)";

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

// A rectangle of page 0's pixels, inclusive.
struct ScreenArea {
  int firstRow, lastRow, firstColumn, lastColumn;
  bool operator==(const ScreenArea&) const = default;
};
constexpr ScreenArea kWholeScreen{0, kScreenHeight - 1, 0, kScreenWidth - 1};

class ThreadedWindow final : public SdlWindow {
 public:
  ~ThreadedWindow() override {
    {
      std::lock_guard lock(mutex);
      quitRequested = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  bool Start(std::string* error) {
    std::promise<std::string> started;
    auto result = started.get_future();
    thread = std::thread([this, &started] { Run(started); });
    std::string failure = result.get();
    if (failure.empty()) return true;
    thread.join();
    *error = failure;
    return false;
  }

  bool Open(std::string* error) override {
    std::unique_lock lock(mutex);
    if (open) return true;
    if (!lost) {
      openRequested = true;
      wake.notify_all();
      done.wait(lock, [this] { return !openRequested || lost; });
    }
    if (lost) {
      *error = "the display went away";
      return false;
    }
    if (!open) *error = openError;
    return open;
  }

  // After the display was lost there is nothing left to close, and maybe no thread to ask.
  void Close() override {
    std::unique_lock lock(mutex);
    if (!open || lost) return;
    closeRequested = true;
    wake.notify_all();
    done.wait(lock, [this] { return !closeRequested || lost; });
  }

  void Submit(const uint8_t* page0, const uint8_t* newDac) override {
    std::lock_guard lock(mutex);
    if (!open || lost) return;
    // Most ticks of a wait change nothing; those cost one comparison and no present.
    if (std::memcmp(pixels, page0, kScreenBytes) == 0 && std::memcmp(dac, newDac, 768) == 0) return;
    std::memcpy(pixels, page0, kScreenBytes);
    std::memcpy(dac, newDac, 768);
    // A picture already waiting for its turn has the thread's attention: no need to wake it.
    if (!fresh) wake.notify_all();
    fresh = true;
  }

 private:
  // The window thread: starts video, then serves open and close requests, presents what was
  // submitted and looks at the events until the window object goes or the display is lost.
  void Run(std::promise<std::string>& started) {
    const std::string failure = StartVideo();
    started.set_value(failure);
    if (!failure.empty()) return;
    {
      // When the X connection goes this thread is ended inside Serve (sdl_x11.cpp) and unwound;
      // the guard then tells the show's thread, once Serve's lock is free again. Nothing of SDL
      // video may be called after that.
      struct EndedInside {
        ThreadedWindow* window;
        bool returned = false;
        ~EndedInside() {
          if (!returned) window->MarkLost();
        }
      } guard{this};
      Serve();
      guard.returned = true;
    }
    if (DisplayLost()) MarkLost();
    DestroyWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // frees what SDL keeps for all
  }

  // Tells the show's thread, which may wait for an open or a close, that no window is left.
  void MarkLost() {
    {
      std::lock_guard lock(mutex);
      lost = true;
      open = false;
      openRequested = false;
      closeRequested = false;
    }
    done.notify_all();
  }

  void Serve() {
    std::unique_lock lock(mutex);
    // A destroyed window shows as a protocol error that marks the display lost.
    while (!quitRequested && !DisplayLost()) {
      ServeRequests();
      if (!open) {
        wake.wait(lock);
        continue;
      }
      PresentIfDue(lock);
      if (SteadyClock::now() >= nextEventLook) {
        lock.unlock();
        PumpEvents();
        lock.lock();
        nextEventLook = SteadyClock::now() + kEventInterval;
      }
      WaitForWork(lock);
    }
  }

  // Starts SDL's video subsystem; empty on success, else the reason.
  static std::string StartVideo() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform layer handles them
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // plain window surface, no GL
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // With no display named, probing SDL's drivers only adds the Wayland library's own complaint
    // to the one line the program prints.
    if (!SDL_getenv("SDL_VIDEODRIVER") && !HostDisplayNamed()) return kNoDisplay;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    // Without a display SDL falls back to drivers that show nothing; those count only when
    // asked for by name (SDL_VIDEODRIVER=dummy in tests).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return kNoDisplay;
    }
    return {};
  }

  // Opens or closes the window as the show's thread asked, and tells it when done. Holds the lock.
  void ServeRequests() {
    if (openRequested) {
      open = CreateWindow(&openError);
      if (open) {
        std::memset(pixels, 0, sizeof pixels);
        WatchX11Connection(window);
      }
      openRequested = false;
      done.notify_all();
    }
    if (closeRequested) {
      DestroyWindow();
      open = false;
      closeRequested = false;
      done.notify_all();
    }
  }

  // Presents the submitted picture when there is one (or the window was exposed) and the host
  // display is due for it. Holds the lock, except while drawing.
  void PresentIfDue(std::unique_lock<std::mutex>& lock) {
    const auto now = SteadyClock::now();
    if (!(fresh || exposed) || now < nextPresent) return;
    TakeSubmittedPicture();
    nextPresent = now + presentInterval;
    lock.unlock();
    Present();
    lock.lock();
  }

  // Copies the submitted picture for drawing and finds the rectangle it changed: with the same
  // DAC only that needs drawing.
  void TakeSubmittedPicture() {
    dirty = kWholeScreen;
    if (!exposed && std::memcmp(shownDac, dac, sizeof shownDac) == 0) FindChangedArea();
    std::memcpy(shownPixels, pixels, sizeof shownPixels);
    std::memcpy(shownDac, dac, sizeof shownDac);
    fresh = false;
    exposed = false;
  }

  // The rows from the first to the last that differ from the shown picture, and the columns, in
  // steps of 8, from the leftmost to the rightmost difference in them; none when nothing differs.
  void FindChangedArea() {
    while (dirty.firstRow <= dirty.lastRow && RowSame(dirty.firstRow)) ++dirty.firstRow;
    while (dirty.lastRow >= dirty.firstRow && RowSame(dirty.lastRow)) --dirty.lastRow;
    constexpr int kWords = kScreenWidth / 8;
    int firstWord = kWords, lastWord = -1;
    for (int y = dirty.firstRow; y <= dirty.lastRow; ++y) {
      auto word = [this, y](const uint8_t* picture, int i) {
        uint64_t value;
        std::memcpy(&value, picture + y * kScreenWidth + i * 8, 8);
        return value;
      };
      for (int i = 0; i < firstWord; ++i) {
        if (word(pixels, i) != word(shownPixels, i)) {
          firstWord = i;
          break;
        }
      }
      for (int i = kWords - 1; i > lastWord; --i) {
        if (word(pixels, i) != word(shownPixels, i)) {
          lastWord = i;
          break;
        }
      }
    }
    dirty.firstColumn = firstWord * 8;
    dirty.lastColumn = lastWord * 8 + 7;
  }

  // Sleeps until the next look at the events, a waiting picture's turn or a request. Holds the
  // lock. A picture already waiting for its turn does not wake the thread again.
  void WaitForWork(std::unique_lock<std::mutex>& lock) {
    const bool waiting = fresh || exposed;
    auto until = nextEventLook;
    if (waiting && nextPresent < until) until = nextPresent;
    wake.wait_until(lock, until, [this, waiting] {
      return quitRequested || openRequested || closeRequested || (fresh && !waiting);
    });
  }

  bool RowSame(int y) const {
    const int start = y * kScreenWidth;
    return std::memcmp(shownPixels + start, pixels + start, kScreenWidth) == 0;
  }

  bool CreateWindow(std::string* error) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    int multiple = std::min(usable.w / 320, usable.h / 240);
    if (multiple < 1) multiple = 1;
    window = SDL_CreateWindow("show", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               320 * multiple, 240 * multiple, SDL_WINDOW_RESIZABLE);
    if (!window) {
      *error = SDL_GetError();
      return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisplayMode mode{};
    int refresh = 60;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
      refresh = mode.refresh_rate;
    }
    presentInterval = std::chrono::microseconds(1000000 / refresh);
    nextPresent = SteadyClock::now();
    exposed = true;
    return true;
  }

  void DestroyWindow() {
    if (staging) SDL_FreeSurface(staging);
    if (window) DestroySdlWindow(window);
    staging = nullptr;
    window = nullptr;
    lastSurface = nullptr;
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

  // Blackens the surface around the picture's rectangle.
  static void FillBars(SDL_Surface* surface, const SDL_Rect& rect) {
    const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[] = {
        {0, 0, surface->w, rect.y},
        {0, rect.y + rect.h, surface->w, surface->h - rect.y - rect.h},
        {0, rect.y, rect.x, rect.h},
        {rect.x + rect.w, rect.y, surface->w - rect.x - rect.w, rect.h},
    };
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }
  }

  // Draws into the window's own surface with nearest pixels, which keeps them crisp and costs
  // one pass over the window per present, also where there is no graphics hardware (the
  // window system copies the surface).
  void Present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const SDL_Rect rect = PictureRect(surface->w, surface->h);
    if (rect.w <= 0 || rect.h <= 0) return;
    // A surface of another depth gets the picture through a 32-bit one that SDL converts.
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
      if (!staging || staging->w != rect.w || staging->h != rect.h) {
        if (staging) SDL_FreeSurface(staging);
        staging = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!staging) return;
      }
      target = staging;
    }
    const SDL_PixelFormat* format = target->format;
    const PixelLayout layout{ShiftOf(format->Rmask), ShiftOf(format->Gmask), ShiftOf(format->Bmask),
                             format->Amask};
    uint32_t table[256];
    BuildColourTable(shownDac, layout, table);

    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* out = static_cast<uint8_t*>(target->pixels);
    if (target == surface) out += rect.y * target->pitch + rect.x * 4;
    if (surface != lastSurface || surface->w != lastWidth || surface->h != lastHeight) {
      dirty = kWholeScreen;  // a new surface holds nothing yet
      lastSurface = surface;
      lastWidth = surface->w;
      lastHeight = surface->h;
    }
    if (dirty.firstRow > dirty.lastRow || dirty.firstColumn > dirty.lastColumn) {
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
      return;
    }
    ConvertPageScaled(shownPixels, table, out, target->pitch, rect.w, rect.h, dirty.firstRow,
                      dirty.lastRow, dirty.firstColumn, dirty.lastColumn);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    const bool whole = dirty == kWholeScreen;
    if (whole) FillBars(surface, rect);
    const int left = ScaledColumnStart(dirty.firstColumn, rect.w);
    const int right = ScaledColumnStart(dirty.lastColumn + 1, rect.w);
    const int top = ScaledRowStart(dirty.firstRow, rect.h);
    const int bottom = ScaledRowStart(dirty.lastRow + 1, rect.h);
    if (target != surface) {
      SDL_Rect from{left, top, right - left, bottom - top};
      SDL_Rect place{rect.x + left, rect.y + top, right - left, bottom - top};
      SDL_BlitSurface(staging, &from, surface, &place);
    }
    if (whole) {
      SDL_UpdateWindowSurface(window);
    } else {
      const SDL_Rect changed{rect.x + left, rect.y + top, right - left, bottom - top};
      SDL_UpdateWindowSurfaceRects(window, &changed, 1);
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
            std::lock_guard lock(mutex);
            exposed = true;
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
      const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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

  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;  // the window thread waits here
  std::condition_variable done;  // the show's thread waits here for open and close
  bool quitRequested = false;
  bool openRequested = false;
  bool closeRequested = false;
  bool open = false;
  bool lost = false;  // the display went away: no window, maybe no thread any more
  std::string openError;
  bool fresh = false;    // a submitted picture not yet presented
  bool exposed = false;  // the window needs drawing again
  uint8_t pixels[kScreenBytes] = {};
  uint8_t dac[768] = {};

  // Owned by the window thread.
  SDL_Window* window = nullptr;
  SDL_Surface* staging = nullptr;
  SDL_Surface* lastSurface = nullptr;
  int lastWidth = 0, lastHeight = 0;
  ScreenArea dirty = kWholeScreen;  // the source pixels the next present draws
  SteadyClock::duration presentInterval = std::chrono::microseconds(16667);
  SteadyClock::time_point nextPresent;
  SteadyClock::time_point nextEventLook;
  uint8_t shownPixels[kScreenBytes] = {};
  uint8_t shownDac[768] = {};
};

}  // namespace

std::unique_ptr<SdlWindow> StartSdlWindow(std::string* error) {
  auto window = std::make_unique<ThreadedWindow>();
  if (!window->Start(error)) return nullptr;
  return window;
}

}  // namespace platform::detail
