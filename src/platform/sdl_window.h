// The window of the SDL backend. Its own thread owns everything SDL video: it opens and closes
// the window, pumps events into the key buffer and presents page 0 at the host's refresh rate, so
// that presenting never holds up the show's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::detail {

class SdlWindow {
 public:
  virtual ~SdlWindow() = default;
  virtual bool Open(std::string* error) = 0;  // shows the window (mode 13h)
  virtual void Close() = 0;                   // hides it again (mode 3); safe when closed
  // Hands over page 0 and the DAC as they are now; copied, so the caller may go on drawing.
  virtual void Submit(const uint8_t* page0, const uint8_t* dac) = 0;
};

// Starts the thread and SDL's video subsystem; nullptr with a reason when video cannot start.
std::unique_ptr<SdlWindow> StartSdlWindow(std::string* error);

// False when the host names no display for a window (no DISPLAY on X, no WAYLAND_DISPLAY).
bool HostDisplayNamed();
// On the window thread, for a window on X: a lost connection or a destroyed window marks the
// display lost (LoseDisplay) instead of ending the process; a lost connection ends the thread.
// Does nothing for other video drivers or where the build has no X.
void WatchX11Connection(SDL_Window* window);
// SDL_DestroyWindow, and on X the server's answers taken while those handlers are in place.
void DestroySdlWindow(SDL_Window* window);

}  // namespace platform::detail
