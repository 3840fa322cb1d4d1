#include "platform/window.h"

namespace platform::detail {

std::unique_ptr<Window> StartWindow(std::string* error) {
  *error = "not built yet";
  return nullptr;
}

}  // namespace platform::detail
