// DOS file names are case-insensitive: content copied from a DOS disk is often all upper-case, so
// a name that is absent as given is looked up ignoring case in its directory.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The entry of name's directory that matches its last component ignoring ASCII case, with the
// directory part kept as given; empty when there is none. Of several, the smallest name wins,
// so the choice does not depend on the directory's order.
std::string FindIgnoringCase(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return {};
  DIR* dir = opendir(directory.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, base.c_str()) != 0) continue;
    if (best.empty() || best > entry->d_name) best = entry->d_name;
  }
  closedir(dir);
  return best.empty() ? std::string() : prefix + best;
}

}  // namespace

// Only a regular file counts: a FIFO or a device in its place could block the open or a read for
// ever, or never end, so it is treated as a file that cannot be read.
FILE* OpenForRead(const std::string& name) {
  std::string path = name;
  if (!Exists(path)) path = FindIgnoringCase(name);
  if (path.empty()) return nullptr;
  // Without O_NONBLOCK, opening a FIFO that nobody writes would wait for a writer.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "rb");
  if (!file) close(descriptor);
  return file;
}

std::string ResolveWriteName(const std::string& name) {
  if (Exists(name)) return name;
  std::string found = FindIgnoringCase(name);
  return found.empty() ? name : found;
}

}  // namespace platform
