/*
 * Computes CRC-32 checksums and compares two lists of them by part name, so the order of the parts
 * does not matter. ChangedParts goes through the recorded list for parts that are gone or differ,
 * then through the actual list for new ones.
 */
#include "support/pinned.h"

#include <zlib.h>

#include <cstdio>

uint32_t Crc32Of(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

std::string ChangedParts(const std::vector<PinnedCrc>& recorded,
                         const std::vector<PinnedCrc>& actual) {
  std::string changes;
  char line[160];
  auto find = [](const std::vector<PinnedCrc>& parts, const std::string& name) {
    for (const PinnedCrc& part : parts)
      if (part.name == name) return &part;
    return static_cast<const PinnedCrc*>(nullptr);
  };
  for (const PinnedCrc& part : recorded) {
    const PinnedCrc* now = find(actual, part.name);
    if (now == nullptr) {
      std::snprintf(line, sizeof line, "%s: gone\n", part.name.c_str());
      changes += line;
    } else if (now->crc != part.crc) {
      std::snprintf(line, sizeof line, "%s: %08x, recorded %08x\n", part.name.c_str(), now->crc,
                    part.crc);
      changes += line;
    }
  }
  for (const PinnedCrc& part : actual) {
    if (find(recorded, part.name) == nullptr) {
      std::snprintf(line, sizeof line, "%s: new\n", part.name.c_str());
      changes += line;
    }
  }
  // The table is added only after a difference, so an empty result means that nothing changed.
  if (changes.empty()) return "";
  changes += "The checksums now:\n";
  for (const PinnedCrc& part : actual) {
    // Written as an initializer of PinnedCrc; names must be short enough for the 160-byte line.
    std::snprintf(line, sizeof line, "    {\"%s\", 0x%08xu},\n", part.name.c_str(), part.crc);
    changes += line;
  }
  return changes;
}
