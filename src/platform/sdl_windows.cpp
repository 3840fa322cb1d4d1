// The SDL window's hooks on Windows: there is always a desktop to open a window on, and a lost
// window system is no concern of a process of its own (SDL reports a closed window as an event).
#include <SDL.h>

#include "platform/sdl_window.h"

namespace platform::detail {

bool HostDisplayNamed() { return true; }

void WatchX11Connection(SDL_Window*) {}

void DestroySdlWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

}  // namespace platform::detail
