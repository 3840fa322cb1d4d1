// The window of the SDL backend. Its own thread owns everything SDL video: it opens and closes
// the window, pumps events into the key buffer and presents page 0 at the host's refresh rate, so
// that presenting never holds up the show's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

}  // namespace platform::detail
