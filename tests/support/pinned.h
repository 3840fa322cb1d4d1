// Checksums pinned in a test, part by part, so that a failure names the parts that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PinnedCrc {
  std::string name;
  uint32_t crc;
};

uint32_t Crc32Of(const uint8_t* data, size_t size);
// "" when actual holds the recorded parts with their recorded checksums. Otherwise each part that
// changed, appeared or went, one a line, and then the whole table as it now is, to paste into
// the test when the change is meant.
std::string ChangedParts(const std::vector<PinnedCrc>& recorded,
                         const std::vector<PinnedCrc>& actual);
