/*
 * Fills a test's directory from CONTENT_DIR, with links that share the original files or with a
 * recursive copy that is independent of them.
 */
#include "support/content.h"

namespace fs = std::filesystem;

void LinkContent(const fs::path& directory, bool withConfig) {
  for (const auto& entry : fs::directory_iterator(CONTENT_DIR)) {
    if (withConfig || entry.path().filename() != "MIDAS.CFG")
      fs::create_symlink(entry.path(), directory / entry.path().filename());
  }
}

void CopyContent(const fs::path& directory) {
  fs::copy(CONTENT_DIR, directory, fs::copy_options::recursive);
}
