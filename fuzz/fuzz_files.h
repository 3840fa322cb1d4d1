// Files for the fuzz targets. Each target runs in a private folder of its own, so that the
// case-insensitive name lookups find only what the target itself writes there.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_detail {
inline std::string privateDirectory;  // removed when the target ends
inline void RemovePrivateDirectory() {
  std::error_code error;
  std::filesystem::remove_all(privateDirectory, error);
}
}  // namespace fuzz_detail

// Makes a fresh folder named from stem under the system's temporary folder (TMPDIR), enters it,
// and removes it with its files when the target ends.
inline void EnterPrivateDirectory(const char* stem) {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / (std::string(stem) + "_XXXXXX")).string();
  if (error || mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) abort();
  fuzz_detail::privateDirectory = pattern;
  std::atexit(fuzz_detail::RemovePrivateDirectory);
}

// Writes one input as the file name, replacing what the last input left there.
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}
