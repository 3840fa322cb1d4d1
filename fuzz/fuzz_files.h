// Files for the fuzz targets. Each target runs in a private directory of its own, so that the
// case-insensitive name lookups find only what the target itself writes there.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Makes a fresh directory from prefix (a path ending in a name stem) and enters it.
inline void EnterPrivateDirectory(const char* prefix) {
  std::string pattern = std::string(prefix) + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) abort();
}

// Writes one input as the file name, replacing what the last input left there.
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}
