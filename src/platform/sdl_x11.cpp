// The X connection of the SDL window. Xlib's own handlers end the whole process from whatever
// thread meets the error, so a lost connection used to exit on the window thread, whose exit
// handlers then joined that very thread. These handlers report the display as lost instead and
// leave the ending to the show's thread.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/sdl_window.h"

namespace platform::detail {
namespace {

// The connection is gone and Xlib would exit if this returned. Only the window thread talks to
// X, so it is that thread which ends here. pthread_exit unwinds the thread's stack and runs its
// destructors (its lock is released, the show's thread is told), which a longjmp back into the
// loop would skip; nothing in the Xlib and SDL frames it passes needs running, as nothing uses
// the dead connection again.
[[noreturn]] void EndWindowThread() {
  LoseDisplay();
  if (gettid() == getpid()) {
    // Not the window thread after all: there is no thread to end, only the process.
    ConsoleLine(Messages().displayLost);
    _exit(1);
  }
  pthread_exit(nullptr);
}

int OnIoError(Display*) { EndWindowThread(); }

#ifdef SHOW_HAVE_X_IO_ERROR_EXIT_HANDLER
void OnIoErrorExit(Display*, void*) { EndWindowThread(); }
#endif

// A request on a window or drawable that no longer exists: the window system destroyed ours.
// Other errors are let pass, which is what a protocol error about somebody else's resource
// deserves.
int OnProtocolError(Display*, XErrorEvent* event) {
  if (event->error_code == BadWindow || event->error_code == BadDrawable) LoseDisplay();
  return 0;
}

// The window's X display; nullptr when it is not on X.
Display* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

}  // namespace

void WatchX11Connection(SDL_Window* window) {
  Display* display = X11DisplayOf(window);
  if (!display) return;
  XSetIOErrorHandler(OnIoError);
  XSetErrorHandler(OnProtocolError);
#ifdef SHOW_HAVE_X_IO_ERROR_EXIT_HANDLER
  XSetIOErrorExitHandler(display, OnIoErrorExit, nullptr);
#endif
}

void DestroySdlWindow(SDL_Window* window) {
  Display* display = X11DisplayOf(window);
  SDL_DestroyWindow(window);
  // The answers come while these handlers are in place: SDL puts Xlib's default handler back
  // when its video quits, and that one would end the process over a window already destroyed.
  if (display) XSync(display, False);
}

}  // namespace platform::detail
