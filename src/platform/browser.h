// Inside the browser backend: what its display and wait code and its audio output share. The page's
// script object (Module.page) receives the calls; see web/src/page.js.
#pragma once

namespace platform::detail {

// Hands the page as much mixed audio as it asks for to stay a safe distance ahead of the output;
// called before every hand-back to the browser.
void TopUpBrowserAudio();

}  // namespace platform::detail
