// DOS file names are case-insensitive: content copied from a DOS disk is often all upper-case, so
// a name that is absent as given is looked up ignoring case in its directory.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "platform/platform.h"

namespace platform {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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

FILE* OpenForRead(const std::string& name) {
  std::string path = name;
  if (!Exists(path)) path = FindIgnoringCase(name);
  if (path.empty() || IsDirectory(path)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

std::string ResolveWriteName(const std::string& name) {
  if (Exists(name)) return name;
  std::string found = FindIgnoringCase(name);
  return found.empty() ? name : found;
}

}  // namespace platform
