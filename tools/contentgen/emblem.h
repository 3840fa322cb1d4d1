// The title emblem (109 x 75, colours 48..251) and the title palette "tkv.256" it is seen in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quantise.h"

inline constexpr int kEmblemWidth = 109;
inline constexpr int kEmblemHeight = 75;

// The emblem's pixels and the title palette that colours them.
void MakeEmblem(std::vector<uint8_t>& pixels, Palette6& titlePalette);
// Writes the C++ source that holds the emblem as the show's constant logo block.
bool WriteLogoSource(const std::string& path, const std::vector<uint8_t>& pixels);
