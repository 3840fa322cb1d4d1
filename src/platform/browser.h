// Inside the browser backend: its audio output, which the backend tops up before every hand-back
// to the browser. The page's script object (Module.page, web/site/page.js) takes the calls.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::detail {

class BrowserAudio : public AudioOutput {
 public:
  // Hands the page as much mixed audio as it asks for to stay a safe distance ahead of the
  // output; nothing when closed.
  virtual void TopUp() = 0;
  // Empties the page's queue: what is mixed next belongs to the show's moment showSeconds.
  virtual void Restart(double showSeconds) = 0;
  // Holds the output where it is (a pause), or lets it go on.
  virtual void Hold(bool held) = 0;
};

std::unique_ptr<BrowserAudio> MakeBrowserAudio();

}  // namespace platform::detail
